#include "Views/Documents/TabContent/SQLEditor/SQLAutocompleteLanguageService.h"
#include "Views/Documents/TabContent/SQLEditor/SQLEditorView.h"

#include "ui/Views/Documents/GridTestSupport.h"

#include <QLabel>
#include <QStackedWidget>

using namespace vorn;

namespace {

// The query tab and its completion over the chinook SQLite copy and the real SQLite driver.
TEST(SQLEditorSQLite, RunsCompletesAndStopsAtTheFailingStatement)
{
    test::ChinookTab chinook;
    chinook.instance->createSQLEditorTab();
    SQLEditorView view(chinook.instance, SQLEditorAI{{}, [](QString, std::exception_ptr, QString type, std::shared_ptr<DatabaseService>)
                                                         -> QCoro::Task<QString> {
                                                         EXPECT_EQ(type, QStringLiteral("sqlite"));
                                                         throw std::runtime_error("offline");
                                                         co_return QString();
                                                     },
                                                     [] {}});
    view.resize(900, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_EQ(view.emptyStateIntroText(), QStringLiteral("Write a SQL query and press"));

    view.setSqlQuery(QStringLiteral("SELECT COUNT(*) FROM Track; SELECT Name FROM Genre ORDER BY GenreId LIMIT 2"));
    view.executeQuery();
    ASSERT_TRUE(test::pumpUntil([&] { return view.viewState().kind() == SQLEditorViewState::Kind::loaded && !view.isExecuting(); }));
    EXPECT_EQ(view.viewState().results().size(), 2);
    EXPECT_EQ(view.lastRowCount(), 3);
    EXPECT_EQ(view.formatQuery(QStringLiteral("select name from genre")), QStringLiteral("SELECT\n  name\nFROM\n  genre"));

    const QString text = QStringLiteral("SELECT 1; SELECT * FORM Track; SELECT 3");
    view.setSqlQuery(text);
    view.executeQuery();
    ASSERT_TRUE(test::pumpUntil([&] { return view.viewState().kind() == SQLEditorViewState::Kind::error && !view.showingInlineDiff(); }));
    EXPECT_EQ(view.resultPane()->currentIndex(), SQLEditorView::errorPage);
    EXPECT_FALSE(view.errorMessageLabel()->text().isEmpty());
    EXPECT_FALSE(view.errorCaretLabel()->isVisibleTo(&view)) << "the SQLite driver reports no position";
    EXPECT_EQ(view.sqlQuery(), text);
    EXPECT_EQ(view.lastRowCount(), 3) << "the summary still tells the last success";

    const auto service = view.sqlLanguageService();
    ASSERT_NE(service, nullptr);
    const auto labels = [&](const QString &typed) {
        service->updateDocumentTextImmediately(typed);
        QStringList out;
        for (const auto &item : test::wait(service->completionItems(int(typed.size()))))
            out << item.label;
        return out;
    };
    EXPECT_EQ(labels(QStringLiteral("SELECT * FROM Tr")).value(0), QStringLiteral("Track"));
    const QStringList columns = labels(QStringLiteral("SELECT * FROM Track t WHERE t."));
    EXPECT_TRUE(columns.contains(QStringLiteral("Milliseconds")));
    EXPECT_FALSE(columns.contains(QStringLiteral("ArtistId")));
}

} // namespace

#include "core/Drivers/MySQL/MySQLTestServer.h"

namespace {

namespace my = vorn::test::mysql;

// The same over MariaDB's chinook: backtick-quoted references resolve their alias.
TEST(SQLEditorMariaDB, RunsAndCompletesBacktickQuotedTables)
{
    VORN_REQUIRE_SERVER("VORN_TEST_MYSQL_URI");
    my::ensureChinook();
    NotificationCenter center;
    auto connection = std::make_shared<Connection>(DatabaseType::mysql, my::uri(QStringLiteral("Chinook"), QStringLiteral("ssl-mode=require")),
                                                   QStringLiteral("chinook"), ConnectionColor::blue, ConnectionEnvironment::local,
                                                   std::nullopt);
    DatabaseService::Dependencies services{.analytics = AnalyticsService::shared(),
                                           .makeDriver = [](DatabaseType type) { return DatabaseDriverFactory::createDriver(type); },
                                           .notificationCenter = &center};
    auto instance = std::make_shared<ConnectionInstance>(connection, ConnectionInstance::Dependencies{nullptr, services});
    test::wait(instance->connect());
    ASSERT_TRUE(instance->isReady());
    instance->createSQLEditorTab();
    {
        SQLEditorView view(instance, SQLEditorAI{{}, {}, [] {}});
        view.resize(900, 600);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.setSqlQuery(QStringLiteral("SELECT 1; SELECT 2; UPDATE `Track` SET `Name` = `Name` WHERE `TrackId` = 1"));
        view.executeQuery();
        ASSERT_TRUE(test::pumpUntil([&] { return view.viewState().kind() == SQLEditorViewState::Kind::loaded && !view.isExecuting(); }));
        ASSERT_EQ(view.viewState().results().size(), 3);
        EXPECT_TRUE(view.viewState().results()[2].columns.isEmpty());
        EXPECT_EQ(view.formatQuery(QStringLiteral("select `Name` from `Genre`")), QStringLiteral("SELECT\n  `Name`\nFROM\n  `Genre`"));

        const auto service = view.sqlLanguageService();
        const QString typed = QStringLiteral("SELECT * FROM `Track` AS y WHERE y.");
        service->updateDocumentTextImmediately(typed);
        QStringList labels;
        for (const auto &item : test::wait(service->completionItems(int(typed.size()))))
            labels << item.label;
        EXPECT_TRUE(labels.contains(QStringLiteral("Milliseconds"))) << labels.join(' ').toStdString();
        EXPECT_FALSE(labels.contains(QStringLiteral("ArtistId")));
    }
    test::wait(instance->disconnect());
}

} // namespace
