/*
 * Lays a combo box over a grid cell so that the user can pick one value of an enum column.
 * configure() fills the list and shows the tracker's pending change, or the stored value when
 * there is none. A choice runs popupValueChanged(), which records the change in the tracker or
 * withdraws it. Closing the list emits finished(), on which the owner can take the overlay away.
 */
#include "Views/Documents/TabContent/TableListView/Components/EnumCellView.h"

#include "Database/UnicodeText.h"
#include "Models/TableModificationTracker.h"
#include "Shared/TextStyles.h"

#include <QHBoxLayout>

namespace vorn {

namespace {

// Tells when its list closes, so that the cell's overlay can go.
class EnumPopupButton final : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> onHide;

    void hidePopup() override
    {
        QComboBox::hidePopup();
        if (onHide)
            onHide();
    }
};

} // namespace

EnumCellView::EnumCellView(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    auto *button = new EnumPopupButton(this);
    button->setFrame(false);
    button->setFont(TextStyles::systemFont(12));
    button->onHide = [this] { Q_EMIT finished(); };
    popupButton_ = button;
    layout->addWidget(popupButton_);
    // activated comes from a user's choice alone, so the index changes that selectValue() makes in
    // code do not write to the tracker.
    connect(popupButton_, &QComboBox::activated, this, [this] { popupValueChanged(); });
}

void EnumCellView::configure(const Configuration &configuration)
{
    rowIndex_ = configuration.rowIndex;
    columnName_ = configuration.columnName;
    dataType_ = configuration.dataType;
    modificationTracker_ = configuration.modificationTracker;
    tableName_ = configuration.tableName;
    isFieldEditable_ = !configuration.isReadOnly;
    enumValues_ = configuration.enumValues;
    isNullable_ = configuration.isNullable;
    isMarkedForDeletion_ = configuration.isMarkedForDeletion;
    popupButton_->setEnabled(isFieldEditable_);
    popupButton_->clear();
    if (isNullable_)
        popupButton_->addItem(nullTitle());
    popupButton_->addItems(enumValues_);
    std::optional<CellModification> change;
    if (modificationTracker_ && rowIndex_ >= 0)
        change = modificationTracker_->getCellModification(rowIndex_, columnName_);
    if (change) {
        // The original comes from the tracker's record, not from the pending text. With "a" stored
        // and "b" pending, choosing "a" again counts as going back and resets the cell.
        originalValue_ = change->originalValue;
        selectValue(change->newValue);
        isModified_ = change->hasChanged();
    } else {
        originalValue_ = configuration.value;
        selectValue(configuration.value);
        isModified_ = false;
    }
}

void EnumCellView::selectValue(const QString &value)
{
    const QString title = value.isEmpty() ? nullTitle() : value;
    if (const int found = popupButton_->findText(title, Qt::MatchExactly); found >= 0) {
        popupButton_->setCurrentIndex(found);
        return;
    }
    if (title == nullTitle()) {
        // A column that is not nullable has no item for an empty value; showing none keeps
        // the list from claiming a value the row does not hold.
        popupButton_->setCurrentIndex(-1);
        return;
    }
    // The added item goes below "(NULL)" when that is there: a nullable list gets it at index 1,
    // any other at index 0.
    const int at = isNullable_ ? 1 : 0;
    popupButton_->insertItem(at, title);
    popupButton_->setCurrentIndex(at);
}

void EnumCellView::popupValueChanged()
{
    if (popupButton_->currentIndex() < 0)
        return;
    const QString title = popupButton_->currentText();
    // The title "(NULL)" is display text; the tracker receives an empty string for it.
    const QString newValue = title == nullTitle() ? QString() : title;
    const bool differs = !UnicodeText::canonicallyEqual(newValue, originalValue_);
    isModified_ = differs;
    if (!modificationTracker_ || rowIndex_ < 0)
        return;
    if (differs)
        modificationTracker_->updateCell(rowIndex_, columnName_, newValue, originalValue_, dataType_);
    else
        modificationTracker_->resetCell(rowIndex_, columnName_);
}

} // namespace vorn
