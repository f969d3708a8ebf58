/*
 * Fills a connection's document area with either an empty state or a tab bar, a stack of tab pages
 * and a row-detail sidebar. Tab changes in the instance reach handleTabsChanged, which swaps the
 * two layouts and has syncTabsToView match the stack to the tab list; a page selected in the stack
 * is reported back to the instance. Table tabs start as placeholders that call mountTableContent
 * when first shown. Geometry is set by hand: the optional constraint values and drawnLeading_ feed
 * layoutContent and layoutContentContainer, which the animations call at each step. The stack
 * survives layout swaps.
 */
#include "Core/ViewControllers/DocumentViewController.h"

#include "Core/ViewControllers/TableContentViewController.h"
#include "Views/Documents/EmptyState/EmptyStateViewController.h"
#include "Views/Documents/RightSidebar/RowDetailSidebarViewController.h"
#include "Views/Documents/TabBar/TabBarView.h"
#include "Views/Documents/TabBar/TabIconName.h"
#include "Views/Documents/TabContentView.h"

#include "Shared/CustomSplitView/SidebarSplitViewController.h"
#include "Shared/ObservationLoop.h"
#include "Shared/Palette.h"
#include "Shared/WindowEnvironment.h"

#include "Models/AppViewModel.h"
#include "Models/Connection.h"
#include "Models/ConnectionInstance.h"
#include "Models/DatabaseTab.h"
#include "Services/TabManager.h"
#include "Services/TableDataController.h"
#include "Utilities/NotificationNames.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QShowEvent>
#include <QStackedWidget>

namespace vorn {

namespace {

// Dynamic properties tie a stack page to its tab: syncTabsToView writes these three, and the
// lookups and tabViewItems read them back.
const char *const identifierProperty = "vornTabIdentifier";
const char *const labelProperty = "vornTabLabel";
const char *const imageProperty = "vornTabImage";

// Shared by the painted background, the placeholder's mask and the shadow's inner edge, which have
// to follow the same curve.
constexpr double cornerRadius = 10;

// The engines whose table tabs this host builds itself; Supabase and MongoDB tabs go to
// TabContentView like every editor.
bool hostsTableTabs(DatabaseType type)
{
    switch (type) {
    case DatabaseType::convex:
    case DatabaseType::postgres:
    case DatabaseType::sqlite:
    case DatabaseType::mysql:
        return true;
    case DatabaseType::supabase:
    case DatabaseType::mongodb:
        return false;
    }
    // Reached only by a value outside the cases above; such a type is left to TabContentView.
    return false;
}

QColor emptyBackgroundColor()
{
    return Palette::shared().isDarkMode() ? Palette::black(0.25) : QColor(Qt::white);
}

// A rounded panel in the empty colour of a table tab; content stays inside its corners.
void paintRoundedBackground(QWidget *widget)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(widget->rect()), cornerRadius, cornerRadius);
    painter.fillPath(path, emptyBackgroundColor());
}

// The 1-point shadow of black at 0.1 around a rounded panel, drawn by the panel's parent.
void paintShadow(QPainter &painter, const QRectF &frame)
{
    // The outer shape minus the inner one leaves a ring: a frame of 100 by 50 gets an outer shape
    // of 102 by 52 with radius 11, and nothing is painted under the panel itself.
    QPainterPath shadow;
    shadow.addRoundedRect(frame.adjusted(-1, -1, 1, 1), cornerRadius + 1, cornerRadius + 1);
    QPainterPath inner;
    inner.addRoundedRect(frame, cornerRadius, cornerRadius);
    painter.fillPath(shadow.subtracted(inner), Palette::black(0.1));
}

QString titleOf(const DatabaseTab &tab)
{
    // A tab named users reads users* while its schema deviates.
    return tab.hasSchemaDeviation() ? tab.name() + QLatin1Char('*') : tab.name();
}

} // namespace

// Stands for a table tab until it is first shown; then mounts the tab's content into itself,
// on a later turn, once. It never unmounts.
class LazyTableTabContainer final : public QWidget {
public:
    // Created without a parent; the stack takes ownership when syncTabsToView inserts the page.
    LazyTableTabContainer(std::shared_ptr<DatabaseTab> tab, DocumentViewController *owner)
        : tab_(std::move(tab)), owner_(owner)
    {
        setObjectName(QStringLiteral("LazyTableTabContainer"));
        NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, this,
                                                 [this](const auto &) { update(); });
    }

    bool hasMounted() const { return hasMounted_; }

