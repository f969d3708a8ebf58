#include "Views/Documents/DatabaseSelector/DatabaseSelectorModal.h"
#include "Views/Documents/DatabaseSelector/DatabaseSelectorRow.h"
#include "Views/CreateConnection/CreateConnectionForm.h"
#include "Views/Sidebar/ConnectionDetailsPopover.h"
#include "Views/Sidebar/ConnectionDetailsSidebarViewController.h"
#include "Views/Sidebar/ConnectionNameHeaderView.h"
#include "Views/Sidebar/CustomComponentPicker.h"
#include "Views/Sidebar/DatabaseListViewController.h"
#include "Views/Sidebar/DatabaseHeader.h"
#include "Views/Sidebar/MinimalDropdown.h"
#include "Views/Sidebar/SearchInput.h"
#include "Views/Sidebar/SidebarCollectionLoadCoordinator.h"
#include "Views/Sidebar/SidebarViewModeToggle.h"
#include "Views/Sidebar/TraditionalDatabaseHeaderView.h"
#include "Views/Sidebar/HoverTrackingOutlineView.h"

#include "ui/Views/Documents/DocumentAreaTestSupport.h"

#include "core/Drivers/PostgreSQL/PostgreSQLTestServer.h"

#include "Platform/NotificationCenter.h"
#include "Services/BookmarkManager.h"

#include "support/SampleData.h"

#include <QFile>
#include <QTemporaryDir>
#include "Shared/Palette.h"
#include "Utilities/NotificationNames.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>

using namespace vorn;
using namespace vorn::test;
namespace pg = vorn::test::postgres;

