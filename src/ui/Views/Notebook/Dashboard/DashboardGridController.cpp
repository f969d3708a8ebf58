/*
 * Keeps one widget per dashboard block on a grid, places them from a computed layout and turns
 * resize and drag gestures into changes of the block records. State changes and the grid's own
 * resize or show events lead to a reload, which matches widgets to blocks, wires their callbacks
 * and ends in a layout pass that sets frames and grid height. The callbacks come back as runs,
 * resizes or a drag, which goes from begin through moves to an end or a cancel. Item, layout and
 * drag indexes are positions in the data controller's cached block list, so a layout pass must
 * follow when that list changes.
 */
#include "Views/Notebook/Dashboard/DashboardGridController.h"

#include "Concurrency/TaskHandle.h"
#include "Models/NotebookBlock.h"
#include "Platform/NotificationCenter.h"
#include "Shared/ObservationLoop.h"
#include "Shared/Palette.h"
#include "Shared/WindowEnvironment.h"
#include "Utilities/NotificationNames.h"
#include "Views/Notebook/Chart/ChartBlockViewModel.h"
#include "Views/Notebook/Dashboard/DashboardBaseItem.h"
#include "Views/Notebook/NotebookDataController.h"
#include "Views/Notebook/Query/QueryBlockViewModel.h"
#include "Views/Notebook/SingleValue/SingleValueBlockViewModel.h"
#include "Views/Notebook/Shared/BlockDragController.h"
#include "Views/Notebook/Shared/NonRecyclingCollectionView.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace vorn {

DashboardGridController::DashboardGridController(NotebookDataController &dataController, QWidget *headerView, QWidget *parent,
                                                 NotebookBlockControllerMaker makeController)
    : QWidget(parent), dataController_(dataController), makeController_(std::move(makeController)),
      collectionView_(new NonRecyclingCollectionView(this)), grid_(new QWidget), dragController_(new BlockDragController(this))
{
    setObjectName(QStringLiteral("DashboardGrid"));
    grid_->setObjectName(QStringLiteral("DashboardGridView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(collectionView_);
    collectionView_->setHeaderView(headerView);
    collectionView_->insertItem(0, grid_);
    // Until the first layout pass the grid has the height of an empty dashboard: its two vertical
    // insets.
    grid_->setFixedHeight(int(layout_.sectionInsets.top() + layout_.sectionInsets.bottom()));
    // The grid is a plain QWidget, so its Resize and Show events are picked up through this filter
    // instead of an override.
    grid_->installEventFilter(this);
    connect(collectionView_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (onScrollOffsetChanged)
            onScrollOffsetChanged(std::max(0, value));
    });
    // handleFreeze compares the notification's object with this grid's window, as other windows
    // can post the same names.
    NotificationCenter::shared().addObserver(NotificationNames::notebookChartFreeze, nullptr, this,
                                             [this](const NotificationCenter::Notification &n) { handleFreeze(n.object, true); });
    NotificationCenter::shared().addObserver(NotificationNames::notebookChartUnfreeze, nullptr, this,
                                             [this](const NotificationCenter::Notification &n) { handleFreeze(n.object, false); });
    (new ObservationLoop(this, [this] { stateChanged(); }))
        ->track(&dataController_, &NotebookDataController::cachedDashboardBlocksChanged)
        .track(&dataController_, &NotebookDataController::viewModeChanged)
        .track(&dataController_, &NotebookDataController::isDashboardPublishedChanged)
        .track(&dataController_, &NotebookDataController::isPublishPreviewingChanged);
    // Makes the first Resize or Show event that finds a width on the grid load the items, even if
    // no state change ever arrives.
    needsReloadOnVisible_ = true;
}

DashboardGridController::~DashboardGridController()
{
    // The items are children of the grid. Deleting one takes it off its parent's child list, so
    // the destruction of the child widgets that follows this body does not meet it again.
    for (auto &[id, item] : items_)
        delete item;
    items_.clear();
    for (auto &[id, controller] : controllers_) {
        controller->cleanupSession();
        delete controller;
    }
}

void DashboardGridController::setTopContentInset(int inset)
{
    collectionView_->setTopContentInset(inset);
}

DashboardBaseItem *DashboardGridController::itemForBlock(const QUuid &id) const
{
    const auto found = items_.find(id);
    return found == items_.end() ? nullptr : found->second;
}

bool DashboardGridController::isPublishedState() const
{
    // A preview counts as published: the layout then leaves out the resize handles, and beginDrag
    // refuses to start.
    return dataController_.isDashboardPublished() || dataController_.isPublishPreviewing();
}

double DashboardGridController::availableContentWidth() const
{
    // The same span that the layout's prepare divides among a row's blocks, so a drag delta in
    // points can be turned into a share of it. It can be zero or less on a very narrow grid.
    return grid_->width() - layout_.sectionInsets.left() - layout_.sectionInsets.right();
}

bool DashboardGridController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == grid_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        gridResized();
    return QWidget::eventFilter(watched, event);
}