protected:
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        if (hasMounted_ || !isVisible())
            return;
        // Set when the mount is queued, not when it is done, so hiding and showing the tab before
        // that turn cannot queue a second mount.
        hasMounted_ = true;
        QPointer<LazyTableTabContainer> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                // The host may be gone by the time this turn comes; the guarded pointers then make
                // it a no-op.
                if (self && self->owner_)
                    self->owner_->mountTableContent(self, self->tab_);
            },
            Qt::QueuedConnection);
    }

    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // The mounted content sits in no layout, so its size is set here. Only direct children are
        // touched; they arrange their own insides.
        for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            child->setGeometry(rect());
        // The mounted content stays inside the rounded corners.
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
        // A mask does not scale with the widget, so it is rebuilt at each size.
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }

    void paintEvent(QPaintEvent *) override { paintRoundedBackground(this); }

private:
    std::shared_ptr<DatabaseTab> tab_;
    QPointer<DocumentViewController> owner_;
    bool hasMounted_ = false;
};

// The document area of a connection without tabs: the empty state in a rounded panel.
class EmptyDocumentStateView final : public QWidget {
public:
    explicit EmptyDocumentStateView(std::shared_ptr<ConnectionInstance> instance, QWidget *parent)
        : QWidget(parent), instance_(std::move(instance))
    {
        setObjectName(QStringLiteral("EmptyDocumentStateView"));
        emptyStateVC_ = new EmptyStateViewController(instance_, this);
        NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, this,
                                                 [this](const auto &) { update(); });
    }

    EmptyStateViewController *emptyStateVC() const { return emptyStateVC_; }

    void tearDown()
    {
        // A second call finds the pointer null and returns. deleteLater keeps the object valid
        // until control is back in the event loop, in case one of its own handlers led here.
        if (!emptyStateVC_)
            return;
        emptyStateVC_->tearDown();
        emptyStateVC_->hide();
        emptyStateVC_->deleteLater();
        emptyStateVC_ = nullptr;
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        if (!emptyStateVC_)
            return;
        // 500 wide where it fits, 20 from each side where not; 79 from the top, 20 above the bottom.
        const int width = std::max(0, std::min(500, this->width() - 40));
        // A view 600 wide gives min(500, 560) = 500 with 50 on each side; one 300 wide gives 260
        // with 20 on each side. The outer max keeps the width from going negative below 40.
        const int top = 79;
        emptyStateVC_->setGeometry((this->width() - width) / 2, top, width, std::max(0, height() - top - 20));
    }

    void paintEvent(QPaintEvent *) override { paintRoundedBackground(this); }

private:
    std::shared_ptr<ConnectionInstance> instance_;
    QPointer<EmptyStateViewController> emptyStateVC_;
};

namespace {

// The content container paints the tab view container's shadow and lays out the tab view's
// container and the row-detail sidebar by the host's constraints.
class ContentContainer final : public QWidget {
public:
    // `layout` is the host's layoutContentContainer: the host holds the sidebar's width, so the
    // children are placed there and not here.
    ContentContainer(std::function<void()> layout, QWidget *parent) : QWidget(parent), layout_(std::move(layout))
    {
        setObjectName(QStringLiteral("contentContainer"));
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        layout_();
    }

private:
    std::function<void()> layout_;
};

// Gives the stack its whole area. The host paints the panel shadow around this widget's frame,
// which shrinks when the row-detail sidebar takes room beside it.
class TabViewContainer final : public QWidget {
public:
    explicit TabViewContainer(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("tabViewContainer")); }

    // Assigned by setupTabsLayout after construction; a resize before that has nothing to place.
    QWidget *tabView = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        if (tabView)
            tabView->setGeometry(rect());
    }
};

} // namespace

// `instance` must not be null, since its database type is read during initialisation. That read
// goes through instance_, so the member must be declared ahead of databaseType_.
DocumentViewController::DocumentViewController(std::shared_ptr<ConnectionInstance> instance, AppViewModel *appViewModel,
                                               SidebarViewModel *sidebarViewModel, std::shared_ptr<TabManager> tabManager,
                                               ModelContainer *modelContainer, QWidget *parent)
    : QWidget(parent), instance_(std::move(instance)), appViewModel_(appViewModel), sidebarViewModel_(sidebarViewModel),
      tabManager_(std::move(tabManager)), modelContainer_(modelContainer), databaseType_(instance_->databaseType())
{
    setObjectName(QStringLiteral("DocumentViewController"));
    leadingAnimation_.setDuration(100);
    leadingAnimation_.setEasingCurve(QEasingCurve::OutQuad);
    connect(&leadingAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        drawnLeading_ = value.toDouble();
        layoutContent();
    });
    // The order matters: setupLayout moves the stack that setupTabView creates, and observing
    // starts last, when the widgets its handlers work on exist.
    setupTabView();
    setupLayout();
    startObserving();
}

