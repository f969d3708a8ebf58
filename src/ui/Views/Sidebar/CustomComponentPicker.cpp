/*
 * Keeps a dropdown in step with a bound value. The owner pushes items and value in through
 * update(), which rebuilds the menu; a user's pick comes back through selectionChanged(), which
 * refreshes the display and then calls the owner's callback.
 */
#include "Views/Sidebar/CustomComponentPicker.h"

#include "Views/Sidebar/MinimalDropdown.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QMenu>

namespace vorn {

CustomComponentPicker::CustomComponentPicker(std::function<void(const QString &)> onSelectionChange, QWidget *parent)
    : QWidget(parent), onSelectionChange_(std::move(onSelectionChange)),
      dropdown_(new MinimalDropdown(QString(), QStringLiteral("chevron.up.chevron.down"), this))
{
    dropdown_->setObjectName(QStringLiteral("componentDropdown"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(dropdown_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// A text 20 pixels wide gives 56 and is raised to 60; one 50 wide gives 86.
int CustomComponentPicker::buttonWidth(const QFontMetrics &metrics, const QString &selectedText)
{
    return std::max(metrics.horizontalAdvance(selectedText) + 36, 60);
}

QString CustomComponentPicker::currentText() const
{
    return dropdown_->selectedValue();
}

void CustomComponentPicker::update(const QStringList &items, const QString &selectedItem)
{
    selectedItem_ = selectedItem;
    QMenu *menu = dropdown_->dropdownMenu();
    menu->clear();
    // QMenu::clear() removes actions, not action groups parented to the menu, so old groups are
    // deleted separately.
    for (QActionGroup *group : menu->findChildren<QActionGroup *>(Qt::FindDirectChildrenOnly))
        delete group;
    QStringList titles = items;
    // The value in use stays what the picker shows, even when the list lacks it.
    if (!titles.contains(selectedItem))
        titles << (selectedItem.isEmpty() ? QStringLiteral("app") : selectedItem);
    const QString shown = items.contains(selectedItem) ? selectedItem : titles.back();
    dropdown_->addChoices(titles, shown, [this](const QString &title) { selectionChanged(title); });
    dropdown_->setSelectedValue(shown);
    dropdown_->setFixedWidth(buttonWidth(dropdown_->fontMetrics(), selectedItem));
}

void CustomComponentPicker::selectionChanged(const QString &title)
{
    // Stored and shown before the callback runs, so an owner that reads selectedItem() or
    // currentText() there gets the new pick.
    selectedItem_ = title;
    dropdown_->setSelectedValue(title);
    dropdown_->setFixedWidth(buttonWidth(dropdown_->fontMetrics(), title));
    if (onSelectionChange_)
        onSelectionChange_(title);
}

} // namespace vorn
