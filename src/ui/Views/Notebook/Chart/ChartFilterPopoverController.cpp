/*
 * Edits one chart filter: the choice of column and operator is kept in members, the typed value
 * only in the line edit. The constructor seeds them from the existing filter or the first column,
 * then each change made through the setters or by typing ends in refresh, which brings the menus,
 * the value field and the button in line. Return and Apply both lead to applyFilter, which checks
 * canApply again before it builds a condition and passes it to the callback.
 */
#include "Views/Notebook/Chart/ChartFilterPopoverController.h"

#include "Shared/ButtonStyles.h"
#include "Shared/FilterTextFieldStyle.h"
#include "Shared/StyledButton.h"
#include "Views/Notebook/Chart/StyledDropdown.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace vorn {

ChartFilterPopoverController::ChartFilterPopoverController(QList<DatabaseSchemaInfo> columns, std::optional<ChartFilterCondition> existingFilter,
                                                           std::function<void(ChartFilterCondition)> onApply, QWidget *parent)
    : QWidget(parent), columns_(std::move(columns)), existingFilter_(std::move(existingFilter)), onApply_(std::move(onApply)),
      fieldMenu_(new StyledDropdown(QStringLiteral("Select field"), [this](const QString &field) { setSelectedField(field); }, this)),
      operatorMenu_(new StyledDropdown(QString(), [this](const QString &title) {
          // The menu reports the chosen title, so the operator is found again by its display name;
          // this relies on the names being distinct.
          for (ChartFilterOperator op : allChartFilterOperators)
              if (displayName(op) == title)
                  setSelectedOperator(op);
      }, this)),
      valueField_(new QLineEdit(this)), applyButton_(new StyledButton(QStringLiteral("Apply"), FilterSubmitButtonStyle(), this))
{
    // An existing filter wins over the first column. With neither, the field stays empty and Apply
    // stays disabled. Setting the text here triggers no refresh, because textChanged is connected
    // further down.
    if (existingFilter_) {
        selectedField_ = existingFilter_->field;
        selectedOperator_ = existingFilter_->filterOperator;
        valueField_->setText(existingFilter_->value);
    } else if (!columns_.isEmpty()) {
        selectedField_ = columns_.first().columnName;
    }
    setFixedWidth(260);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(12);

    QStringList names;
    for (const DatabaseSchemaInfo &column : columns_)
        names << column.columnName;
    fieldMenu_->setItems(names);
    QStringList operators;
    for (ChartFilterOperator op : allChartFilterOperators)
        operators << displayName(op);
    operatorMenu_->setItems(operators);
    stack->addWidget(fieldMenu_);
    stack->addWidget(operatorMenu_);

    valueField_->setPlaceholderText(QStringLiteral("Enter a value..."));
    FilterTextFieldStyle::apply(valueField_);
    connect(valueField_, &QLineEdit::returnPressed, this, &ChartFilterPopoverController::applyFilter);
    connect(valueField_, &QLineEdit::textChanged, this, &ChartFilterPopoverController::refresh);
    stack->addWidget(valueField_);

    auto *applyRow = new QHBoxLayout;
    applyRow->addStretch(1);
    applyRow->addWidget(applyButton_);
    stack->addLayout(applyRow);
    connect(applyButton_, &QAbstractButton::clicked, this, &ChartFilterPopoverController::applyFilter);
    refresh();
}

QString ChartFilterPopoverController::value() const { return valueField_->text(); }

void ChartFilterPopoverController::setSelectedField(const QString &field)
{
    selectedField_ = field;
    refresh();
}

void ChartFilterPopoverController::setSelectedOperator(ChartFilterOperator op)
{
    selectedOperator_ = op;
    refresh();
}

void ChartFilterPopoverController::setValue(const QString &value) { valueField_->setText(value); }

// Pushes the state to the widgets and never reads a selection back from them. It must run after
// any change to the field, operator or text, or the button's state goes stale.
void ChartFilterPopoverController::refresh()
{
    if (selectedField_.isEmpty())
        fieldMenu_->setItems(fieldMenu_->items()); // clears the shown title
    else
        fieldMenu_->selectItem(selectedField_);
    operatorMenu_->selectItem(displayName(selectedOperator_));
    // Hiding the field keeps what was typed.
    valueField_->setVisible(needsValue(selectedOperator_));
    applyButton_->setEnabled(canApply());
    adjustSize();
}

bool ChartFilterPopoverController::canApply() const
{
    if (selectedField_.isEmpty())
        return false;
    if (!needsValue(selectedOperator_))
        return true;
    // Spaces alone count as blank, matching the trimmed text that applyFilter stores.
    return !valueField_->text().trimmed().isEmpty();
}

void ChartFilterPopoverController::applyFilter()
{
    // Return arrives here without passing through the button, so its disabled state alone would
    // not stop an incomplete filter.
    if (!canApply())
        return;
    ChartFilterCondition filter;
    // Carrying the id over lets the receiver match the result to the filter being edited.
    if (existingFilter_)
        filter.id = existingFilter_->id;
    filter.field = selectedField_;
    filter.filterOperator = selectedOperator_;
    filter.value = valueField_->text().trimmed();
    if (onApply_)
        onApply_(filter);
}

void ChartFilterPopoverController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Focus waits for the next turn of the event loop, after the show event has been handled. With
    // the field as context object, the call is dropped if the field is destroyed first.
    QTimer::singleShot(0, valueField_, [field = valueField_] { field->setFocus(Qt::PopupFocusReason); });
}

} // namespace vorn
