#include "ui/Core/ViewControllers/TableContentTestSupport.h"

#include "Core/ViewControllers/FloatingBarContainer.h"
#include "Views/Documents/FloatingActionBar/FloatingActionBar.h"
#include "Views/Documents/TabContent/FilterBuilder/FilterBuilderWidget.h"
#include "Views/Documents/TabContent/SchemaMode/SchemaModeView.h"
#include "Views/Documents/TabContent/TableListView/TableCoordinator.h"

#include "Views/Documents/FloatingActionBar/AISearchView.h"
#include "Views/Documents/TabContent/TableListView/Components/CustomTableHeaderCell.h"

#include "core/Services/Bedrock/AWSDouble.h"
#include "ui/Views/Documents/GridTestSupport.h"

#include "Models/ConnectionInstance.h"
#include "Services/Bedrock/BedrockConfig.h"

#include <QLineEdit>
#include <QSettings>

using namespace vorn;
using namespace vorn::test;
namespace pg = vorn::test::postgres;

namespace {

using Kind = TableListViewState::Kind;

// What the grid shows in that cell.
QString cellText(TableContentViewController *host, int row, const QString &column)
{
    return host->coordinator()->cellState(row, host->coordinator()->columnIndex(column)).text;
}

} // namespace

// The page of a tab is read when the tab is shown on a ready connection, once: hiding and
// showing it again serves the cache; readiness reached while hidden reads nothing until shown.
TEST(TableContentViewControllerPostgreSQLTest, AShownTabReadsItsPageOnceAndAHiddenOneNever)
{
    VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
    LoggedChinookRole role;
    HostedTabs tabs(instanceFor(DatabaseType::postgres, role.uri()));
    auto *host = tabs.open(QStringLiteral("album"));
    settle(100);
    EXPECT_EQ(role.pageQueries({"album"}), 0) << "not connected yet";

    // Ready while shown: the tab loads without being asked.
    wait(tabs.instance->connect());
    ASSERT_TRUE(pumpUntil([&] { return HostedTabs::loaded(host) && host->coordinator()->totalCount() > 0; }));
    EXPECT_EQ(host->coordinator()->queryResult()->rows.size(), 300);
    EXPECT_EQ(role.pageQueries({"album"}), 1);
    EXPECT_TRUE(host->hasViewModeShortcutMonitor());

    tabs.hideAll();
    EXPECT_FALSE(host->hasAppeared());
    EXPECT_FALSE(host->hasViewModeShortcutMonitor());
    tabs.show(host);
    settle(200);
    EXPECT_EQ(role.pageQueries({"album"}), 1) << "the second appearance is served from the cache";

    // A reconnect while hidden makes the cache stale but reads nothing until the tab is shown.
    tabs.hideAll();
    wait(tabs.instance->reconnect());
    settle(200);
    EXPECT_EQ(role.pageQueries({"album"}), 1);
    tabs.show(host);
    ASSERT_TRUE(pumpUntil([&] { return role.pageQueries({"album"}) == 2; }));
    ASSERT_TRUE(HostedTabs::waitLoaded(host));
    EXPECT_EQ(host->coordinator()->queryResult()->rows.size(), 300);
}

