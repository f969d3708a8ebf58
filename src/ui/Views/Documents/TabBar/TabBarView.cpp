/*
 * Keeps a row of tab widgets in step with a connection's tab list and arranges it with the buttons
 * around it. Changes in the model queue one syncTabs, which deletes, updates and creates views by
 * tab id, lays out the row and rebuilds the shared frame table. During a drag isDragActive_ holds
 * synchronisation back, while draggedIndex_ and dropInsertionIndex_ make layoutTabs open a gap at
 * the landing place. Layout runs from the outside in: layoutButtons sizes the scroller, layoutTabs
 * fits the tabs to its viewport, and updateScrollability decides whether the row overflows.
 */
#include "Views/Documents/TabBar/TabBarView.h"

#include "Views/Documents/PageKeyScope.h"
#include "Views/Documents/TabBar/NonDraggingScrollView.h"
#include "Views/Documents/TabBar/TabBarButton.h"
#include "Views/Documents/TabBar/TabButtonView.h"
#include "Views/Documents/TabBar/TabIconName.h"
#include "Views/Documents/TabContent/FunctionEditor/FunctionEditorView.h"

#include "Core/KeyDownMonitor.h"
#include "Core/UncommittedEditsQuestion.h"
#include "Services/TableDataController.h"
#include "Shared/CustomSplitView/HoverDividerSplitView.h"
#include "Shared/CustomTooltip.h"
#include "Shared/Keymap.h"
#include "Shared/Palette.h"

#include "Models/AppViewModel.h"
#include "Models/Connection.h"
#include "Models/ConnectionInstance.h"
#include "Models/DatabaseTab.h"
#include "Utilities/NotificationNames.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace vorn {

namespace {

// The row's own room: 6 before the first tab and 6 after the last, whose slot has no spacing.
constexpr int rowPadding = 6 + 6 - TabBarView::tabSpacing;
// Room for "+" after the last tab while it follows the tabs.
constexpr int inlineNewTabRoom = 48;

// The widest each of `count` tabs may be for all to fit `room`, between the floor and a full tab.
int fittedTabWidth(int room, int count)
{
    if (count <= 0 || room <= 0)
        return TabBarView::tabWidth;
    // If the spacing were 4, rowPadding would be 8 and five tabs in a room of 808 would get 800 /
    // 5 - 4 = 156 each, before the limits. Integer division may leave a few points unused.
    return std::clamp((room - rowPadding) / count - TabBarView::tabSpacing, TabBarView::minimumTabWidth,
                      TabBarView::tabWidth);
}

KeyboardShortcut shortcutOf(std::initializer_list<KeyboardModifier> modifiers, QString key)
{
    return KeyboardShortcut{QList<KeyboardModifier>(modifiers), std::move(key)};
}

} // namespace

TabBarView::TabBarView(std::shared_ptr<ConnectionInstance> instance, AppViewModel *appViewModel, QWidget *parent)
    : QWidget(parent), instance_(std::move(instance)), appViewModel_(appViewModel)
{
    setFixedHeight(barHeight);
    // The buttons and the row must exist before the calls below, which can reach them. The first
    // synchronisation runs directly, so the strip is filled without waiting for the event loop.
    setupLayout();
    startObserving();
    setupKeyboardShortcuts();
    syncTabs();
}

TabBarView::~TabBarView()
{
    // The observers' functions capture this view, so they must go before it does.
    NotificationCenter::shared().remove(sidebarObserver_);
    NotificationCenter::shared().remove(appearanceObserver_);
}

