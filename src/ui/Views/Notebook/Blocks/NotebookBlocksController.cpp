/*
 * Keeps a scrolled column of block items in step with the notebook's block array and handles
 * inserting, dragging, resizing and the block menu. A change of the array is diffed against
 * previousBlockIds_, the items are edited to match, layout_ computes their frames and the document
 * takes the resulting height. items_ has to stay parallel to the block array, because frames,
 * drops and menus address both by the same index. Controllers are kept by block id, apart from the
 * items, so an item can be rebuilt while its controller lives on. A hidden list just marks itself
 * for reload and catches up in viewDidLayout.
 */
#include "Views/Notebook/Blocks/NotebookBlocksController.h"

#include "Concurrency/TaskHandle.h"
#include "Models/NotebookBlock.h"
#include "Platform/NotificationCenter.h"
#include "Shared/ChildWidgets.h"
#include "Shared/ObservationLoop.h"
#include "Shared/Motion.h"
#include "Shared/Palette.h"
#include "Shared/WindowEnvironment.h"
#include "Utilities/NotificationNames.h"
#include "Shared/PopupPanel.h"
#include "Views/Notebook/Blocks/BlockInsertionIndicatorView.h"
#include "Views/Notebook/Chart/BlockMenuPopoverController.h"
#include "Views/Notebook/Blocks/NotebookActionBarView.h"
#include "Views/Notebook/Blocks/NotebookBaseItem.h"
#include "Views/Notebook/Blocks/NotebookBlocksDiff.h"
#include "Views/Notebook/Blocks/NotebookHostedItems.h"
#include "Views/Notebook/NotebookDataController.h"
#include "Views/Notebook/Shared/BlockDragController.h"
#include "Views/Notebook/Shared/NonRecyclingCollectionView.h"
#include "Views/Notebook/Shared/ScrollerInset.h"
#include "Views/Notebook/SingleValue/SingleValueBlockController.h"
#include "Views/Notebook/SingleValue/SingleValueConfigPopoverController.h"
#include "Views/Notebook/Text/NotebookTextItem.h"
#include "Views/Notebook/Text/TextBlockController.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace vorn {

namespace {

QWidget *makeBlockPlaceholderItem(const NotebookBlock &block)
{
    auto *item = new QLabel(block.title().isEmpty() ? displayName(block.blockType()) : block.title());
    // The same name form as makeItem gives real items, so a lookup by object name works for both.
    item->setObjectName(QStringLiteral("block:") + block.id().toString(QUuid::WithoutBraces).toUpper());
    item->setContentsMargins(24, 8, 24, 8);
    // 48 is the floor: a stored height of 30 still gives 48, while 200 stays 200.
    item->setMinimumHeight(std::max(48, int(block.blockHeight())));
    item->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return item;
}

// The scrolled document: header, collection and the "Add new" bar, placed by its owner.
class DocumentView final : public QWidget {
public:
    using QWidget::QWidget;
    // Empty until the controller's constructor fills it, hence the checks in the two handlers; a
    // direct call is valid only after that.
    std::function<void()> onLayout;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        if (onLayout)
            onLayout();
    }
    // A child's size hint changed: the header grows its status row back after Edit on a
    // published dashboard.
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest && onLayout)
            onLayout();
        return QWidget::event(event);
    }
};

QColor accentColor()
{
    return Palette::shared().color(NamedColor::controlAccent);
}

} // namespace

void showBlockPlaceholderItems(NonRecyclingCollectionView &view, const std::vector<std::shared_ptr<NotebookBlock>> &blocks)
{
    std::vector<QUuid> ids;
    std::map<QUuid, const NotebookBlock *> byId;
    for (const auto &block : blocks) {
        ids.push_back(block->id());
        // For a repeated id emplace keeps the first block, while ids lists the id twice. The
        // closure below captures the map by reference, so it is usable only while this function
        // runs.
        byId.emplace(block->id(), block.get());
    }
    view.setItems(ids, [&](const QUuid &id) { return makeBlockPlaceholderItem(*byId.at(id)); });
}

// What a drag shows over the rows: the dimmed card row, the drop outline, the outlines of the
// other cards of the source row and the division preview. Mouse-transparent.
class NotebookBlocksController::DropOverlay final : public QWidget {
public:
    explicit DropOverlay(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        hide();
    }

    // All shapes are in the overlay's coordinates, which equal the collection's because the
    // overlay covers its whole rect. Writing these fields repaints nothing; the writer has to call
    // update() afterwards.
    std::optional<QRectF> dimRect;
    std::optional<DashedShape> dropIndicator;
    std::vector<DashedShape> highlights;
    std::vector<DashedShape> divisions;

    void clear()
    {
        dimRect.reset();
        dropIndicator.reset();
        highlights.clear();
        divisions.clear();
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The dimming goes down first and the drop outline last, so no outline is dimmed and the
        // drop target lies over the others.
        if (dimRect) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Palette::shared().isDarkMode() ? Palette::black(0.3) : Palette::white(0.4));
            painter.drawRoundedRect(*dimRect, 10, 10);
        }
        for (const auto &shape : highlights)
            shape.paint(painter);
        for (const auto &shape : divisions)
            shape.paint(painter);
        if (dropIndicator)
            dropIndicator->paint(painter);
    }
};