namespace {

const QString appDatabase = QStringLiteral("sidebar_app");
const QString analyticsDatabase = QStringLiteral("sidebar_analytics");

void ensureDatabases()
{
    pg::ensureDatabase(appDatabase, [](PGconn *connection) {
        pg::exec(connection, QStringLiteral("CREATE TABLE public.customers (id int primary key);"
                                            "CREATE SCHEMA sales; CREATE TABLE sales.orders (id int primary key);"));
    });
    pg::ensureDatabase(analyticsDatabase, [](PGconn *connection) {
        pg::exec(connection, QStringLiteral("CREATE TABLE events (id int primary key);"));
    });
}

// The server without a database in its address: the connection needs one picked.
QString serverOnlyUri()
{
    return QStringLiteral("postgresql://%1:%2@%3:%4")
        .arg(pg::env("VORN_TEST_PG_USER"), pg::env("VORN_TEST_PG_PASSWORD"), pg::env("VORN_TEST_PG_HOST"), pg::env("VORN_TEST_PG_PORT"));
}

// A sidebar over `instance` in a shown window, with the window's view model.
struct Sidebar {
    explicit Sidebar(std::shared_ptr<ConnectionInstance> instance)
        : viewModel(std::make_unique<SidebarViewModel>(nullptr, instance)),
          controller(new ConnectionDetailsSidebarViewController(instance, viewModel.get(), nullptr, nullptr, nullptr)),
          window(std::make_unique<TestWindow>(controller, QSize(300, 600)))
    {
    }
    std::unique_ptr<SidebarViewModel> viewModel;
    ConnectionDetailsSidebarViewController *controller;
    std::unique_ptr<TestWindow> window;
};

QMessageBox *visibleAlert()
{
    for (auto *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            return box;
    }
    for (auto *widget : QApplication::allWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

QStringList titles(const QMenu *menu)
{
    QStringList list;
    for (auto *action : menu->actions())
        list << (action->isSeparator() ? QStringLiteral("-") : action->text() + (action->isChecked() ? QStringLiteral(" *") : QString()));
    return list;
}

DatabaseHandle database(const QString &name)
{
    return std::make_shared<PlainDatabaseWrapper>(name, std::nullopt, std::nullopt);
}

TEST(ConnectionSidebarPostgreSQLTest, TheSelectorFollowsTheReadinessAndAFailedSwitchSaysWhy)
{
    ensureDatabases();
    auto instance = instanceFor(DatabaseType::postgres, serverOnlyUri());
    Sidebar sidebar(instance);
    auto *controller = sidebar.controller;
    // The first appearance connects; the connection then needs a database, so the selector shows.
    EXPECT_TRUE(controller->connectTaskStarted());
    ASSERT_TRUE(pumpUntil([&] { return controller->isPresentingDatabaseSelector(); }));
    EXPECT_EQ(instance->readiness(), ConnectionReadiness::needsDatabaseSelection());
    auto *selector = qobject_cast<DatabaseSelectorModal *>(controller->databaseSelector());
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->size(), QSize(450, 560));
    EXPECT_TRUE(selector->isModal() || selector->windowModality() == Qt::WindowModal);

    // Cancelled: it stays closed while a database is still needed, and appearing again connects nothing more.
    selector->reject();
    EXPECT_FALSE(controller->isPresentingDatabaseSelector());
    EXPECT_TRUE(controller->userDismissedDatabaseSelector());
    const qint64 generation = instance->connectionGeneration();
    sidebar.window->hide();
    sidebar.window->show();
    QTest::qWait(50);
    EXPECT_EQ(instance->connectionGeneration(), generation);
    instance->databaseService()->setCurrentSchema(QStringLiteral("public"));
    QTest::qWait(50);
    EXPECT_FALSE(controller->isPresentingDatabaseSelector());

    // A reconnect passes through connecting: the selector comes back.
    wait(instance->reconnect());
    ASSERT_TRUE(pumpUntil([&] { return controller->isPresentingDatabaseSelector(); }));
    EXPECT_FALSE(controller->userDismissedDatabaseSelector());
    selector = qobject_cast<DatabaseSelectorModal *>(controller->databaseSelector());
    ASSERT_NE(selector, nullptr);

    // A switch the server refuses keeps the selector up and says why.
    wait(controller->selectDatabase(database(QStringLiteral("sidebar_missing")), CancellationToken()));
    QMessageBox *alert = visibleAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->text().startsWith(QStringLiteral("Failed to switch to sidebar_missing: "))) << alert->text().toStdString();
    EXPECT_FALSE(alert->text().contains(pg::env("VORN_TEST_PG_PASSWORD")));
    alert->close();
    QTest::qWait(20);
    EXPECT_TRUE(controller->isPresentingDatabaseSelector());
    EXPECT_EQ(instance->readiness(), ConnectionReadiness::needsDatabaseSelection());

    // The header's own in-place switch says the same when the server refuses.
    instance->setDatabases({database(QStringLiteral("sidebar_missing_too"))});
    controller->databaseHeader()->handleDatabaseSelection(QStringLiteral("sidebar_missing_too"));
    ASSERT_TRUE(pumpUntil([&] { return visibleAlert() != nullptr; }));
    alert = visibleAlert();
    EXPECT_TRUE(alert->text().startsWith(QStringLiteral("Failed to switch to sidebar_missing_too: "))) << alert->text().toStdString();
    alert->close();
    QTest::qWait(20);
    EXPECT_EQ(instance->readiness(), ConnectionReadiness::needsDatabaseSelection());
    EXPECT_TRUE(controller->isPresentingDatabaseSelector());

    // Picking a database closes it once the service is on it, and the loader shows the load.
    ASSERT_TRUE(pumpUntil([&] { return !selector->rows().isEmpty(); }));
    DatabaseSelectorRow *row = nullptr;
    for (auto *candidate : selector->rows())
        if (candidate->database()->name() == appDatabase)
            row = candidate;
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return instance->isReady(); }));
    ASSERT_TRUE(pumpUntil([&] { return !controller->isPresentingDatabaseSelector(); }));
    EXPECT_EQ(controller->databaseSelector(), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return !controller->collectionLoader()->isLoading(); }));
    // The outline's own load on the new readiness may be the one that lands.
    EXPECT_TRUE(pumpUntil([&] { return !instance->collections().value(appDatabase).isEmpty(); }));
}