void DashboardGridController::stateChanged()
{
    // A drop's own change comes after the drag has ended and reloads then.
    if (dragController_->isDragging())
        return;
    // Without a width there is nothing to lay out, and a hidden grid need not build items yet. The
    // flag hands the work to gridResized, which runs on the next Resize or Show event.
    if (grid_->width() > 0 && grid_->testAttribute(Qt::WA_WState_Visible))
        reload();
    else
        needsReloadOnVisible_ = true;
}

void DashboardGridController::gridResized()
{
    // A pending reload goes ahead of the frozen check below: a freeze holds back the reflow to a
    // new width, not the first filling of the grid.
    if (needsReloadOnVisible_ && grid_->width() > 0) {
        needsReloadOnVisible_ = false;
        // Qt hands a hidden grid its pending size with updates held off for that one event:
        // items made in it would keep them off and never paint, so they are made a turn later.
        if (!grid_->updatesEnabled())
            QMetaObject::invokeMethod(this, &DashboardGridController::reload, Qt::QueuedConnection);
        else
            reload();
        return;
    }
    if (frozen_)
        return;
    // Setting the grid's height in a layout pass raises a Resize event too. Its width still equals
    // lastKnownWidth_, so that event ends here and does not start another pass.
    if (grid_->width() > 0 && grid_->width() != lastKnownWidth_)
        invalidateLayoutAndHeight();
}

void DashboardGridController::handleFreeze(const void *window, bool freeze)
{
    QWidget *own = windowOf(this);
    // A notification that names a window counts only for that window. One that names none is
    // ignored while this grid's window is visible.
    if (window ? window != own : own && own->isVisible())
        return;
    if (freeze) {
        frozen_ = true;
        return;
    }
    frozen_ = false;
    // Resizes that came during the freeze were dropped by gridResized, so one pass catches up
    // here, and none if the width is back where it was.
    if (grid_->width() > 0 && grid_->width() != lastKnownWidth_)
        invalidateLayoutAndHeight();
}

NotebookBlockController *DashboardGridController::blockController(const std::shared_ptr<NotebookBlock> &block)
{
    // A block that stays on the dashboard gets its earlier controller back, since each reload
    // wires the callbacks anew and asks again.
    if (const auto found = controllers_.find(block->id()); found != controllers_.end())
        return found->second;
    NotebookBlockController *made = makeController_(block, dataController_);
    if (made)
        made->setParent(this);
    controllers_.emplace(block->id(), made);
    return made;
}

