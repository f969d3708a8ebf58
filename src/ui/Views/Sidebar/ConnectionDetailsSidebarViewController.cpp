/*
 * Lays out the sidebar column and keeps it in step with a SidebarViewModel and a
 * ConnectionInstance. A change of mode or search visibility rebuilds the content list or the
 * search field; a change of status, service or database funnels through observeReadinessInputs
 * into handleReadinessChange, which opens or closes the database selector. These reactions run in
 * a later event loop turn and read the state as it is then. The first show starts the connect, and
 * a database picked in the selector is switched to through the collection loader that the database
 * header shares.
 */
#include "Views/Sidebar/ConnectionDetailsSidebarViewController.h"

#include "Concurrency/TaskHandle.h"
#include "Models/Connection.h"
#include "Models/ConnectionInstance.h"
#include "Services/ErrorDescription.h"
#include "Shared/Alert.h"
#include "Shared/Palette.h"
#include "Shared/SoftSeparator.h"
#include "Shared/TextStyles.h"
#include "Shared/WindowEnvironment.h"
#include "Views/Documents/DatabaseSelector/DatabaseSelectorModal.h"
#include "Views/Sidebar/DatabaseListViewController.h"
#include "Views/Sidebar/ConnectionNameHeaderView.h"
#include "Views/Sidebar/DatabaseHeader.h"
#include "Views/Sidebar/QueryHistory/QueryHistoryListViewController.h"
#include "Views/Sidebar/SearchInput.h"
#include "Views/Sidebar/SidebarCollectionLoadCoordinator.h"
#include "Views/Sidebar/SidebarViewModeToggle.h"

#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>

