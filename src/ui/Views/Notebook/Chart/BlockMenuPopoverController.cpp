/*
 * Builds the menu shown for a block as a fixed column of clickable rows and hairline dividers. The
 * constructor reads the given actions once, from top to bottom, and turns them into child widgets.
 * Labels and enabled states are therefore those of the moment the menu was made, and a block that
 * has since moved or been hidden needs a new menu.
 */
#include "Views/Notebook/Chart/BlockMenuPopoverController.h"

#include "Shared/Palette.h"
#include "Views/Notebook/Chart/HoverableMenuItem.h"

#include <QPainter>
#include <QVBoxLayout>

namespace vorn {

namespace {

// A 9-point strip holding a hairline in the separator colour, inset 10 on both sides.
class MenuDivider final : public QWidget {
public:
    explicit MenuDivider(QWidget *parent) : QWidget(parent)
    {
        setFixedHeight(9);
        Palette::repaintOnAppearanceChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The 1-point line at y 4 leaves 4 points above and below it in the 9-point strip. In the
        // 180-wide menu with its 6-point margins the strip is 168 wide, so the line is 148 long.
        painter.fillRect(QRectF(10, 4, width() - 20, 1), Palette::shared().color(NamedColor::separator));
    }
};

} // namespace

BlockMenuPopoverController::BlockMenuPopoverController(BlockMenuActions actions, QWidget *parent)
    : QWidget(parent), actions_(std::move(actions))
{
    setFixedWidth(menuWidth);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(6, 6, 6, 6);
    stack->setSpacing(0);
    addItem(QStringLiteral("Add Above"), actions_.onAddAbove, true);
    addItem(QStringLiteral("Add Below"), actions_.onAddBelow, true);
    addItem(QStringLiteral("Move Up"), actions_.onMoveUp, actions_.canMoveUp);
    addItem(QStringLiteral("Move Down"), actions_.onMoveDown, actions_.canMoveDown);
    addDivider();
    addItem(QStringLiteral("Duplicate"), actions_.onDuplicate, true);
    addItem(actions_.isHiddenInDashboard ? QStringLiteral("Show in Dashboard") : QStringLiteral("Hide from Dashboard"),
            actions_.onToggleDashboardVisibility, true);
    addDivider();
    addItem(QStringLiteral("Delete Block"), actions_.onDelete, true, NamedColor::systemRed);
}

void BlockMenuPopoverController::addItem(const QString &title, const std::function<void()> &action, bool enabled,
                                         std::optional<NamedColor> tint)
{
    auto *item = new HoverableMenuItem(title, tint, enabled, action, this);
    layout()->addWidget(item);
    // The widget tree owns the row; items_ just points at it, in the order of the addItem calls.
    items_.append(item);
}

void BlockMenuPopoverController::addDivider()
{
    layout()->addWidget(new MenuDivider(this));
}

} // namespace vorn
