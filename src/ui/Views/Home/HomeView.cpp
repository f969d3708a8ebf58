/*
 * Shows saved connections and notebooks on one screen, a strip of recent cards above the full
 * list, and opens or creates pages for them. Data runs one way: refresh fetches both kinds through
 * services_.modelContext, then fills the title, the strip and the list. Store saves and edits to a
 * shown connection go through scheduleRefresh, which folds them into one later refresh. User
 * actions come back from the strip and the list as callbacks, which stamp the access time and open
 * the page. Analytics for opened connections and new notebooks is sent from a zero timer, after
 * the current handler has returned.
 */
#include "Views/Home/HomeView.h"

#include "Core/Windows/WindowController.h"
#include "Models/Connection.h"
#include "Models/Notebook.h"
#include "Models/NotebookBlock.h"
#include "Platform/AnalyticsClient.h"
#include "Platform/ModelContainer.h"
#include "Platform/ModelContext.h"
#include "Platform/StoreError.h"
#include "Services/AnalyticsService.h"
#include "Services/ConnectionService.h"
#include "Services/SidebarItemRegistry.h"
#include "Shared/ObservationLoop.h"
#include "Shared/TextStyles.h"
#include "Shared/WindowEnvironment.h"
#include "Views/CreateConnection/CreateConnectionForm.h"
#include "Views/Home/RecentsSection.h"
#include "Views/Home/WorkspaceList.h"
#include "Views/Sidebar/SidebarViewModel.h"

#include <QDialog>
#include <QLabel>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace vorn {

namespace {

Q_LOGGING_CATEGORY(lcHomeView, "doc.vorn.HomeView")

const QString untitledNotebook = QStringLiteral("Untitled Notebook");

} // namespace

// At least one of modelContext and modelContainer must be set, since the missing one is derived
// from the other by dereferencing it.
HomeView::HomeView(HomeViewDependencies dependencies, QWidget *parent) : QWidget(parent), dependencies_(std::move(dependencies))
{
    setObjectName(QStringLiteral("HomeView"));
    ModelContext *context = dependencies_.modelContext;
    if (!context) {
        ownContext_ = std::make_unique<ModelContext>(*dependencies_.modelContainer);
        context = ownContext_.get();
    }
    // With both given, records are fetched through modelContext while saves are watched on
    // modelContainer, so the two need to belong together for the list to follow.
    ModelContainer &container = dependencies_.modelContainer ? *dependencies_.modelContainer : context->container();
    // Filled before the sections are built. They keep the address of this member, not a copy, so
    // it has to stay in place for as long as they live.
    services_ = HomeServices{
        .modelContext = context,
        .analytics = dependencies_.analytics,
        .closeNotebookWindow = dependencies_.closeNotebookWindow,
    };

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QVBoxLayout;
    header->setContentsMargins(28, 20, 28, 16);
    header->setSpacing(4);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("homeTitle"));
    title_->setTextFormat(Qt::PlainText);
    QFont titleFont = TextStyles::font(TextStyle::title);
    titleFont.setWeight(QFont::DemiBold);
    title_->setFont(titleFont);
    subtitle_ = new QLabel(this);
    subtitle_->setTextFormat(Qt::PlainText);
    subtitle_->setFont(TextStyles::font(TextStyle::subheadline));
    subtitle_->setForegroundRole(QPalette::PlaceholderText);
    header->addWidget(title_);
    header->addWidget(subtitle_);
    column->addLayout(header);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The body takes the viewport's width, so only its height scrolls and no horizontal bar is
    // needed.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The window's rounded panel shows through the scrolled content.
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll_->viewport()->setAutoFillBackground(false);
    auto *body = new QWidget;
    body->setAutoFillBackground(false);
    auto *stack = new QVBoxLayout(body);
    // The rows' hover highlight reaches 10 points into the 28-point margin.
    stack->setContentsMargins(18, 0, 18, 28);
    stack->setSpacing(24);
    recents_ = new RecentsSection([this](const WorkspaceItem &item) { handleItemOpen(item); }, &services_, body);
    stack->addWidget(recents_);
    list_ = new WorkspaceList(
        WorkspaceList::Actions{
            .onOpenConnection = [this](std::shared_ptr<Connection> connection) { handleConnectionOpen(std::move(connection)); },
            .onOpenNotebook = [this](std::shared_ptr<Notebook> notebook) { handleNotebookOpen(std::move(notebook)); },
            .onCreateConnection = [this] { presentCreateSheet(); },
            .onCreateNotebook = [this] { createAndOpenNotebook(); },
        },
        &services_, body);
    stack->addWidget(list_);
    stack->addStretch(1);
    scroll_->setWidget(body);
    // setWidget turns the fill on; the panel shows through.
    body->setAutoFillBackground(false);
    column->addWidget(scroll_, 1);
    column->addSpacing(8);

    // Connected to the scheduling step, not to refresh itself, so several saves in a row cost one
    // pair of queries.
    connect(&container.changes(), &StoreChanges::didSave, this, &HomeView::scheduleRefresh);
    // Comes last because refresh writes to the labels, recents_ and list_, which must all exist by
    // now.
    refresh();
}