void TabBarView::setupLayout()
{
    prevButton_ = new TabBarButton(Symbol("chevron.left"), 14, this);
    nextButton_ = new TabBarButton(Symbol("chevron.right"), 14, this);
    scrollView_ = new NonDraggingScrollView(this);
    tabsContainer_ = new NonDraggingView;
    tabsContainer_->selectedFrame = [this]() -> std::optional<QRectF> {
        const auto &selected = instance_->selectedTab();
        DraggableTabWidget *view = selected ? tabViews_.value(selected->id()) : nullptr;
        // A tab at alpha 0 has no shape in the row; during a drag the snapshot paints it instead.
        if (!view || view->alpha() <= 0)
            return std::nullopt;
        return QRectF(view->geometry());
    };
    scrollView_->setWidget(tabsContainer_);
    newTabButton_ = new TabBarButton(Symbol("plus"), 12, this);
    // Stays hidden until updateScrollability has a real width to place it by.
    newTabButton_->hide();
    sidebarToggleButton_ = new TabBarButton(Symbol("sidebar.right"), 14, this);

    connect(prevButton_, &QAbstractButton::clicked, this, &TabBarView::prevTabAction);
    connect(nextButton_, &QAbstractButton::clicked, this, &TabBarView::nextTabAction);
    connect(newTabButton_, &QAbstractButton::clicked, this, &TabBarView::newTabAction);
    connect(sidebarToggleButton_, &QAbstractButton::clicked, this, &TabBarView::toggleSidebarAction);

    const auto &command = KeyboardModifier::command();
    const auto &option = KeyboardModifier::option();
    const auto tooltip = [](QWidget *button, const QString &text, KeyboardShortcut shortcut) {
        installCustomTooltip(button, text, {.shortcut = std::move(shortcut), .position = TooltipPosition::bottom, .delay = 1.5, .spacing = 8});
    };
    tooltip(prevButton_, QStringLiteral("Previous Tab (also Ctrl+Shift+[)"), shortcutOf({command, option}, QStringLiteral("←")));
    tooltip(nextButton_, QStringLiteral("Next Tab (also Ctrl+Shift+])"), shortcutOf({command, option}, QStringLiteral("→")));
    tooltip(newTabButton_, QStringLiteral("New Tab"), shortcutOf({command}, QStringLiteral("T")));
    tooltip(sidebarToggleButton_, QStringLiteral("Toggle Row Details"), shortcutOf({command}, QStringLiteral("]")));

    // Each tracker is a child of its button and goes with it. Only the sidebar's is kept, because
    // its isActive flag changes later.
    new HoverTracker(prevButton_);
    new HoverTracker(nextButton_);
    new HoverTracker(newTabButton_);
    sidebarHover_ = new HoverTracker(sidebarToggleButton_);

    leadingAnimation_.setDuration(170);
    leadingAnimation_.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&leadingAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        leadingInset_ = value.toInt();
        layoutButtons();
    });
    scrollAnimation_.setDuration(200);
    scrollAnimation_.setEasingCurve(QEasingCurve::OutQuad);
    connect(&scrollAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { scrollView_->horizontalScrollBar()->setValue(value.toInt()); });
    layoutButtons();
}

void TabBarView::startObserving()
{
    connect(instance_.get(), &ConnectionInstance::tabsChanged, this, &TabBarView::scheduleSync);
    connect(instance_.get(), &ConnectionInstance::selectedTabChanged, this, &TabBarView::scheduleSync);
    if (const auto &connection = instance_->connection()) {
        connect(connection.get(), &Connection::databaseTypeChanged, this, [this] {
            // Put off to the next turn of the event loop, so the new layout comes after the
            // signal's direct handlers.
            QTimer::singleShot(0, this, [this] {
                layoutTabs(false);
                updateScrollability();
            });
        });
    }
    if (appViewModel_) {
        connect(appViewModel_, &AppViewModel::isRightSidebarVisibleChanged, this,
                [this] { QTimer::singleShot(0, this, &TabBarView::updateSidebarToggleAppearance); });
    }
    auto &center = NotificationCenter::shared();
    appearanceObserver_ = center.addObserver(NotificationNames::appAppearanceDidChange, nullptr, this,
                                             [this](const auto &) { handleAppearanceChange(); });
    sidebarObserver_ = center.addObserver(NotificationNames::sidebarAnimationWillStart, nullptr, this, [this](const auto &n) {
        const QVariant value = n.userInfo.value(QStringLiteral("isCollapsing"));
        // A missing or non-boolean value counts as not collapsing.
        const bool collapsing = value.metaType().id() == QMetaType::Bool && value.toBool();
        leadingAnimation_.stop();
        // Starts from the inset shown now, so a sidebar reversed halfway does not make the buttons
        // jump.
        leadingAnimation_.setStartValue(leadingInset_);
        leadingAnimation_.setEndValue(collapsing ? 120 : 8);
        leadingAnimation_.start();
    });
}