// The order matters: the widget tree first, then the layout closure, then the observers, and the
// items last, since placing items needs the collection, the overlay and the action bar container
// to exist.
NotebookBlocksController::NotebookBlocksController(NotebookDataController &dataController, QWidget *headerView, QWidget *parent,
                                                   NotebookBlockControllerMaker makeController)
    : QWidget(parent), dataController_(dataController), makeController_(std::move(makeController)),
      dragController_(new BlockDragController(this))
{
    setObjectName(QStringLiteral("NotebookBlocks"));
    scrollView_ = new QScrollArea(this);
    scrollView_->setObjectName(QStringLiteral("NotebookBlocksScroll"));
    scrollView_->setFrameShape(QFrame::NoFrame);
    // The document takes the viewport's width, while its minimum height, set by the layout
    // closure, decides how far the list scrolls.
    scrollView_->setWidgetResizable(true);
    scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *document = new DocumentView;
    documentView_ = document;
    documentLayout_ = nullptr;
    headerView_ = headerView;
    if (headerView)
        headerView->setParent(documentView_);
    collectionView_ = new QWidget(documentView_);
    collectionView_->setObjectName(QStringLiteral("NotebookCollection"));
    // Created before any item and therefore below later ones; layoutItems raises it again after
    // each pass.
    dropOverlay_ = new DropOverlay(collectionView_);
    actionBarContainer_ = new QWidget(documentView_);
    actionBarContainer_->setObjectName(QStringLiteral("NotebookActionBarContainer"));
    // The bar at the end of the document has no insertion index; the bar of an opened gap passes a
    // block index in this place.
    actionBarView_ = new NotebookActionBarView(dataController_, std::nullopt, [self = QPointer(this)] {
        if (self)
            self->scrollToBottom();
    }, actionBarContainer_);
    scrollView_->setWidget(documentView_);
    documentView_->setAutoFillBackground(false);
    scrollView_->viewport()->setAutoFillBackground(false);
    // The filter reports viewport resizes, after which further blocks may lie in the loading band.
    scrollView_->viewport()->installEventFilter(this);
    // Stacks header, collection and bar from top to bottom. The collection's height is taken as
    // found: updateCollectionHeight changes it and then calls this closure to move everything
    // below.
    document->onLayout = [self = QPointer(this), headerView = QPointer(headerView)] {
        if (!self)
            return;
        const int w = self->documentView_->width();
        // An unset property reads as 0, so the list starts at the top until setTopContentInset is
        // called.
        int y = self->property("topInset").toInt();
        if (headerView) {
            const int h = headerView->sizeHint().height();
            headerView->setGeometry(0, y, w, h);
            y += h;
        }
        const int collectionHeight = self->collectionView_->height();
        if (self->collectionView_->geometry() != QRect(0, y, w, collectionHeight))
            self->collectionView_->setGeometry(0, y, w, collectionHeight);
        self->dropOverlay_->setGeometry(self->collectionView_->rect());
        const QSize bar = self->actionBarView_->sizeHint();
        // The bar overlaps the collection's last 16 points. With an inset of 40, a header of 100,
        // a collection of 500 and a bar of 60, the bar starts at 140 + 500 - 16 = 624 and the
        // document is 684 high.
        self->actionBarContainer_->setGeometry(20, y + collectionHeight - 16, std::max(0, w - 40), bar.height());
        self->actionBarView_->setGeometry(self->actionBarContainer_->rect());
        const int total = y + collectionHeight - 16 + bar.height();
        // A new minimum height can resize the document and run this closure again; the comparison
        // lets that second pass come to rest.
        if (self->documentView_->minimumHeight() != total)
            self->documentView_->setMinimumHeight(total);
        self->updateInsertionIndicators();
        // A changed width needs new item frames. The work waits for the next event loop turn
        // instead of running inside the resize, and is left out during a freeze, whose end
        // compares the widths again.
        if (self->collectionView_->width() != self->lastKnownWidth_ && !self->isLayoutFrozen_ && self->collectionView_->width() > 0)
            QTimer::singleShot(0, self, [self] {
                if (self)
                    self->viewDidLayout();
            });
    };
    connect(scrollView_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (onScrollOffsetChanged)
            onScrollOffsetChanged(std::max(0, value));
        // Scrolling brings further blocks near the viewport, so each change of the offset asks for
        // their data.
        loadVisibleBlockData();
    });

    // The notification carries a window as its object and reaches every list; each one reacts to
    // its own window alone.
    NotificationCenter::shared().addObserver(NotificationNames::notebookChartFreeze, nullptr, this,
                                             [this](const NotificationCenter::Notification &n) {
                                                 if (n.object != windowOf(this))
                                                     return;
                                                 isLayoutFrozen_ = true;
                                             });
    NotificationCenter::shared().addObserver(NotificationNames::notebookChartUnfreeze, nullptr, this,
                                             [this](const NotificationCenter::Notification &n) {
                                                 if (n.object != windowOf(this))
                                                     return;
                                                 isLayoutFrozen_ = false;
                                                 const double width = collectionView_->width();
                                                 // Width changes during the freeze were passed over.
                                                 // One layout catches up here if the width now
                                                 // differs from the one last used.
                                                 if (width > 0 && width != lastKnownWidth_) {
                                                     lastKnownWidth_ = width;
                                                     invalidateLayoutAndHeight();
                                                 }
                                             });
    // The overlay picks its dimming colour while painting, so a repaint is enough to bring the
    // dimming in line with the new appearance.
    NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, this,
                                             [this](const NotificationCenter::Notification &) { dropOverlay_->update(); });

    // The first diff compares against these ids, so they have to name the same blocks that
    // reloadItems makes items for at the end of the constructor.
    for (const auto &block : dataController_.blocks())
        previousBlockIds_.push_back(block->id());
    // A notebook without a block has nothing to load: the text block its prompt adds first is
    // added after the load and takes the keyboard, so that what is typed next lands in it.
    initialLoadComplete_ = dataController_.blocks().empty();
    (new ObservationLoop(this, [this] { handleBlocksChange(); }))->track(&dataController_, &NotebookDataController::blocksChanged);
    (new ObservationLoop(this, [this] {
        // This just sets the mark; the reload itself happens in viewDidLayout once the list is
        // visible.
        if (dataController_.viewMode() == NotebookViewMode::notebook)
            needsReloadOnVisible_ = true;
    }))->track(&dataController_, &NotebookDataController::viewModeChanged);
    reloadItems();
}

NotebookBlocksController::~NotebookBlocksController()
{
    if (clickAwayMonitor_)
        qApp->removeEventFilter(this);
    // The drag ends while the items and the collection it was started with still exist.
    dragController_->cleanup();
    // Every block menu, the open one and closed ones still waiting for their deletion, is let
    // go of here while this controller is whole: deleted later as a child, its destroyed
    // handler would write into a half-destroyed controller.
    for (QWidget *panel : findChildren<QWidget *>(QStringLiteral("BlockMenu"), Qt::FindDirectChildrenOnly))
        panel->disconnect(this);
    deleteChildWidgets(this, QStringLiteral("BlockMenu"));
    // Items point to the controllers; the controllers flush what waits to be saved.
    for (NotebookBaseItem *item : items_)
        delete item;
    items_.clear();
    for (auto &[id, controller] : blockControllers_) {
        // Left to QObject's own child clean-up, the controllers would go only after this object's
        // members are destroyed.
        controller->cleanupSession();
        delete controller;
    }
    blockControllers_.clear();
}

void NotebookBlocksController::setTopContentInset(int inset)
{
    // The layout closure reads the inset back from this dynamic property. Setting it triggers no
    // layout, so the closure is called directly below.
    setProperty("topInset", inset);
    setTopScrollerInset(*scrollView_, inset);
    static_cast<DocumentView *>(documentView_)->onLayout();
}

int NotebookBlocksController::topContentInset() const
{
    return property("topInset").toInt();
}

NotebookBaseItem *NotebookBlocksController::item(int index) const
{
    // Any index outside the list gives null, including the -1 that indexOfBlock returns for an
    // unknown id, so the two can be chained without a check.
    return index >= 0 && index < int(items_.size()) ? items_[size_t(index)] : nullptr;
}

bool NotebookBlocksController::isInWindow() const
{
    // isVisible is false when an ancestor is hidden too, so a list on a hidden page counts as not
    // in a window.
    return isVisible();
}

int NotebookBlocksController::indexOfBlock(const QUuid &id) const
{
    const auto &blocks = dataController_.blocks();
    for (int i = 0; i < int(blocks.size()); ++i)
        if (blocks[size_t(i)]->id() == id)
            return i;
    // -1 stands for a block that is no longer in the notebook; item() and beginDrag both accept
    // it.
    return -1;
}

// ---- Following the block array

void NotebookBlocksController::handleBlocksChange()
{
    // Items and indices stay put under a running drag. After a drop endDrag compares the ids
    // itself and either replays the moves or rebuilds the items.
    if (dragController_->isDragging())
        return;
    cleanupRemovedControllers();
    std::set<QUuid> current;
    for (const auto &block : dataController_.blocks())
        current.insert(block->id());
    // An id that leaves the notebook is forgotten here. If it came back, it would get a new
    // controller, and a stale entry would keep that controller from ever being asked to load.
    for (auto it = loadedBlockIds_.begin(); it != loadedBlockIds_.end();)
        it = current.count(*it) ? std::next(it) : loadedBlockIds_.erase(it);
    // Without a visible list and a width no useful frames can be computed, so the change is left
    // to viewDidLayout.
    if (!isInWindow() || collectionView_->width() <= 0) {
        needsReloadOnVisible_ = true;
        return;
    }
    // The diff comes first because it makes the missing controllers and prepares the layout, which
    // both the height and the choice of nearby blocks depend on.
    applyBlocksDiff();
    updateCollectionHeight();
    loadVisibleBlockData();
    // Set after the diff: text blocks made during the first load must not ask for the keyboard,
    // those made later do.
    initialLoadComplete_ = true;
    focusPendingTextBlock();
}