HomeView::~HomeView() = default;

// Looked up at each call and not stored. A view model without a service falls through to the
// shared one, and callers still check the result for null.
ConnectionService *HomeView::connectionService() const
{
    if (dependencies_.connectionService)
        return dependencies_.connectionService;
    if (dependencies_.sidebarViewModel && dependencies_.sidebarViewModel->connectionService())
        return dependencies_.sidebarViewModel->connectionService();
    return ConnectionService::shared();
}

void HomeView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each appearance of the screen, not a window coming back from the taskbar.
    if (event->spontaneous())
        return;
    // Showing the screen, hiding it and showing it again from within the application sends two
    // screen events.
    AnalyticsClient &client = dependencies_.analyticsClient ? *dependencies_.analyticsClient : AnalyticsClient::shared();
    client.screen(QStringLiteral("HomeView"));
}

AnalyticsService &HomeView::analytics() const
{
    // The static holds a share of the service until the process ends, so the returned reference
    // stays valid. It is set up on the first call even when a service was injected.
    static const std::shared_ptr<AnalyticsService> fallback = AnalyticsService::shared();
    return dependencies_.analytics ? *dependencies_.analytics : *fallback;
}

// Several requests before the event loop turns give one refresh: three saves in one handler set
// the flag once and start one timer. Passing this as the timer's context drops the call if the
// view is destroyed first.
void HomeView::scheduleRefresh()
{
    if (refreshScheduled_)
        return;
    refreshScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the refresh, so that a change raised while it runs can schedule another
        // one.
        refreshScheduled_ = false;
        refresh();
    });
}

void HomeView::refresh()
{
    ModelContext &context = *services_.modelContext;
    try {
        // Each vector is replaced only when its own fetch succeeds. If the first fetch throws,
        // both keep their old records; if only the second does, the new connections are shown with
        // the old notebooks.
        connections_ = context.fetch<Connection>({.sortBy = {SortDescriptor::reverse(QStringLiteral("lastOpenedAt"))}});
        notebooks_ = context.fetch<Notebook>({.sortBy = {SortDescriptor::reverse(QStringLiteral("updatedAt"))}});
    } catch (const StoreError &error) {
        qCWarning(lcHomeView) << "Failed to fetch the workspace:" << error.description();
    }
    // The rows show the records as they are in memory, so an edit the store has not taken yet
    // (it refuses writes) shows as well as a saved one.
    delete shownConnections_;
    // The callback must only schedule. A refresh deletes this loop, so calling it directly would
    // destroy the loop inside its own callback.
    shownConnections_ = new ObservationLoop(this, [this] { scheduleRefresh(); });
    // Tracks raw pointers, which connections_ keeps alive. Notebooks are not tracked here, so a
    // change to one shows after a save or an explicit refresh.
    for (const auto &connection : connections_) {
        shownConnections_->track(connection.get(), &Connection::nameChanged)
            .track(connection.get(), &Connection::databaseTypeChanged)
            .track(connection.get(), &Connection::colorChanged)
            .track(connection.get(), &Connection::lastOpenedAtChanged)
            .track(connection.get(), &Connection::updatedAtChanged);
    }
    title_->setText(titleText());
    subtitle_->setText(subtitleText());
    const auto recent = recentItems();
    // With nothing to show the whole section is hidden, its heading included.
    recents_->setVisible(!recent.empty());
    recents_->setItems(recent);
    list_->setItems(allItems());
}

std::vector<WorkspaceItem> HomeView::allItems() const
{
    std::vector<WorkspaceItem> items;
    items.reserve(connections_.size() + notebooks_.size());
    for (const auto &connection : connections_)
        items.push_back(WorkspaceItem::connection(connection));
    for (const auto &notebook : notebooks_)
        items.push_back(WorkspaceItem::notebook(notebook));
    // Connections were pushed first, and a stable sort with a strict comparison keeps that order
    // on a tie: a connection and a notebook both last used at 10:00 come out connection first.
    std::stable_sort(items.begin(), items.end(),
                     [](const WorkspaceItem &a, const WorkspaceItem &b) { return a.lastAccessedAt() > b.lastAccessedAt(); });
    return items;
}