// Folds a burst of signals into one synchronisation: opening a tab that also becomes selected may
// raise two signals but queues one call. The flag is cleared before syncTabs runs, so a change
// raised during it can queue another.
void TabBarView::scheduleSync()
{
    if (syncPending_)
        return;
    syncPending_ = true;
    QTimer::singleShot(0, this, [this] {
        syncPending_ = false;
        syncTabs();
    });
}

void TabBarView::setupKeyboardShortcuts()
{
    QPointer<TabBarView> self(this);
    eventMonitor_ = std::make_unique<KeyDownMonitor>([self](const QKeyEvent &event, QObject *target) {
        return self && self->handleKey(event, target);
    });
}

bool TabBarView::handleKey(const QKeyEvent &event, QObject *target)
{
    if (!isKeyEventForPage(this, target))
        return false;
    const KeyBinding *binding = Keymap::find(&event, KeyScope::documentTabs);
    if (!binding)
        return false;
    switch (binding->command) {
    case KeyCommand::previousTab:
    case KeyCommand::previousTabAlternate:
    case KeyCommand::previousTabDesktop:
    case KeyCommand::previousTabPage:
        prevTabAction();
        return true;
    case KeyCommand::nextTab:
    case KeyCommand::nextTabAlternate:
    case KeyCommand::nextTabDesktop:
    case KeyCommand::nextTabPage:
        nextTabAction();
        return true;
    case KeyCommand::closeTab:
        // With nothing selected the key is reported as not handled.
        if (!instance_->selectedTab())
            return false;
        closeTab(instance_->selectedTab());
        return true;
    case KeyCommand::newQueryTab:
        newTabAction();
        return true;
    default:
        break;
    }
    // Relies on the nine select commands being consecutive: selectTab1 gives 0 and the ninth gives
    // 8. The index is not checked against the open tabs, and the key counts as handled either way.
    const int n = int(binding->command) - int(KeyCommand::selectTab1);
    if (n >= 0 && n < 9) {
        instance_->selectTabByIndex(n);
        return true;
    }
    return false;
}

int TabBarView::tabCount() const
{
    return int(instance_->tabs().size());
}

TabButtonView *TabBarView::tabButton(const QUuid &id) const
{
    DraggableTabWidget *view = tabViews_.value(id);
    return view ? qobject_cast<TabButtonView *>(view->hostedView.data()) : nullptr;
}

void TabBarView::syncTabs()
{
    // Rebuilding now could delete the widget being dragged. The flag is cleared when the drag ends
    // or its reorder is done, and both paths then call syncTabs themselves.
    if (isDragActive_)
        return;
    draggedIndex_.reset();
    dropInsertionIndex_.reset();
    newTabButton_->setHighlightShown(false);

    const auto &tabs = instance_->tabs();
    QSet<QUuid> current;
    for (const auto &tab : tabs)
        current.insert(tab->id());
    for (auto it = tabViews_.begin(); it != tabViews_.end();) {
        if (!current.contains(it.key())) {
            // Deletion is immediate and takes the face along, so code that can run inside a tab's
            // callback must not use that view after a synchronisation.
            delete it.value();
            it = tabViews_.erase(it);
        } else {
            ++it;
        }
    }
    const auto &selected = instance_->selectedTab();
    const DatabaseType engine = instance_->databaseType();
    for (int i = 0; i < tabs.size(); ++i) {
        const auto &tab = tabs.at(i);
        if (DraggableTabWidget *view = tabViews_.value(tab->id())) {
            // Views are kept by tab id, so a reorder leaves them in place and only their index
            // changes. It must be right before layoutTabs, because moves store frames under it.
            view->tabIndex = i;
            view->snapshotTitle = tab->name();
            if (auto *face = tabButton(tab->id()))
                face->update(tab, selected && selected->id() == tab->id(), engine);
        } else {
            DraggableTabWidget *made = makeDraggableTab(tab, i);
            // A child added to a parent that is already visible stays hidden until it is shown.
            made->show();
            tabViews_.insert(tab->id(), made);
        }
    }
    layoutTabs(false);
    // Comes after the layout so that the table holds final positions, and clears keys the layout
    // does not touch: going from five tabs to four would leave key 4 behind and offer a landing
    // place past the end.
    rebuildFrames();
    updateScrollability();
    updateNavigationButtons();
    updateSidebarToggleAppearance();
    // Needs the final tab geometry and row width, so it follows every layout step.
    scrollToSelectedTab(true);
    tabsContainer_->update();
}

