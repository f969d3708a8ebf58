/*
 * Keeps a tray icon and its menu in step with a stored preference and with the open windows.
 * Preference changes lead to applyMenuBarVisibility(), which creates or removes the icon;
 * workspace changes lead to scheduleRebuild(), which refills the menu on a later event-loop turn.
 * Each rebuild discards the old actions and reads windows, notebooks and recent connections
 * afresh, and each workspace action carries its item as data for openRecentItem(). The menu object
 * lives as long as the controller, while the icon may come and go.
 */
#include "Core/Windows/MenuBarController.h"

#include "Core/AppDelegate.h"

#include "Core/Windows/StatusMenu.h"
#include "Core/Windows/TabGroupPage.h"
#include "Core/Windows/WindowController.h"
#include "Core/Windows/WindowTabGroup.h"
#include "Models/Connection.h"
#include "Models/ConnectionInstance.h"
#include "Models/Notebook.h"
#include "Platform/ModelContainer.h"
#include "Platform/ModelContext.h"
#include "Platform/NotificationCenter.h"
#include "Platform/StoreError.h"
#include "Platform/UserDefaults.h"
#include "Services/AnalyticsService.h"
#include "Services/ConnectionService.h"
#include "Services/SidebarItemRegistry.h"
#include "Shared/Alert.h"
#include "Shared/Keymap.h"
#include "Shared/Palette.h"
#include "Shared/Symbol.h"
#include "Utilities/NotificationNames.h"
#include "Utilities/StoredValues.h"

#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPainter>
#include <QSet>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace vorn {

namespace {

Q_LOGGING_CATEGORY(lcMenuBar, "doc.vorn.MenuBarController")

const QString showInMenuBarKey = QStringLiteral("showInMenuBar");
const QString untitledNotebook = QStringLiteral("Untitled Notebook");
// The limit applies to the fetch, before open connections are taken out: with 8 fetched and 3 of
// them open, the submenu shows 5.
constexpr qint64 recentConnectionLimit = 8;

// Action texts are read for mnemonics.
QString escaped(QString text)
{
    // A doubled ampersand is displayed as a single one: "R&D" is stored as "R&&D" and reads "R&D"
    // in the menu, where a lone ampersand would turn the D into a mnemonic.
    return text.replace(u'&', QStringLiteral("&&"));
}

void defaultTerminate()
{
    // The application's own quit, which asks about uncommitted edits first.
    if (auto *delegate = AppDelegate::current()) {
        delegate->terminate();
        return;
    }
    // Without a delegate there is nobody to run the full quit, so the window groups are closed
    // directly before the event loop is told to end.
    for (auto *group : WindowTabGroup::groups())
        group->closeAll();
    QCoreApplication::quit();
}

} // namespace

MenuBarController::MenuBarController(ModelContainer &modelContainer, Dependencies dependencies)
    : dependencies_(std::move(dependencies)),
      modelContext_(std::make_unique<ModelContext>(modelContainer)),
      statusMenu_(std::make_unique<StatusMenu>())
{
    // Dependencies left empty get their defaults before anything is connected, so the action
    // handlers can call them without checking.
    if (!dependencies_.analytics)
        dependencies_.analytics = AnalyticsService::shared();
    if (!dependencies_.terminate)
        dependencies_.terminate = defaultTerminate;
    configureMenu();
    observePreferenceChanges();
    observeWorkspaceChanges();
    // This comes last because it may create the icon and fill the menu at once, which needs the
    // menu, the context and the connections above.
    applyMenuBarVisibility();
}

MenuBarController::~MenuBarController()
{
    // The icon is a child object of the controller, and child objects are deleted only after the
    // members are gone. Removing it here lets go of the menu while statusMenu_ still exists.
    removeStatusItem();
}

QMenu *MenuBarController::statusMenu() const
{
    return statusMenu_.get();
}

void MenuBarController::configureMenu()
{
    statusMenu_->setObjectName(QStringLiteral("StatusMenu"));
    // Rebuilding on opening covers changes that announce nothing and those skipped while the menu
    // was visible.
    connect(statusMenu_.get(), &QMenu::aboutToShow, this, &MenuBarController::rebuildMenu);
}

// --- visibility ---

