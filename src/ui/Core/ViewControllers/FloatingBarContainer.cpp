/*
 * Joins a floating action bar to a table's data controller and tab, with traffic in both
 * directions. Requests leave the bar through callbacks that call the controller or the tab. State
 * returns when one of their signals runs a full push of inputs into the bar. An event filter on
 * the bar trims this widget's mask to the bar's rectangle whenever the bar moves, resizes, shows
 * or hides, including during the entrance slide.
 */
#include "Core/ViewControllers/FloatingBarContainer.h"

#include "Views/Documents/FloatingActionBar/FloatingActionBar.h"

#include "Concurrency/TaskHandle.h"
#include "Database/FilterCondition.h"
#include "Database/FilterConjunction.h"
#include "Database/FilterOperator.h"
#include "Models/ConnectionInstance.h"
#include "Models/DatabaseTab.h"
#include "Platform/NotificationCenter.h"
#include "Services/TableDataController.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>

namespace vorn {

namespace {

constexpr int entranceDurationMs = 180;
constexpr int reducedEntranceDurationMs = 120;
// In pixels: the bar starts this far below its resting place and rises to it.
constexpr int entranceOffset = 3;

} // namespace

// Both pointers must be non-null, since they are dereferenced here without a check. Only the
// controller's instance may be missing, and the bar then gets no database type.
FloatingBarContainer::FloatingBarContainer(std::shared_ptr<TableDataController> dataController, std::shared_ptr<DatabaseTab> tab,
                                           QWidget *parent)
    : QWidget(parent), dataController_(std::move(dataController)), tab_(std::move(tab))
{
    setObjectName(QStringLiteral("floatingBarContainer"));
    setAttribute(Qt::WA_NoSystemBackground);
    const auto instance = dataController_->instance();
    // The callbacks hold weak references, so a callback stored in the bar does not keep the
    // controller or tab alive; once the target is gone, the request does nothing.
    std::weak_ptr<TableDataController> weak = dataController_;
    FloatingActionBar::Inputs inputs{
        .tabID = tab_->id(),
        .tableName = tab_->name(),
        .databaseType = instance ? std::optional(instance->databaseType()) : std::nullopt,
        .instance = instance,
        .modificationTracker = &dataController_->modificationTracker(),
        .schemaModificationTracker = &dataController_->schemaModificationTracker(),
        .setTabViewMode = [tab = std::weak_ptr(tab_)](DatabaseTab::ViewMode mode) {
            if (const auto t = tab.lock())
                t->setViewMode(mode);
        },
        .onRefresh = [weak, tab = std::weak_ptr(tab_)](qint64 page, qint64 perPage, bool fetchSchema) {
            const auto controller = weak.lock();
            if (!controller)
                return;
            // The filter in force is passed along, so refreshing or changing page stays within the
            // same filtered rows.
            controller->scheduleLoadOrSubscribe({.forceFetch = true, .fetchSchema = fetchSchema, .page = page, .limit = perPage,
                                                 .filter = controller->currentActiveFilter()},
                                                true);
            // Schema mode shows the indexes too: a refresh there reads them again as well.
            if (const auto t = tab.lock(); t && t->viewMode() == DatabaseTab::ViewMode::schema)
                controller->loadIndexesIfNeeded(true);
        },
        .onLoadDocuments = [weak](std::optional<QString> filter) {
            const auto controller = weak.lock();
            if (!controller)
                return;
            // A query of the bar (its editor or AI search) is the whole query: the filter bar's
            // conditions and the header's sort no longer describe the rows, so both are cleared.
            if (filter && !filter->isEmpty()) {
                controller->setFilterConditions(
                    {FilterCondition(FilterConjunction::whereClause, QString(), FilterOperator::equals, QString())});
                controller->setSortColumn(std::nullopt);
                controller->setSortAscending(true);
            }
            // A new query starts at page 1, because the old page number belonged to another
            // result. With no filter text the block above is skipped, so the filter conditions and
            // sort stay as they were.
            controller->scheduleLoadOrSubscribe({.forceFetch = true, .fetchSchema = false, .page = 1,
                                                 .limit = TableDataController::pageSize, .filter = std::move(filter)},
                                                true);
        },
        // The busy flag is lowered whether the commit succeeded or not; failures come back
        // through the controller's error flags.
        .onCommitModifications = [weak]() -> QCoro::Task<> {
            const auto controller = weak.lock();
            if (!controller)
                co_return;
            // The locked pointer lives in the coroutine's frame, so the controller survives the
            // wait and the flag can still be lowered afterwards.
            controller->setIsProcessingUpdates(true);
            co_await controller->commitModifications();
            controller->setIsProcessingUpdates(false);
        },
        .onNewRecord = [weak] {
            if (const auto controller = weak.lock())
                controller->handleNewRecord();
        },
        .onDiscardChanges = [weak] {
            if (const auto controller = weak.lock())
                controller->handleDiscardChanges();
        },
        .onCommitSchemaModifications = [weak] {
            // This callback returns nothing, unlike the row commit above, so the coroutine is
            // detached to run on its own. It locks the controller inside its own frame, which
            // holds it until the commit ends.
            detach([weak]() -> QCoro::Task<> {
                const auto controller = weak.lock();
                if (!controller)
                    co_return;
                controller->setIsProcessingSchemaUpdates(true);
                co_await controller->commitSchemaModifications();
                controller->setIsProcessingSchemaUpdates(false);
            });
        },
        .onNewField = [weak] {
            if (const auto controller = weak.lock())
                controller->handleNewField();
        },
        .notificationCenter = &NotificationCenter::shared(),
    };
    bar_ = new FloatingActionBar(std::move(inputs), this);
    bar_->installEventFilter(this);

    TableDataController *controller = dataController_.get();
    // The query result and loaded page have no connection of their own here; they are read again
    // whenever one of these signals fires.
    for (auto signal : {&TableDataController::viewStateChanged, &TableDataController::cachedDocumentsChanged,
                        &TableDataController::cachedSchemaChanged, &TableDataController::isProcessingUpdatesChanged})
        connect(controller, signal, this, &FloatingBarContainer::updateInputs);
    connect(tab_.get(), &DatabaseTab::viewModeChanged, this, &FloatingBarContainer::updateInputs);
    // Signals report only later changes, so the starting state is pushed once by hand.
    updateInputs();
}

FloatingBarContainer::~FloatingBarContainer() = default;

// Pushes every input whichever signal fired. The page is the exception: until the state is loaded,
// the bar keeps the number it has. After a sort on page 4, for example, it moves to 1 when the new
// rows are in.
void FloatingBarContainer::updateInputs()
{
    bar_->setViewState(dataController_->viewState());
    bar_->setTabViewMode(tab_->viewMode());
    bar_->setIsProcessingUpdates(dataController_->isProcessingUpdates());
    bar_->setCurrentQueryResult(dataController_->currentQueryResult());
    bar_->setSchema(dataController_->cachedSchema());
    // A sort, a filter, a bar query or a commit reads page 1 again: the bar's arrows step from
    // the page shown.
    if (dataController_->viewState().kind() == TableListViewState::Kind::loaded)
        bar_->setCurrentPage(dataController_->loadedPage());
}

void FloatingBarContainer::updateMask()
{
    // Only the bar takes the mouse; everything else reaches the view beneath.
    setMask(bar_->isVisible() ? QRegion(bar_->geometry()) : QRegion(0, 0, 1, 1));
}

bool FloatingBarContainer::eventFilter(QObject *watched, QEvent *event)
{
    // The events are only watched: the base class's result is returned, so the bar still handles
    // them itself.
    if (watched == bar_) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide: updateMask(); break;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FloatingBarContainer::playEntranceAnimation(bool reduceMotion)
{
    // A call during a running entrance is ignored. The pointer clears itself when the finished
    // animation is deleted, so a later call can play it again.
    if (entrance_)
        return;
    auto *opacity = new QGraphicsOpacityEffect(bar_);
    // Made transparent before it is attached, so the bar is not painted at full strength first.
    opacity->setOpacity(0);
    bar_->setGraphicsEffect(opacity);
    const int restingY = bar_->y();
    const int offset = reduceMotion ? 0 : entranceOffset;
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(reduceMotion ? reducedEntranceDurationMs : entranceDurationMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    // With a resting y of 500, progress 0 draws the bar at 503, 0.5 at 502 (1.5 rounds up) and 1
    // at 500. Under reduced motion the offset is 0 and only the opacity changes. The x is read
    // afresh on each step, so a sideways move made meanwhile is kept.
    connect(animation, &QVariantAnimation::valueChanged, this, [this, opacity, restingY, offset](const QVariant &value) {
        const double progress = value.toDouble();
        opacity->setOpacity(progress);
        if (offset)
            bar_->move(bar_->x(), restingY + qRound(offset * (1 - progress)));
    });
    connect(animation, &QVariantAnimation::finished, this, [this] {
        // The effect renders the bar through a pixmap; drop it once the bar is fully shown.
        bar_->setGraphicsEffect(nullptr);
        // Worked out from the current height, since the container may have been resized after the
        // resting y was captured. In a container too short for the bar and its padding the result
        // is negative, and the bar stays at the top edge.
        const int y = height() - bar_->height() - FloatingActionBar::bottomPadding;
        bar_->move(bar_->x(), std::max(0, y));
    });
    entrance_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace vorn