DocumentViewController::~DocumentViewController()
{
    // The tab view's items go first, so no mounted table content outlives the models it reads.
    rightSidebarAnimation_.stop();
    // Left to the QWidget base class, the stack would be destroyed only after this class's own
    // members, instance_ and tabManager_ among them.
    delete tabView_;
}

void DocumentViewController::setupTabView()
{
    // Has no parent yet; setupLayout gives it one in either branch, the tab container or the host
    // itself.
    tabView_ = new QStackedWidget;
    tabView_->setObjectName(QStringLiteral("tabView"));
    tabView_->setFrameShape(QFrame::NoFrame);
    tabView_->setFocusPolicy(Qt::NoFocus);
    connect(tabView_, &QStackedWidget::currentChanged, this, &DocumentViewController::handleTabViewSelection);
}

void DocumentViewController::setupLayout()
{
    // Builds only the frame. Pages are added by syncTabsToView, on the first show or on a tab
    // change before it.
    if (!instance_->tabs().isEmpty())
        setupTabsLayout();
    else
        setupEmptyState();
}

void DocumentViewController::startObserving()
{
    observeTabs();
    observeRightSidebar();
    auto &center = NotificationCenter::shared();
    center.addObserver(NotificationNames::toggleRightSidebar, nullptr, this,
                       [this](const auto &) { handleToggleRightSidebar(); });
    center.addObserver(NotificationNames::sidebarAnimationWillStart, nullptr, this,
                       [this](const NotificationCenter::Notification &n) { handleSidebarAnimationWillStart(n); });
    center.addObserver(NotificationNames::appAppearanceDidChange, nullptr, this, [this](const auto &) { update(); });
}

// Each arming reads the tabs of that moment, so a tab added later has its name and deviation
// followed from the next arming on.
void DocumentViewController::observeTabs()
{
    // deleteLater and not delete: when re-arming, this runs inside the callback of the very loop
    // being replaced.
    if (tabsObservation_)
        tabsObservation_->deleteLater();
    auto *loop = new ObservationLoop(this, [this] {
        handleTabsChanged();
        observeTabs();
    });
    loop->track(instance_.get(), &ConnectionInstance::tabsChanged).track(instance_.get(), &ConnectionInstance::selectedTabChanged);
    for (const auto &tab : instance_->tabs())
        loop->track(tab.get(), &DatabaseTab::nameChanged).track(tab.get(), &DatabaseTab::hasSchemaDeviationChanged);
    tabsObservation_ = loop;
}

void DocumentViewController::observeRightSidebar()
{
    if (!appViewModel_)
        return;
    // Made once, since it follows a single object and not a changing list as the tabs' loop does.
    auto *loop = new ObservationLoop(this, [this] { updateRightSidebar(); });
    loop->track(appViewModel_.data(), &AppViewModel::isRightSidebarVisibleChanged)
        .track(appViewModel_.data(), &AppViewModel::rightSidebarWidthChanged);
}

void DocumentViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, as when a minimised window returns; they
    // change neither the tabs nor the split.
    if (event->spontaneous())
        return;
    // Read at show time because the search walks up the parents, and the host may not yet sit in
    // the split view while it is being constructed.
    syncInitialSidebarState();
    syncTabsToView();
}

void DocumentViewController::handleTabsChanged()
{
    // tabBarView_ marks which layout is up. With it, an empty list switches to the empty state and
    // any other list is synced; without it, an empty list changes nothing and the first tab builds
    // the tabs layout.
    if (tabBarView_) {
        if (instance_->tabs().isEmpty()) {
            setupEmptyState();
            return;
        }
        syncTabsToView();
        return;
    }
    if (instance_->tabs().isEmpty())
        return;
    // The empty state's search had the keys (a table opened from it): the host holds them while
    // the empty state goes, or Qt would pass them along the window's chain into the sidebar, and
    // the opened tab's content takes them.
    const bool emptyStateHadFocus = emptyStateView_ && emptyStateView_->isAncestorOf(QApplication::focusWidget());
    if (emptyStateHadFocus)
        setFocus(Qt::OtherFocusReason);
    setupTabsLayout();
    syncTabsToView();
    // Only if the host still has the keys: a widget that took the focus during the sync keeps it.
    if (emptyStateHadFocus && hasFocus())
        focusShownTabContent();
}