DraggableTabWidget *TabBarView::makeDraggableTab(const std::shared_ptr<DatabaseTab> &tab, int index)
{
    auto *view = new DraggableTabWidget(frames_, tabsContainer_);
    view->tabIndex = index;
    view->snapshotTitle = tab->name();
    view->snapshotIcon = getTabIconName(*tab, instance_->databaseType());
    QPointer<TabBarView> self(this);
    // The callbacks hold the tab weakly, so a view does not keep a closed tab alive.
    std::weak_ptr<DatabaseTab> weakTab = tab;
    view->onSelect = [self, weakTab] {
        if (const auto tab = weakTab.lock(); self && tab)
            self->instance_->selectTab(tab);
    };
    view->onDragBegin = [self, weakTab] {
        const auto tab = weakTab.lock();
        if (!self || !tab)
            return;
        // Set before selectTab, whose change signal queues a synchronisation that must find the
        // drag active.
        self->isDragActive_ = true;
        // Marks the dragged face as selected right away, since synchronisation, which would
        // normally do it, is held back.
        self->setAllDragActive(true, tab->id());
        self->instance_->selectTab(tab);
    };
    view->onDragPulledOut = [self](int dragged, std::optional<int> insertion) {
        if (!self)
            return;
        self->draggedIndex_ = dragged;
        self->dropInsertionIndex_ = insertion;
        self->layoutTabs(true);
    };
    view->onInsertionIndexChanged = [self](std::optional<int> insertion) {
        if (!self)
            return;
        self->dropInsertionIndex_ = insertion;
        self->layoutTabs(true);
    };
    view->onDragEnded = [self](bool willReorder) {
        if (!self)
            return;
        self->setAllDragActive(false, std::nullopt);
        // When a reorder follows, both values stay until onReorder has run. The layout below then
        // keeps the dragged tab hidden, so it does not flash at its old place before the list
        // changes.
        if (!willReorder) {
            self->draggedIndex_.reset();
            self->isDragActive_ = false;
        }
        self->dropInsertionIndex_.reset();
        self->layoutTabs(false);
        self->rebuildFrames();
        if (!willReorder)
            self->syncTabs();
    };
    view->onReorder = [self](int from, int to) {
        if (!self)
            return;
        const auto &tabs = self->instance_->tabs();
        if (from >= 0 && from < tabs.size()) {
            // The moved view stays hidden through the change of the list; the layout in syncTabs
            // shows it at its new place.
            if (DraggableTabWidget *moved = self->tabViews_.value(tabs.at(from)->id()))
                moved->setAlpha(0);
        }
        self->instance_->moveTab(from, to);
        // Cleared after moveTab, so signals raised by the move cannot rebuild the row halfway, and
        // before syncTabs, which would otherwise return at once.
        self->isDragActive_ = false;
        self->syncTabs();
    };

    const auto &selected = instance_->selectedTab();
    auto *face = new TabButtonView(tab, selected && selected->id() == tab->id(), instance_->databaseType(),
                                   [self, weakTab] {
                                       if (const auto tab = weakTab.lock(); self && tab)
                                           self->closeTab(tab);
                                   },
                                   view);
    face->setupSubviews();
    face->updateVisuals();
    face->setGeometry(0, 0, tabWidth, tabHeight);
    view->hostedView = face;
    view->resize(tabWidth, tabHeight);
    // A rename or a schema deviation shows at the next synchronisation.
    connect(tab.get(), &DatabaseTab::nameChanged, view, [this] { scheduleSync(); });
    connect(tab.get(), &DatabaseTab::hasSchemaDeviationChanged, view, [this] { scheduleSync(); });
    // Only the face changes here, so no synchronisation is needed. Using the face as context ends
    // the connection with it, so the captured pointer is not used afterwards.
    connect(tab.get(), &DatabaseTab::viewModeChanged, face, [face] { face->updateVisuals(); });
    return view;
}