void MenuBarController::observePreferenceChanges()
{
    // QSettings announces nothing; its file changing on disk is the change notification, for
    // writes from this process and from any other.
    preferencesFile_ = QFileInfo(QSettings().fileName()).absoluteFilePath();
    const QString folder = QFileInfo(preferencesFile_).absolutePath();
    // A watcher accepts only paths that exist, so the folder is created first. On a first run the
    // file may be missing, and then the folder watch is what notices its arrival.
    QDir().mkpath(folder);
    // Writes through the defaults layer arrive at once, before the file watcher sees them.
    connect(&UserDefaults::shared(), &UserDefaults::changed, this, &MenuBarController::userDefaultsDidChange);
    preferencesWatcher_ = new QFileSystemWatcher(this);
    preferencesWatcher_->addPath(folder);
    if (QFileInfo::exists(preferencesFile_))
        preferencesWatcher_->addPath(preferencesFile_);
    connect(preferencesWatcher_, &QFileSystemWatcher::fileChanged, this, &MenuBarController::preferencesFileChanged);
    connect(preferencesWatcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
        // Saving replaces the file, which ends its watch; the folder's change brings it back.
        // Other entries of the folder (the lock file) are not ours to follow.
        if (!preferencesWatcher_->files().contains(preferencesFile_) && QFileInfo::exists(preferencesFile_))
            preferencesFileChanged();
    });
}

void MenuBarController::preferencesFileChanged()
{
    // The watch is renewed before the value is read. If the file is absent at this moment nothing
    // is added, and the folder handler picks it up when it reappears.
    if (!preferencesWatcher_->files().contains(preferencesFile_) && QFileInfo::exists(preferencesFile_))
        preferencesWatcher_->addPath(preferencesFile_);
    userDefaultsDidChange();
}

void MenuBarController::userDefaultsDidChange()
{
    // This runs for a change to any preference, not just the one used here, and one write can
    // arrive through several signals. That is harmless because showing a shown icon or removing a
    // removed one returns early.
    applyMenuBarVisibility();
}

void MenuBarController::applyMenuBarVisibility()
{
    // If storedBool() yields no value, for instance because the preference was never written, the
    // icon is shown.
    if (storedBool(QSettings().value(showInMenuBarKey)).value_or(true))
        ensureStatusItem();
    else
        removeStatusItem();
}

void MenuBarController::ensureStatusItem()
{
    if (statusItem_)
        return;
    auto *item = new QSystemTrayIcon(this);
    item->setObjectName(QStringLiteral("StatusItem"));
    item->setIcon(makeStatusImage());
    item->setToolTip(QStringLiteral("Vorn"));
    item->setContextMenu(statusMenu_.get());
    // An X11 tray reports a plain click; the menu opens on it as on a right click.
    connect(item, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger && QGuiApplication::platformName() == u"xcb")
            statusMenu_->popup(QCursor::pos());
    });
    // Setting statusItem_ opens the gate in scheduleRebuild(), which drops requests while there is
    // no icon. Changes made in the meantime were therefore missed, and the direct rebuild below
    // catches up.
    statusItem_ = item;
    rebuildMenu();
    // On X11 Qt follows a tray that starts after the program; elsewhere an icon is shown only
    // where a tray is, since Qt's fallback for a platform with none only warns.
    if (QGuiApplication::platformName() == u"xcb" || QSystemTrayIcon::isSystemTrayAvailable())
        item->show();
}

void MenuBarController::removeStatusItem()
{
    if (!statusItem_)
        return;
    QSystemTrayIcon *item = statusItem_;
    // The member is cleared before the teardown, so code reached from the calls below already sees
    // that there is no icon. The menu is detached and not deleted, since the controller owns it
    // and the next icon uses it again.
    statusItem_ = nullptr;
    item->hide();
    item->setContextMenu(nullptr);
    delete item;
}

// Three sources are tried in turn: the bundled image, the application's window icon, and a symbol
// drawn in the current label colour.
QIcon MenuBarController::makeStatusImage() const
{
    const QString asset = QStringLiteral(":/images/menu-bar-extra.svg");
    if (QFile::exists(asset))
        return QIcon(asset);
    if (const QIcon application = QApplication::windowIcon(); !application.isNull())
        return application;
    QPixmap image(18, 18);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    Symbol("sparkles").draw(painter, QRectF(1.5, 1.5, 15, 15), Palette::shared().color(NamedColor::label));
    // Painting has to end before the pixmap is handed to the icon, as a pixmap should not be
    // copied while a painter is active on it.
    painter.end();
    return QIcon(image);
}

// --- contents ---