// Matches the stack to the instance's tabs in three passes: remove pages whose tab is gone,
// relabel or insert the others, then select. Pages are matched by tab id, so an unchanged tab
// keeps its page with its state.
void DocumentViewController::syncTabsToView()
{
    // Both a nested call and the stack's own selection signals stop at this flag while the passes
    // run.
    if (isUpdatingTabs_)
        return;
    isUpdatingTabs_ = true;

    QSet<QString> current;
    for (const auto &tab : instance_->tabs())
        current.insert(tab->id().toString(QUuid::WithoutBraces));

    // Stale items: their views go, with any mounted content, and their data controllers stop.
    for (int i = tabView_->count() - 1; i >= 0; --i) {
        // Counting down means that removing page i does not shift the indexes still to be visited.
        QWidget *view = tabView_->widget(i);
        const QVariant identifier = view->property(identifierProperty);
        // A page without a string identifier was not made for a tab and is left alone.
        if (identifier.typeId() != QMetaType::QString || current.contains(identifier.toString()))
            continue;
        const QString key = identifier.toString();
        // This only takes the page out of the stack's layout; the widget stays a child of the
        // stack, so it has to be hidden and deleted as well.
        tabView_->removeWidget(view);
        view->hide();
        view->deleteLater();
        // take() also drops the entry, so tableContentController no longer answers for a closed
        // tab.
        if (const QPointer<TableContentViewController> controller = tabContentControllers_.take(key); controller)
            controller->deleteLater();
        const QUuid id = QUuid::fromString(key);
        if (id.isNull())
            continue;
        auto &controllers = instance_->tableDataControllers();
        if (const auto found = controllers.find(id); found != controllers.end()) {
            // The copy keeps the controller alive past the erase, so cancel() is called once the
            // map no longer lists it.
            const auto removed = found->second;
            controllers.erase(found);
            removed->cancel();
        }
    }

    const auto &tabs = instance_->tabs();
    for (int i = 0; i < tabs.size(); ++i) {
        const auto &tab = tabs.at(i);
        const QString key = tab->id().toString(QUuid::WithoutBraces);
        const QString title = titleOf(*tab);
        const QString image = getTabIconName(*tab, databaseType_);
        QWidget *existing = nullptr;
        for (int j = 0; j < tabView_->count() && !existing; ++j) {
            if (tabView_->widget(j)->property(identifierProperty).toString() == key)
                existing = tabView_->widget(j);
        }
        // An existing page is relabelled but not moved, even if the tabs were reordered. A stack
        // index therefore need not equal the tab's index, and lookups have to go by identifier.
        if (existing) {
            existing->setProperty(labelProperty, title);
            existing->setProperty(imageProperty, image);
            continue;
        }
        QWidget *view = makeTabContentView(tab);
        view->setProperty(identifierProperty, key);
        view->setProperty(labelProperty, title);
        view->setProperty(imageProperty, image);
        // A new page goes to its tab's index, or to the end if the stack is shorter. The first
        // page put into an empty stack becomes current at once; isUpdatingTabs_ keeps that from
        // being reported as a selection.
        if (i < tabView_->count())
            tabView_->insertWidget(i, view);
        else
            tabView_->addWidget(view);
    }

    // Without a selected tab the stack keeps whatever page it shows.
    if (const auto &selected = instance_->selectedTab()) {
        const QString key = selected->id().toString(QUuid::WithoutBraces);
        for (int j = 0; j < tabView_->count(); ++j) {
            if (tabView_->widget(j)->property(identifierProperty).toString() == key) {
                tabView_->setCurrentIndex(j);
                break;
            }
        }
    }
    // Lowered only after the selection pass: setCurrentIndex emits currentChanged synchronously,
    // and the instance's own choice must not be sent back to it.
    isUpdatingTabs_ = false;
}

void DocumentViewController::handleTabViewSelection(int index)
{
    QWidget *view = tabView_->widget(index);
    // Removing the last page signals index -1, for which the stack returns null.
    if (!view)
        return;
    // The item's own view shows no context menu of its own; its content's menus stay.
    view->setContextMenuPolicy(Qt::NoContextMenu);
    // While syncing, the instance leads and the stack follows; at other times a page change is
    // passed on to the instance.
    if (isUpdatingTabs_)
        return;
    const QString key = view->property(identifierProperty).toString();
    for (const auto &tab : instance_->tabs()) {
        if (tab->id().toString(QUuid::WithoutBraces) == key) {
            instance_->selectTab(tab);
            return;
        }
    }
}

QWidget *DocumentViewController::makeTabContentView(const std::shared_ptr<DatabaseTab> &tab)
{
    // A table-like tab on Postgres gets the placeholder and builds its content when first shown;
    // the same tab on MongoDB gets a TabContentView, set up right here.
    if (TabContentView::isTableLike(tab->type()) && hostsTableTabs(databaseType_))
        return new LazyTableTabContainer(tab, this);
    QPointer<DocumentViewController> self(this);
    auto *view = new TabContentView(
        tab, databaseType_,
        [self](QWidget *content) {
            // The callback is kept by the view and may be called after the host is gone, hence the
            // guarded pointer.
            if (self)
                self->injectEnvironments(content);
        },
        instance_);
    view->setupView();
    return view;
}