namespace vorn {

Q_LOGGING_CATEGORY(lcConnectionSidebar, "vorn.sidebar")

ConnectionDetailsSidebarViewController::ContentFactory &ConnectionDetailsSidebarViewController::ContentFactory::shared()
{
    // Built once on first use and handed out by mutable reference, so replacing make changes what
    // every later refreshContent shows.
    static ContentFactory factory{
        .make = [](ConnectionDetailsSidebarViewController &sidebar, SidebarViewMode mode,
                   std::function<void(bool)> onScrolledFromTopChanged) -> QWidget * {
            if (mode == SidebarViewMode::history) {
                // The scroll callback is dropped here: refreshContent passes an empty one in this
                // mode and hides the separator itself.
                auto *history = new QueryHistoryListViewController(sidebar.instance());
                history->setBottomContentInset(12);
                return history;
            }
            auto *list = new DatabaseListViewController(sidebar.instance(), sidebar.viewModel());
            list->onScrolledFromTopChanged = std::move(onScrolledFromTopChanged);
            // The last row stays clear of the column's bottom edge.
            list->setBottomContentInset(12);
            return list;
        }};
    return factory;
}

ConnectionDetailsSidebarViewController::ConnectionDetailsSidebarViewController(std::shared_ptr<ConnectionInstance> instance,
                                                                               SidebarViewModel *viewModel,
                                                                               std::shared_ptr<TabManager> tabManager,
                                                                               AppViewModel *appViewModel, ModelContainer *modelContainer,
                                                                               QWidget *parent)
    : QWidget(parent), instance_(std::move(instance)), viewModel_(viewModel), tabManager_(std::move(tabManager)),
      appViewModel_(appViewModel), modelContainer_(modelContainer), collectionLoader_(new SidebarCollectionLoadCoordinator(this))
{
    setObjectName(QStringLiteral("ConnectionDetailsSidebarViewController"));
    // Ignored in both directions: the size hints of the contents, such as a long name, do not push
    // the column wider, and the surrounding layout decides its size.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    auto *column = new QVBoxLayout(this);
    // The right margin is 0 so that the content list reaches the column's edge; the rows above it
    // add their own 4 points.
    column->setContentsMargins(8, 4, 0, 10);
    column->setSpacing(0);

    nameHeaderView_ = new ConnectionNameHeaderView(instance_, viewModel_, this);
    nameHeaderView_->setFixedHeight(56);
    auto *headerRow = new QHBoxLayout;
    headerRow->setContentsMargins(0, 0, 4, 0);
    headerRow->addWidget(nameHeaderView_);
    column->addLayout(headerRow);

    // The controls row: padded 4 leading, 2 trailing (plus the column's 4) and 4 below.
    auto *controls = new QWidget(this);
    controls->setObjectName(QStringLiteral("DatabaseControlsRow"));
    auto *controlsRow = new QHBoxLayout(controls);
    controlsRow->setContentsMargins(4, 0, 2 + 4, 4);
    controlsRow->setSpacing(4);
    // The header gets the same loader that the database selector uses, so loads started from
    // either place go through one coordinator.
    databaseHeader_ = new DatabaseHeader(instance_, viewModel_, collectionLoader_, controls);
    controlsRow->addWidget(databaseHeader_, 1);
    viewModeToggle_ = new SidebarViewModeToggle(viewModel_, controls);
    controlsRow->addWidget(viewModeToggle_);
    column->addWidget(controls);

    searchInputHost_ = new QWidget(this);
    searchInputHost_->setObjectName(QStringLiteral("searchInputHost"));
    auto *searchLayout = new QVBoxLayout(searchInputHost_);
    searchLayout->setContentsMargins(4, 4, 2 + 4, 4);
    column->addWidget(searchInputHost_);

    softSeparator_ = new SoftSeparator(this);
    softSeparator_->setFixedHeight(1);
    // The line starts transparent but keeps its 1 point of height, so fading it in and out never
    // moves the list below.
    softSeparator_->setOpacity(0);
    auto *separatorRow = new QHBoxLayout;
    separatorRow->setContentsMargins(0, 0, 4, 0);
    separatorRow->addWidget(softSeparator_);
    column->addLayout(separatorRow);
    column->addSpacing(4);

    contentContainer_ = new QWidget(this);
    contentContainer_->setObjectName(QStringLiteral("contentContainer"));
    auto *contentLayout = new QVBoxLayout(contentContainer_);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(contentContainer_, 1);

    // These run last because they use the widgets built above: refreshContent needs the content
    // container and the separator, refreshSearchInput its host. Observing starts once the first
    // state is in place.
    refreshContent();
    refreshSearchInput();
    startObserving();
}

ConnectionDetailsSidebarViewController::~ConnectionDetailsSidebarViewController()
{
    // The selector's parent is the window, not this view, so it would stay open after the sidebar
    // is gone. The QPointer is already null if the window deleted it first.
    if (databaseSelector_)
        databaseSelector_->deleteLater();
}

// Replaces the list with a new one for the current mode; selection and scroll position of the old
// list are not carried over. Without a view model the mode falls back to tables.
void ConnectionDetailsSidebarViewController::refreshContent()
{
    // Deletion waits for the event loop, so a call still running inside the old list can finish.
    // currentContent_ points to the new list by the time the old one goes.
    if (currentContent_)
        currentContent_->deleteLater();
    const SidebarViewMode mode = viewModel_ ? viewModel_->sidebarViewMode() : SidebarViewMode::tables;
    QPointer<ConnectionDetailsSidebarViewController> weak(this);
    std::function<void(bool)> onScrolled;
    if (mode == SidebarViewMode::history) {
        // No scroll report arrives in history mode, so a separator left visible by a scrolled
        // table list has to be faded out here.
        setSeparatorVisible(false);
    } else {
        onScrolled = [weak](bool scrolled) {
            if (weak)
                weak->setSeparatorVisible(scrolled);
        };
    }
    QWidget *content = ContentFactory::shared().make(*this, mode, std::move(onScrolled));
    contentContainer_->layout()->addWidget(content);
    currentContent_ = content;
}

// The field exists only while the tables are being searched. Switching to history with search on
// makes shown false, so the host collapses to 0 and the field is deleted; back in tables mode a
// new field is built if search is still on.
void ConnectionDetailsSidebarViewController::refreshSearchInput()
{
    const bool shown = viewModel_ && viewModel_->isSearchVisible() && viewModel_->sidebarViewMode() == SidebarViewMode::tables;
    if (searchInput_)
        searchInput_->deleteLater();
    // With the host's margins of 4 above and 4 below, 40 leaves 32 points for the field.
    searchInputHost_->setFixedHeight(shown ? 40 : 0);
    searchInputHost_->setVisible(shown);
    if (shown) {
        searchInput_ = new SearchInput(viewModel_, searchInputHost_);
        // The field keeps the focus while its keys move through and open the matches.
        QPointer<ConnectionDetailsSidebarViewController> weak(this);
        // The list is looked up at each key press, not captured, because refreshContent may have
        // replaced it. The cast gives null for other content, and the key then does nothing.
        searchInput_->onMoveSelection = [weak](int delta) {
            if (weak)
                if (auto *list = qobject_cast<DatabaseListViewController *>(weak->currentContent_.data()))
                    list->moveSelection(delta);
        };
        searchInput_->onSubmit = [weak] {
            if (weak)
                if (auto *list = qobject_cast<DatabaseListViewController *>(weak->currentContent_.data()))
                    list->openSelectedOrFirstRow();
        };
        searchInputHost_->layout()->addWidget(searchInput_);
    }
}

double ConnectionDetailsSidebarViewController::separatorOpacity() const
{
    return softSeparator_->opacity();
}

// Fades the separator over 150 ms. The animation has no start value, so it begins at the opacity
// of the moment, and it deletes itself when it stops.
void ConnectionDetailsSidebarViewController::setSeparatorVisible(bool visible)
{
    const double target = visible ? 1.0 : 0.0;
    if (softSeparator_->opacity() == target)
        return;
    auto *animation = new QPropertyAnimation(softSeparator_, "opacity", softSeparator_);
    animation->setDuration(150);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setEndValue(target);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ConnectionDetailsSidebarViewController::setSidebarHovered(bool hovered)
{
    if (isSidebarHovered_ == hovered)
        return;
    isSidebarHovered_ = hovered;
    databaseHeader_->setSidebarHovered(hovered);
    // Only the table list follows the hover; with the history shown the cast gives null and just
    // the header is told.
    if (auto *list = qobject_cast<DatabaseListViewController *>(currentContent_.data()))
        list->setSidebarHovered(hovered);
}

void ConnectionDetailsSidebarViewController::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    setSidebarHovered(true);
}

void ConnectionDetailsSidebarViewController::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setSidebarHovered(false);
}