TEST(ConnectionSidebarPostgreSQLTest, TheHeadersShowTheConnectionAndPickTheSchema)
{
    ensureDatabases();
    auto instance = instanceFor(DatabaseType::postgres, pg::uri(appDatabase));
    Sidebar sidebar(instance);
    auto *controller = sidebar.controller;
    ASSERT_TRUE(pumpUntil([&] { return instance->isReady(); }));
    auto *name = controller->nameHeaderView();
    ASSERT_TRUE(pumpUntil([&] { return name->statusText() == QStringLiteral("Connected"); }));
    EXPECT_EQ(name->nameText(), QStringLiteral("test"));
    EXPECT_FALSE(name->isStatusRotating());

    // The schema list arrives and settles on "public"; that first set loads nothing.
    auto *header = controller->databaseHeader();
    ASSERT_TRUE(pumpUntil([&] { return header->availableSchemas().contains(QStringLiteral("sales")); }));
    EXPECT_EQ(header->selectedSchema(), QStringLiteral("public"));
    EXPECT_EQ(instance->databaseService()->currentSchema(), QStringLiteral("public"));
    EXPECT_FALSE(controller->collectionLoader()->isLoading());

    // The pickers read as a path: database, then schema.
    auto *pickers = qobject_cast<TraditionalDatabaseHeaderView *>(header->pickers());
    ASSERT_NE(pickers, nullptr);
    EXPECT_EQ(pickers->databaseDropdown()->selectedValue(), appDatabase);
    EXPECT_EQ(pickers->databaseDropdown()->chevron(), QStringLiteral("chevron.right"));
    ASSERT_NE(pickers->schemaDropdown(), nullptr);
    EXPECT_EQ(pickers->schemaDropdown()->selectedValue(), QStringLiteral("public"));

    // Picking sales makes it the service's schema and reloads the outline through the loader.
    QAction *sales = nullptr;
    for (auto *action : pickers->schemaDropdown()->dropdownMenu()->actions())
        if (action->text() == QStringLiteral("sales"))
            sales = action;
    ASSERT_NE(sales, nullptr);
    sales->trigger();
    EXPECT_EQ(instance->databaseService()->currentSchema(), QStringLiteral("sales"));
    EXPECT_TRUE(controller->collectionLoader()->isLoading());
    ASSERT_TRUE(pumpUntil([&] { return !controller->collectionLoader()->isLoading(); }));
    QStringList names;
    for (const auto &collection : instance->collections().value(appDatabase))
        names << collection->name();
    EXPECT_EQ(names, QStringList{"orders"});
    ASSERT_TRUE(pumpUntil([&] { return header->selectedSchema() == QStringLiteral("sales"); }));

    // Ctrl+K answers only in its own window, sorted, the connected database checked.
    QList<DatabaseHandle> databases{database(QStringLiteral("gamma")), database(appDatabase), database(QStringLiteral("alpha")),
                                    database(QStringLiteral("Beta"))};
    instance->setDatabases(databases);
    QWidget elsewhere;
    NotificationCenter::shared().post(NotificationNames::switchDatabaseShortcut, &elsewhere);
    EXPECT_EQ(header->shortcutMenu(), nullptr);
    NotificationCenter::shared().post(NotificationNames::switchDatabaseShortcut, sidebar.window.get());
    ASSERT_NE(header->shortcutMenu(), nullptr);
    EXPECT_EQ(titles(header->shortcutMenu()),
              (QStringList{"alpha", "Beta", "gamma", appDatabase + " *", "-", "New Database..."}));
    header->shortcutMenu()->close();

    // The header opens the details; editing a live connection asks first.
    name->showConnectionDetailsPopover();
    ASSERT_NE(name->connectionDetailsPopover(), nullptr);
    EXPECT_DOUBLE_EQ(name->hoverBackgroundAlpha(), 0.3);
    auto *details = name->connectionDetailsPopover()->findChild<ConnectionDetailsPopover *>();
    ASSERT_NE(details, nullptr);
    details->editButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return visibleAlert() != nullptr; }));
    QMessageBox *confirm = visibleAlert();
    EXPECT_EQ(confirm->text(), QStringLiteral("Edit Connection"));
    EXPECT_EQ(confirm->informativeText(), QStringLiteral("Are you sure you want to edit this active connection?"));
    QAbstractButton *cancel = nullptr;
    QAbstractButton *proceed = nullptr;
    for (auto *button : confirm->buttons())
        (button->text() == QStringLiteral("Cancel") ? cancel : proceed) = button;
    ASSERT_NE(cancel, nullptr);
    ASSERT_NE(proceed, nullptr);
    EXPECT_EQ(proceed->text(), QStringLiteral("Continue"));
    cancel->click();
    QTest::qWait(20);
    EXPECT_EQ(sidebar.window->findChild<CreateConnectionForm *>(), nullptr);
    EXPECT_EQ(instance->connectionStatus(), ConnectionStatus::connected);
}