TableContentViewController *DocumentViewController::mountTableContent(LazyTableTabContainer *container,
                                                                      const std::shared_ptr<DatabaseTab> &tab)
{
    const QString key = tab->id().toString(QUuid::WithoutBraces);
    // Mounting again returns the controller already there. If that one has been deleted, its
    // guarded pointer reads null and a new one is built.
    if (const QPointer<TableContentViewController> existing = tabContentControllers_.value(key); existing)
        return existing;
    auto *controller = new TableContentViewController(tab, instance_, appViewModel_.data(), sidebarViewModel_, tabManager_,
                                                      modelContainer_);
    // Set before the controller gets its parent and is shown, so the environment is in place when
    // its first show event arrives.
    injectEnvironments(controller);
    tabContentControllers_.insert(key, controller);
    controller->setParent(container);
    controller->setGeometry(container->rect());
    controller->show();
    // The container held the focus for the content it was waiting for.
    if (container->hasFocus())
        controller->focusContent();
    return controller;
}

void DocumentViewController::injectEnvironments(QWidget *view) const
{
    // tabManager goes in as a bare pointer kept alive by the host's tabManager_, so views holding
    // it have to go before that member does.
    WindowEnvironment::set(view, {.instance = instance_,
                                  .appViewModel = appViewModel_.data(),
                                  .sidebarViewModel = sidebarViewModel_,
                                  .tabManager = tabManager_.get(),
                                  .modelContainer = modelContainer_,
                                  .currentDatabaseType = databaseType_});
}

TableContentViewController *DocumentViewController::tableContentController(const QUuid &tabId) const
{
    // Null until the tab has been shown and its queued mount has run, and also for tabs that
    // TabContentView hosts.
    return tabContentControllers_.value(tabId.toString(QUuid::WithoutBraces));
}

QList<DocumentViewController::TabViewItem> DocumentViewController::tabViewItems() const
{
    // A snapshot in stack order, read back from the page properties. The view pointers still
    // belong to the stack, and a later sync may delete them.
    QList<TabViewItem> items;
    for (int i = 0; i < tabView_->count(); ++i) {
        QWidget *view = tabView_->widget(i);
        items.append({view->property(identifierProperty).toString(), view->property(labelProperty).toString(),
                      view->property(imageProperty).toString(), view});
    }
    return items;
}

std::optional<DocumentViewController::TabViewItem> DocumentViewController::tabViewItem(const QString &identifier) const
{
    for (const auto &item : tabViewItems()) {
        if (item.identifier == identifier)
            return item;
    }
    return std::nullopt;
}

QString DocumentViewController::selectedItemIdentifier() const
{
    QWidget *view = tabView_->currentWidget();
    // Empty when the stack has no page.
    return view ? view->property(identifierProperty).toString() : QString();
}

QWidget *DocumentViewController::emptyStateView() const
{
    return emptyStateView_;
}

TabBarView *DocumentViewController::tabBarView() const
{
    return tabBarView_;
}

RowDetailSidebarViewController *DocumentViewController::rightSidebarViewController() const
{
    return rightSidebarViewController_;
}

// Layouts.

void DocumentViewController::setupTabsLayout()
{
    // Has to come first: it clears contentLeadingConstraint_, which is set anew below.
    removeEmptyState();
    tabBarView_ = new TabBarView(instance_, appViewModel_.data(), this);
    contentContainer_ = new ContentContainer([this] { layoutContentContainer(); }, this);
    auto *tabViewContainer = new TabViewContainer(contentContainer_);
    tabViewContainer_ = tabViewContainer;
    // The existing stack moves into the new container together with its pages. Changing the parent
    // hides a widget, so it must be shown again.
    tabView_->setParent(tabViewContainer);
    tabViewContainer->tabView = tabView_;
    tabView_->show();
    tabBarView_->show();
    contentContainer_->show();
    tabViewContainer->show();
    // The content starts 2 from the left beside an open sidebar and 14 when it is collapsed.
    // drawnLeading_ is set to the same value, so a fresh layout stands in place without sliding.
    contentLeadingConstraint_ = isSidebarVisible_ ? 2 : 14;
    drawnLeading_ = *contentLeadingConstraint_;
    layoutContent();
    // Follows layoutContent because the sidebar is placed within the container's bounds. A new
    // container has no sidebar, so one is built here if the model says it is visible.
    updateRightSidebar();
    update();
}