void NotebookBlocksController::focusPendingTextBlock()
{
    if (!pendingFocusBlockId_)
        return;
    const QUuid id = *pendingFocusBlockId_;
    // Cleared before the item is looked up, so a request is used once even when its block has no
    // text item.
    pendingFocusBlockId_.reset();
    if (auto *text = qobject_cast<NotebookTextItem *>(item(indexOfBlock(id))))
        text->focusEditor();
}

void NotebookBlocksController::viewDidLayout()
{
    // First the postponed block changes are applied, then the width is followed. The mark is
    // cleared before the work starts, so a change arriving during it can set it anew.
    if (needsReloadOnVisible_ && isInWindow()) {
        needsReloadOnVisible_ = false;
        cleanupRemovedControllers();
        applyBlocksDiff();
        loadVisibleBlockData();
        // The blocks a hidden list was given are its first load: a text block added after them
        // takes the keyboard, or what is typed next would go into the block that kept it. (A
        // list made over an empty notebook had its load already; the prompt's blocks come after.)
        initialLoadComplete_ = true;
        focusPendingTextBlock();
    }
    // A freeze holds back only the reaction to a new width and height; the postponed reload above
    // still runs.
    if (isLayoutFrozen_)
        return;
    const double width = collectionView_->width();
    // lastKnownWidth_ is the width the items were last laid out for. A width of 0, as before the
    // first layout, is not recorded.
    if (width > 0 && width != lastKnownWidth_) {
        lastKnownWidth_ = width;
        layoutItems();
    }
    updateCollectionHeight();
}

void NotebookBlocksController::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The scroll view is sized first, since the collection's width read by viewDidLayout follows
    // from it.
    scrollView_->setGeometry(rect());
    viewDidLayout();
}

void NotebookBlocksController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The catch-up of a list that was hidden runs one event loop turn later, when the show event
    // has been dealt with. The QPointer covers a list deleted in between.
    QTimer::singleShot(0, this, [self = QPointer(this)] {
        if (self)
            self->viewDidLayout();
    });
}

bool NotebookBlocksController::eventFilter(QObject *watched, QEvent *event)
{
    // The click-away monitor of an open gap: any mouse press in the application closes it; a
    // press in the bar's room but outside its chrome is consumed.
    if (clickAwayMonitor_ && event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        // An application-wide filter also sees a press on its way to the native window object;
        // testing for a widget keeps that delivery out.
        const QPoint global = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        // A press on the bar's own controls goes through untouched and leaves the gap open, or its
        // buttons could not be clicked.
        if (!inlineActionBar_ || inlineActionBar_->containsInteractiveArea(global))
            return false;
        // Asked before the collapse, which takes away the room this test reads. A press outside
        // the room closes the gap and still reaches the widget it was meant for.
        const bool inside = clickIsInsideExpandedGap(global);
        collapseInsertionGap(true);
        return inside;
    }
    // A taller viewport can bring more blocks near; the check is deferred so that it sees the
    // geometry after the resize.
    if (watched == scrollView_->viewport() && event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, [self = QPointer(this)] {
            if (self)
                self->loadVisibleBlockData();
        });
    return QWidget::eventFilter(watched, event);
}

void NotebookBlocksController::applyBlocksDiff()
{
    std::vector<QUuid> current;
    for (const auto &block : dataController_.blocks())
        current.push_back(block->id());
    // The indices in the diff hold only if items_ still matches previousBlockIds_ one to one,
    // which is why both are updated together on every path below.
    const NotebookBlocksDiff diff = NotebookBlocksDiff::between(previousBlockIds_, current);
    const auto &blocks = dataController_.blocks();
    switch (diff.kind) {
    case NotebookBlocksDiff::Kind::none:
        break;
    case NotebookBlocksDiff::Kind::reloadAll:
        previousBlockIds_ = current;
        reloadItems();
        return;
    case NotebookBlocksDiff::Kind::insertItem:
        // An insertion index counts in the new array, so it addresses the new block and the place
        // of its item alike.
        items_.insert(items_.begin() + diff.index, makeItem(blocks[size_t(diff.index)]));
        break;
    case NotebookBlocksDiff::Kind::deleteItem:
        // A deletion index counts in the old list. Going from A, B, C to A, C deletes item 1 and
        // leaves the other two items untouched.
        delete items_[size_t(diff.index)];
        items_.erase(items_.begin() + diff.index);
        break;
    case NotebookBlocksDiff::Kind::moves:
        // The moves run in sequence, and each pair refers to the list as the one before left it.
        // Moving 0 to 2 in A, B, C first gives B, C and then B, C, A: the target counts after the
        // removal.
        for (const auto &[from, to] : diff.moves) {
            NotebookBaseItem *moved = items_[size_t(from)];
            items_.erase(items_.begin() + from);
            items_.insert(items_.begin() + to, moved);
        }
        break;
    }
    previousBlockIds_ = current;
    layoutItems();
}

// New items for every block, hosting the controllers each block already has.
void NotebookBlocksController::reloadItems()
{
    for (NotebookBaseItem *old : items_)
        delete old;
    // The controllers stay in blockControllers_, so makeItem finds them again and their content is
    // not loaded a second time.
    items_.clear();
    for (const auto &block : dataController_.blocks())
        items_.push_back(makeItem(block));
    layoutItems();
}

void NotebookBlocksController::layoutItems(bool animated)
{
    // Everything below reads frames and rows cached by this call, so it has to come first whenever
    // the blocks, the width or an open gap have changed.
    layout_.prepare(dataController_.blocks(), collectionView_->width());
    // Animated, the items move to their new frames over 0.2 s; otherwise (and under reduced
    // motion) at once, which also ends any move under way.
    const int ms = animated && collectionView_->isVisible() ? itemMoveMs : 0;
    for (int i = 0; i < int(items_.size()); ++i) {
        // An item for which the layout has no frame keeps its geometry. The unique connection
        // stops a reused animation from being connected twice; when a move ends, the collection
        // can shrink to its final height.
        if (const auto frame = layout_.layoutAttributesForItem(i))
            if (QPropertyAnimation *move = Motion::animate(items_[size_t(i)], "geometry", frame->toRect(), ms, QEasingCurve::InOutQuad))
                connect(move, &QPropertyAnimation::finished, this, &NotebookBlocksController::updateCollectionHeight, Qt::UniqueConnection);
    }
    // Items made since the last pass lie above the overlay, which would hide the drop outlines
    // behind them.
    dropOverlay_->raise();
    updateInsertionIndicators();
    scheduleFocusChain();
}

void NotebookBlocksController::scheduleFocusChain()
{
    // Several layouts in one event loop turn lead to a single ordering pass, run when the geometry
    // of all of them is in place.
    if (focusChainScheduled_)
        return;
    focusChainScheduled_ = true;
    QTimer::singleShot(0, this, [self = QPointer(this)] {
        if (!self)
            return;
        // Cleared before the work, so a change caused by the ordering can schedule a further pass.
        self->focusChainScheduled_ = false;
        self->orderFocusChain();
    });
}