TEST(ConnectionSidebarPostgreSQLTest, ThePickersFollowTheEngineAndSendOnlyRealChanges)
{
    ensureDatabases();
    auto instance = connectedInstance(DatabaseType::postgres, pg::uri(appDatabase), nullptr, QStringLiteral("public"));
    wait(instance->loadDatabases());
    QStringList databaseChanges, schemaChanges;
    TraditionalDatabaseHeaderView::Callbacks callbacks{
        .onSchemaChange = [&](const QString &name) { schemaChanges << name; },
        .onDatabaseChange = [&](const QString &name) { databaseChanges << name; }};
    TraditionalDatabaseHeaderView view(instance, {QStringLiteral("public"), QStringLiteral("sales")}, QStringLiteral("public"), callbacks);
    for (auto *action : view.databaseDropdown()->dropdownMenu()->actions())
        if (action->text() == appDatabase || action->text() == analyticsDatabase)
            action->trigger();
    for (auto *action : view.schemaDropdown()->dropdownMenu()->actions())
        if (action->text() == QStringLiteral("public"))
            action->trigger();
    // The connected database sends nothing; the current schema is still reported.
    EXPECT_EQ(databaseChanges, QStringList{analyticsDatabase});
    EXPECT_EQ(schemaChanges, QStringList{"public"});
    EXPECT_TRUE(titles(view.schemaDropdown()->dropdownMenu()).endsWith(QStringLiteral("New Schema...")));
    EXPECT_TRUE(titles(view.databaseDropdown()->dropdownMenu()).endsWith(QStringLiteral("New Database...")));

    // No schemas: one database control ending in a down chevron.
    TraditionalDatabaseHeaderView flat(instance, {}, QString(), {});
    EXPECT_EQ(flat.schemaDropdown(), nullptr);
    EXPECT_EQ(flat.databaseDropdown()->chevron(), QStringLiteral("chevron.down"));

    // SQLite: no schema list and no "New Database...".
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("pickers.sqlite"));
    QFile::copy(chinookFile(QStringLiteral("Chinook_Sqlite.sqlite")), path);
    QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const auto &bookmarks = BookmarkManager::shared();
    auto sqlite = connectedInstance(DatabaseType::sqlite, bookmarks.encodeBookmark(bookmarks.createBookmarkData(path), path), nullptr,
                                    QString());
    DatabaseHeader sqliteHeader(sqlite, nullptr, new SidebarCollectionLoadCoordinator(&flat));
    wait(sqliteHeader.reloadAvailableSchemas());
    EXPECT_TRUE(sqliteHeader.availableSchemas().isEmpty());
    EXPECT_FALSE(sqliteHeader.supportsCreateDatabase());
    auto *sqlitePickers = qobject_cast<TraditionalDatabaseHeaderView *>(sqliteHeader.pickers());
    ASSERT_NE(sqlitePickers, nullptr);
    EXPECT_EQ(sqlitePickers->schemaDropdown(), nullptr);
    EXPECT_FALSE(titles(sqlitePickers->databaseDropdown()->dropdownMenu()).contains(QStringLiteral("New Database...")));
}

