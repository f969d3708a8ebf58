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

#include <map>


namespace vorn {

namespace {

QWidget *makeBlockPlaceholderItem(const NotebookBlock &block)
{
    auto *item = new QLabel(block.title().isEmpty() ? displayName(block.blockType()) : block.title());
    item->setObjectName(QStringLiteral("block:") + block.id().toString(QUuid::WithoutBraces).toUpper());
    item->setContentsMargins(24, 8, 24, 8);
    item->setMinimumHeight(std::max(48, int(block.blockHeight())));
    item->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return item;
}

} // namespace

void showBlockPlaceholderItems(NonRecyclingCollectionView &view, const std::vector<std::shared_ptr<NotebookBlock>> &blocks)
{
    std::vector<QUuid> ids;
    std::map<QUuid, const NotebookBlock *> byId;
    for (const auto &block : blocks) {
        ids.push_back(block->id());
        byId.emplace(block->id(), block.get());
    }
    view.setItems(ids, [&](const QUuid &id) { return makeBlockPlaceholderItem(*byId.at(id)); });
}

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
    showBlockPlaceholderItems(*collectionView_, dataController_.blocks());
}

} // namespace vorn