namespace {

// The widgets of `container` that Tab stops at, top to bottom and then left to right.
std::vector<QWidget *> tabStops(QWidget *container)
{
    std::vector<std::pair<QPoint, QWidget *>> stops;
    for (QWidget *widget : container->findChildren<QWidget *>()) {
        // Both sides are compared with the full TabFocus value, so strong and wheel focus match as
        // well, while click-only focus does not. Visibility is not tested: hidden widgets enter
        // the chain too.
        if ((widget->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || !widget->isEnabled())
            continue;
        // Positions are taken relative to the container, which makes widgets from different
        // nesting depths comparable.
        stops.push_back({widget->mapTo(container, QPoint(0, 0)), widget});
    }
    // Stops at (200, 10), (20, 10) and (5, 60) come out as (20, 10), (200, 10), (5, 60). Widgets
    // at the same point keep the order in which they were found.
    std::stable_sort(stops.begin(), stops.end(), [](const auto &a, const auto &b) {
        return a.first.y() != b.first.y() ? a.first.y() < b.first.y() : a.first.x() < b.first.x();
    });
    std::vector<QWidget *> widgets;
    for (const auto &stop : stops)
        widgets.push_back(stop.second);
    return widgets;
}

} // namespace

void NotebookBlocksController::orderFocusChain()
{
    std::vector<QWidget *> chain;
    const auto append = [&chain](QWidget *container) {
        // A list made without a header passes null here and simply starts with the blocks.
        if (!container)
            return;
        for (QWidget *widget : tabStops(container))
            chain.push_back(widget);
    };
    // Tab goes through the header, then the items in block order and last the bar at the end,
    // whatever order the widgets were created in.
    append(headerView_);
    for (NotebookBaseItem *item : items_)
        append(item);
    append(actionBarView_);
    // Each call puts the second widget behind the first, so the pairs are linked from the front; a
    // chain of one or none needs no call.
    for (size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void NotebookBlocksController::updateCollectionHeight()
{
    // A list that shrinks keeps room for the items still moving up, so none is cut off mid-move.
    int height = int(std::ceil(layout_.collectionViewContentSize().height()));
    // QRect::bottom() is the last row inside the rect: an item at 300 with a height of 100 ends at
    // 399 and needs a collection of 400, hence the added 1.
    for (NotebookBaseItem *each : items_)
        if (const QPropertyAnimation *move = Motion::animationOf(each, "geometry"); move && move->state() == QAbstractAnimation::Running)
            height = std::max(height, each->geometry().bottom() + 1);
    // The document is laid out again only on a real change. That moves the bar below the
    // collection and adjusts the scroll range.
    if (collectionView_->height() != height) {
        collectionView_->resize(collectionView_->width(), height);
        static_cast<DocumentView *>(documentView_)->onLayout();
    }
    updateInsertionIndicators();
}

// ---- Insertion indicators and gaps

std::vector<NotebookBlockKind> NotebookBlocksController::kindsOf(const NotebookRowInfo &row) const
{
    std::vector<NotebookBlockKind> kinds;
    const auto &blocks = dataController_.blocks();
    // endIndex is inclusive. Both indices have to lie within the block array; the two inset
    // methods check this before they call.
    for (int i = row.startIndex; i <= row.endIndex; ++i)
        kinds.push_back(blocks[size_t(i)]->blockType());
    return kinds;
}

double NotebookBlocksController::rowTopInset(const NotebookRowInfo &row) const
{
    // Rows are cached by the last layout and may name blocks that are gone by now. Such a row gets
    // the plain chrome inset instead of an index past the array.
    if (row.startIndex < 0 || row.endIndex >= int(dataController_.blocks().size()))
        return NotebookGridLayout::chromeTop;
    return NotebookGridLayout::rowTopInset(kindsOf(row));
}

double NotebookBlocksController::rowBottomInset(const NotebookRowInfo &row) const
{
    // The same guard as for the top inset, for rows older than the block array.
    if (row.startIndex < 0 || row.endIndex >= int(dataController_.blocks().size()))
        return NotebookGridLayout::chromeBottom;
    return NotebookGridLayout::rowBottomInset(kindsOf(row));
}

std::optional<QRectF> NotebookBlocksController::insertionGapFrame(int i) const
{
    const auto &rows = layout_.cachedRows();
    // There is one gap before each row and none behind the last, where the bar at the end of the
    // document serves. An empty notebook has no gap.
    if (i < 0 || i >= int(rows.size()))
        return std::nullopt;
    // The row frames are in collection coordinates, but the indicators are children of the
    // document, so the collection's offset is added throughout.
    const double y0 = collectionView_->y();
    double top = y0;
    double bottom = y0 + rows[0].frame.top();
    // Between two rows the gap reaches from content to content, across the handles above and the
    // titles below. A row ending at 300 with an inset of 12 and one starting at 310 with an inset
    // of 29 give 288 to 339. Before the first row it ends at the row's top.
    if (i > 0) {
        top = y0 + rows[size_t(i - 1)].frame.bottom() - rowBottomInset(rows[size_t(i - 1)]);
        bottom = y0 + rows[size_t(i)].frame.top() + rowTopInset(rows[size_t(i)]);
    }
    // Edges that have crossed leave no gap; edges that meet still give one of zero height.
    if (top > bottom)
        return std::nullopt;
    return QRectF(0, top, collectionView_->width(), bottom - top);
}

void NotebookBlocksController::updateInsertionIndicators()
{
    const auto &rows = layout_.cachedRows();
    // One indicator for each row: the existing ones are reused by position, and only the
    // difference is created or deleted.
    while (insertionIndicators_.size() < rows.size()) {
        auto *indicator = new BlockInsertionIndicatorView(documentView_);
        indicator->stackUnder(actionBarContainer_);
        insertionIndicators_.push_back(indicator);
    }
    while (insertionIndicators_.size() > rows.size()) {
        delete insertionIndicators_.back();
        insertionIndicators_.pop_back();
    }
    const bool dragging = dragController_->isDragging();
    for (int i = 0; i < int(rows.size()); ++i) {
        BlockInsertionIndicatorView *indicator = insertionIndicators_[size_t(i)];
        const auto frame = insertionGapFrame(i);
        if (!frame) {
            indicator->hide();
            continue;
        }
        const QRect rect = frame->toRect();
        indicator->setGeometry(rect);
        // Only the free band between the rows takes the pointer: titles and handles stay reachable.
        const double freeTop = i == 0 ? rect.top() : collectionView_->y() + rows[size_t(i - 1)].frame.bottom();
        const double freeBottom = collectionView_->y() + rows[size_t(i)].frame.top();
        // The mask is in the indicator's own coordinates. With a gap from 288 to 339 and rows that
        // meet the band at 300 and 310, it starts at 12 and is 10 high. Rows that touch still
        // leave 1 point.
        indicator->setMask(QRegion(0, int(freeTop) - rect.top(), rect.width(), std::max(1, int(freeBottom - freeTop))));
        // An empty expandedGapIndex_ is unequal to every index, so with no gap open all indicators
        // show, unless a drag is on.
        indicator->setVisible(!dragging && expandedGapIndex_ != i);
        indicator->raise();
        // Gap numbers count rows, insertions count blocks. With a first row of two blocks, gap 1
        // inserts at block 2. Both numbers go stale with the layout, so the closure is replaced on
        // each update.
        const int b = i == 0 ? 0 : rows[size_t(i)].startIndex;
        indicator->onPlusTapped = [self = QPointer(this), i, b] {
            if (self)
                self->expandInsertionGap(i, b);
        };
    }
    positionInlineActionBar();
}

void NotebookBlocksController::expandInsertionGap(int indicatorIndex, int insertionBlockIndex)
{
    // The state holds one open gap, so an earlier one is closed first, without a move that would
    // compete with the opening below.
    collapseInsertionGap(false);
    expandedGapIndex_ = indicatorIndex;
    // The layout makes the room for the bar, so the index is set and the layout redone before the
    // bar is positioned.
    layout_.insertBarBeforeRowIndex = indicatorIndex;
    invalidateLayoutAndHeight(true);
    // The collapse is put off by one event loop turn, so the bar's own handler has returned before
    // the bar is taken away.
    auto *bar = new NotebookActionBarView(dataController_, insertionBlockIndex, [self = QPointer(this)] {
        if (self)
            QTimer::singleShot(0, self, [self] {
                if (self)
                    self->collapseInsertionGap(true);
            });
    }, documentView_);
    bar->setObjectName(QStringLiteral("InlineActionBar"));
    inlineActionBar_ = bar;
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    bar->show();
    positionInlineActionBar();
    // The flag both prevents a second installation and tells eventFilter that presses are to be
    // examined.
    if (!clickAwayMonitor_) {
        qApp->installEventFilter(this);
        clickAwayMonitor_ = true;
    }
    // Hides the plus of the gap that is now open.
    updateInsertionIndicators();
}

void NotebookBlocksController::positionInlineActionBar()
{
    // Nothing to place while no bar is open or the layout has reserved no room for it.
    if (!inlineActionBar_ || !layout_.insertBarFrame())
        return;
    const QRectF room = *layout_.insertBarFrame();
    // The bar takes its preferred height, but at least 1 and no more than the room. In a room of
    // 60, a hint of 44 leaves 8 above and below, and a hint of 80 is cut to 60.
    const double h = std::min(std::max<double>(inlineActionBar_->sizeHint().height(), 1), room.height());
    inlineActionBar_->setGeometry(QRectF(room.left(), collectionView_->y() + room.center().y() - h / 2, room.width(), h).toRect());
    inlineActionBar_->raise();
}

void NotebookBlocksController::collapseInsertionGap(bool animated)
{
    // The filter goes first, so no press is examined for a gap that is being closed.
    if (clickAwayMonitor_) {
        qApp->removeEventFilter(this);
        clickAwayMonitor_ = false;
    }
    // Deferred because the collapse can run while a mouse press is still being delivered. The
    // pointer is cleared at once, so nothing positions the old bar again.
    if (inlineActionBar_)
        inlineActionBar_->deleteLater();
    inlineActionBar_ = nullptr;
    expandedGapIndex_.reset();
    // With no room reserved in the layout there is nothing to move back, and the layout pass is
    // spared.
    if (!layout_.insertBarBeforeRowIndex)
        return;
    layout_.insertBarBeforeRowIndex.reset();
    invalidateLayoutAndHeight(animated);
}

bool NotebookBlocksController::clickIsInsideExpandedGap(QPoint globalPosition) const
{
    // Without reserved room no point can be inside.
    if (!layout_.insertBarFrame())
        return false;
    const QPointF p = documentView_->mapFromGlobal(QPointF(globalPosition));
    // The room is shifted by the collection's offset to match the point, which is in document
    // coordinates.
    return layout_.insertBarFrame()->translated(0, collectionView_->y()).contains(p);
}

void NotebookBlocksController::invalidateLayoutAndHeight(bool animated)
{
    // The height is computed second because it reads the layout prepared here and the moves
    // started here.
    layoutItems(animated);
    updateCollectionHeight();
}

NotebookBaseItem *NotebookBlocksController::makeItem(const std::shared_ptr<NotebookBlock> &block)
{
    // The controller has to exist before the item is wired, since wireItemCallbacks merely looks
    // it up.
    NotebookBlockController *controller = blockController(block);
    NotebookBaseItem *made = nullptr;
    // Every block kind needs a case: the code after the switch uses the item without a check.
    switch (block->blockType()) {
    case NotebookBlockKind::text: {
        auto *text = new NotebookTextItem(collectionView_);
        // The cast gives null if the supplied maker returned another type of controller for a text
        // block.
        text->configure(block, qobject_cast<TextBlockController *>(controller));
        made = text;
        break;
    }
    case NotebookBlockKind::chart:
    case NotebookBlockKind::query:
    case NotebookBlockKind::singleValue: {
        // The casts give the branches of the conditional one common pointer type; the concrete
        // item classes have none otherwise.
        NotebookHostedItem *hosted = block->blockType() == NotebookBlockKind::chart   ? static_cast<NotebookHostedItem *>(new NotebookChartItem(collectionView_))
                                     : block->blockType() == NotebookBlockKind::query ? static_cast<NotebookHostedItem *>(new NotebookQueryItem(collectionView_))
                                                                                      : new NotebookSingleValueItem(collectionView_);
        hosted->configure(block, controller);
        made = hosted;
        break;
    }
    }
    made->setObjectName(QStringLiteral("block:") + block->id().toString(QUuid::WithoutBraces).toUpper());
    wireItemCallbacks(made, block);
    made->show();
    return made;
}

NotebookBlockController *NotebookBlocksController::existingBlockController(const QUuid &id) const
{
    const auto found = blockControllers_.find(id);
    return found == blockControllers_.end() ? nullptr : found->second;
}

NotebookBlockController *NotebookBlocksController::blockController(const std::shared_ptr<NotebookBlock> &block)
{
    // A block keeps the controller it has, however often its item is rebuilt.
    if (NotebookBlockController *existing = existingBlockController(block->id()))
        return existing;
    NotebookBlockController *made = makeController_(block, dataController_);
    // The block list takes ownership of what the maker returns; the map beside it is the index by
    // id.
    made->setParent(this);
    blockControllers_.emplace(block->id(), made);
    // Only text blocks made after the first load ask for the keyboard. If several are made in one
    // pass, the last one gets it.
    if (block->blockType() == NotebookBlockKind::text && initialLoadComplete_)
        pendingFocusBlockId_ = block->id();
    return made;
}

void NotebookBlocksController::cleanupRemovedControllers()
{
    std::set<QUuid> current;
    for (const auto &block : dataController_.blocks())
        current.insert(block->id());
    for (auto it = blockControllers_.begin(); it != blockControllers_.end();) {
        if (current.count(it->first)) {
            ++it;
            continue;
        }
        NotebookBlockController *controller = it->second;
        // The session is released while the controller is still whole; the object itself goes in a
        // later event loop turn.
        controller->cleanupSession();
        // The controller takes its view with it; an item still showing it only points to it.
        it = blockControllers_.erase(it);
        controller->deleteLater();
    }
}

void NotebookBlocksController::loadVisibleBlockData()
{
    // An id enters the loaded set only when its controller exists, so equal counts mean that no
    // block is left to ask.
    if (loadedBlockIds_.size() >= blockControllers_.size())
        return;
    const QRect viewport = scrollView_->viewport()->rect();
    // The band reaches 300 points beyond the viewport on both sides, in collection coordinates. At
    // a scroll offset of 1000, with the collection at 140 and a viewport of 800, it runs from 560
    // to 1960.
    const double y = scrollView_->verticalScrollBar()->value() - collectionView_->y() - 300;
    const QRectF band(viewport.x(), y, viewport.width(), viewport.height() + 600);
    const auto &blocks = dataController_.blocks();
    for (int index : layout_.layoutAttributesForElements(band)) {
        // The cached layout may be older than the block array, so an index past its end is
        // skipped.
        if (index >= int(blocks.size()))
            continue;
        const auto &block = blocks[size_t(index)];
        if (loadedBlockIds_.count(block->id()))
            continue;
        NotebookBlockController *controller = existingBlockController(block->id());
        if (!controller)
            continue;
        controller->loadDataIfNeeded();
        // Recorded right after asking, without waiting for the result, so scrolling back does not
        // ask again.
        loadedBlockIds_.insert(block->id());
    }
    // Loading can add widgets to the items or enable them, which changes the tab order.
    scheduleFocusChain();
}

void NotebookBlocksController::scrollToBottom()
{
    // The scroll waits one event loop turn, so that a block just added can be laid out first.
    QTimer::singleShot(0, this, [self = QPointer(this)] {
        if (!self)
            return;
        // Brings the document to its new height, from which the scroll bar's maximum is derived;
        // otherwise the jump could end above the new block.
        self->documentView_->adjustSize();
        QScrollBar *bar = self->scrollView_->verticalScrollBar();
        bar->setValue(bar->maximum());
    });
}

// ---- Item callbacks and the block menu

void NotebookBlocksController::wireItemCallbacks(NotebookBaseItem *item, const std::shared_ptr<NotebookBlock> &block)
{
    // The closures live in the item and may be called after the list or the block is gone. They
    // hold weak references, check them on each call and do not keep a deleted block alive.
    const QPointer<NotebookBlocksController> self(this);
    const std::weak_ptr<NotebookBlock> weakBlock = block;
    item->onResize = [self](NotebookBlock &resized, double height) {
        if (self)
            self->handleBlockResize(resized, height);
    };
    item->onDragBegan = [self, weakBlock](const QMouseEvent &event) {
        const auto dragged = weakBlock.lock();
        // The index is looked up when the drag begins, not when the item is wired, because blocks
        // may have moved since.
        if (self && dragged)
            self->beginDrag(self->indexOfBlock(dragged->id()), event.globalPosition());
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
    item->onMenuTapped = [self, weakBlock](QWidget *sender) {
        if (const auto menuBlock = weakBlock.lock(); self && menuBlock)
            self->showBlockMenu(menuBlock, sender);
    };
    item->onTitleChanged = [self, weakBlock](const QString &title) {
        const auto titled = weakBlock.lock();
        if (!self || !titled)
            return;
        // The block is changed first, since updateBlock is handed the block itself and not the
        // title.
        titled->setTitle(title);
        self->dataController_.updateBlock(*titled);
    };
    const QPointer<NotebookBaseItem> weakItem(item);
    item->onToggleDashboardVisibility = [self, weakBlock, weakItem] {
        const auto toggled = weakBlock.lock();
        if (!self || !toggled)
            return;
        self->dataController_.toggleBlockDashboardVisibility(*toggled);
        // The toggle may lead to a rebuild that deletes this item, hence the weak pointer; if it
        // is still there, its chrome is bound anew to show the changed state.
        if (weakItem)
            weakItem->configureBase(toggled);
    };
    // Text items get neither the run nor the configure closure, so both stay unset for them.
    if (block->blockType() == NotebookBlockKind::text)
        return;
    const QPointer<NotebookBlockController> controller(existingBlockController(block->id()));
    item->onRun = [weakItem, controller] {
        // The loading state is set before the coroutine starts and is cleared when the run has
        // finished. Item and controller are tracked separately, as a rebuild can delete the item
        // while the controller goes on running.
        if (weakItem)
            weakItem->setRunLoading(true);
        detach([weakItem, controller]() -> QCoro::Task<> {
            // With the controller gone there is nothing to wait for, and the loading state ends at
            // once.
            if (controller)
                co_await controller->run();
            if (weakItem)
                weakItem->setRunLoading(false);
        });
    };
    if (block->blockType() != NotebookBlockKind::singleValue)
        return;
    // The configure button opens the block's editor over the same view model as its card.
    item->onConfigTapped = [self, controller](QWidget *anchor) {
        // The popover needs the card's view model; without one, or with another type of
        // controller, the button does nothing.
        auto *host = qobject_cast<SingleValueBlockController *>(controller.data());
        if (!self || !host || !host->viewModel())
            return;
        auto *content = new SingleValueConfigPopoverController(host->viewModel(), self->dataController_.connections(), &self->dataController_);
        QWidget *panel = makePopupPanel(self, content, QStringLiteral("SingleValueConfigPanel"));
        // Ties the panel's size to its layout's size hint, so it grows and shrinks with the
        // content.
        panel->layout()->setSizeConstraint(QLayout::SetFixedSize);
        // Without an anchor the panel opens at the mouse pointer.
        if (anchor)
            placePopup(panel, anchor, {.gap = 4});
        else
            placePopup(panel, QRect(QCursor::pos(), QSize(0, 0)));
        panel->show();
    };
}

void NotebookBlocksController::handleBlockResize(NotebookBlock &block, double newHeight)
{
    block.setBlockHeight(newHeight);
    // A new height changes the frames in the block's row and shifts the rows below, so the whole
    // layout is redone.
    invalidateLayoutAndHeight();
}

void NotebookBlocksController::showBlockMenu(const std::shared_ptr<NotebookBlock> &block, QWidget *sender)
{
    // found can be -1 for a block that has just left the notebook. The actions then work with
    // index 0, while the item lookup further down uses the unclamped value and holds no item.
    const int found = indexOfBlock(block->id());
    const int index = std::max(0, found);
    const int lastIndex = int(dataController_.blocks().size()) - 1;
    const NotebookBlockKind kind = block->blockType();
    // At most one menu is tracked. The state of the earlier one is reset here by hand, because its
    // destroyed signal may arrive only after the new menu is in place.
    if (QWidget *open = blockMenu_) {
        open->close();
        blockMenuDidClose(open);
    }
    const QPointer<NotebookBlocksController> self(this);
    const std::weak_ptr<NotebookBlock> weakBlock = block;
    // Every entry closes the menu first; the insertion index is the one of the moment it opened.
    const auto entry = [self, weakBlock](std::function<void(NotebookDataController &, NotebookBlock &)> act) {
        // The wrapper adds the shared steps to an action. It acts only if the list and the block
        // both still exist, and hands over the block itself, so moves and deletions do not depend
        // on the remembered index.
        return [self, weakBlock, act = std::move(act)] {
            if (!self)
                return;
            if (QWidget *panel = self->blockMenu_) {
                panel->close();
                self->blockMenuDidClose(panel);
            }
            if (const auto target = weakBlock.lock())
                act(self->dataController_, *target);
        };
    };
    // The notebook may have shrunk since the menu opened: an index past its end inserts at the end.
    const auto clamped = [](NotebookDataController &data, int at) { return std::clamp<qsizetype>(at, 0, qsizetype(data.blocks().size())); };
    // In a notebook with a single block index and lastIndex are both 0, which disables moving in
    // either direction. The dashboard state is read when the menu opens.
    BlockMenuActions actions{
        .canMoveUp = index != 0,
        .canMoveDown = index != lastIndex,
        .onAddAbove = entry([index, clamped](NotebookDataController &data, NotebookBlock &) { data.insertTextBlock(clamped(data, index)); }),
        .onAddBelow = entry([index, kind, clamped](NotebookDataController &data, NotebookBlock &) {
            // Opened on the last of five blocks, index 4 gives 5 and appends. If the notebook has
            // since shrunk to three blocks, the position becomes 3.
            const qsizetype at = clamped(data, index + 1);
            // Adding below repeats the block's own kind, whereas adding above inserts a text block
            // for every kind.
            switch (kind) {
            case NotebookBlockKind::chart: data.insertChartBlock(at); break;
            case NotebookBlockKind::text: data.insertTextBlock(at); break;
            case NotebookBlockKind::singleValue: data.insertSingleValueBlock(at); break;
            case NotebookBlockKind::query: data.insertQueryBlock(at); break;
            }
        }),
        .onMoveUp = entry([](NotebookDataController &data, NotebookBlock &b) { data.moveBlockUp(b); }),
        .onMoveDown = entry([](NotebookDataController &data, NotebookBlock &b) { data.moveBlockDown(b); }),
        .onDuplicate = entry([](NotebookDataController &data, NotebookBlock &b) { data.duplicateBlock(b); }),
        .isHiddenInDashboard = block->isHiddenInDashboard(),
        .onToggleDashboardVisibility = entry([](NotebookDataController &data, NotebookBlock &b) { data.toggleBlockDashboardVisibility(b); }),
        .onDelete = entry([](NotebookDataController &data, NotebookBlock &b) { data.deleteBlock(b); }),
    };
    auto *content = new BlockMenuPopoverController(std::move(actions));
    QWidget *panel = makePopupPanel(this, content, QStringLiteral("BlockMenu"));

    NotebookBaseItem *menuItem = found >= 0 ? item(found) : nullptr;
    if (menuItem) {
        // Set before setForceActionBarVisible, which carries this flag over to the button; in the
        // other order the button would miss it.
        menuItem->isMenuForceHovered = true;
        menuItem->setForceActionBarVisible(true);
    }
    // The panel deletes itself when it closes: the item is no longer held visible.
    connect(panel, &QObject::destroyed, this, [this, panel] { blockMenuDidClose(panel); });
    // The state is recorded before the panel is shown, so a close arriving early already finds the
    // menu it belongs to.
    blockMenu_ = panel;
    blockMenuContent_ = content;
    blockMenuItemRef_ = menuItem;
    if (sender)
        placePopup(panel, sender);
    else
        placePopup(panel, QRect(QCursor::pos(), QSize(0, 0)));
    panel->show();
}

// Runs by hand when the list closes a menu and again when the panel is destroyed. The later call
// has to leave a newer menu alone; with no menu open it finds nothing to reset.
void NotebookBlocksController::blockMenuDidClose(QWidget *panel)
{
    // A destroyed panel reads as null here, as does the open one once it is gone.
    if (blockMenu_ && blockMenu_ != panel)
        return;
    if (blockMenuItemRef_) {
        // As on opening, the flag is changed first and then applied by the call.
        blockMenuItemRef_->isMenuForceHovered = false;
        blockMenuItemRef_->setForceActionBarVisible(false);
    }
    blockMenuItemRef_ = nullptr;
    blockMenu_ = nullptr;
    blockMenuContent_ = nullptr;
}

// ---- Drag reordering

void NotebookBlocksController::beginDrag(int blockIndex, QPointF globalPosition)
{
    const auto &blocks = dataController_.blocks();
    // Covers the -1 of a block that was removed before the drag began.
    if (blockIndex < 0 || blockIndex >= int(blocks.size()))
        return;
    dragController_->beginDrag(blockIndex, *blocks[size_t(blockIndex)], globalPosition, this, collectionView_);
    if (NotebookBaseItem *source = item(blockIndex)) {
        // Fades still running inside the item are brought to an end before the item as a whole is
        // faded.
        BlockDragController::settleFadesWithin(source);
        Motion::fadeTo(source, dragSourceOpacity, 150, false);
    }
    dropOverlay_->clear();
    // The overlay follows the collection's size only at certain moments, so it is fitted again
    // before it is shown.
    dropOverlay_->setGeometry(collectionView_->rect());
    dropOverlay_->show();
    dropOverlay_->raise();
    actionBarContainer_->hide();
    collapseInsertionGap(false);
    // collapseInsertionGap returns early when no gap was open and then updates no indicator, so
    // they are hidden here in either case.
    for (auto *indicator : insertionIndicators_)
        indicator->hide();
}

void NotebookBlocksController::updateDrag(QPointF globalPosition)
{
    // Pointer moves outside a running drag are ignored.
    if (!dragController_->isDragging())
        return;
    dragController_->updateSnapshotPosition(globalPosition, this);
    // Auto-scrolling comes before the drop test, so the pointer is mapped into the collection at
    // its current scroll position.
    dragController_->updateAutoScroll(scrollView_, this, [] {});
    const auto source = dragController_->dragSourceIndex();
    if (!source)
        return;
    std::vector<NotebookBlockKind> kinds;
    for (const auto &block : dataController_.blocks())
        kinds.push_back(block->blockType());
    const auto intent = NotebookDrop::computeDropIntent(layout_, kinds, collectionView_->mapFromGlobal(globalPosition), *source);
    // The preview puts the new column on the side of the hovered card the pointer is on, as the
    // drop does: crossing the card's middle redraws it.
    bool after = false;
    // Only an insertion into a row has sides. On a card centred at x = 300, a pointer at 299 means
    // before it and one at 300 already means after it.
    if (intent && intent->kind == NotebookDropIntent::Kind::insertInRow)
        if (const auto hovered = layout_.layoutAttributesForItem(intent->hoveredItemIndex))
            after = collectionView_->mapFrom(this, dragController_->lastDragPoint().toPoint()).x() >= hovered->center().x();
    // Most pointer moves change neither target nor side; returning here spares them a layout pass
    // and a repaint.
    if (intent == currentDropIntent_ && after == dropAfterHovered_)
        return;
    currentDropIntent_ = intent;
    dropAfterHovered_ = after;
    updateDropIndicator(intent);
}

namespace {

// The content of a block frame: without the title row above and the handle below.
QRectF contentRect(const QRectF &frame, NotebookBlockKind kind)
{
    // Single-value cards have no resize handle, so nothing is taken off at the bottom.
    if (kind == NotebookBlockKind::singleValue)
        return frame.adjusted(0, NotebookGridLayout::chromeTop, 0, 0);
    return frame.adjusted(0, NotebookGridLayout::chromeTop, 0, -NotebookGridLayout::chromeBottom);
}

} // namespace

void NotebookBlocksController::updateDropIndicator(const std::optional<NotebookDropIntent> &intent)
{
    dropOverlay_->highlights.clear();
    dropOverlay_->divisions.clear();
    const std::optional<int> wantedGap =
        intent && intent->kind == NotebookDropIntent::Kind::insertRow ? std::optional(intent->index) : std::nullopt;
    // The gap is opened or closed before any frame is read below, because the layout pass moves
    // the rows. An unchanged gap causes no pass.
    if (layout_.insertRowGapBeforeIndex != wantedGap) {
        layout_.insertRowGapBeforeIndex = wantedGap;
        invalidateLayoutAndHeight(true);
    }
    // Opening a gap can change the collection's height, and the overlay has to cover all of it.
    dropOverlay_->setGeometry(collectionView_->rect());
    const auto &blocks = dataController_.blocks();
    const auto source = dragController_->dragSourceIndex();
    dropOverlay_->dimRect.reset();
    dropOverlay_->dropIndicator.reset();
    // A drop between rows shows a single outline in the opened gap, drawn in by 0.75 so that the
    // stroke stays inside it.
    if (intent && intent->kind == NotebookDropIntent::Kind::insertRow) {
        if (layout_.insertGapFrame())
            dropOverlay_->dropIndicator =
                BlockDragController::makeDashedShape(layout_.insertGapFrame()->adjusted(0.75, 0.75, -0.75, -0.75), 0.04, 0.3, accentColor());
    } else if (intent && source && intent->index < int(layout_.cachedRows().size())) {
        // In this branch the intent's index names an existing row, not the place of a new one.
        const NotebookRowInfo &row = layout_.cachedRows()[size_t(intent->index)];
        // Uniting with an empty rect yields the other rect, so the first card sets the area and
        // the rest extend it.
        QRectF rowContent;
        for (int i = row.startIndex; i <= row.endIndex && i < int(blocks.size()); ++i)
            if (const auto frame = layout_.layoutAttributesForItem(i))
                rowContent = rowContent.united(contentRect(*frame, blocks[size_t(i)]->blockType()));
        dropOverlay_->dimRect = rowContent;
        // The row of the dragged card is treated differently: its cards are outlined, while
        // another row previews its new division into columns.
        const bool ownRow = row.startIndex <= *source && *source <= row.endIndex;
        if (!ownRow) {
            if (const auto hovered = layout_.layoutAttributesForItem(intent->hoveredItemIndex)) {
                const int k = row.endIndex - row.startIndex + 1;
                // For a row of blocks 4 and 5 with the pointer on the right half of block 5, this
                // is 5 - 4 + 1 = 2: the new column comes after both cards and is the one flagged
                // in the preview.
                const int position = intent->hoveredItemIndex - row.startIndex + (dropAfterHovered_ ? 1 : 0);
                const auto fractions = NotebookDrop::divisionFractions(k, position);
                std::vector<BlockDragController::DivisionColumn> columns;
                for (int c = 0; c < int(fractions.size()); ++c)
                    columns.push_back({fractions[size_t(c)], c == position});
                // The preview spans the full width between the section insets, not just the cards,
                // because the row is divided anew after the drop.
                const QRectF container(layout_.sectionInsets.left(), rowContent.top(),
                                       collectionView_->width() - layout_.sectionInsets.left() - layout_.sectionInsets.right(),
                                       rowContent.height());
                dropOverlay_->divisions = BlockDragController::divisionPreviewShapes(columns, container, 4, 0.75);
            }
        } else {
            for (int i = row.startIndex; i <= row.endIndex; ++i) {
                if (i == *source)
                    continue;
                // The single-value kind is passed for every card here, so the outline leaves out
                // the title row but includes the band of the resize handle.
                if (const auto frame = layout_.layoutAttributesForItem(i))
                    dropOverlay_->highlights.push_back(
                        BlockDragController::makeDashedShape(contentRect(*frame, NotebookBlockKind::singleValue).adjusted(-0.5, -0.5, 0.5, 0.5),
                                                             std::nullopt, 0.25, accentColor()));
            }
            // The hovered card gets a second, stronger outline with a fill, which sets it apart
            // from the other cards of the row.
            if (const auto target = layout_.layoutAttributesForItem(intent->hoveredItemIndex))
                dropOverlay_->dropIndicator =
                    BlockDragController::makeDashedShape(contentRect(*target, NotebookBlockKind::singleValue).adjusted(-0.5, -0.5, 0.5, 0.5),
                                                         0.06, 0.35, accentColor());
        }
    }
    dropOverlay_->raise();
    dropOverlay_->update();
}

const std::vector<DashedShape> &NotebookBlocksController::dropDivisions() const
{
    // The reference points to the overlay's live list, which the next change of the drop target
    // refills.
    return dropOverlay_->divisions;
}

void NotebookBlocksController::endDrag(QPointF globalPosition)
{
    const auto source = dragController_->dragSourceIndex();
    const int count = int(dataController_.blocks().size());
    // Without a source still within the array or a drop target the drag ends with no change to the
    // notebook.
    if (!source || *source >= count || !currentDropIntent_) {
        cleanupDrag();
        return;
    }
    // Copied because cleanupDrag resets the member.
    const NotebookDropIntent intent = *currentDropIntent_;
    const double pointerX = collectionView_->mapFromGlobal(globalPosition).x();
    // The drop reads the layout as the user saw it, with its gap still open, and therefore comes
    // before cleanupDrag. The pointer's x lets it tell the sides of a card apart.
    NotebookDrop::performDrop(dataController_, layout_, intent, *source, pointerX);
    std::vector<QUuid> newIds;
    for (const auto &block : dataController_.blocks())
        newIds.push_back(block->id());
    // The gap and the drag state go before the items are reordered, so the layout pass at the end
    // starts from the plain arrangement.
    cleanupDrag();
    // Comparing sets ignores the order: A, B, C against C, A, B counts as the same blocks and is
    // replayed as moves, while an added D leads to a rebuild. Moves also need one item for each
    // id.
    if (std::set<QUuid>(previousBlockIds_.begin(), previousBlockIds_.end()) != std::set<QUuid>(newIds.begin(), newIds.end())
        || items_.size() != newIds.size()) {
        // The notebook changed during the drag: nothing to replay.
        previousBlockIds_ = newIds;
        reloadItems();
        updateCollectionHeight();
        loadVisibleBlockData();
        return;
    }
    // The model is reordered already: the items follow it with the same moves.
    for (const auto &[from, to] : NotebookBlocksDiff::movesBetween(previousBlockIds_, newIds)) {
        // The same sequential replay as in applyBlocksDiff: each target counts after the item has
        // been taken out.
        NotebookBaseItem *moved = items_[size_t(from)];
        items_.erase(items_.begin() + from);
        items_.insert(items_.begin() + to, moved);
    }
    previousBlockIds_ = newIds;
    invalidateLayoutAndHeight(true);
    // The reordering may have brought blocks near the viewport that were not asked to load yet.
    loadVisibleBlockData();
}

void NotebookBlocksController::cleanupDrag()
{
    // Noted before the indices are reset; only a gap that was really open calls for a new layout.
    const bool hadIndex = layout_.insertRowGapBeforeIndex || layout_.insertBarBeforeRowIndex;
    layout_.insertRowGapBeforeIndex.reset();
    layout_.insertBarBeforeRowIndex.reset();
    expandedGapIndex_.reset();
    if (inlineActionBar_)
        inlineActionBar_->deleteLater();
    inlineActionBar_ = nullptr;
    // Removing the effect returns the faded source to full opacity at once. It is done for every
    // item, since the source's index may have changed with the drop.
    for (NotebookBaseItem *each : items_)
        each->setGraphicsEffect(nullptr);
    // The drag has to be over before updateInsertionIndicators runs below, which keeps the
    // indicators hidden while one is on.
    dragController_->cleanup();
    dropOverlay_->clear();
    dropOverlay_->hide();
    currentDropIntent_.reset();
    // Counterpart to the hiding in beginDrag, reached on a drop as well as on a cancelled drag.
    actionBarContainer_->show();
    if (hadIndex)
        invalidateLayoutAndHeight();
    updateInsertionIndicators();
}

} // namespace vorn