void MenuBarController::observeWorkspaceChanges()
{
    if (auto *service = ConnectionService::shared())
        connect(service, &ConnectionService::connectionInstancesChanged, this, &MenuBarController::scheduleRebuild);
    connect(&modelContext_->container().changes(), &StoreChanges::didSave, this, &MenuBarController::scheduleRebuild);
    // The active window's entry comes first in the menu, so a change of focus alone can change the
    // order.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &MenuBarController::scheduleRebuild);
    NotificationCenter::shared().addObserver(NotificationNames::sidebarItemsDidChange, nullptr, this,
                                             [this](const NotificationCenter::Notification &) { scheduleRebuild(); });
    // The drawn fallback icon is tinted for the appearance.
    NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, this,
                                             [this](const NotificationCenter::Notification &) {
                                                 if (statusItem_)
                                                     statusItem_->setIcon(makeStatusImage());
                                             });
}

void MenuBarController::scheduleRebuild()
{
    // One rebuild per event-loop turn, never inside an action's own trigger (a rebuild deletes
    // the actions), and none while the menu is open: it is rebuilt when it opens next.
    if (rebuildScheduled_ || !statusItem_)
        return;
    rebuildScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        // The flag is cleared before the rebuild, so a change reported from here on gets a turn of
        // its own. The conditions are tested again because the icon may have gone, or the menu may
        // have opened, since the timer was set.
        rebuildScheduled_ = false;
        if (statusItem_ && !statusMenu_->isVisible())
            rebuildMenu();
    });
}

void MenuBarController::rebuildMenu()
{
    // clear() deletes the actions the menu owns but not the submenu, which is a child widget.
    // Without the separate deletion each rebuild would leave one more behind; deleteLater() lets
    // the submenu finish any event it is still handling.
    statusMenu_->clear();
    if (recentMenu_)
        recentMenu_->deleteLater();

    const std::vector<MenuBarWorkspaceItem> workspaces = fetchOpenWorkspaceItems();
    QSet<QString> openConnections;
    for (const auto &item : workspaces) {
        if (const auto identity = item.connectionRecencyIdentity())
            openConnections.insert(*identity);
    }
    std::vector<std::shared_ptr<Connection>> recents = fetchRecentConnections();
    std::erase_if(recents, [&](const auto &connection) {
        // The key must have the same form as connectionRecencyIdentity() returns, or a connection
        // with an open window would be listed a second time under the recent ones.
        return openConnections.contains(QStringLiteral("c-") + connection->keychainId());
    });

    if (!workspaces.empty()) {
        QAction *header = statusMenu_->addAction(QStringLiteral("Workspaces"));
        // The header is an ordinary action, disabled so that it cannot be chosen.
        header->setEnabled(false);
        StatusMenu::setSectionHeader(header);
        for (const auto &item : workspaces)
            makeWorkspaceMenuItem(item, statusMenu_.get());
        statusMenu_->addSeparator();
    }

    auto *recentMenu = new StatusMenu(QStringLiteral("Recent Connections"), statusMenu_.get());
    recentMenu->setObjectName(QStringLiteral("RecentConnectionsMenu"));
    statusMenu_->addMenu(recentMenu);
    recentMenu_ = recentMenu;
    for (const auto &connection : recents)
        makeWorkspaceMenuItem(MenuBarWorkspaceItem::recentConnection(connection), recentMenu);
    // A disabled line keeps the submenu from opening empty, both when nothing is stored and when
    // all the recent connections are already open.
    if (recents.empty())
        recentMenu->addAction(QStringLiteral("No recent connections"))->setEnabled(false);
    statusMenu_->addSeparator();

    connect(statusMenu_->addAction(QStringLiteral("New Notebook")), &QAction::triggered, this, &MenuBarController::createNotebook);
    statusMenu_->addSeparator();
    connect(statusMenu_->addAction(QStringLiteral("Open Vorn")), &QAction::triggered, this, &MenuBarController::openVorn);
    QAction *quit = statusMenu_->addAction(QStringLiteral("Quit Vorn"));
    quit->setShortcut(Keymap::sequence(KeyCommand::quit));
    // Qt may leave shortcuts out of context menus depending on the platform, and a tray menu is
    // one, so the display is requested explicitly.
    quit->setShortcutVisibleInContextMenu(true);
    connect(quit, &QAction::triggered, this, &MenuBarController::quitVorn);
}

QAction *MenuBarController::makeWorkspaceMenuItem(const MenuBarWorkspaceItem &item, QMenu *menu)
{
    const QFont titleFont = StatusMenu::titleFont();
    const QFont subtitleFont = StatusMenu::subtitleFont();
    // The action keeps the whole label as its text, while the two lines given to StatusMenu are
    // cut to maxLineWidth, each measured with the font passed for it.
    QAction *action = menu->addAction(escaped(item.menuLabel(titleFont, subtitleFont)));
    StatusMenu::setTwoLines(action, truncatedToFit(item.title(), MenuBarWorkspaceItem::maxLineWidth, titleFont),
                            truncatedToFit(item.subtitle(), MenuBarWorkspaceItem::maxLineWidth, subtitleFont));
    action->setData(QVariant::fromValue(item));
    // The handler captures the action to read its data when triggered. The connection ends when
    // the action is deleted, so the pointer cannot be used after a rebuild.
    connect(action, &QAction::triggered, this, [this, action] { openRecentItem(action); });
    return action;
}