void DocumentViewController::removeTabsLayout()
{
    // Also runs during construction, when no tabs layout was ever built; hence the null checks
    // below.
    contentLeadingConstraint_.reset();
    // The tab view and its items stay; the next sync drops the stale ones.
    tabView_->hide();
    // Has to happen before the content container is deleted: the stack sits inside it and would be
    // destroyed with it.
    tabView_->setParent(this);
    rightSidebarAnimation_.stop();
    // A slide stopped midway does not emit finished, so its handler will not lower this flag. Left
    // raised, it would block each later toggle and update.
    isAnimatingRightSidebar_ = false;
    if (rightSidebarViewController_) {
        rightSidebarViewController_->hide();
        rightSidebarViewController_->deleteLater();
    }
    rightSidebarViewController_ = nullptr;
    rightSidebarWidthConstraint_.reset();
    if (tabBarView_) {
        tabBarView_->hide();
        tabBarView_->deleteLater();
    }
    tabBarView_ = nullptr;
    if (contentContainer_) {
        contentContainer_->hide();
        contentContainer_->deleteLater();
    }
    contentContainer_ = nullptr;
    tabViewContainer_ = nullptr;
    // Both callers of setupEmptyState have found the tab list empty, so none of these controllers
    // belongs to a tab that is still open.
    for (const auto &controller : std::as_const(tabContentControllers_)) {
        if (controller)
            controller->deleteLater();
    }
    tabContentControllers_.clear();
}

void DocumentViewController::setupEmptyState()
{
    // Lifts the stack out of the old layout and clears the leading value, which is then set again
    // for the empty state.
    removeTabsLayout();
    emptyStateView_ = new EmptyDocumentStateView(instance_, this);
    emptyStateView_->show();
    contentLeadingConstraint_ = isSidebarVisible_ ? 2 : 14;
    drawnLeading_ = *contentLeadingConstraint_;
    layoutContent();
    update();
}

void DocumentViewController::removeEmptyState()
{
    contentLeadingConstraint_.reset();
    if (emptyStateView_) {
        emptyStateView_->tearDown();
        emptyStateView_->hide();
        emptyStateView_->deleteLater();
    }
    emptyStateView_ = nullptr;
}

void DocumentViewController::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutContent();
}

void DocumentViewController::layoutContent()
{
    // Fractional while the edge slides, so it is rounded to whole pixels here.
    const int leading = int(std::lround(drawnLeading_));
    // A host 1000 wide with leading 14 gives x = 14 and width 1000 - 14 - 12 = 974, leaving 12
    // free on the right. The tab bar ignores this area and spans the full width.
    const QRect area(leading, 0, std::max(0, width() - leading - 12), height());
    if (tabBarView_)
        tabBarView_->setGeometry(0, 0, width(), barHeight);
    if (contentContainer_) {
        const int top = barHeight + 6;
        contentContainer_->setGeometry(area.x(), top, area.width(), std::max(0, height() - top - 12));
        // Called directly because setGeometry sends no resize event when the size is unchanged, as
        // when only the position moves.
        layoutContentContainer();
    }
    if (emptyStateView_)
        emptyStateView_->setGeometry(area.x(), contentTop, area.width(), std::max(0, height() - contentTop - 12));
    // The panels' shadows are painted by this widget, so moving a panel means repainting the host.
    update();
}

void DocumentViewController::layoutContentContainer()
{
    if (!contentContainer_ || !tabViewContainer_)
        return;
    const QRect bounds = contentContainer_->rect();
    int trailing = bounds.width();
    if (rightSidebarViewController_ && rightSidebarWidthConstraint_) {
        // In a container 800 wide a constraint of 250 puts the sidebar at x = 550 and leaves 550
        // for the tab view. During a slide the constraint holds a fraction of the full width, and
        // the tab view gives way step by step.
        const int width = int(std::lround(*rightSidebarWidthConstraint_));
        trailing = bounds.width() - width;
        rightSidebarViewController_->setGeometry(trailing, 0, width, bounds.height());
    }
    tabViewContainer_->setGeometry(0, 0, std::max(0, trailing), bounds.height());
    update();
}

void DocumentViewController::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The tab container's geometry is relative to the content container, so it is translated into
    // the host's coordinates before painting.
    if (tabViewContainer_ && contentContainer_)
        paintShadow(painter, QRectF(tabViewContainer_->geometry().translated(contentContainer_->pos())));
    if (emptyStateView_)
        paintShadow(painter, QRectF(emptyStateView_->geometry()));
}

bool DocumentViewController::focusNextPrevChild(bool next)
{
    // A tab's focused widget is being hidden (its tab closed, or a palette closed with nowhere
    // to give the focus back): Qt would pass the focus along the window's chain, into the
    // sidebar. The tab on screen takes it instead.
    const QWidget *focused = QApplication::focusWidget();
    // focusShownTabContent stands last in the condition because it moves the focus; it may run
    // only when the other tests hold. If it finds no visible page, Qt's usual chain applies.
    if (focused && !focused->isVisible() && tabView_ && tabView_->isAncestorOf(focused) && focusShownTabContent())
        return true;
    return QWidget::focusNextPrevChild(next);
}

