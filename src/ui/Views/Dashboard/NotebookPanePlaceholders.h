#pragma once

#include <QWidget>

#include <functional>

class QLabel;

namespace vorn {

class NonRecyclingCollectionView;
class NotebookDataController;
class BlockDragController;

// Until the dashboard screen exists: views with their interfaces
// that show what their data controller holds in plain labels.

// The dashboard grid over the notebook's visible blocks in dashboard order, one item widget
// per block kept for the block's life in the grid. Holds its layout between a freeze and an
// unfreeze of its window.
class DashboardGridController final : public QWidget {
    Q_OBJECT
public:
    DashboardGridController(NotebookDataController &dataController, QWidget *headerView, QWidget *parent = nullptr);
    ~DashboardGridController() override;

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
};

} // namespace vorn
