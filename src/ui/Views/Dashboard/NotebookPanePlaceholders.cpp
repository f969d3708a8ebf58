#include "Views/Dashboard/NotebookPanePlaceholders.h"

#include "Models/NotebookBlock.h"
#include "Platform/NotificationCenter.h"
#include "Shared/ObservationLoop.h"
#include "Shared/Palette.h"
#include "Shared/WindowEnvironment.h"
#include "Utilities/NotificationNames.h"
#include "Views/Notebook/Blocks/NotebookActionBarView.h"
#include "Views/Notebook/Blocks/NotebookBlocksController.h"
#include "Views/Notebook/NotebookDataController.h"
#include "Views/Notebook/Shared/BlockDragController.h"
#include "Views/Notebook/Shared/NonRecyclingCollectionView.h"

#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <map>

namespace vorn {

DashboardGridController::DashboardGridController(NotebookDataController &dataController, QWidget *headerView, QWidget *parent)
    : QWidget(parent), dataController_(dataController), collectionView_(new NonRecyclingCollectionView(this)),
      dragController_(new BlockDragController(this))
{
    setObjectName(QStringLiteral("DashboardGrid"));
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
                                                 if (n.object && n.object == windowOf(this))
                                                     frozen_ = true;
                                             });
    NotificationCenter::shared().addObserver(NotificationNames::notebookChartUnfreeze, nullptr, this,
                                             [this](const NotificationCenter::Notification &n) {
                                                 if (n.object && n.object == windowOf(this))
                                                     frozen_ = false;
                                             });
    (new ObservationLoop(this, [this] { reload(); }))->track(&dataController_, &NotebookDataController::cachedDashboardBlocksChanged);
    reload();
}

DashboardGridController::~DashboardGridController() = default;

void DashboardGridController::setTopContentInset(int inset)
{
    collectionView_->setTopContentInset(inset);
}

void DashboardGridController::reload()
{
    showBlockPlaceholderItems(*collectionView_, dataController_.cachedDashboardBlocks());
}

} // namespace vorn