void DashboardGridController::reload()
{
    ++reloadCount_;
    const auto &blocks = dataController_.cachedDashboardBlocks();
    const bool published = isPublishedState();
    // Items still needed move from items_ to this map one by one, so that after the loop items_
    // holds just those whose blocks have gone. With blocks A, B before and B, C now, B moves over,
    // C is made and A is left to delete.
    std::map<QUuid, DashboardBaseItem *> kept;
    for (const auto &block : blocks) {
        DashboardBaseItem *item = nullptr;
        if (const auto found = items_.find(block->id()); found != items_.end()) {
            item = found->second;
            items_.erase(found);
        } else {
            switch (block->blockType()) {
            case NotebookBlockKind::chart: item = new DashboardChartItem(grid_); break;
            case NotebookBlockKind::query: item = new DashboardQueryItem(grid_); break;
            case NotebookBlockKind::singleValue: item = new DashboardSingleValueItem(grid_); break;
            case NotebookBlockKind::text: item = new DashboardTextItem(grid_); break;
            }
            // Qt does not show a child that is added to an already visible parent, so a new item
            // has to be shown explicitly.
            item->show();
        }
        if (auto *text = qobject_cast<DashboardTextItem *>(item)) {
            text->configure(block, published);
        } else if (auto *single = qobject_cast<DashboardSingleValueItem *>(item)) {
            const auto viewModel = std::dynamic_pointer_cast<SingleValueBlockViewModel>(dataController_.singleValueViewModel(block));
            single->configure(block, viewModel, published);
            if (viewModel)
                viewModel->loadDataIfNeeded();
        } else if (auto *query = qobject_cast<DashboardQueryItem *>(item)) {
            const auto viewModel = std::dynamic_pointer_cast<QueryBlockViewModel>(dataController_.queryViewModel(block));
            query->configure(block, viewModel, published);
            if (viewModel)
                viewModel->loadDataIfNeeded();
        } else if (auto *chart = qobject_cast<DashboardChartItem *>(item)) {
            const auto viewModel = std::dynamic_pointer_cast<ChartBlockViewModel>(dataController_.chartViewModel(block));
            chart->configure(block, viewModel, published);
            if (viewModel)
                viewModel->loadDataIfNeeded();
        }
        // Done for reused items as well: the callbacks hold the block and view model they were
        // wired with, and a reload may bring others for the same id.
        wireItemCallbacks(item, block);
        kept.emplace(block->id(), item);
    }
    // Blocks no longer on the dashboard: their items and controllers go.
    for (auto &[id, item] : items_)
        delete item;
    items_ = std::move(kept);
    // Has to come after items_ is replaced. Before that the map held just the leftovers, and this
    // test would keep the controllers of removed blocks and drop those still in use.
    for (auto it = controllers_.begin(); it != controllers_.end();) {
        if (items_.count(it->first)) {
            ++it;
            continue;
        }
        it->second->cleanupSession();
        delete it->second;
        it = controllers_.erase(it);
    }
    invalidateLayoutAndHeight();
}

void DashboardGridController::invalidateLayoutAndHeight()
{
    ++layoutPassCount_;
    // Recorded before any geometry changes, because setFixedHeight below can re-enter gridResized,
    // which compares against it.
    lastKnownWidth_ = grid_->width();
    const auto &blocks = dataController_.cachedDashboardBlocks();
    layout_.prepare(blocks, grid_->width(), isPublishedState());
    // The layout was prepared from this same list, so position i in the list is also the index of
    // its frame. Blocks without an item yet are passed over until a reload makes one.
    for (size_t i = 0; i < blocks.size(); ++i)
        if (DashboardBaseItem *item = itemForBlock(blocks[i]->id()))
            if (const auto frame = layout_.layoutAttributesForItem(int(i)))
                item->setGeometry(frame->toRect());
    // Rounded up so that a fractional height does not cut off the bottom: 420.4 becomes 421.
    grid_->setFixedHeight(int(std::ceil(layout_.collectionViewContentSize().height())));
}

std::optional<int> DashboardGridController::currentItemIndex(const QUuid &id) const
{
    // Looked up at the moment of use, as a position remembered from an earlier reload can be out
    // of date once blocks are moved, added or removed.
    const auto &blocks = dataController_.cachedDashboardBlocks();
    for (size_t i = 0; i < blocks.size(); ++i)
        if (blocks[i]->id() == id)
            return int(i);
    return std::nullopt;
}

