#pragma once

#include "Views/Notebook/Blocks/NotebookActionBarView.h"
#include "Views/Notebook/Blocks/NotebookBlockController.h"
#include "Views/Notebook/Blocks/NotebookDropIntent.h"
#include "Views/Notebook/Blocks/NotebookGridLayout.h"
#include "Views/Notebook/Chart/BlockMenuPopoverController.h"
#include "Views/Notebook/Shared/DashedShape.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QMouseEvent;
class QScrollArea;
class QVBoxLayout;

namespace vorn {

class BlockDragController;
class BlockInsertionIndicatorView;
class NonRecyclingCollectionView;

class NotebookBaseItem;
class NotebookBlock;
class NotebookDataController;

// Until the dashboard's block views exist: one item naming each block, in the blocks' order.
void showBlockPlaceholderItems(NonRecyclingCollectionView &view, const std::vector<std::shared_ptr<NotebookBlock>> &blocks);

// The document view of a notebook window: the header, the blocks in rows placed by
// NotebookGridLayout, and the "Add new" bar, in one vertically scrolling document. Follows the
// notebook's block array with the smallest item update the diff rules allow, keeps one block
// controller per block for the block's life, asks each block to load once it comes within
// 300 points of the visible area, and lets the user resize, rename, run, drag and use the
// block menu. Holds its layout between a freeze and an unfreeze of its window.
class NotebookBlocksController final : public QWidget {
    Q_OBJECT
public:
    NotebookBlocksController(NotebookDataController &dataController, QWidget *headerView, QWidget *parent = nullptr,
                             NotebookBlockControllerMaker makeController = makeStandardBlockController);
    ~NotebookBlocksController() override;

    // The list's vertical scroll offset, never below 0, on every change.
    std::function<void(double)> onScrollOffsetChanged;
    void setTopContentInset(int inset);
    int topContentInset() const;

    QScrollArea *scrollView() const { return scrollView_; }
    // The widget the items lie in, at the grid layout's frames.
    QWidget *collectionView() const { return collectionView_; }
    const NotebookGridLayout &gridLayout() const { return layout_; }
    int itemCount() const { return int(items_.size()); }
    NotebookBaseItem *item(int index) const;
    NotebookActionBarView *actionBarView() const { return actionBarView_; }
    BlockDragController *dragController() const { return dragController_; }
    bool isLayoutFrozen() const { return isLayoutFrozen_; }
    const std::set<QUuid> &loadedBlockIds() const { return loadedBlockIds_; }
    const std::vector<QUuid> &previousBlockIds() const { return previousBlockIds_; }
    const std::optional<NotebookDropIntent> &currentDropIntent() const { return currentDropIntent_; }
    // The columns a drag into another card row previews, left to right; the new one is filled.
    const std::vector<DashedShape> &dropDivisions() const;
    // The open block menu's content, if any.
    BlockMenuPopoverController *blockMenu() const { return blockMenuContent_; }

    NotebookBlockController *blockController(const std::shared_ptr<NotebookBlock> &block);
    NotebookBlockController *existingBlockController(const QUuid &id) const;
    void updateCollectionHeight();
    void invalidateLayoutAndHeight(bool animated = false);
    void loadVisibleBlockData();
    void applyBlocksDiff();
    void cleanupRemovedControllers();
    void scrollToBottom();

    // Blocks move to new frames (a gap opening or closing, a drop) over this many milliseconds.
    static constexpr int itemMoveMs = 200;
    // The faded look of the block being dragged.
    static constexpr double dragSourceOpacity = 0.15;

    // Drag reordering, driven by the items' drag handles.
    void beginDrag(int blockIndex, QPointF globalPosition);
    void updateDrag(QPointF globalPosition);
    void endDrag(QPointF globalPosition);
    void cleanupDrag();

    void showBlockMenu(const std::shared_ptr<NotebookBlock> &block, QWidget *sender);

    // Insertion indicators between rows and the gap one of them opens for an inline bar.
    // Rectangles are in the document's coordinates.
    const std::vector<BlockInsertionIndicatorView *> &insertionIndicators() const { return insertionIndicators_; }
    NotebookActionBarView *inlineActionBar() const { return inlineActionBar_; }
    const std::optional<int> &expandedGapIndex() const { return expandedGapIndex_; }
    // From the previous row's content (the row's frame less its bottom inset) to this row's
    // (its frame plus its top inset); row 0's reaches from the collection's top to its frame.
    std::optional<QRectF> insertionGapFrame(int rowIndex) const;
    double rowTopInset(const NotebookRowInfo &row) const;
    double rowBottomInset(const NotebookRowInfo &row) const;
    void updateInsertionIndicators();
    void expandInsertionGap(int indicatorIndex, int insertionBlockIndex);
    void collapseInsertionGap(bool animated);
    bool clickIsInsideExpandedGap(QPoint globalPosition) const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void handleBlocksChange();
    void focusPendingTextBlock();
    void viewDidLayout();
    void layoutItems(bool animated = false);
    void reloadItems();
    // Tab runs header, then each block's controls in the blocks' order, then the "Add new" bar,
    // whatever order their widgets were made in. Once per event-loop turn.
    void scheduleFocusChain();
    void orderFocusChain();
    NotebookBaseItem *makeItem(const std::shared_ptr<NotebookBlock> &block);
    void wireItemCallbacks(NotebookBaseItem *item, const std::shared_ptr<NotebookBlock> &block);
    void handleBlockResize(NotebookBlock &block, double newHeight);
    void updateDropIndicator(const std::optional<NotebookDropIntent> &intent);
    int indexOfBlock(const QUuid &id) const;
    void positionInlineActionBar();
    // The block menu has closed: its item is no longer held visible.
    void blockMenuDidClose(QWidget *panel);
    std::vector<NotebookBlockKind> kindsOf(const NotebookRowInfo &row) const;
    bool isInWindow() const;

    NotebookDataController &dataController_;
    NotebookBlockControllerMaker makeController_;
    QScrollArea *scrollView_;
    QWidget *documentView_;
    QPointer<QWidget> headerView_;
    bool focusChainScheduled_ = false;
    QVBoxLayout *documentLayout_;
    QWidget *collectionView_;
    QWidget *actionBarContainer_;
    NotebookActionBarView *actionBarView_;
    class DropOverlay;
    DropOverlay *dropOverlay_;
    NotebookGridLayout layout_;
    BlockDragController *dragController_;

    std::vector<NotebookBaseItem *> items_;
    std::map<QUuid, NotebookBlockController *> blockControllers_;
    std::optional<QUuid> pendingFocusBlockId_;
    bool initialLoadComplete_ = false;
    std::vector<QUuid> previousBlockIds_;
    double lastKnownWidth_ = 0;
    bool isLayoutFrozen_ = false;
    bool needsReloadOnVisible_ = false;
    std::optional<NotebookDropIntent> currentDropIntent_;
    // The pointer is past the hovered block's middle: the new column goes after it.
    bool dropAfterHovered_ = false;
    std::set<QUuid> loadedBlockIds_;
    QPointer<QWidget> blockMenu_;
    QPointer<BlockMenuPopoverController> blockMenuContent_;
    QPointer<NotebookBaseItem> blockMenuItemRef_;
    std::vector<BlockInsertionIndicatorView *> insertionIndicators_;
    QPointer<NotebookActionBarView> inlineActionBar_;
    std::optional<int> expandedGapIndex_;
    bool clickAwayMonitor_ = false;
};

} // namespace vorn
