#include "ui/Core/ShellFixture.h"

#include "Core/ViewControllers/DocumentViewController.h"
#include "Core/ViewControllers/FloatingBarContainer.h"
#include "Core/ViewControllers/TableContentViewController.h"
#include "Models/TableListViewState.h"
#include "Services/TableDataController.h"
#include "Shared/ActionPillButton.h"
#include "Views/Documents/FloatingActionBar/ContentModeActionBar.h"
#include "Views/Documents/FloatingActionBar/FloatingActionBar.h"
#include "Views/Documents/TabContent/TableListView/TableCoordinator.h"
#include "Views/Sidebar/ConnectionNameHeaderView.h"
#include "Views/Sidebar/DatabaseHeader.h"
#include "Views/Sidebar/MinimalDropdown.h"
#include "Views/Sidebar/TraditionalDatabaseHeaderView.h"

#include "core/Drivers/PostgreSQL/PostgreSQLTestServer.h"
#include "support/LoopbackProxy.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QTest>

using namespace vorn;
namespace pg = vorn::test::postgres;

namespace {

using Kind = TableListViewState::Kind;

class ConnectionLossTest : public test::ShellTest {
protected:
    // A connection window on chinook, reached through `proxy`, connected.
    std::shared_ptr<ConnectionInstance> openThrough(const test::LoopbackProxy &proxy, const QString &database = pg::chinookDatabase())
    {
        const QString url = QStringLiteral("postgresql://%1:%2@127.0.0.1:%3/%4")
                                .arg(pg::env("VORN_TEST_PG_USER"), pg::env("VORN_TEST_PG_PASSWORD"))
                                .arg(proxy.port())
                                .arg(database);
        auto connection = std::make_shared<Connection>(DatabaseType::postgres, url, QStringLiteral("Shop"),
                                                       ConnectionColor::blue, ConnectionEnvironment::local, std::nullopt);
        ModelContext context(delegate->sharedModelContainer());
        context.insert(connection);
        context.save();
        const QUuid id = delegate->connectionService().createNewConnectionInstance(connection);
        auto instance = delegate->connectionService().getInstance(id);
        window = WindowController::newTab(TabType::connection(id), instance)->loadedWindow();
        EXPECT_TRUE(test::pumpUntil([&] { return instance->isReady(); }, std::chrono::seconds(20)));
        return instance;
    }

    TableContentViewController *hostOf(const std::shared_ptr<DatabaseTab> &tab) const
    {
        auto *documents = window ? window->findChild<DocumentViewController *>() : nullptr;
        return documents ? documents->tableContentController(tab->id()) : nullptr;
    }

    QString status() const
    {
        auto *header = window ? window->findChild<ConnectionNameHeaderView *>() : nullptr;
        return header ? header->statusText() : QString();
    }

    // Ctrl+R in the tab, its window in front again as after a sheet.
    void pressRefresh(QWidget *host) const
    {
        window->group()->activateWindow();
        QApplication::setActiveWindow(window->group());
        QTest::keyClick(host, Qt::Key_R, Qt::ControlModifier);
    }

    static QMessageBox *shownAlert()
    {
        for (auto *widget : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
                return box;
        }
        return nullptr;
    }

    // The server cut off, then a table opened: the connection is marked lost and its alert dismissed.
    static void loseOpeningATable(test::LoopbackProxy &proxy, ConnectionInstance &instance)
    {
    proxy.cut();
    instance.createNewTab(QStringLiteral("track"), std::nullopt, std::nullopt, QStringLiteral("public"));
    ASSERT_TRUE(test::pumpUntil([&] { return instance.isConnectionLost(); }, std::chrono::seconds(40)));
    ASSERT_TRUE(test::pumpUntil([&] { return shownAlert() != nullptr; }));
    QTest::keyClick(shownAlert(), Qt::Key_Escape);
    EXPECT_TRUE(test::pumpUntil([&] { return shownAlert() == nullptr; }));
    }