void DashboardGridController::wireItemCallbacks(DashboardBaseItem *item, const std::shared_ptr<NotebookBlock> &block)
{
    // The callbacks are stored in the item, so they hold the grid controller and the block weakly:
    // they neither keep a removed block alive nor call into a destroyed controller.
    const QPointer<DashboardGridController> self(this);
    const std::weak_ptr<NotebookBlock> weakBlock = block;
    item->onResize = [self](NotebookBlock &resized, double height) {
        if (self)
            self->handleBlockResize(resized, height);
    };
    item->onWidthResize = [self](NotebookBlock &resized, double delta) {
        if (self)
            self->handleBlockWidthResize(resized, delta);
    };
    item->onDragBegan = [self, weakBlock](const QMouseEvent &event) {
        const auto dragged = weakBlock.lock();
        if (!self || !dragged)
            return;
        if (const auto index = self->currentItemIndex(dragged->id()))
            self->beginDrag(*index, event.globalPosition());
    };
    item->onDragMoved = [self](const QMouseEvent &event) {
        if (self)
            self->updateDrag(event.globalPosition());
    };
    item->onDragEnded = [self](const QMouseEvent &event) {
        if (self)
            self->endDrag(event.globalPosition());
    };
    item->onDragCancelled = [self] {
        if (self)
            self->cleanupDrag();
    };
    item->onToggleDashboardVisibility = [self, weakBlock] {
        if (const auto toggled = weakBlock.lock(); self && toggled)
            self->dataController_.toggleBlockDashboardVisibility(*toggled);
    };
    // A reused item may still carry a run callback from its last wiring. Text blocks return right
    // after this and are left with none.
    item->onRun = nullptr;
    if (block->blockType() == NotebookBlockKind::text)
        return;
    if (block->blockType() == NotebookBlockKind::singleValue) {
        // Held weakly, so a run requested after the view model has gone does nothing. Once locked,
        // the strong pointer lives until the fetch has finished.
        const std::weak_ptr<SingleValueBlockViewModelInterface> viewModel = dataController_.singleValueViewModel(block);
        item->onRun = [viewModel] {
            detach([viewModel]() -> QCoro::Task<> {
                if (const auto running = viewModel.lock())
                    co_await running->fetchSingleValue();
            });
        };
        return;
    }
    if (block->blockType() == NotebookBlockKind::query) {
        const std::weak_ptr<QueryBlockViewModelInterface> viewModel = dataController_.queryViewModel(block);
        item->onRun = [viewModel] {
            detach([viewModel]() -> QCoro::Task<> {
                if (const auto running = viewModel.lock())
                    co_await running->executeQuery();
            });
        };
        return;
    }
    // Text, single value and query blocks have returned by now. What is left, the charts, runs
    // through a block controller, and this is where it is first made.
    const QPointer<NotebookBlockController> controller(blockController(block));
    item->onRun = [controller] {
        detach([controller]() -> QCoro::Task<> {
            if (controller)
                co_await controller->run();
        });
    };
}

void DashboardGridController::handleBlockResize(NotebookBlock &block, double newHeight)
{
    // The layout applies the minimum for the block's kind, so a chart given a height of 200 is
    // still laid out with a content height of 280.
    block.setBlockHeight(newHeight);
    invalidateLayoutAndHeight();
}

void DashboardGridController::handleBlockWidthResize(NotebookBlock &block, double delta)
{
    const double width = availableContentWidth();
    if (width <= 0)
        return;
    const auto &blocks = dataController_.cachedDashboardBlocks();
    const auto index = currentItemIndex(block.id());
    if (!index)
        return;
    // Finds the block's row by the rule the layout's buildRows uses: a row starts at a block that
    // is not inline, or at index 0 whatever its flag. With inline flags no, yes, yes, no and index
    // 1, start becomes 0 and end 2.
    int start = *index;
    while (start > 0 && blocks[size_t(start)]->dashboardInline())
        --start;
    int end = *index;
    while (end + 1 < int(blocks.size()) && blocks[size_t(end) + 1]->dashboardInline())
        ++end;
    std::vector<double> fractions;
    for (int i = start; i <= end; ++i)
        fractions.push_back(blocks[size_t(i)]->blockWidthFraction());
    // The index passed is the one within the row, not the one in the block list. The result is
    // written back to the whole row, since neighbours may have given way.
    const auto resized = DashboardDrop::resizedFractions(fractions, *index - start, delta, width);
    for (int i = start; i <= end; ++i)
        blocks[size_t(i)]->setBlockWidthFraction(resized[size_t(i - start)]);
    invalidateLayoutAndHeight();
}