void TabBarView::rebuildFrames()
{
    // One table per strip: only the tabs shown now, by their current index.
    frames_->clear();
    for (DraggableTabWidget *view : std::as_const(tabViews_))
        view->updateStoredFrame();
}

void TabBarView::setAllDragActive(bool active, const std::optional<QUuid> &dragged)
{
    const DatabaseType engine = instance_->databaseType();
    for (auto it = tabViews_.constBegin(); it != tabViews_.constEnd(); ++it) {
        if (auto *face = qobject_cast<TabButtonView *>(it.value()->hostedView.data())) {
            face->setDragActive(active);
            // At the end of a drag no id is passed, and the selection marks stay as they are until
            // the next synchronisation.
            if (dragged)
                face->update(face->tab(), it.key() == *dragged, engine);
        }
    }
}

// Closes a tab at once when nothing would be lost, else asks first. Uncommitted table or document
// edits are looked at before an unsaved function editor, and the answer arrives later through a
// callback.
void TabBarView::closeTab(const std::shared_ptr<DatabaseTab> &tab)
{
    if (!tab)
        return;
    // Comes before the checks, so that they see whatever ending the cell edit leaves behind.
    endCellEditing();
    const auto &controllers = instance_->tableDataControllers();
    const auto found = controllers.find(tab->id());
    UncommittedEdits edited{.tables = {}, .documents = editedDocumentsOf(tab)};
    if (found != controllers.end() && found->second && hasUncommittedEdits(*found->second))
        edited.tables.push_back(found->second);
    // Taken before edited is moved into the question below.
    const bool uncommitted = !edited.empty();
    FunctionEditorView *editor = uncommitted ? nullptr : FunctionEditorView::unsavedEditorOf(*tab);
    if (!uncommitted && !editor) {
        removeTab(tab);
        return;
    }
    // One question at a time: while it is open, another close request, even for a different tab,
    // only brings it to the front.
    if (closeQuestion_ && closeQuestion_->isVisible()) {
        closeQuestion_->activateWindow();
        return;
    }
    QPointer<TabBarView> self(this);
    std::weak_ptr<DatabaseTab> weakTab = tab;
    if (uncommitted) {
        closeQuestion_ = askBeforeDroppingUncommittedEdits(
            window(), std::move(edited), QStringLiteral("Close with uncommitted changes?"),
            QStringLiteral("This table has changes that are not committed. Your changes will be lost if you close it."),
            QStringLiteral("Close"), [self, weakTab] {
                if (const auto tab = weakTab.lock(); self && tab)
                    self->removeTab(tab);
            });
        return;
    }
    // The editor may be gone by the time the answer comes. The timer below also uses it as
    // context, so a queued save is dropped along with it.
    QPointer<FunctionEditorView> unsaved(editor);
    closeQuestion_ = askAboutUncommittedEdits(
        window(), QStringLiteral("Close with unsaved changes?"),
        QStringLiteral("This function has changes that are not saved. Your changes will be lost if you close it."),
        QStringLiteral("Close"), true, [self, weakTab, unsaved](UncommittedEditsAnswer answer) {
            const auto tab = weakTab.lock();
            if (!self || !tab)
                return;
            if (answer == UncommittedEditsAnswer::proceed) {
                self->removeTab(tab);
            } else if (answer == UncommittedEditsAnswer::save && unsaved) {
                // The editor's own confirmation follows once this question is gone. The tab
                // closes after a save, through this same check: text typed while the statement
                // ran is still unsaved and asks again.
                QTimer::singleShot(0, unsaved, [self, weakTab, unsaved] {
                    unsaved->requestSave([self, weakTab](bool saved) {
                        if (const auto tab = weakTab.lock(); saved && self && tab)
                            self->closeTab(tab);
                    });
                });
            }
        });
}