TEST(ConnectionSidebarPostgreSQLTest, ARefreshWhoseDatabaseIsGoneSaysWhyAndEndsLoading)
{
    const QString name = QStringLiteral("sidebar_refresh_dropped");
    pg::ensureDatabase(name, [](PGconn *connection) { pg::exec(connection, QStringLiteral("CREATE TABLE t (id int);")); });
    auto instance = instanceFor(DatabaseType::postgres, pg::uri(name));
    Sidebar sidebar(instance);
    auto *controller = sidebar.controller;
    ASSERT_TRUE(pumpUntil([&] { return instance->isReady(); }));
    auto *header = controller->databaseHeader();
    ASSERT_TRUE(pumpUntil([&] { return header->availableSchemas().contains(QStringLiteral("public")); }));
    controller->setSidebarHovered(true);
    EXPECT_TRUE(header->refreshButton()->isEnabled());

    // The database goes away under the connection: the refresh fails with the server's reason.
    auto admin = pg::connect();
    pg::exec(admin.get(), QStringLiteral("DROP DATABASE \"%1\" WITH (FORCE)").arg(name));
    QTest::mouseClick(header->refreshButton(), Qt::LeftButton);
    EXPECT_TRUE(controller->collectionLoader()->isLoading());
    ASSERT_TRUE(pumpUntil([&] { return !controller->collectionLoader()->isLoading(); }));
    QMessageBox *alert = visibleAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Refresh Error"));
    EXPECT_FALSE(alert->text().isEmpty());
    EXPECT_FALSE(alert->text().contains(pg::env("VORN_TEST_PG_PASSWORD")));
    alert->close();
    // The list it had stays.
    EXPECT_TRUE(header->availableSchemas().contains(QStringLiteral("public")));
}