// A tab opened on a filter shows its bar at once; sorting on page 3 goes back to page 1 and keeps
// the applied filter.
TEST(TableContentViewControllerPostgreSQLTest, SortingOnPageThreeLoadsPageOneWithTheFilter)
{
    VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
    LoggedChinookRole role;
    HostedTabs tabs(connectedInstance(DatabaseType::postgres, role.uri(), nullptr, QStringLiteral("public")));
    auto *host = tabs.open(QStringLiteral("track"), QStringLiteral("genre_id"), QStringLiteral("1"));
    ASSERT_TRUE(HostedTabs::waitLoaded(host));
    ASSERT_NE(host->filterBarView(), nullptr);
    EXPECT_TRUE(host->filterBarView()->isShowingFilterBuilder());
    EXPECT_EQ(host->contentArea()->y(), host->filterBarView()->height());
    EXPECT_GT(host->contentArea()->y(), 0);

    const auto &data = host->dataController();
    host->filterBarView()->applyCurrentFilter();
    ASSERT_TRUE(pumpUntil([&] { return data->currentActiveFilter().has_value() && HostedTabs::loaded(host); }));
    ASSERT_TRUE(data->currentActiveFilter()->contains(QLatin1String("genre_id")));
    data->scheduleLoadOrSubscribe({.forceFetch = true, .page = 3, .filter = data->currentActiveFilter()}, true);
    ASSERT_TRUE(pumpUntil([&] { return role.pageQueries({"track", "genre_id", "OFFSET 600"}) == 1 && HostedTabs::loaded(host); }));

    const int firstPages = role.pageQueries({"track", "genre_id", "OFFSET 0"});
    host->coordinator()->sortTableData(QStringLiteral("name"));
    ASSERT_TRUE(pumpUntil([&] { return role.pageQueries({"track", "genre_id", "OFFSET 0"}) == firstPages + 1; }))
        << role.statements().join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(HostedTabs::waitLoaded(host));
    EXPECT_EQ(data->sortColumn(), QStringLiteral("name"));
    EXPECT_EQ(cellText(host, 0, QStringLiteral("genre_id")), QStringLiteral("1"));

    // Clearing the filter keeps the order; clearing the sort (descending, then none) drops it.
    // The sorted read under the filter matched "ORDER BY" and "OFFSET 0" too: the unfiltered one
    // reads the table itself.
    const QStringList unfilteredSorted{"\"public\".\"track\" ORDER BY \"name\" ASC", "OFFSET 0"};
    host->filterBarView()->clearFilters();
    ASSERT_TRUE(pumpUntil([&] { return role.pageQueries(unfilteredSorted) >= 1 && HostedTabs::loaded(host); }))
        << role.statements().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(role.pageQueries(unfilteredSorted), 1) << role.statements().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(data->currentActiveFilter().has_value());
    host->coordinator()->sortTableData(QStringLiteral("name"));
    host->coordinator()->sortTableData(QStringLiteral("name"));
    ASSERT_TRUE(pumpUntil([&] { return !data->sortColumn().has_value() && HostedTabs::loaded(host); }));
}