void TabBarView::removeTab(const std::shared_ptr<DatabaseTab> &tab)
{
    instance_->removeTab(tab);
    // Called directly, so the view goes at once instead of at the queued synchronisation.
    syncTabs();
}

// The same rule as DraggableTabWidget::willReorder, turned round. The two must agree, or the gap
// shown would promise a move that the drop does not make.
bool TabBarView::isDraggingToOriginalPosition(int insertion, int dragged) const
{
    return insertion == dragged || insertion == dragged + 1;
}

// The dragged tab gives up its slot only when the drop would move it; otherwise its own empty slot
// serves as the gap.
bool TabBarView::shouldCollapseTab(int index) const
{
    if (!draggedIndex_ || !dropInsertionIndex_)
        return false;
    return index == *draggedIndex_ && !isDraggingToOriginalPosition(*dropInsertionIndex_, *draggedIndex_);
}

// Keeps the row's total width unchanged during a drag. With tabs 100 wide and a spacing of 4,
// three tabs take 308. Moving the first to the end leaves 104 + 100 plus a gap of 104; moving the
// last to the front gives a gap of 100 plus 104 + 104. Both make 308.
int TabBarView::gapWidth(int draggedIndex) const
{
    return draggedIndex == tabCount() - 1 ? shownTabWidth_ : shownTabWidth_ + tabSpacing;
}

int TabBarView::gapBefore(int index) const
{
    if (!draggedIndex_ || !dropInsertionIndex_ || shouldCollapseTab(index))
        return 0;
    if (!isDraggingToOriginalPosition(*dropInsertionIndex_, *draggedIndex_) && index == *dropInsertionIndex_)
        return gapWidth(*draggedIndex_);
    return 0;
}

// Covers the place after the last tab, for which gapBefore has no tab to open a gap in front of.
int TabBarView::gapAfter(int index) const
{
    if (!draggedIndex_ || !dropInsertionIndex_ || shouldCollapseTab(index))
        return 0;
    if (!isDraggingToOriginalPosition(*dropInsertionIndex_, *draggedIndex_) && index == tabCount() - 1
        && *dropInsertionIndex_ == tabCount())
        return gapWidth(*draggedIndex_);
    return 0;
}

// Places the tabs from left to right, with x as the running edge that also takes in the gap of a
// drag. Besides moving views it records where "+" goes and sizes the row, so it must run after the
// scroller has its width.
void TabBarView::layoutTabs(bool animated)
{
    const int rowHeight = scrollView_->height();
    const auto &tabs = instance_->tabs();
    if (tabs.isEmpty()) {
        if (tabsContainer_->size() != QSize(0, rowHeight))
            tabsContainer_->resize(0, rowHeight);
        return;
    }
    const int y = std::max(0, rowHeight - tabHeight);
    const int viewportWidth = scrollView_->viewport()->width();
    // Set before the loop, because the gap functions read it. Room for "+" is held back only while
    // the button follows the tabs.
    shownTabWidth_ = fittedTabWidth(viewportWidth - (isScrollable_ ? 0 : inlineNewTabRoom), int(tabs.size()));
    const int slotWidth = shownTabWidth_ + tabSpacing;
    int x = 6;
    const int last = int(tabs.size()) - 1;
    for (int i = 0; i < tabs.size(); ++i) {
        DraggableTabWidget *view = tabViews_.value(tabs.at(i)->id());
        if (!view)
            continue;
        x += gapBefore(i);
        const QRect frame(x, y, shownTabWidth_, tabHeight);
        if (shouldCollapseTab(i)) {
            // A collapsed tab is hidden where it last stood and does not advance x, so the tabs
            // after it close up.
            view->setAlpha(0);
        } else {
            const bool dragged = draggedIndex_ && i == *draggedIndex_;
            // The dragged tab is invisible, so it jumps to its slot while the others slide.
            view->moveTo(frame, animated && !dragged);
            view->setAlpha(dragged ? 0 : 1);
            x += i == last ? shownTabWidth_ : slotWidth;
        }
        x += gapAfter(i);
    }
    newTabInlineConstant_ = x + newTabButtonGap;
    if (!isScrollable_)
        x += inlineNewTabRoom;
    // At least as wide as the viewport, so a short row still fills the scroller.
    const QSize size(std::max(viewportWidth, x + 6), rowHeight);
    if (tabsContainer_->size() != size)
        tabsContainer_->resize(size);
    layoutButtons();
    tabsContainer_->update();
}

