#include "Views/Notebook/Blocks/NotebookBlocksController.h"

#include "Models/NotebookBlock.h"
#include "Platform/NotificationCenter.h"
#include "Shared/ObservationLoop.h"
#include "Shared/WindowEnvironment.h"
#include "Utilities/NotificationNames.h"
#include "Views/Notebook/NotebookDataController.h"
#include "Views/Notebook/Shared/BlockDragController.h"
#include "Views/Notebook/Shared/NonRecyclingCollectionView.h"

#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

#include <set>

namespace vorn {

NotebookBlocksController::NotebookBlocksController(NotebookDataController &dataController, QWidget *headerView, QWidget *parent)
    : QWidget(parent), dataController_(dataController), collectionView_(new NonRecyclingCollectionView(this)),
      dragController_(new BlockDragController(this))
{
    setObjectName(QStringLiteral("NotebookBlocks"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(collectionView_);
    collectionView_->setHeaderView(headerView);
    connect(collectionView_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (onScrollOffsetChanged)
            onScrollOffsetChanged(std::max(0, value));
    });
    NotificationCenter::shared().addObserver(NotificationNames::notebookChartFreeze, nullptr, this,
                                             [this](const NotificationCenter::Notification &n) {
                                                 if (!n.object || n.object != windowOf(this))
                                                     return;
                                                 frozen_ = true;
                                                 widthAtFreeze_ = width();
                                                 collectionView_->canvas()->setFixedWidth(collectionView_->canvas()->width());
                                             });
    NotificationCenter::shared().addObserver(NotificationNames::notebookChartUnfreeze, nullptr, this,
                                             [this](const NotificationCenter::Notification &n) {
                                                 if (!n.object || n.object != windowOf(this) || !frozen_)
                                                     return;
                                                 frozen_ = false;
                                                 collectionView_->canvas()->setMinimumWidth(0);
                                                 collectionView_->canvas()->setMaximumWidth(QWIDGETSIZE_MAX);
                                                 if (width() != widthAtFreeze_)
                                                     collectionView_->canvas()->updateGeometry();
                                             });
    (new ObservationLoop(this, [this] { reload(); }))->track(&dataController_, &NotebookDataController::blocksChanged);
    reload();
}

NotebookBlocksController::~NotebookBlocksController() = default;

void NotebookBlocksController::setTopContentInset(int inset)
{
    collectionView_->setTopContentInset(inset);
}

// One item per block for the block's whole life here; a new order moves the same widgets.
void NotebookBlocksController::reload()
{
    const auto &blocks = dataController_.blocks();
    std::set<QUuid> present;
    for (const auto &block : blocks)
        present.insert(block->id());
    for (auto it = items_.begin(); it != items_.end();) {
        if (present.count(it->first)) {
            ++it;
            continue;
        }
        for (int i = 0; i < collectionView_->count(); ++i) {
            if (collectionView_->item(i) == it->second) {
                delete collectionView_->takeItem(i);
                break;
            }
        }
        it = items_.erase(it);
    }
    for (int index = 0; index < int(blocks.size()); ++index) {
        const NotebookBlock &block = *blocks[size_t(index)];
        auto found = items_.find(block.id());
        if (found == items_.end()) {
            auto *item = new QLabel(block.title().isEmpty() ? displayName(block.blockType()) : block.title());
            item->setObjectName(QStringLiteral("block:") + block.id().toString(QUuid::WithoutBraces).toUpper());
            item->setContentsMargins(24, 8, 24, 8);
            item->setMinimumHeight(std::max(48, int(block.blockHeight())));
            items_.emplace(block.id(), item);
            collectionView_->insertItem(index, item);
            continue;
        }
        for (int i = 0; i < collectionView_->count(); ++i) {
            if (collectionView_->item(i) == found->second) {
                collectionView_->moveItem(i, index);
                break;
            }
        }
    }
}

} // namespace vorn