void ConnectionDetailsSidebarViewController::startObserving()
{
    if (viewModel_) {
        // Each reaction runs in a later turn, with the values current then.
        connect(viewModel_, &SidebarViewModel::sidebarViewModeChanged, this, [this] {
            // The timer has this view as its context, so the call is dropped if the view is
            // destroyed first.
            QTimer::singleShot(0, this, [this] {
                refreshContent();
                refreshSearchInput();
            });
        });
        connect(viewModel_, &SidebarViewModel::isSearchVisibleChanged, this,
                [this] { QTimer::singleShot(0, this, [this] { refreshSearchInput(); }); });
    }
    connect(instance_.get(), &ConnectionInstance::connectionStatusChanged, this, [this] { observeReadinessInputs(); });
    connect(instance_.get(), &ConnectionInstance::databaseServiceChanged, this, [this] {
        // The old service's connections are cut before new ones are made. Otherwise a replaced
        // service could still trigger readiness checks, and repeated changes would add up to
        // several calls for one signal.
        for (const auto &connection : serviceConnections_)
            disconnect(connection);
        serviceConnections_.clear();
        if (auto *service = instance_->databaseService().get())
            serviceConnections_ << connect(service, &DatabaseService::connectedDatabaseChanged, this,
                                           [this] { observeReadinessInputs(); });
        observeReadinessInputs();
    });
    // A service that is already there sends no databaseServiceChanged, so it is connected here by
    // hand.
    if (auto *service = instance_->databaseService().get())
        serviceConnections_ << connect(service, &DatabaseService::connectedDatabaseChanged, this, [this] { observeReadinessInputs(); });
}

// Merges bursts of signals into one check: if the status and the database change in the same turn,
// the first schedules the timer, the second returns early, and handleReadinessChange runs once
// with both applied.
void ConnectionDetailsSidebarViewController::observeReadinessInputs()
{
    if (readinessPending_)
        return;
    readinessPending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the check, so a signal raised during handleReadinessChange schedules
        // another one and is not lost.
        readinessPending_ = false;
        handleReadinessChange();
    });
}

void ConnectionDetailsSidebarViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    startConnectIfNeeded();
}

void ConnectionDetailsSidebarViewController::startConnectIfNeeded()
{
    // showEvent comes again whenever the sidebar is shown again; the flag is never reset here, so
    // a failed or dropped connection is not retried by hiding and showing.
    if (connectTaskStarted_)
        return;
    connectTaskStarted_ = true;
    // The task holds no reference to this view, only a guarded view model and then a shared
    // instance, so the connect can go on after the sidebar is destroyed.
    QPointer<SidebarViewModel> viewModel = viewModel_;
    detach([viewModel]() -> QCoro::Task<> {
        auto instance = viewModel ? viewModel->activeConnection() : nullptr;
        if (!instance)
            co_return;
        try {
            co_await instance->connect(std::nullopt);
        } catch (...) {
            // The instance records the failure in its status, which the name header shows.
        }
    });
}