std::vector<WorkspaceItem> HomeView::recentItems() const
{
    std::vector<WorkspaceItem> items = allItems();
    // The check keeps begin() + 8 inside the vector. Ten items lose the last two; eight or fewer
    // are returned as they are.
    if (items.size() > 8)
        items.erase(items.begin() + 8, items.end());
    return items;
}

// Uses the same emptiness test as subtitleText, so the two lines change together once the first
// connection or notebook is fetched.
QString HomeView::titleText() const
{
    return connections_.empty() && notebooks_.empty() ? QStringLiteral("Welcome to Vorn") : QStringLiteral("My Workspace");
}

QString HomeView::subtitleText() const
{
    return connections_.empty() && notebooks_.empty() ? QStringLiteral("Start by connecting your first database.")
                                                      : QStringLiteral("Notebooks, connections, and everything in between.");
}

void HomeView::handleItemOpen(const WorkspaceItem &item)
{
    if (auto connection = item.asConnection())
        handleConnectionOpen(std::move(connection));
    else
        handleNotebookOpen(item.asNotebook());
}

// Opens a new page straight away unless the service already has an instance of this connection, in
// which case the user chooses between that one and a new one.
void HomeView::handleConnectionOpen(std::shared_ptr<Connection> connection)
{
    ConnectionService *service = connectionService();
    if (!service || !connection)
        return;
    // Read before openNewInstance creates an instance. One saved connection with nothing open
    // gives true; one saved connection with any instance open gives false.
    const bool isFirstConnection = connections_.size() == 1 && service->connectionInstances().isEmpty();
    if (!service->getExistingInstance(*connection)) {
        openNewInstance(connection, isFirstConnection);
        return;
    }
    const QString name = connection->name();
    auto *alert = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("\"%1\" is already connected").arg(name),
                                  QStringLiteral("\"%1\" is already connected").arg(name), QMessageBox::NoButton, windowOf(this));
    alert->setObjectName(QStringLiteral("ConnectionAlert"));
    // Keeps angle brackets in a connection's name from being read as formatting in the alert's
    // text.
    alert->setTextFormat(Qt::PlainText);
    alert->setInformativeText(QStringLiteral("You're already connected to %1 in another tab. Continuing will reuse the existing tab. "
                                             "Want to open a new one instead?")
                                  .arg(name));
    auto *continueButton = alert->addButton(QStringLiteral("Continue Current Tab"), QMessageBox::AcceptRole);
    auto *newTabButton = alert->addButton(QStringLiteral("Create New Tab"), QMessageBox::ActionRole);
    alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // The alert is a child of the window, not of this view, so the view can be gone when a button
    // is pressed. The shared pointer captured below keeps the connection alive until then.
    QPointer<HomeView> self(this);
    // Cancel matches neither branch and changes nothing.
    connect(alert, &QMessageBox::buttonClicked, alert, [self, connection, continueButton, newTabButton](QAbstractButton *button) {
        if (!self)
            return;
        ConnectionService *service = self->connectionService();
        if (button == continueButton) {
            // Asked again here because the instance may have been closed while the alert was up.
            // The click then does nothing, and the opening time is left alone.
            auto existing = service ? service->getExistingInstance(*connection) : nullptr;
            if (!existing)
                return;
            connection->setLastOpenedAt(QDateTime::currentDateTime());
            if (self->dependencies_.sidebarViewModel)
                self->dependencies_.sidebarViewModel->changeActiveSidebarItem(SidebarViewModel::SidebarNavItem::connection(existing->id()));
            const DatabaseType type = connection->databaseType();
            // The view is the timer's context, so the call is dropped if the view is destroyed,
            // and self needs no check inside.
            QTimer::singleShot(0, self, [self, type] { self->analytics().trackConnectionOpened(type, false); });
        } else if (button == newTabButton) {
            self->openNewInstance(connection, false);
        }
    });
    // A guarded pointer, which turns null once the closed alert is deleted.
    alert_ = alert;
    // open returns at once; the choice arrives later through buttonClicked.
    alert->open();
}