// After AI search has run its query, neither the filter bar's conditions nor the header's sort
// claim to describe the rows: the query the model wrote is what ran.
TEST(TableContentViewControllerPostgreSQLTest, AnAISearchQueryClearsTheFilterConditionsAndTheSort)
{
    VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
    VORN_REQUIRE_SERVER("VORN_TEST_AWS_URL");
    IsolatedSettings settings;
    AWSDouble aws;
    {
        QSettings config;
        config.beginGroup(QLatin1String(BedrockConfig::settingsGroup));
        config.setValue(QStringLiteral("cognitoEndpoint"), aws.cognitoURL().toString());
        config.setValue(QStringLiteral("stsEndpoint"), aws.stsURL().toString());
        config.setValue(QStringLiteral("bedrockRuntimeChatCompletionsURL"), aws.chatURL().toString());
    }
    const std::string query = "SELECT * FROM track WHERE track_id = 2";
    aws.script("chat", Json::array({AWSDouble::json(
                           {{"choices", Json::array({{{"message", {{"role", "assistant"}, {"content", query}}}}})}})}));
    LoggedChinookRole role;
    HostedTabs tabs(connectedInstance(DatabaseType::postgres, role.uri(), nullptr, QStringLiteral("public")));
    auto *host = tabs.open(QStringLiteral("track"), QStringLiteral("genre_id"), QStringLiteral("1"));
    ASSERT_TRUE(HostedTabs::waitLoaded(host));
    const auto &data = host->dataController();
    host->filterBarView()->applyCurrentFilter();
    ASSERT_TRUE(pumpUntil([&] { return data->currentActiveFilter().has_value() && HostedTabs::loaded(host); }));
    host->coordinator()->sortTableData(QStringLiteral("name"));
    ASSERT_TRUE(pumpUntil([&] { return data->sortColumn() == QStringLiteral("name") && HostedTabs::loaded(host); }));
    const auto sortedColumns = [&] {
        QStringList sorted;
        const auto &columns = host->coordinator()->columns();
        for (int i = 0; i < columns.size(); ++i)
            if (host->coordinator()->headerCell(i)->isActiveSortColumn)
                sorted << columns.at(i).name;
        return sorted;
    };
    ASSERT_EQ(sortedColumns(), QStringList{QStringLiteral("name")});

    ASSERT_TRUE(pumpUntil([&] { return host->floatingBarHostingView() != nullptr; }));
    FloatingActionBar *bar = host->floatingBarHostingView()->bar();
    bar->openAISearch();
    ASSERT_NE(bar->aiSearchView(), nullptr);
    bar->aiSearchView()->questionField()->setText(QStringLiteral("track 2"));
    QTest::keyClick(bar->aiSearchView()->questionField(), Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([&] { return data->currentActiveFilter() == QString::fromStdString(query) && HostedTabs::loaded(host); },
                          std::chrono::seconds(10)));
    EXPECT_EQ(data->viewState().result().rows.size(), 1);
    settle(50);
    EXPECT_EQ(data->sortColumn(), std::nullopt);
    EXPECT_TRUE(sortedColumns().isEmpty());
    ASSERT_NE(host->filterBarView(), nullptr);
    for (const FilterCondition &condition : host->filterBarView()->conditions())
        EXPECT_TRUE(condition.value.isEmpty()) << condition.field.toStdString() << " = " << condition.value.toStdString();
    for (const FilterCondition &condition : data->filterConditions())
        EXPECT_TRUE(condition.value.isEmpty());
}

// Following a foreign key to a table already open in the same schema reselects that tab.
TEST(TableContentViewControllerPostgreSQLTest, AForeignKeyToAnOpenTableReselectsIt)
{
    VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
    LoggedChinookRole role;
    HostedTabs tabs(connectedInstance(DatabaseType::postgres, role.uri(), nullptr, QStringLiteral("public")));
    // Hiding a tab cancels its load: each loads while shown.
    auto *artists = tabs.open(QStringLiteral("artist"));
    ASSERT_TRUE(HostedTabs::waitLoaded(artists));
    auto *albums = tabs.open(QStringLiteral("album"));
    ASSERT_TRUE(HostedTabs::waitLoaded(albums));
    ASSERT_TRUE(pumpUntil([&] { return albums->coordinator()->totalCount() > 0; }));
    ASSERT_EQ(tabs.instance->selectedTab(), albums->tab());

    TableCoordinator *grid = albums->coordinator();
    const QRect cell = grid->tableView()->visualRect(grid->index(0, grid->columnIndex(QStringLiteral("artist_id"))));
    ASSERT_TRUE(cell.isValid());
    QTest::mouseClick(grid->tableView()->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 6, cell.center().y()));
    ASSERT_TRUE(pumpUntil([&] { return tabs.instance->selectedTab() == artists->tab(); }));
    EXPECT_EQ(tabs.instance->tabs().size(), 2);
}