    // The server back, the sidebar's refresh reconnects.
    static void reconnectBySidebarRefresh(test::LoopbackProxy &proxy, ConnectionInstance &instance, DatabaseHeader &header)
    {
    ASSERT_TRUE(proxy.restore());
    EXPECT_TRUE(test::pumpUntil([&] { return header.refreshButton()->isEnabled(); }));
    header.refreshButton()->click();
    EXPECT_TRUE(test::pumpUntil([&] { return instance.isReady() && !instance.isConnectionLost(); }, std::chrono::seconds(40)));
    }

    QPointer<TabGroupPage> window;
};

} // namespace

// The server goes away under an open connection window: a table opened then ends its load in the
// error state with the reason, the sidebar shows the loss, loads asked for while it is gone fail
// the same way, and once it is back the tab shown loads again when asked, without being selected
// anew.
TEST_F(ConnectionLossTest, ALoadWithTheServerGoneFailsShowsTheLossAndLoadsAgainWhenAsked)
{
    VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
    test::LoopbackProxy proxy(quint16(pg::env("VORN_TEST_PG_PORT").toUInt()));
    const auto instance = openThrough(proxy);
    ASSERT_TRUE(instance->isReady());
    // The header follows the readiness on a later turn.
    EXPECT_TRUE(test::pumpUntil([&] { return status() == "Connected"; })) << status().toStdString();

    proxy.cut();
    instance->createNewTab(QStringLiteral("track"), std::nullopt, std::nullopt, QStringLiteral("public"));
    const auto tab = instance->selectedTab();
    const auto data = instance->tableDataController(tab);
    // Within the driver's bound on a pooled query (15 s), with room to spare.
    ASSERT_TRUE(test::pumpUntil([&] { return data->viewState().kind() == Kind::error && !data->hasLoadingTask(); },
                                std::chrono::seconds(40)));
    EXPECT_FALSE(data->viewState().message().isEmpty());
    ASSERT_TRUE(test::pumpUntil([&] { return shownAlert() != nullptr; }));
    EXPECT_EQ(shownAlert()->text(), "Error");
    EXPECT_EQ(shownAlert()->informativeText(), data->viewState().message());
    EXPECT_TRUE(test::pumpUntil([&] { return status() == "Error"; }));
    QTest::keyClick(shownAlert(), Qt::Key_Escape);
    EXPECT_TRUE(test::pumpUntil([&] { return shownAlert() == nullptr; }));
    QTest::qWait(300);
    EXPECT_EQ(shownAlert(), nullptr) << "one alert for one failed load";

    // Asked while the server is still gone: the load fails again, it does not hang.
    auto *host = hostOf(tab);
    ASSERT_NE(host, nullptr);
    pressRefresh(host);
    ASSERT_TRUE(test::pumpUntil([&] { return shownAlert() != nullptr; }, std::chrono::seconds(40)));
    EXPECT_EQ(data->viewState().kind(), Kind::error);
    QTest::keyClick(shownAlert(), Qt::Key_Return);
    EXPECT_TRUE(test::pumpUntil([&] { return shownAlert() == nullptr; }));

    // A table opened on the lost connection asks for it too, and fails the same way.
    instance->createNewTab(QStringLiteral("album"), std::nullopt, std::nullopt, QStringLiteral("public"));
    const auto album = instance->tableDataController(instance->selectedTab());
    ASSERT_TRUE(test::pumpUntil([&] { return shownAlert() != nullptr; }, std::chrono::seconds(40)));
    EXPECT_EQ(album->viewState().kind(), Kind::error);
    QTest::keyClick(shownAlert(), Qt::Key_Escape);
    EXPECT_TRUE(test::pumpUntil([&] { return shownAlert() == nullptr; }));

    // The server is back: Ctrl+R in the tab shown loads it, and the connection is back too.
    ASSERT_TRUE(proxy.restore());
    pressRefresh(hostOf(instance->selectedTab()));
    ASSERT_TRUE(test::pumpUntil([&] { return album->viewState().kind() == Kind::loaded && !album->hasLoadingTask(); },
                                std::chrono::seconds(40)));
    EXPECT_EQ(album->cachedDocuments()->rows.size(), 300);
    EXPECT_TRUE(test::pumpUntil([&] { return status() == "Connected"; }));
    EXPECT_EQ(shownAlert(), nullptr);
}

