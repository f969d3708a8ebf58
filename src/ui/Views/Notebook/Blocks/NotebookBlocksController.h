#pragma once

#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace vorn {

class BlockDragController;
class NonRecyclingCollectionView;
class NotebookBlock;
class NotebookDataController;

// Until the block views exist: one item naming each block, in the blocks' order.
void showBlockPlaceholderItems(NonRecyclingCollectionView &view, const std::vector<std::shared_ptr<NotebookBlock>> &blocks);

// The notebook's block list: a scroll view around a NonRecyclingCollectionView with the header
// at the top of the scrolled content, one item widget per block, kept while the block exists.
// Until the block views exist each item names its block. Holds its layout between a freeze and
// an unfreeze of its window and lays out again afterwards when its width changed.
class NotebookBlocksController final : public QWidget {
    Q_OBJECT
public:
    NotebookBlocksController(NotebookDataController &dataController, QWidget *headerView, QWidget *parent = nullptr);
    ~NotebookBlocksController() override;

    // The list's vertical scroll offset, never below 0, on every change.
    std::function<void(double)> onScrollOffsetChanged;
    void setTopContentInset(int inset);

    NonRecyclingCollectionView *collectionView() const { return collectionView_; }
    BlockDragController *dragController() const { return dragController_; }
    bool isLayoutFrozen() const { return frozen_; }

private:
    void reload();

    NotebookDataController &dataController_;
    NonRecyclingCollectionView *collectionView_;
    BlockDragController *dragController_;
    bool frozen_ = false;
    int widthAtFreeze_ = 0;
};

} // namespace vorn