void TabBarView::updateScrollability()
{
    const int width = scrollView_->viewport()->width();
    if (width <= 0)
        return;
    const bool was = isScrollable_;
    // Wider than the scroller even with every tab at the floor and "+" after the last. Judged on
    // that row rather than the container as last laid out, which narrowed tabs may just fit in
    // either state.
    const int count = tabCount();
    // If the floor were 100 and the spacing 4, five tabs would need 520 + 8 + 48 = 576: a width of
    // 575 scrolls, 576 does not.
    isScrollable_ = count > 0 && width < count * (minimumTabWidth + tabSpacing) + rowPadding + inlineNewTabRoom;
    newTabButton_->show();
    if (isScrollable_) {
        if (newTabInline_) {
            newTabInline_ = false;
            scrollTrailingInset_ = 42;
        }
    } else {
        // Once the row has overflowed the scroller keeps ending 42 before the toggle.
        newTabInline_ = true;
    }
    // Runs before the second layout, because a changed trailing inset alters the viewport width
    // that layoutTabs measures.
    layoutButtons();
    // Tab widths and the room for "+" depend on the state, so a change needs a second layout. It
    // does not loop, since layoutTabs does not call back here.
    if (was != isScrollable_)
        layoutTabs(false);
}

void TabBarView::layoutButtons()
{
    const int h = height();
    const int buttonY = h - 8 - navButtonSize;
    prevButton_->setGeometry(leadingInset_, buttonY, navButtonSize, navButtonSize);
    nextButton_->setGeometry(prevButton_->geometry().right() + 1, buttonY, navButtonSize, navButtonSize);
    sidebarToggleButton_->setGeometry(width() - 8 - 34, buttonY, 34, navButtonSize);
    const int scrollLeft = nextButton_->geometry().right() + 1;
    const int scrollRight = sidebarToggleButton_->x() - scrollTrailingInset_;
    const QRect scrollFrame(scrollLeft, 0, std::max(0, scrollRight - scrollLeft), h);
    if (scrollView_->geometry() != scrollFrame)
        scrollView_->setGeometry(scrollFrame);
    // The inline offset is measured in the row and added to the scroller's left edge, which fits
    // because an inline row has nothing to scroll.
    const int newTabX = newTabInline_ ? scrollLeft + newTabInlineConstant_ : sidebarToggleButton_->x() - 4 - newTabButtonWidth;
    newTabButton_->setGeometry(newTabX, buttonY, newTabButtonWidth, navButtonSize);
    // While inline, the button lies over the scroller and would otherwise be covered by it.
    newTabButton_->raise();
}

void TabBarView::updateNavigationButtons()
{
    const auto &tabs = instance_->tabs();
    const auto &selected = instance_->selectedTab();
    const bool atFirst = selected && !tabs.isEmpty() && tabs.first()->id() == selected->id();
    const bool atLast = selected && !tabs.isEmpty() && tabs.last()->id() == selected->id();
    const bool none = tabs.isEmpty();
    // With tabs but no selection both buttons stay enabled, and their actions then start from the
    // first tab.
    prevButton_->setEnabled(none ? bool(selected) : !atFirst);
    nextButton_->setEnabled(none ? bool(selected) : !atLast);
    const Palette &palette = Palette::shared();
    for (TabBarButton *button : {prevButton_, nextButton_})
        button->setTint(palette.color(button->isEnabled() ? NamedColor::secondaryLabel : NamedColor::tertiaryLabel));
}

