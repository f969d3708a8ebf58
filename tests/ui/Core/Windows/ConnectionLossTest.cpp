#include "ui/Core/ShellFixture.h"

#include "Core/ViewControllers/DocumentViewController.h"
#include "Core/ViewControllers/TableContentViewController.h"
#include "Models/TableListViewState.h"
#include "Services/TableDataController.h"
#include "Views/Sidebar/ConnectionNameHeaderView.h"
#include "Views/Sidebar/DatabaseHeader.h"

#include "core/Drivers/PostgreSQL/PostgreSQLTestServer.h"
#include "support/LoopbackProxy.h"

#include <QMessageBox>
#include <QTest>

using namespace vorn;
namespace pg = vorn::test::postgres;

namespace {

using Kind = TableListViewState::Kind;

class ConnectionLossTest : public test::ShellTest {
protected:
    // A connection window on chinook, reached through `proxy`, connected.
    std::shared_ptr<ConnectionInstance> openThrough(const test::LoopbackProxy &proxy)
    {
        const QString url = QStringLiteral("postgresql://%1:%2@127.0.0.1:%3/%4")
                                .arg(pg::env("VORN_TEST_PG_USER"), pg::env("VORN_TEST_PG_PASSWORD"))
                                .arg(proxy.port())
                                .arg(pg::chinookDatabase());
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

    proxy.cut();
    instance->createNewTab(QStringLiteral("track"), std::nullopt, std::nullopt, QStringLiteral("public"));
    ASSERT_TRUE(test::pumpUntil([&] { return instance->isConnectionLost(); }, std::chrono::seconds(40)));
    ASSERT_TRUE(test::pumpUntil([&] { return shownAlert() != nullptr; }));
    QTest::keyClick(shownAlert(), Qt::Key_Escape);
    EXPECT_TRUE(test::pumpUntil([&] { return shownAlert() == nullptr; }));

    ASSERT_TRUE(proxy.restore());
    EXPECT_TRUE(test::pumpUntil([&] { return header->refreshButton()->isEnabled(); }));
    header->refreshButton()->click();
    EXPECT_TRUE(test::pumpUntil([&] { return instance->isReady() && !instance->isConnectionLost(); }, std::chrono::seconds(40)));
    EXPECT_TRUE(test::pumpUntil([&] { return status() == "Connected"; }));
    EXPECT_EQ(shownAlert(), nullptr);
}