TEST(ConnectionSidebarPostgreSQLTest, TheDefaultSchemaAndTheConvexPopUp)
{
    struct Case {
        QStringList schemas;
        QString current;
        bool convex;
        QString expected;
    };
    const Case cases[] = {
        {{"analytics", "public"}, "", false, "public"},
        {{"analytics", "reports"}, "", false, "analytics"},
        {{"other", "app"}, "", true, "app"},
        {{}, "", false, ""},
        {{"public", "sales"}, "sales", false, "sales"},
        {{"public"}, "gone", false, "public"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DatabaseHeader::defaultSchema(c.schemas, c.current, c.convex), c.expected) << c.schemas.join(',').toStdString();

    QFontMetrics metrics(QApplication::font());
    EXPECT_EQ(CustomComponentPicker::buttonWidth(metrics, QString()), 60);
    const QString wide(40, QLatin1Char('m'));
    EXPECT_EQ(CustomComponentPicker::buttonWidth(metrics, wide), metrics.horizontalAdvance(wide) + 36);

    // The bound value in use is what the pop-up shows, listed or not.
    QStringList picked;
    CustomComponentPicker picker([&](const QString &name) { picked << name; });
    picker.update({"app", "staging"}, "staging");
    EXPECT_EQ(picker.currentText(), "staging");
    picker.update({"app", "staging"}, "prod");
    EXPECT_EQ(picker.currentText(), "prod");
    EXPECT_EQ(picker.selectedItem(), "prod");
    picker.update({}, QString());
    EXPECT_EQ(picker.currentText(), "app");
    EXPECT_TRUE(picked.isEmpty());
}

TEST(ConnectionSidebarPostgreSQLTest, StatusLooksToggleAndSearch)
{
    using S = ConnectionStatus;
    const struct {
        S status;
        const char *text;
        const char *symbol;
        NamedColor color;
        bool rotates;
    } looks[] = {
        {S::connected, "Connected", "server.rack", NamedColor::systemGreen, false},
        {S::connecting, "Connecting", "arrow.2.circlepath", NamedColor::systemOrange, true},
        {S::disconnected, "Disconnected", "network.slash", NamedColor::secondaryLabel, false},
        {S::error, "Error", "network.slash", NamedColor::secondaryLabel, false},
    };
    for (const auto &look : looks) {
        const auto shown = ConnectionNameHeaderView::statusLook(look.status);
        EXPECT_EQ(shown.text, look.text);
        EXPECT_EQ(shown.symbol, look.symbol);
        EXPECT_EQ(shown.color, Palette::shared().color(look.color));
        EXPECT_EQ(shown.rotates, look.rotates);
    }

    // An instance that cannot connect shows "Error" in the header.
    auto instance = offlineInstance();
    Sidebar sidebar(instance);
    auto *controller = sidebar.controller;
    ASSERT_TRUE(pumpUntil([&] { return controller->nameHeaderView()->statusText() == QStringLiteral("Error"); }));
    EXPECT_FALSE(controller->nameHeaderView()->isStatusRotating());

    // The search button shows the field; Escape clears, then hides.
    auto *viewModel = sidebar.viewModel.get();
    QTest::mouseClick(controller->nameHeaderView()->searchButton(), Qt::LeftButton);
    EXPECT_TRUE(viewModel->isSearchVisible());
    ASSERT_TRUE(pumpUntil([&] { return controller->searchInput() != nullptr; }));
    EXPECT_EQ(controller->searchInputHost()->height(), 40);
    QLineEdit *field = controller->searchInput()->field();
    QTest::keyClicks(field, QStringLiteral("abc"));
    EXPECT_EQ(viewModel->searchText(), QStringLiteral("abc"));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(viewModel->searchText(), QString());
    EXPECT_TRUE(viewModel->isSearchVisible());

    // History hides the field and collapses its slot; tables brings it back.
    QTest::mouseClick(controller->viewModeToggle()->historySegment(), Qt::LeftButton);
    EXPECT_EQ(viewModel->sidebarViewMode(), SidebarViewMode::history);
    ASSERT_TRUE(pumpUntil([&] { return controller->searchInput() == nullptr; }));
    EXPECT_EQ(controller->searchInputHost()->height(), 0);
    EXPECT_EQ(controller->currentContent()->objectName(), QStringLiteral("QueryHistoryListViewController"));
    controller->viewModeToggle()->advancedViewAction()->trigger();
    EXPECT_TRUE(viewModel->isShowingAdvancedHistory());
    EXPECT_EQ(viewModel->sidebarViewMode(), SidebarViewMode::history);
    QTest::mouseClick(controller->viewModeToggle()->tablesSegment(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return controller->searchInput() != nullptr; }));
    EXPECT_EQ(controller->searchInputHost()->height(), 40);

    field = controller->searchInput()->field();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(viewModel->isSearchVisible());
    ASSERT_TRUE(pumpUntil([&] { return controller->searchInput() == nullptr; }));
}

// A connection that cannot open says why in the sidebar: the header's "Error" alone tells nothing.
TEST(ConnectionSidebarPostgreSQLTest, AFailedOpenShowsTheReason)
{
    VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
    const struct {
        QString uri;
        const char *reason;
    } cases[] = {
        {pg::uri(pg::env("VORN_TEST_PG_DATABASE"), pg::env("VORN_TEST_PG_USER"), QStringLiteral("not-the-password")),
         "Invalid username or password"},
        {QStringLiteral("postgresql://vorn:secret-pw@127.0.0.1:1/none"), "Cannot connect to PostgreSQL server"},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.reason);
        Sidebar sidebar(instanceFor(DatabaseType::postgres, each.uri));
        auto *controller = sidebar.controller;
        ASSERT_TRUE(pumpUntil([&] { return controller->nameHeaderView()->statusText() == QStringLiteral("Error"); }));
        auto *list = qobject_cast<DatabaseListViewController *>(controller->currentContent());
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(pumpUntil([&] { return list->emptyStateLabel()->isVisible(); }));
        const QString shown = list->emptyStateLabel()->text();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Connection failed: "))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QLatin1String(each.reason))) << shown.toStdString();
        EXPECT_FALSE(shown.contains(QStringLiteral("not-the-password")) || shown.contains(QStringLiteral("secret-pw")));
    }
}