// Opens the selector when a database is needed, unless it is up or the user closed it. Any other
// readiness clears that refusal, so a later need for a database, say after a reconnect, asks
// again.
void ConnectionDetailsSidebarViewController::handleReadinessChange()
{
    const ConnectionReadiness readiness = instance_->readiness();
    if (readiness.kind() == ConnectionReadiness::Kind::needsDatabaseSelection) {
        if (isPresentingDatabaseSelector_ || userDismissedDatabaseSelector_)
            return;
        presentDatabaseSelector();
        return;
    }
    userDismissedDatabaseSelector_ = false;
    if (isPresentingDatabaseSelector_ && databaseSelector_) {
        dismissDatabaseSelector();
        isPresentingDatabaseSelector_ = false;
    }
}

// Serves both the user's cancel and the automatic close. Only if a database is still needed does
// closing count as a refusal, which keeps the next readiness check from reopening the selector.
void ConnectionDetailsSidebarViewController::dismissDatabaseSelector()
{
    if (databaseSelector_) {
        databaseSelector_->hide();
        // Deferred because this can run from the selector's own callback, while its code is still
        // on the stack.
        databaseSelector_->deleteLater();
        databaseSelector_ = nullptr;
    }
    if (isPresentingDatabaseSelector_) {
        isPresentingDatabaseSelector_ = false;
        if (instance_->readiness().kind() == ConnectionReadiness::Kind::needsDatabaseSelection)
            userDismissedDatabaseSelector_ = true;
    }
}

void ConnectionDetailsSidebarViewController::presentDatabaseSelector()
{
    QPointer<ConnectionDetailsSidebarViewController> weak(this);
    QWidget *window = windowOf(this) ? windowOf(this) : this->window();
    auto *selector = new DatabaseSelectorModal(
        instance_->databaseService(), instance_->databaseType(),
        [weak](DatabaseHandle database) {
            if (!weak)
                return;
            // The loader supplies the cancellation token, which selectDatabase checks after the
            // switch and on failure.
            weak->collectionLoader_->start([weak, database](CancellationToken token) -> QCoro::Task<> {
                if (weak)
                    co_await weak->selectDatabase(database, token);
            });
        },
        [weak] {
            if (weak)
                weak->dismissDatabaseSelector();
        },
        window);
    selector->setObjectName(QStringLiteral("databaseSelector"));
    WindowEnvironment::set(selector, WindowEnvironment::forInstance(instance_));
    selector->setWindowModality(Qt::WindowModal);
    selector->resize(450, 560);
    databaseSelector_ = selector;
    isPresentingDatabaseSelector_ = true;
    selector->open();
}

// Switches the database, then loads its collections. It does not close the selector: that happens
// in handleReadinessChange once a database is no longer needed.
QCoro::Task<> ConnectionDetailsSidebarViewController::selectDatabase(DatabaseHandle database, CancellationToken token)
{
    QPointer<ConnectionDetailsSidebarViewController> weak(this);
    // A local copy keeps the instance alive across the awaits, during which this view may be
    // destroyed; after a failure the view is reached only through weak.
    auto instance = instance_;
    bool switched = false;
    try {
        co_await instance->databaseService()->switchActiveDatabase(database);
        switched = true;
        if (token.isCancelled())
            co_return;
        co_await instance->loadCollectionsForCurrentDatabase(instance->databaseService()->currentSchema(), token);
    } catch (...) {
        if (token.isCancelled() || !weak)
            co_return;
        const QString description = localizedDescription(std::current_exception());
        // Tells the two failures apart. If the switch worked and only the loading failed, the new
        // database is active and the error is just logged; if the switch itself failed, the user
        // gets an alert.
        if (switched) {
            qCDebug(lcConnectionSidebar) << "Failed to select database:" << description;
            co_return;
        }
        // The service stays on its database and the selector stays up: say why.
        QWidget *parent = weak->databaseSelector_ ? static_cast<QWidget *>(weak->databaseSelector_.data()) : weak.data();
        presentAlert(parent, QStringLiteral("Error"),
                     QStringLiteral("Failed to switch to ") + database->name() + QStringLiteral(": ") + description,
                     QMessageBox::Warning);
    }
}

} // namespace vorn