bool DocumentViewController::focusShownTabContent()
{
    QWidget *shown = tabView_ ? tabView_->currentWidget() : nullptr;
    if (!shown || !shown->isVisible())
        return false;
    // A mounted table tab decides for itself which of its widgets gets the keys.
    if (const QPointer<TableContentViewController> controller = tabContentControllers_.value(shown->property(identifierProperty).toString());
        controller && controller->isVisible()) {
        controller->focusContent();
        return true;
    }
    // Another kind of tab: its first widget that takes the focus by Tab. A table tab not yet
    // mounted holds the focus itself until its content comes.
    for (QWidget *w = shown->nextInFocusChain(); w && w != shown; w = w->nextInFocusChain()) {
        // The focus chain is a ring through the whole window, so the ancestor test keeps the
        // search within this page, and coming back to `shown` ends it. A widget with a focus proxy
        // is passed over, since it would hand the focus on to another.
        if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isVisible() && w->isEnabled() && shown->isAncestorOf(w)) {
            w->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    // mountTableContent checks the placeholder for this focus and passes it on to the content.
    shown->setFocus(Qt::OtherFocusReason);
    return true;
}

// The left sidebar.

void DocumentViewController::syncInitialSidebarState()
{
    SidebarSplitViewController *split = nullptr;
    // Takes the nearest split view up the parent chain. Without one the host keeps the visibility
    // it already assumes.
    for (QWidget *parent = parentWidget(); parent && !split; parent = parent->parentWidget())
        split = qobject_cast<SidebarSplitViewController *>(parent);
    if (!split)
        return;
    // Recorded even when no leading value is set, because the next layout built picks 2 or 14 from
    // it.
    isSidebarVisible_ = !split->isCollapsed();
    if (contentLeadingConstraint_)
        setContentLeading(split->isCollapsed() ? 14 : 2, false);
}

void DocumentViewController::handleSidebarAnimationWillStart(const NotificationCenter::Notification &notification)
{
    // The notification is shared by all windows; only the split in the host's own window counts.
    if (notification.object != windowOf(this))
        return;
    const QVariant value = notification.userInfo.value(QStringLiteral("isCollapsing"));
    // A missing or non-boolean value counts as expanding.
    const bool collapsing = value.typeId() == QMetaType::Bool && value.toBool();
    isSidebarVisible_ = !collapsing;
    if (contentLeadingConstraint_)
        setContentLeading(collapsing ? 14 : 2, true);
}

void DocumentViewController::setContentLeading(int leading, bool animated)
{
    // The target is recorded at once, while drawnLeading_, the value layouts use, catches up
    // during the animation.
    contentLeadingConstraint_ = leading;
    leadingAnimation_.stop();
    if (!animated) {
        drawnLeading_ = leading;
        layoutContent();
        return;
    }
    // The split's own slide lasts 0.1 s; the content edge moves with it.
    leadingAnimation_.setStartValue(drawnLeading_);
    // Starting from the drawn position lets a reversal turn back from where the edge is: a slide
    // from 14 to 2 interrupted at 8 goes from 8 to 14 without a jump.
    leadingAnimation_.setEndValue(double(leading));
    leadingAnimation_.start();
}

// The row-detail sidebar.

void DocumentViewController::updateRightSidebar()
{
    // During a slide the animation owns the width, and its finishing step sets the final state; an
    // observed change must not cut in.
    if (isAnimatingRightSidebar_ || !contentContainer_ || !tabViewContainer_ || !appViewModel_)
        return;
    if (appViewModel_->isRightSidebarVisible()) {
        // Handles a new and an existing sidebar alike: showRightSidebar returns at once if one is
        // up, and applyRightSidebarWidth then takes over a changed width.
        showRightSidebar(std::nullopt, true);
        applyRightSidebarWidth();
    } else {
        hideRightSidebar();
    }
}

void DocumentViewController::showRightSidebar(std::optional<double> initialWidth, bool loadContentImmediately)
{
    // At most one sidebar exists at a time, and it needs the tabs layout's container as its
    // parent; in the empty state this does nothing.
    if (rightSidebarViewController_ || !contentContainer_ || !tabViewContainer_ || !appViewModel_)
        return;
    QPointer<DocumentViewController> self(this);
    auto *sidebar = new RowDetailSidebarViewController(
        instance_, appViewModel_.data(),
        [self](double) {
            // The number passed in is ignored; the width is read from the model, the same source
            // that observed changes use.
            if (self)
                self->applyRightSidebarWidth();
        },
        contentContainer_);
    rightSidebarViewController_ = sidebar;
    // Without an initial width the model's width applies. The animated path passes 0 and puts off
    // loading, so the sidebar starts closed and empty.
    rightSidebarWidthConstraint_ = initialWidth.value_or(appViewModel_->rightSidebarWidth());
    sidebar->show();
    layoutContentContainer();
    if (loadContentImmediately)
        sidebar->loadInitialContent();
}

void DocumentViewController::applyRightSidebarWidth()
{
    // When a hide slide begins the model's flag is already off, so a width change arriving then
    // cannot pull the sidebar open again.
    if (!appViewModel_ || !appViewModel_->isRightSidebarVisible() || !contentContainer_ || !rightSidebarWidthConstraint_)
        return;
    if (*rightSidebarWidthConstraint_ == appViewModel_->rightSidebarWidth())
        return;
    rightSidebarWidthConstraint_ = appViewModel_->rightSidebarWidth();
    layoutContentContainer();
}

void DocumentViewController::hideRightSidebar()
{
    if (!rightSidebarViewController_)
        return;
    // Cleared before the layout below, which then gives the tab view the full width.
    rightSidebarWidthConstraint_.reset();
    rightSidebarViewController_->hide();
    rightSidebarViewController_->deleteLater();
    rightSidebarViewController_ = nullptr;
    layoutContentContainer();
}

void DocumentViewController::handleToggleRightSidebar()
{
    // A toggle during a slide is ignored, not queued, so the model's flag stays in step with the
    // direction of the running slide.
    if (isAnimatingRightSidebar_ || !appViewModel_)
        return;
    appViewModel_->setRightSidebarVisible(!appViewModel_->isRightSidebarVisible());
    if (appViewModel_->isRightSidebarVisible())
        showRightSidebarAnimated();
    else
        hideRightSidebarAnimated();
}

void DocumentViewController::showRightSidebarAnimated()
{
    showRightSidebar(0.0, false);
    // In the empty layout there is nothing to slide in: the flag alone has changed.
    if (!rightSidebarViewController_)
        return;
    const double width = appViewModel_->rightSidebarWidth();
    animateRightSidebar(showSidebarSeconds, 0, 1, width, [this, width] {
        if (!rightSidebarViewController_)
            return;
        rightSidebarWidthConstraint_ = width;
        // This deletes the fade effect, so the settled sidebar is drawn directly and not through
        // an opacity pass.
        rightSidebarViewController_->setGraphicsEffect(nullptr);
        layoutContentContainer();
        // Loaded once it has slid in.
        rightSidebarViewController_->loadInitialContent();
    });
}

void DocumentViewController::hideRightSidebarAnimated()
{
    if (!rightSidebarViewController_)
        return;
    // Starts from the width currently drawn. Only when the slide has ended does hideRightSidebar
    // remove the widget, and the fade effect goes with it.
    animateRightSidebar(hideSidebarSeconds, 1, 0, rightSidebarWidthConstraint_.value_or(appViewModel_->rightSidebarWidth()),
                        [this] { hideRightSidebar(); });
}

// Slides the built sidebar's width and opacity from `from` to `to` (fractions of `width`),
// keeping toggles and observed changes out until `finished` has run.
void DocumentViewController::animateRightSidebar(double seconds, double from, double to, double width,
                                                 std::function<void()> finished)
{
    isAnimatingRightSidebar_ = true;
    auto *fade = new QGraphicsOpacityEffect(rightSidebarViewController_);
    fade->setOpacity(from);
    rightSidebarViewController_->setGraphicsEffect(fade);
    rightSidebarAnimation_.stop();
    // One animation object serves both directions. Without this, the previous slide's handlers
    // would run again: a show after a hide would end by calling hideRightSidebar.
    rightSidebarAnimation_.disconnect(this);
    // The duration is in milliseconds: 0.2 seconds becomes 200.
    rightSidebarAnimation_.setDuration(int(seconds * 1000));
    rightSidebarAnimation_.setEasingCurve(QEasingCurve::OutQuad);
    rightSidebarAnimation_.setStartValue(from);
    rightSidebarAnimation_.setEndValue(to);
    connect(&rightSidebarAnimation_, &QVariantAnimation::valueChanged, this, [this, width, fade = QPointer(fade)](const QVariant &value) {
        const double t = value.toDouble();
        // With a width of 300, t = 0.5 gives 150. A constraint already cleared stays cleared,
        // since the sidebar it belonged to is gone.
        if (rightSidebarWidthConstraint_)
            rightSidebarWidthConstraint_ = width * t;
        if (fade)
            fade->setOpacity(t);
        layoutContentContainer();
    });
    connect(&rightSidebarAnimation_, &QVariantAnimation::finished, this, [this, finished = std::move(finished)] {
        finished();
        isAnimatingRightSidebar_ = false;
    });
    rightSidebarAnimation_.start();
}

} // namespace vorn