void DashboardGridController::beginDrag(int itemIndex, QPointF globalPosition)
{
    if (isPublishedState())
        return;
    const auto &blocks = dataController_.cachedDashboardBlocks();
    if (itemIndex < 0 || itemIndex >= int(blocks.size()))
        return;
    const auto &block = blocks[size_t(itemIndex)];
    DashboardBaseItem *item = itemForBlock(block->id());
    // Only single value blocks pass a rectangle: their container's geometry, shifted by the item's
    // position into grid coordinates.
    std::optional<QRectF> preview;
    if (block->blockType() == NotebookBlockKind::singleValue && item)
        preview = QRectF(item->blockContainer()->geometry().translated(item->pos()));
    dragController_->beginDrag(itemIndex, *block, globalPosition, grid_, grid_, preview);
    if (item) {
        // The item owns the effect, and setting a null effect in cleanupDrag deletes it, which
        // brings back full opacity.
        auto *fade = new QGraphicsOpacityEffect(item);
        fade->setOpacity(0.15);
        item->setGraphicsEffect(fade);
    }
    currentDropIntent_.reset();
}

void DashboardGridController::updateDrag(QPointF globalPosition)
{
    if (!dragController_->isDragging())
        return;
    dragController_->updateSnapshotPosition(globalPosition, grid_);
    dragController_->updateAutoScroll(collectionView_, grid_, [] {});
    const auto source = dragController_->dragSourceIndex();
    if (!source)
        return;
    const auto intent = DashboardDrop::computeDropIntent(layout_, grid_->mapFromGlobal(globalPosition), *source);
    // The preview puts the new column on the side of the hovered item the pointer is on, as the
    // drop does: crossing the item's middle redraws it.
    bool after = false;
    // The middle itself counts as after: for an item from x 100 to 300, a pointer at 200 gives
    // after and one at 199 gives before.
    if (intent && intent->kind == DashboardDropIntent::Kind::insertInRow)
        if (const auto hovered = layout_.layoutAttributesForItem(intent->hoveredItemIndex))
            after = dragController_->lastDragPoint().x() >= hovered->center().x();
    // Mouse moves come often and a new intent can cost a layout pass, so nothing is redrawn while
    // the answer stays the same. The side is compared as well, because crossing the middle of one
    // item leaves the intent equal.
    if (intent == currentDropIntent_ && after == dropAfterHovered_)
        return;
    currentDropIntent_ = intent;
    dropAfterHovered_ = after;
    updateDropIndicator();
}