// Creates the instance first and opens its page second, as the page needs both the id and the
// instance. The caller passes isFirstConnection because it can no longer be worked out once the
// instance exists.
void HomeView::openNewInstance(const std::shared_ptr<Connection> &connection, bool isFirstConnection)
{
    ConnectionService *service = connectionService();
    if (!service)
        return;
    connection->setLastOpenedAt(QDateTime::currentDateTime());
    const QUuid id = service->createNewConnectionInstance(connection);
    auto instance = service->getInstance(id);
    if (!instance)
        return;
    if (dependencies_.newTab)
        dependencies_.newTab(TabType::connection(id), instance);
    else
        WindowController::newTab(TabType::connection(id), instance);
    // Copied now, so the delayed event reports the type the connection had when it was opened.
    const DatabaseType type = connection->databaseType();
    QPointer<HomeView> self(this);
    QTimer::singleShot(0, this, [self, type, isFirstConnection] {
        if (self)
            self->analytics().trackConnectionOpened(type, isFirstConnection);
    });
}

void HomeView::handleNotebookOpen(std::shared_ptr<Notebook> notebook)
{
    if (!notebook)
        return;
    // Opening counts as an access: the notebook moves to the front of notebooks_ at the next
    // fetch, which is also where createAndOpenNotebook looks for one to reuse.
    notebook->setUpdatedAt(QDateTime::currentDateTime());
    SidebarItemRegistry &registry = dependencies_.sidebarItemRegistry ? *dependencies_.sidebarItemRegistry : SidebarItemRegistry::shared();
    registry.addNotebook(notebook->id(), notebook->title());
    // The notebook window reads through a context of its own: it must find the notebook stored.
    try {
        services_.modelContext->save();
    } catch (const StoreError &) {
        // The window then opens without it, as for a notebook that is gone.
    }
    // One page per notebook: a second would hide behind the first, hold its own store handles
    // and write over the first one's edits.
    if (dependencies_.switchToTab)
        dependencies_.switchToTab(TabType::notebook(notebook->id()));
    else
        WindowController::switchToTab(TabType::notebook(notebook->id()));
    // Needed even when the save failed and no didSave came, since the notebook's new date is not
    // tracked by the observation loop.
    scheduleRefresh();
}

// Reuses the newest notebook if it is still untouched: default title, no description and no
// blocks. Asking twice without writing anything thus opens the same notebook again. Only the
// newest is looked at, so an older empty one does not stop a new one from being made.
void HomeView::createAndOpenNotebook()
{
    ModelContext &context = *services_.modelContext;
    if (!notebooks_.empty()) {
        const auto &newest = notebooks_.front();
        if (newest->title() == untitledNotebook && newest->descriptionText().isEmpty()) {
            qint64 blocks = 0;
            try {
                blocks = context.fetchCount<NotebookBlock>({.predicate = Predicate::equal(QStringLiteral("notebookId"), newest->id())});
            } catch (const StoreError &) {
                // A failed count counts as no blocks.
            }
            if (blocks == 0) {
                // newest refers to an element of notebooks_, but the by-value parameter takes its
                // own share, so the notebook stays alive whatever happens to the vector.
                handleNotebookOpen(newest);
                return;
            }
        }
    }
    auto notebook = std::make_shared<Notebook>(untitledNotebook, QString(), NotebookStatus::exploratory);
    // Inserted before the open, because the save in handleNotebookOpen is what puts the notebook
    // in the store for its window to find.
    context.insert(notebook);
    handleNotebookOpen(notebook);
    // The list and the reuse rule see the new notebook at once, before the autosave.
    refresh();
    QPointer<HomeView> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->analytics().trackNotebookCreated();
    });
}

// Keeps at most one sheet on view. sheet_ is a guarded pointer, so a deleted sheet reads as null
// and a new one is made, as it is when the old one is merely hidden.
void HomeView::presentCreateSheet()
{
    // Asked again while it is up (New Connection's key), the sheet comes forward.
    if (sheet_ && sheet_->isVisible()) {
        sheet_->raise();
        sheet_->activateWindow();
        return;
    }
    CreateConnectionForm::Dependencies formDependencies;
    formDependencies.modelContext = services_.modelContext;
    formDependencies.connectionService = connectionService();
    formDependencies.sidebarViewModel = dependencies_.sidebarViewModel;
    formDependencies.analytics = dependencies_.analytics;
    // The form may call this after the view is gone, hence the guarded pointer. It goes to
    // openNewInstance directly, without the check for an already open instance.
    formDependencies.openConnection = [self = QPointer(this)](const std::shared_ptr<Connection> &connection) {
        if (self)
            self->openNewInstance(connection, false);
    };
    sheet_ = CreateConnectionForm::presentSheet(windowOf(this), 480, nullptr, {}, std::move(formDependencies));
}

} // namespace vorn
