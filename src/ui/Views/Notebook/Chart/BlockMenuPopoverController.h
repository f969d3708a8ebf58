#pragma once

#include <QWidget>

#include <functional>
#include <optional>

namespace vorn {

class HoverableMenuItem;
enum class NamedColor;

// What a block's menu offers; the caller fills it for the block it opens the menu of.
struct BlockMenuActions {
    bool canMoveUp = false;
    bool canMoveDown = false;
    std::function<void()> onAddAbove;
    std::function<void()> onAddBelow;
    std::function<void()> onMoveUp;
    std::function<void()> onMoveDown;
    std::function<void()> onDuplicate;
    // Chooses between "Show in Dashboard" and "Hide from Dashboard".
    bool isHiddenInDashboard = false;
    std::function<void()> onToggleDashboardVisibility;
    std::function<void()> onDelete;
};

// The content of a block's menu, the same for every block kind: add above or below, move,
// duplicate, show or hide on the dashboard, delete. It knows nothing of blocks; its rows call
// the given callbacks, which close the menu themselves.
class BlockMenuPopoverController final : public QWidget {
    Q_OBJECT
public:
    static constexpr int menuWidth = 180;

    explicit BlockMenuPopoverController(BlockMenuActions actions, QWidget *parent = nullptr);

    // The rows in order, dividers left out.
    QList<HoverableMenuItem *> items() const { return items_; }

private:
    void addItem(const QString &title, const std::function<void()> &action, bool enabled, std::optional<NamedColor> tint = {});
    void addDivider();

    BlockMenuActions actions_;
    QList<HoverableMenuItem *> items_;
};

} // namespace vorn
