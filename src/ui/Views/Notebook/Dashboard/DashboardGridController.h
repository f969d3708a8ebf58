#pragma once

#include "Views/Notebook/Blocks/NotebookBlockController.h"
#include "Views/Notebook/Dashboard/DashboardDropIntent.h"
#include "Views/Notebook/Dashboard/DashboardGridLayout.h"
#include "Views/Notebook/Shared/DashedShape.h"

#include <QPointF>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace vorn {

class BlockDragController;
class DashboardBaseItem;
class NonRecyclingCollectionView;
class NotebookDataController;

// The dashboard pane of a notebook window: the header scrolling above a grid whose items are
// placed by DashboardGridLayout, one item and one block controller per dashboard block (view
// models are the data controller's, shared with the notebook view). Reloads when the blocks or
// the publish state change, never during a block drag; holds its width between a freeze and an
// unfreeze of its window and reflows once afterwards. Drops and width resizes change the block
// records; the store saves them at the end of the event-loop turn.
class DashboardGridController final : public QWidget {
    Q_OBJECT
public:
    DashboardGridController(NotebookDataController &dataController, QWidget *headerView, QWidget *parent = nullptr,
                            NotebookBlockControllerMaker makeController = makeStandardBlockController);
    ~DashboardGridController() override;

    std::function<void(double)> onScrollOffsetChanged;
    void setTopContentInset(int inset);
    NonRecyclingCollectionView *collectionView() const { return collectionView_; }
    // The widget the items lie on, in the layout's coordinates.
    QWidget *gridView() const { return grid_; }
    BlockDragController *dragController() const { return dragController_; }
    const DashboardGridLayout &layout() const { return layout_; }
    bool isLayoutFrozen() const { return frozen_; }
    bool needsReloadOnVisible() const { return needsReloadOnVisible_; }
    DashboardBaseItem *itemForBlock(const QUuid &id) const;
    // How often the items were reloaded and the layout prepared: what tests watch.
    int reloadCount() const { return reloadCount_; }
    int layoutPassCount() const { return layoutPassCount_; }

    // Content width minus the side insets.
    double availableContentWidth() const;
    void handleBlockResize(NotebookBlock &block, double newHeight);
    void handleBlockWidthResize(NotebookBlock &block, double delta);

    void beginDrag(int itemIndex, QPointF globalPosition);
    void updateDrag(QPointF globalPosition);
    void endDrag(QPointF globalPosition);
    void cleanupDrag();
    const std::optional<DashboardDropIntent> &currentDropIntent() const { return currentDropIntent_; }

private:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool isPublishedState() const;
    void stateChanged();
    void reload();
    void invalidateLayoutAndHeight();
    void gridResized();
    void handleFreeze(const void *window, bool freeze);
    void wireItemCallbacks(DashboardBaseItem *item, const std::shared_ptr<NotebookBlock> &block);
    NotebookBlockController *blockController(const std::shared_ptr<NotebookBlock> &block);
    void updateDropIndicator();
    std::optional<int> currentItemIndex(const QUuid &id) const;

    NotebookDataController &dataController_;
    NotebookBlockControllerMaker makeController_;
    NonRecyclingCollectionView *collectionView_;
    QWidget *grid_;
    BlockDragController *dragController_;
    DashboardGridLayout layout_;
    std::map<QUuid, DashboardBaseItem *> items_;
    std::map<QUuid, NotebookBlockController *> controllers_;
    std::optional<DashboardDropIntent> currentDropIntent_;
    // The pointer is past the hovered block's middle: the new column goes after it.
    bool dropAfterHovered_ = false;
    bool frozen_ = false;
    bool needsReloadOnVisible_ = false;
    double lastKnownWidth_ = 0;
    int reloadCount_ = 0;
    int layoutPassCount_ = 0;
};

} // namespace vorn