// The search field keeps the focus while its keys work the list: Return opens the first match,
// Down and Up move the highlight over the matches, and Return then opens the highlighted one.
TEST(ConnectionSidebarPostgreSQLTest, SearchKeysMoveThroughTheMatchesAndReturnOpensOne)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("chinook.sqlite"));
    ASSERT_TRUE(QFile::copy(chinookFile(QStringLiteral("Chinook_Sqlite.sqlite")), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const auto &bookmarks = BookmarkManager::shared();
    auto instance = connectedInstance(DatabaseType::sqlite, bookmarks.encodeBookmark(bookmarks.createBookmarkData(path), path), nullptr,
                                      QString());
    Sidebar sidebar(instance);
    auto *controller = sidebar.controller;
    sidebar.viewModel->setSearchVisible(true);
    ASSERT_TRUE(pumpUntil([&] { return controller->searchInput() != nullptr; }));
    auto *list = qobject_cast<DatabaseListViewController *>(controller->currentContent());
    ASSERT_NE(list, nullptr);
    QLineEdit *field = controller->searchInput()->field();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("invoice"));
    ASSERT_TRUE(pumpUntil([&] { return list->tables().size() == 2; }));
    const auto tabNames = [&] {
        QStringList names;
        for (const auto &tab : instance->tabs())
            names << tab->name();
        return names;
    };

    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(tabNames(), QStringList{QStringLiteral("Invoice")});
    const auto highlighted = [&] {
        const QModelIndexList rows = list->outlineView()->selectionModel()->selectedRows();
        return rows.isEmpty() ? QString() : list->rowAt(list->outlineView()->rowForIndex(rows.first()))->name;
    };
    settle();
    EXPECT_EQ(highlighted(), QStringLiteral("Invoice")) << "the open tab's row";
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(highlighted(), QStringLiteral("InvoiceLine"));
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(highlighted(), QStringLiteral("InvoiceLine")) << "the last match stays";
    QTest::keyClick(field, Qt::Key_Up);
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(field->text(), QStringLiteral("invoice"));
    EXPECT_TRUE(field->hasFocus());
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(tabNames(), (QStringList{QStringLiteral("Invoice"), QStringLiteral("InvoiceLine")}));
    wait(instance->disconnect());
}

// "Track" finds PlaylistTrack and Track; Return opens the table of that very name.
TEST(ConnectionSidebarPostgreSQLTest, SearchReturnOpensTheExactNameFirst)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("chinook.sqlite"));
    ASSERT_TRUE(QFile::copy(chinookFile(QStringLiteral("Chinook_Sqlite.sqlite")), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const auto &bookmarks = BookmarkManager::shared();
    auto instance = connectedInstance(DatabaseType::sqlite, bookmarks.encodeBookmark(bookmarks.createBookmarkData(path), path), nullptr,
                                      QString());
    Sidebar sidebar(instance);
    auto *controller = sidebar.controller;
    sidebar.viewModel->setSearchVisible(true);
    ASSERT_TRUE(pumpUntil([&] { return controller->searchInput() != nullptr; }));
    auto *list = qobject_cast<DatabaseListViewController *>(controller->currentContent());
    ASSERT_NE(list, nullptr);
    QLineEdit *field = controller->searchInput()->field();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("track"));
    ASSERT_TRUE(pumpUntil([&] { return list->tables().size() == 2; }));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(instance->tabs().size(), 1);
    EXPECT_EQ(instance->tabs().first()->name(), QStringLiteral("Track"));
    wait(instance->disconnect());
}

} // namespace