// While the connection is marked lost the sidebar's own refresh is its way back, as a table's
// refresh is: it reconnects and then reloads the tables.
TEST_F(ConnectionLossTest, TheSidebarRefreshReconnectsALostConnection)
{
    VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
    test::LoopbackProxy proxy(quint16(pg::env("VORN_TEST_PG_PORT").toUInt()));
    const auto instance = openThrough(proxy);
    ASSERT_TRUE(instance->isReady());
    auto *header = window->findChild<DatabaseHeader *>();
    ASSERT_NE(header, nullptr);

    ASSERT_NO_FATAL_FAILURE(loseOpeningATable(proxy, *instance));

    ASSERT_NO_FATAL_FAILURE(reconnectBySidebarRefresh(proxy, *instance, *header));
    EXPECT_TRUE(test::pumpUntil([&] { return status() == "Connected"; }));
    EXPECT_EQ(shownAlert(), nullptr);
}

// While the connection is lost the sidebar's path still reads database, then schema: the schema
// is not dropped from beside the database it belongs to, and is still there once it is back.
TEST_F(ConnectionLossTest, TheSidebarKeepsTheSchemaBesideTheDatabaseWhileTheConnectionIsLost)
{
    VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
    test::LoopbackProxy proxy(quint16(pg::env("VORN_TEST_PG_PORT").toUInt()));
    const auto instance = openThrough(proxy);
    ASSERT_TRUE(instance->isReady());
    auto *header = window->findChild<DatabaseHeader *>();
    ASSERT_NE(header, nullptr);
    const auto path = [&] {
        auto *pickers = qobject_cast<TraditionalDatabaseHeaderView *>(header->pickers());
        if (!pickers || !pickers->databaseDropdown())
            return QString();
        QString shown = pickers->databaseDropdown()->selectedValue();
        if (pickers->schemaDropdown())
            shown += QStringLiteral(" > ") + pickers->schemaDropdown()->selectedValue();
        return shown;
    };
    const QString connected = pg::chinookDatabase() + QStringLiteral(" > public");
    ASSERT_TRUE(test::pumpUntil([&] { return path() == connected; })) << path().toStdString();

    ASSERT_NO_FATAL_FAILURE(loseOpeningATable(proxy, *instance));
    QTest::qWait(100);
    EXPECT_EQ(path(), connected) << "while lost";

    ASSERT_NO_FATAL_FAILURE(reconnectBySidebarRefresh(proxy, *instance, *header));
    EXPECT_TRUE(test::pumpUntil([&] { return path() == connected; })) << path().toStdString();
}