void TabBarView::updateSidebarToggleAppearance()
{
    const bool visible = appViewModel_ && appViewModel_->isRightSidebarVisible();
    const Palette &palette = Palette::shared();
    sidebarToggleButton_->setTint(palette.color(visible ? NamedColor::label : NamedColor::secondaryLabel));
    // While the sidebar is visible the highlight stays on whatever the pointer does. Once it
    // closes, the highlight is cleared until the pointer enters the button again.
    sidebarHover_->isActive = visible;
    if (visible)
        sidebarHover_->showHover();
    else
        sidebarHover_->hideHover();
}

void TabBarView::scrollToSelectedTab(bool animated)
{
    const auto &selected = instance_->selectedTab();
    DraggableTabWidget *view = selected ? tabViews_.value(selected->id()) : nullptr;
    if (!view)
        return;
    QScrollBar *bar = scrollView_->horizontalScrollBar();
    const int visibleWidth = scrollView_->viewport()->width();
    const int left = bar->value();
    const QRect frame = view->geometry();
    // A tab already in full view causes no scrolling, so repeated synchronisations leave the row
    // where the user put it.
    if (frame.left() >= left && frame.right() < left + visibleWidth)
        return;
    // Centres the tab within the row's limits: a middle at 900 in a view of 500 asks for 650, but
    // a row 1000 wide ends at 500. The outer limit keeps the result from going below 0.
    const int target = std::max(0, std::min(tabsContainer_->width() - visibleWidth, frame.center().x() - visibleWidth / 2));
    if (animated) {
        scrollAnimation_.stop();
        scrollAnimation_.setStartValue(left);
        scrollAnimation_.setEndValue(target);
        scrollAnimation_.start();
    } else {
        bar->setValue(target);
    }
}

void TabBarView::syncInitialSidebarState()
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *split = qobject_cast<HoverDividerSplitView *>(w)) {
            // Uses the same two insets as the sidebar animation, applied at once; they must stay
            // equal or the buttons would jump when it first runs.
            leadingInset_ = split->isSidebarCollapsed() ? 120 : 8;
            layoutButtons();
            return;
        }
    }
}

void TabBarView::handleAppearanceChange()
{
    for (DraggableTabWidget *view : std::as_const(tabViews_)) {
        if (auto *face = qobject_cast<TabButtonView *>(view->hostedView.data()))
            face->updateAppearance();
    }
    updateNavigationButtons();
    updateSidebarToggleAppearance();
    // The buttons store a colour, not a palette name, so each needs a new tint. The calls above
    // cover the others but not this one.
    newTabButton_->setTint(Palette::shared().color(NamedColor::secondaryLabel));
    update();
}

void TabBarView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Laying out can bring another resize back here, which the flag cuts short.
    if (height() <= 0 || isLayoutingTabs_)
        return;
    isLayoutingTabs_ = true;
    // The order matters: this sizes the scroller whose viewport the next two calls measure.
    layoutButtons();
    layoutTabs(false);
    updateScrollability();
    isLayoutingTabs_ = false;
}

void TabBarView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Done on showing, since the split view is looked up among the ancestors, which may not be in
    // place at construction.
    syncInitialSidebarState();
}

void TabBarView::prevTabAction()
{
    const auto &tabs = instance_->tabs();
    if (tabs.isEmpty())
        return;
    instance_->previousTab(instance_->selectedTab() ? instance_->selectedTab() : tabs.first());
}

void TabBarView::nextTabAction()
{
    const auto &tabs = instance_->tabs();
    if (tabs.isEmpty())
        return;
    instance_->nextTab(instance_->selectedTab() ? instance_->selectedTab() : tabs.first());
}

void TabBarView::newTabAction()
{
    instance_->createSQLEditorTab(std::nullopt);
}

void TabBarView::toggleSidebarAction()
{
    // Only posts the request; the button's look follows later from the view model's visibility
    // signal.
    NotificationCenter::shared().post(NotificationNames::toggleRightSidebar);
}

} // namespace vorn
