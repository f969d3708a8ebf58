#include "Views/Sidebar/CustomComponentPicker.h"

#include "Shared/TextStyles.h"

namespace vorn {

CustomComponentPicker::CustomComponentPicker(std::function<void(const QString &)> onSelectionChange, QWidget *parent)
    : QComboBox(parent), onSelectionChange_(std::move(onSelectionChange))
{
    setFont(TextStyles::systemFont(13));
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QComboBox::activated, this, &CustomComponentPicker::selectionChanged);
}

int CustomComponentPicker::buttonWidth(const QFontMetrics &metrics, const QString &selectedText)
{
    return std::max(metrics.horizontalAdvance(selectedText) + 36, 60);
}

void CustomComponentPicker::update(const QStringList &items, const QString &selectedItem)
{
    updating_ = true;
    selectedItem_ = selectedItem;
    clear();
    addItems(items);
    setFixedWidth(buttonWidth(fontMetrics(), selectedItem));
    qsizetype index = items.indexOf(selectedItem);
    if (index < 0) {
        // The value in use stays what the pop-up shows, even when the list lacks it.
        addItem(selectedItem.isEmpty() ? QStringLiteral("app") : selectedItem);
        index = count() - 1;
    }
    setCurrentIndex(int(index));
    updating_ = false;
}

void CustomComponentPicker::selectionChanged(int index)
{
    if (updating_ || index < 0)
        return;
    selectedItem_ = itemText(index);
    if (onSelectionChange_)
        onSelectionChange_(selectedItem_);
}

} // namespace vorn