// A commit that fails after the user switched away is reported when the tab comes back, once;
// the bar's busy state ends and the edit stays pending.
TEST(TableContentViewControllerPostgreSQLTest, ACommitFailingWhileHiddenIsShownOnceOnReturn)
{
    VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
    LoggedChinookRole role;
    HostedTabs tabs(connectedInstance(DatabaseType::postgres, role.uri(), nullptr, QStringLiteral("public")));
    auto *host = tabs.open(QStringLiteral("artist"));
    ASSERT_TRUE(HostedTabs::waitLoaded(host));
    ASSERT_TRUE(pumpUntil([&] { return host->floatingBarHostingView() != nullptr; }));
    const auto &data = host->dataController();
    data->modificationTracker().updateCell(0, QStringLiteral("name"), QStringLiteral("Renamed"), cellText(host, 0, QStringLiteral("name")),
                                           QStringLiteral("character varying"));

    auto commit = host->floatingBarHostingView()->bar()->inputs().onCommitModifications();
    EXPECT_TRUE(data->isProcessingUpdates());
    tabs.hideAll();
    wait(std::move(commit));
    EXPECT_FALSE(data->isProcessingUpdates());
    settle(50);
    EXPECT_TRUE(tabs.closeAlerts().isEmpty()) << "nothing is shown while the tab is away";
    EXPECT_TRUE(data->showingErrorAlert()) << "the flag stays raised";

    tabs.show(host);
    EXPECT_EQ(tabs.closeAlerts(), QStringList{QStringLiteral("Operation Failed")});
    EXPECT_FALSE(data->showingErrorAlert());
    tabs.hideAll();
    tabs.show(host);
    EXPECT_TRUE(tabs.closeAlerts().isEmpty());
    EXPECT_TRUE(data->modificationTracker().hasModifications());
}

// A table that vanished: one "Error" alert and the grid keeps its page. In schema mode a failed
// load raises nothing; the next grid refresh in content mode reports it.
TEST(TableContentViewControllerPostgreSQLTest, AVanishedTableGivesOneErrorAndNoneWhileInSchemaMode)
{
    VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
    LoggedChinookRole role;
    // Made in the shared test database, keyed per process: chinook's own tables stay as they are.
    const QString table = QStringLiteral("vorn_tcv_gone_%1").arg(QCoreApplication::applicationPid());
    const pg::Connection admin = pg::connect(pg::env("VORN_TEST_PG_DATABASE"));
    struct DropAtEnd {
        PGconn *admin;
        QString table;
        ~DropAtEnd()
        {
            try {
                pg::exec(admin, QStringLiteral("DROP TABLE IF EXISTS %1").arg(table));
            } catch (...) {
            }
        }
    } dropAtEnd{admin.get(), table};
    pg::exec(admin.get(), QStringLiteral("DROP TABLE IF EXISTS %1; CREATE TABLE %1 (id int PRIMARY KEY, label text);"
                                         "INSERT INTO %1 VALUES (1, 'one'), (2, 'two'); GRANT SELECT ON %1 TO %2")
                              .arg(table, role.name));
    HostedTabs tabs(connectedInstance(DatabaseType::postgres, role.uri(pg::env("VORN_TEST_PG_DATABASE")), nullptr, QStringLiteral("public")));
    auto *host = tabs.open(table);
    ASSERT_TRUE(HostedTabs::waitLoaded(host));
    const auto &data = host->dataController();
    pg::exec(admin.get(), QStringLiteral("DROP TABLE %1").arg(table));

    const auto refresh = [&] {
        data->scheduleLoadOrSubscribe({.forceFetch = true}, true);
        EXPECT_TRUE(pumpUntil([&] { return !data->hasLoadingTask() && data->viewState().kind() == Kind::error; }));
        settle(50);
    };
    refresh();
    EXPECT_EQ(tabs.closeAlerts(), QStringList{QStringLiteral("Error")});
    EXPECT_EQ(host->coordinator()->totalCount(), 2) << "the grid keeps the cached page";

    EXPECT_TRUE(tabs.window->consumes(Qt::Key_E, Qt::ControlModifier));
    settle();
    ASSERT_EQ(host->coordinator(), nullptr);
    EXPECT_NE(qobject_cast<SchemaModeView *>(host->currentContentView()), nullptr);
    refresh();
    EXPECT_TRUE(tabs.closeAlerts().isEmpty());

    EXPECT_TRUE(tabs.window->consumes(Qt::Key_E, Qt::ControlModifier));
    settle();
    ASSERT_NE(host->coordinator(), nullptr);
    refresh();
    EXPECT_EQ(tabs.closeAlerts(), QStringList{QStringLiteral("Error")});
}