// Works in three passes: collect the windows that have a controller, turn each into an item, then
// sort. Home windows produce no item.
std::vector<MenuBarWorkspaceItem> MenuBarController::fetchOpenWorkspaceItems()
{
    const std::optional<TabType> activeTabType = WindowController::getCurrentActiveTabType();
    std::vector<std::pair<qsizetype, TabType>> windows;
    const auto all = WindowTabGroup::frontToBackWindows();
    for (qsizetype number = 0; number < all.size(); ++number) {
        // The number is the position from front to back and is kept even when windows in between
        // are skipped; the sort below needs only the relative order.
        if (auto *controller = WindowController::getController(all[number]))
            windows.emplace_back(number, controller->tabType());
    }
    // The ids are gathered first so that all the notebooks are looked up in one call, which treats
    // a repeated id once.
    QList<QUuid> notebookIds;
    for (const auto &[number, tabType] : windows) {
        if (tabType.kind() == TabType::Kind::notebook)
            notebookIds.push_back(tabType.id());
    }
    const auto notebooks = fetchNotebooks(notebookIds);
    ConnectionService *service = ConnectionService::shared();

    std::vector<std::pair<qsizetype, MenuBarWorkspaceItem>> kept;
    QSet<QString> seen;
    for (const auto &[number, tabType] : windows) {
        // The item starts out default-constructed and stays so for a home window, a closed
        // instance or a notebook that was not found; the isValid() test below drops it.
        MenuBarWorkspaceItem item;
        if (tabType.kind() == TabType::Kind::connection) {
            if (auto instance = service ? service->getInstance(tabType.id()) : nullptr)
                item = MenuBarWorkspaceItem::openConnection(std::move(instance));
        } else if (tabType.kind() == TabType::Kind::notebook) {
            if (auto found = notebooks.find(tabType.id()); found != notebooks.end())
                item = MenuBarWorkspaceItem::notebook(found.value());
        }
        // Windows are visited front first, so when two show the same workspace the one nearer the
        // front sets its place in the list.
        if (!item.isValid() || seen.contains(item.openIdentity()))
            continue;
        seen.insert(item.openIdentity());
        kept.emplace_back(number, std::move(item));
    }
    // The active workspace goes first and the rest follow from front to back. With connection A at
    // 0, notebook N at 1 and connection B at 2, an active N gives N, A, B; with no active match
    // the order stays A, N, B.
    std::stable_sort(kept.begin(), kept.end(), [&](const auto &a, const auto &b) {
        const bool aActive = a.second.matches(activeTabType);
        const bool bActive = b.second.matches(activeTabType);
        if (aActive != bActive)
            return aActive;
        return a.first < b.first;
    });
    std::vector<MenuBarWorkspaceItem> items;
    items.reserve(kept.size());
    for (auto &[number, item] : kept)
        items.push_back(std::move(item));
    return items;
}

std::vector<std::shared_ptr<Connection>> MenuBarController::fetchRecentConnections()
{
    try {
        return modelContext_->fetch<Connection>(
            {.sortBy = {SortDescriptor::reverse(QStringLiteral("lastOpenedAt"))}, .limit = recentConnectionLimit});
    } catch (const StoreError &error) {
        // A failed fetch is logged and treated as an empty list, so the menu still opens and shows
        // its line for no recent connections.
        qCWarning(lcMenuBar) << "Failed to fetch recent connections:" << error.description();
        return {};
    }
}

QHash<QUuid, std::shared_ptr<Notebook>> MenuBarController::fetchNotebooks(const QList<QUuid> &ids)
{
    QHash<QUuid, std::shared_ptr<Notebook>> byId;
    try {
        for (const QUuid &id : ids) {
            if (byId.contains(id))
                continue;
            for (auto &notebook : modelContext_->fetch<Notebook>({.predicate = Predicate::equal(QStringLiteral("id"), id)}))
                byId.insert(id, std::move(notebook));
        }
    } catch (const StoreError &error) {
        qCWarning(lcMenuBar) << "Failed to fetch notebooks:" << error.description();
        // One failure discards the notebooks already read as well, so no open notebook is listed
        // in this rebuild. The next rebuild tries again.
        return {};
    }
    return byId;
}

