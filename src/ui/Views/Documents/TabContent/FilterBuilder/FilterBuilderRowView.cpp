#include "Views/Documents/TabContent/FilterBuilder/FilterBuilderRowView.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>

namespace vorn {

FilterBuilderRowView::FilterBuilderRowView(QWidget *parent)
    : QWidget(parent), deleteButton_(new FilterBuilderCloseButton(this)), conjunctionView_(new FilterBuilderTokenView(64, this)),
      fieldButton_(new FilterBuilderMenuControl(160, this)), operatorButton_(new FilterBuilderMenuControl(120, this)),
      valueField_(new FilterBuilderTextField(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // The row is exactly as wide as its fixed-width controls: a host that offers less cannot
    // squeeze them onto one another.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    for (QWidget *view : {static_cast<QWidget *>(deleteButton_), static_cast<QWidget *>(conjunctionView_),
                          static_cast<QWidget *>(fieldButton_), static_cast<QWidget *>(operatorButton_),
                          static_cast<QWidget *>(valueField_)})
        layout->addWidget(view, 0, Qt::AlignVCenter);
    valueField_->setFixedWidth(200);
    setFixedHeight(28);
    deleteButton_->onActivate = [guard = QPointer(this)] {
        if (guard && guard->onDelete)
            guard->onDelete();
    };
    fieldButton_->onActivate = [guard = QPointer(this)] {
        if (guard)
            guard->presentFieldMenu();
    };
    operatorButton_->onActivate = [guard = QPointer(this)] {
        if (guard)
            guard->presentOperatorMenu();
    };
    connect(valueField_->textField(), &QLineEdit::textEdited, this, [this](const QString &text) {
        if (onValueChange)
            onValueChange(text);
    });
    // Return ends editing with the submit movement; Tab and a click elsewhere do nothing.
    connect(valueField_->textField(), &QLineEdit::returnPressed, this, [this] {
        if (onSubmit)
            onSubmit();
    });
}

void FilterBuilderRowView::update(const FilterCondition &condition, bool isFirstRow, const QList<DatabaseSchemaInfo> &columns)
{
    columns_ = columns;
    selectedOperator_ = condition.filterOperator;
    selectedField_ = condition.field;
    conjunctionView_->update(isFirstRow ? QStringLiteral("where") : rawValue(condition.conjunction));
    fieldButton_->update(condition.field.isEmpty() ? QStringLiteral("Select field") : condition.field);
    operatorButton_->update(rawValue(condition.filterOperator));
    // Left alone when equal, so refreshing while the user types keeps the caret and selection.
    if (valueField_->stringValue() != condition.value)
        valueField_->setStringValue(condition.value);
}

void FilterBuilderRowView::setValueFieldWidth(double width)
{
    valueField_->setFixedWidth(int(width));
    // Laid out now rather than on a later turn: the bar measures the rows right after this, and a
    // row still carrying its previous size would be measured, and then placed, at that size.
    layout()->activate();
}

void FilterBuilderRowView::focusValueField()
{
    valueField_->focus();
}

QMenu *FilterBuilderRowView::presentFieldMenu()
{
    if (columns_.isEmpty())
        return nullptr;
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const DatabaseSchemaInfo &column : std::as_const(columns_)) {
        QAction *item = menu->addAction(column.columnName);
        item->setCheckable(true);
        item->setChecked(column.columnName == selectedField_);
        connect(item, &QAction::triggered, this, [this, name = column.columnName] { selectField(name); });
    }
    menu->popup(fieldButton_->mapToGlobal(QPoint(0, height())));
    return menu;
}

QMenu *FilterBuilderRowView::presentOperatorMenu()
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const FilterOperator filterOperator : allFilterOperators) {
        QAction *item = menu->addAction(rawValue(filterOperator));
        item->setCheckable(true);
        item->setChecked(filterOperator == selectedOperator_);
        connect(item, &QAction::triggered, this, [this, filterOperator] { selectOperator(filterOperator); });
    }
    menu->popup(operatorButton_->mapToGlobal(QPoint(0, height())));
    return menu;
}

void FilterBuilderRowView::selectField(const QString &name)
{
    selectedField_ = name;
    fieldButton_->update(name);
    if (onFieldSelect)
        onFieldSelect(name);
}

void FilterBuilderRowView::selectOperator(FilterOperator filterOperator)
{
    selectedOperator_ = filterOperator;
    operatorButton_->update(rawValue(filterOperator));
    if (onOperatorSelect)
        onOperatorSelect(filterOperator);
}

} // namespace vorn