// An edit saved from a tab that shows the loss, once the server is back: the write lands, the
// reload after it brings the connection back and the tab shows the saved row, not a load that
// never ends, with Refresh usable again.
TEST_F(ConnectionLossTest, AnEditSavedOnceTheServerIsBackIsShownAndTheConnectionIsBack)
{
    VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
    // A database of its own: chinook's tables are read by other tests at the same time.
    const QString database = QStringLiteral("vorn_connection_loss");
    pg::ensureDatabase(database, [](PGconn *connection) {
        pg::exec(connection, QStringLiteral("CREATE TABLE people(id integer PRIMARY KEY, first_name text); CREATE TABLE genre(id integer)"));
    });
    const pg::Connection admin = pg::connect(database);
    const QString table = QStringLiteral("people");
    pg::exec(admin.get(), QStringLiteral("DELETE FROM people; INSERT INTO people VALUES (1, 'Ann'), (2, 'Bo'), (3, 'Cy')"));
    test::LoopbackProxy proxy(quint16(pg::env("VORN_TEST_PG_PORT").toUInt()));
    const auto instance = openThrough(proxy, database);
    instance->createNewTab(table, std::nullopt, std::nullopt, QStringLiteral("public"));
    const auto tab = instance->selectedTab();
    const auto data = instance->tableDataController(tab);
    ASSERT_TRUE(test::pumpUntil([&] { return data->viewState().kind() == Kind::loaded && !data->hasLoadingTask(); }));
    const auto dismissAlert = [] {
        ASSERT_TRUE(test::pumpUntil([&] { return shownAlert() != nullptr; }, std::chrono::seconds(40)));
        QTest::keyClick(shownAlert(), Qt::Key_Escape);
        ASSERT_TRUE(test::pumpUntil([&] { return shownAlert() == nullptr; }));
    };

    // Another table fails to load and marks the connection lost; back on the first tab, its
    // own attempt to reconnect fails too.
    proxy.cut();
    instance->createNewTab(QStringLiteral("genre"), std::nullopt, std::nullopt, QStringLiteral("public"));
    ASSERT_NO_FATAL_FAILURE(dismissAlert());
    instance->selectTab(tab);
    ASSERT_NO_FATAL_FAILURE(dismissAlert());
    ASSERT_EQ(data->viewState().kind(), Kind::error);
    ASSERT_TRUE(instance->isConnectionLost());
    EXPECT_TRUE(test::pumpUntil([&] { return status() == "Error"; }));

    ASSERT_TRUE(proxy.restore());
    auto *host = hostOf(tab);
    ASSERT_NE(host, nullptr);
    const auto page = *data->currentQueryResult();
    qint64 third = -1;
    for (qsizetype i = 0; i < page.rawRows.size(); ++i)
        if (page.rawValue(i, QStringLiteral("id"))->asInteger() == 3)
            third = i;
    ASSERT_GE(third, 0);
    data->modificationTracker().updateCell(third, QStringLiteral("first_name"), QStringLiteral("DOWN3"), QStringLiteral("Cy"),
                                           QStringLiteral("text"));
    const auto actionBar = [&] {
        auto *container = host->floatingBarHostingView();
        return container && container->bar() ? qobject_cast<ContentModeActionBar *>(container->bar()->modeBar()) : nullptr;
    };
    ASSERT_TRUE(test::pumpUntil([&] { return actionBar() && actionBar()->savePill() && actionBar()->savePill()->isVisible(); }));
    QTest::mouseClick(actionBar()->savePill(), Qt::LeftButton);

    ASSERT_TRUE(test::pumpUntil([&] { return data->viewState().kind() == Kind::loaded && !data->hasLoadingTask()
                                             && !data->isProcessingUpdates(); },
                                std::chrono::seconds(40)))
        << data->viewState().message().toStdString();
    EXPECT_EQ(pg::exec(admin.get(), QStringLiteral("SELECT first_name FROM %1 WHERE id = 3").arg(table)), "DOWN3");
    const auto shownName = [&] {
        const auto *coordinator = host->coordinator();
        if (!coordinator || !coordinator->queryResult())
            return QString();
        const auto &shown = *coordinator->queryResult();
        for (qsizetype i = 0; i < shown.rawRows.size(); ++i)
            if (shown.rawValue(i, QStringLiteral("id"))->asInteger() == 3)
                return coordinator->cellState(int(i), coordinator->columnIndex(QStringLiteral("first_name"))).text;
        return QString();
    };
    EXPECT_TRUE(test::pumpUntil([&] { return shownName() == "DOWN3"; })) << shownName().toStdString();
    EXPECT_FALSE(data->modificationTracker().hasModifications());
    EXPECT_TRUE(instance->isReady());
    EXPECT_TRUE(test::pumpUntil([&] { return status() == "Connected"; })) << status().toStdString();
    ASSERT_TRUE(actionBar() && actionBar()->refreshButton());
    EXPECT_TRUE(test::pumpUntil([&] { return actionBar()->refreshButton()->isEnabled(); }));
    EXPECT_EQ(shownAlert(), nullptr);

    // Refresh reads the page again: a change made elsewhere shows.
    pg::exec(admin.get(), QStringLiteral("UPDATE %1 SET first_name = 'ELSEWHERE' WHERE id = 3").arg(table));
    pressRefresh(host);
    EXPECT_TRUE(test::pumpUntil([&] { return shownName() == "ELSEWHERE"; }, std::chrono::seconds(20))) << shownName().toStdString();
    EXPECT_EQ(shownAlert(), nullptr);
}