qint64 MenuBarController::fetchConnectionCount()
{
    try {
        return modelContext_->fetchCount<Connection>();
    } catch (const StoreError &) {
        // Zero on failure also means "not the first connection" to the caller, which compares the
        // count with 1.
        return 0;
    }
}

// --- actions ---

void MenuBarController::openRecentItem(const QAction *sender)
{
    if (!sender || !sender->data().canConvert<MenuBarWorkspaceItem>())
        return;
    // The item is copied out of the action. Opening something may lead to a rebuild that deletes
    // the action, and the copy stays valid through that.
    const auto item = sender->data().value<MenuBarWorkspaceItem>();
    switch (item.kind()) {
    case MenuBarWorkspaceItem::Kind::openConnection:
        if (auto instance = item.instance())
            openConnection(instance);
        break;
    case MenuBarWorkspaceItem::Kind::recentConnection:
        if (auto connection = item.connection())
            openConnection(connection);
        break;
    case MenuBarWorkspaceItem::Kind::notebook:
        if (auto notebook = item.notebookRecord())
            openNotebook(notebook);
        break;
    }
}

void MenuBarController::openConnection(const std::shared_ptr<ConnectionInstance> &instance)
{
    const std::shared_ptr<Connection> &connection = instance->connection();
    connection->setLastOpenedAt(QDateTime::currentDateTime());
    // The service learns the active instance before the window is switched, so code that runs
    // during the switch already finds the right one.
    if (auto *service = ConnectionService::shared())
        service->setActiveConnectionInstanceId(instance->id());
    WindowController::switchToTab(TabType::connection(instance->id()));
    // The last argument tells whether this is the first connection, which cannot be so for an
    // instance that already exists.
    dependencies_.analytics->trackConnectionOpened(connection->databaseType(), false);
}

void MenuBarController::openConnection(const std::shared_ptr<Connection> &connection)
{
    connection->setLastOpenedAt(QDateTime::currentDateTime());
    ConnectionService *service = ConnectionService::shared();
    if (!service)
        return;
    // A connection that already has an instance goes to the other overload, which switches to its
    // tab and does the tracking, so the early return prevents a second count.
    if (auto existing = service->getExistingInstance(*connection)) {
        openConnection(existing);
        return;
    }
    // This must be worked out before the new instance is created, because afterwards the list of
    // instances would no longer be empty. One stored connection and no instances gives true; two
    // stored connections, or any open instance, gives false.
    const bool isFirstConnection = fetchConnectionCount() == 1 && service->connectionInstances().isEmpty();
    const QUuid id = service->createNewConnectionInstance(connection);
    auto instance = service->getInstance(id);
    // If the service does not hand the new instance back, no window is opened and nothing is
    // tracked.
    if (!instance)
        return;
    WindowController::newTab(TabType::connection(id), instance);
    dependencies_.analytics->trackConnectionOpened(connection->databaseType(), isFirstConnection);
}

void MenuBarController::openNotebook(const std::shared_ptr<Notebook> &notebook)
{
    notebook->setUpdatedAt(QDateTime::currentDateTime());
    // The sidebar entry is registered before the switch, so it is there when the notebook's tab
    // comes up.
    SidebarItemRegistry::shared().addNotebook(notebook->id(), notebook->title());
    WindowController::switchToTab(TabType::notebook(notebook->id()));
}

void MenuBarController::createNotebook()
{
    auto notebook = std::make_shared<Notebook>(untitledNotebook, QString(), NotebookStatus::exploratory);
    modelContext_->insert(notebook);
    try {
        // Saving comes before the sidebar entry, the window and the tracking, so all three happen
        // only for a notebook that has reached the store.
        modelContext_->save();
    } catch (const StoreError &error) {
        // A window on a notebook that is not in the store could never keep anything.
        modelContext_->remove(*notebook);
        qCWarning(lcMenuBar) << "Failed to create notebook:" << error.description();
        presentAlert(WindowTabGroup::keyWindow(), QStringLiteral("New Notebook"),
                     QStringLiteral("Failed to create notebook: ") + error.description(), QMessageBox::Warning);
        return;
    }
    SidebarItemRegistry::shared().addNotebook(notebook->id(), notebook->title());
    WindowController::switchToTab(TabType::notebook(notebook->id()));
    dependencies_.analytics->trackNotebookCreated();
}

void MenuBarController::openVorn()
{
    WindowController::showHome();
}

void MenuBarController::quitVorn()
{
    // This is either the function passed in or defaultTerminate(), which the constructor fills in
    // when none was given.
    dependencies_.terminate();
}

} // namespace vorn