void DashboardGridController::updateDropIndicator()
{
    // Stays empty for a drop into a row or for no drop at all, which closes a gap opened by an
    // earlier intent.
    std::optional<int> gap;
    if (currentDropIntent_ && currentDropIntent_->kind == DashboardDropIntent::Kind::insertRow)
        gap = currentDropIntent_->beforeIndex;
    // The layout pass has to come before the drawing below, which reads the gap's frame and the
    // row frames that the gap has shifted.
    if (gap != layout_.insertRowGapBeforeIndex) {
        layout_.insertRowGapBeforeIndex = gap;
        invalidateLayoutAndHeight();
    }
    NotebookDragOverlay *overlay = dragController_->overlay();
    if (!overlay)
        return;
    const QColor accent = Palette::shared().color(NamedColor::controlAccent);
    std::vector<DashedShape> shapes;
    std::optional<QRectF> dim;
    const auto source = dragController_->dragSourceIndex();
    if (currentDropIntent_ && currentDropIntent_->kind == DashboardDropIntent::Kind::insertRow && layout_.insertGapFrame()) {
        shapes.push_back(BlockDragController::makeDashedShape(layout_.insertGapFrame()->adjusted(0.75, 0.75, -0.75, -0.75), 0.04, 0.3, accent));
    } else if (currentDropIntent_ && source && currentDropIntent_->rowIndex < int(layout_.cachedRows().size())) {
        const DashboardRowInfo &row = layout_.cachedRows()[size_t(currentDropIntent_->rowIndex)];
        const QRectF frame = row.frame;
        dim = QRectF(frame.x(), frame.y() + 30, frame.width() - 12, frame.height() - 42);
        const auto own = DashboardDrop::rowIndexContaining(*source, layout_.cachedRows());
        // Within the block's own row the drop only reorders, so the other blocks are outlined
        // where they stand, the hovered one more strongly. Another row gets a preview of its new
        // division instead.
        if (own == currentDropIntent_->rowIndex) {
            for (int i = row.startIndex; i <= row.endIndex; ++i) {
                if (i == *source)
                    continue;
                if (const auto item = layout_.layoutAttributesForItem(i)) {
                    const QRectF content(item->x(), item->y() + 30, item->width() - 12, item->height() - 42);
                    const bool hovered = i == currentDropIntent_->hoveredItemIndex;
                    shapes.push_back(BlockDragController::makeDashedShape(content.adjusted(-0.5, -0.5, 0.5, 0.5),
                                                                          hovered ? std::optional<double>(0.06) : std::nullopt,
                                                                          hovered ? 0.35 : 0.25, accent));
                }
            }
        } else if (const auto hovered = layout_.layoutAttributesForItem(currentDropIntent_->hoveredItemIndex)) {
            const auto &blocks = dataController_.cachedDashboardBlocks();
            // The new column's place among the row's columns. Hovering item 4 in a row that starts
            // at item 3, with the pointer past its middle, gives 4 - 3 + 1 = 2, so it follows the
            // second column.
            const int position = currentDropIntent_->hoveredItemIndex - row.startIndex + (dropAfterHovered_ ? 1 : 0);
            std::vector<BlockDragController::DivisionColumn> columns;
            double sum = 0;
            for (int i = row.startIndex; i <= row.endIndex && i < int(blocks.size()); ++i) {
                columns.push_back({blocks[size_t(i)]->blockWidthFraction(), false});
                sum += blocks[size_t(i)]->blockWidthFraction();
            }
            // The new column gets what the row leaves free, but at least a fifth: shares of 0.3
            // and 0.3 leave it 0.4, while 0.5 and 0.5 give it 0.2 and a total of 1.2.
            columns.insert(columns.begin() + std::clamp(position, 0, int(columns.size())), {std::max(1 - sum, 0.2), true});
            const QRectF container(layout_.sectionInsets.left(), dim->y(), availableContentWidth(), dim->height());
            shapes = BlockDragController::divisionPreviewShapes(columns, container, 4, 0.75);
        }
    }
    // Without an intent both are empty, so the overlay is left with nothing to draw.
    overlay->setDimRect(dim);
    overlay->setShapes(std::move(shapes));
}

void DashboardGridController::endDrag(QPointF globalPosition)
{
    // Source and intent are copied because cleanupDrag, which runs before the drop is applied,
    // resets them.
    const auto source = dragController_->dragSourceIndex();
    const auto intent = currentDropIntent_;
    // The block list can change during a drag without a reload, so the source index is checked
    // against its present size. A drop with no intent ends like a cancel.
    if (!source || *source >= int(dataController_.cachedDashboardBlocks().size()) || !intent) {
        cleanupDrag();
        return;
    }
    // Drop against the rows as the user saw them, without the gap the drag opened.
    const double pointerX = grid_->mapFromGlobal(globalPosition).x();
    const DashboardGridLayout seen = layout_;
    cleanupDrag();
    DashboardDrop::applyDrop(dataController_, seen, *source, *intent, pointerX);
    // The drop has changed the records since cleanupDrag, so the frames are computed again.
    invalidateLayoutAndHeight();
}

void DashboardGridController::cleanupDrag()
{
    // Also the way a cancelled drag ends: it closes the gap, restores the faded item and forgets
    // the intent without touching any block record.
    if (layout_.insertRowGapBeforeIndex) {
        layout_.insertRowGapBeforeIndex.reset();
        invalidateLayoutAndHeight();
    }
    // The source index has to be read before the drag controller is cleaned up, or the faded item
    // could no longer be found.
    if (const auto source = dragController_->dragSourceIndex()) {
        const auto &blocks = dataController_.cachedDashboardBlocks();
        if (*source < int(blocks.size()))
            if (DashboardBaseItem *item = itemForBlock(blocks[size_t(*source)]->id()))
                item->setGraphicsEffect(nullptr);
    }
    dragController_->cleanup();
    currentDropIntent_.reset();
}

} // namespace vorn
