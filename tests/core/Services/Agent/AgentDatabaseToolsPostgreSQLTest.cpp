/*
 * Runs the notebook agent's database tools against a real PostgreSQL server and checks both their
 * answers and how they use connections. Tests call a tool by name with JSON arguments, and the
 * engine answers with text, errors included. The engine gets its drivers from a recording factory,
 * so the shared log shows how many were made and when they connected, switched database or
 * disconnected. The session keeps one open driver between calls, so the order of calls within a
 * test matters.
 */
#include "Services/Agent/NotebookAgentEngine.h"

#include "AgentTestSupport.h"
#include "RecordingDriver.h"
#include "core/Drivers/PostgreSQL/PostgreSQLTestServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;
namespace pg = vorn::test::postgres;

namespace {

// The agent's tools on the chinook sample in the PostgreSQL server scripts/test starts, through
// recorded real drivers.
class AgentDatabaseToolsPostgreSQLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VORN_REQUIRE_SERVER("VORN_TEST_PG_HOST");
        // Its tables and schemas are listed and compared: a database no other test changes.
        database = pg::chinookDatabase(QStringLiteral("vorn_chinook_agent_tools"));
        // The factory shares the log with the test, so events can still be read after the engine
        // is gone.
        engine = std::make_unique<NotebookAgentEngine>(NotebookAgentEngine::Options{.driverFactory = RecordingDriver::factory(log)});
        chinook = savedConnection(DatabaseType::postgres, pg::uri(database), QStringLiteral("Chinook"), database);
    }

    // Runs one tool call to its end. An empty connection list stands for chinook alone, so this
    // helper cannot show what a tool does with no connections.
    QString run(const QString &name, const QByteArray &arguments, AgentConnections connections = {})
    {
        if (connections.empty())
            connections = {chinook};
        return wait(engine->executeToolCall({QStringLiteral("c"), name, toolArguments(arguments.constData())}, connections, {}));
    }
    // Given as bytes, so that it can be spliced into the JSON arguments.
    QByteArray id() const { return chinook->keychainId().toUtf8(); }
    // The session's record of its open driver, or nullopt when none has been opened.
    std::optional<AgentDriverSession::Connected> connected() { return wait(engine->driverSession().connected()); }

    QString database;
    // made counts the drivers created. take() returns the events since the last take and empties
    // the list, but leaves made as it is.
    std::shared_ptr<RecordingDriver::Log> log = std::make_shared<RecordingDriver::Log>();
    std::unique_ptr<NotebookAgentEngine> engine;
    std::shared_ptr<Connection> chinook;
};

} // namespace

TEST_F(AgentDatabaseToolsPostgreSQLTest, ListsTablesAndDescribesATable)
{
    const QString tables = run("list_tables", "{\"connection_keychain_id\": \"" + id() + "\", \"schema_name\": \"public\"}");
    EXPECT_TRUE(tables.startsWith(QStringLiteral("Tables in Chinook:\nAvailable schemas: "))) << tables.toStdString();
    EXPECT_TRUE(tables.contains(QStringLiteral("public"))) << tables.toStdString();
    // The line break before and the bracket after each name make it match a whole entry, not part
    // of a longer name.
    EXPECT_TRUE(tables.contains(QStringLiteral("\n- album (")) && tables.contains(QStringLiteral("\n- track ("))) << tables.toStdString();
    // An id that names no chosen connection falls back to the first one for list_tables only.
    EXPECT_EQ(run("list_tables", "{\"connection_keychain_id\": \"nobody\", \"schema_name\": \"public\"}"), tables);
    // Describing a table from the wrong connection would mislead, so here an unknown id is an
    // error.
    EXPECT_EQ(run("get_table_schema", "{\"connection_keychain_id\": \"nobody\", \"table_name\": \"album\"}"), QStringLiteral("Error: No connection available"));
    // Twelve characters reach just into the connection's name, enough to show that empty arguments
    // still list chinook.
    EXPECT_EQ(run("list_tables", "{}", {}).left(12), QStringLiteral("Tables in Ch"));

    const QString schema = run("get_table_schema", "{\"table_name\": \"album\", \"schema_name\": \"public\"}");
    EXPECT_TRUE(schema.startsWith(QStringLiteral("Table: album\nSchema: public\nColumns (3):\n- album_id: int4 [PK] NOT NULL\n"))) << schema.toStdString();
    // The reference names the table alone, without the column that the other schema text adds.
    EXPECT_TRUE(schema.contains(QStringLiteral("- artist_id: int4 [FK -> artist] NOT NULL\n"))) << schema.toStdString();
    EXPECT_EQ(run("get_table_schema", "{}"), QStringLiteral("Error: table_name is required"));

    const QString databases = run("list_databases", "{}");
    EXPECT_TRUE(databases.startsWith(QStringLiteral("Databases on Chinook:\n- "))) << databases.toStdString();
    // The first entry directly follows the heading's colon, so the name is looked for in both
    // positions.
    EXPECT_TRUE(databases.contains(QStringLiteral("\n- ") + database) || databases.contains(QStringLiteral(":\n- ") + database));
    // All of it through one driver on one connection and database.
    EXPECT_EQ(log->made, 1);
}

TEST_F(AgentDatabaseToolsPostgreSQLTest, RunQueryRefusesWriteKeywordsWithoutConnecting)
{
    // A keyword is caught in upper or lower case, after leading blanks, and with no space behind
    // it, as in dropTABLE.
    for (const char *query : {"DELETE FROM album", "  \n delete from album", "INSERT INTO artist VALUES (1000, 'x')", "dropTABLE"}) {
        // Dumping the query through the JSON library escapes its line break, so the arguments stay
        // valid JSON.
        EXPECT_EQ(run("run_query", QByteArray("{\"query\": ") + nlohmann::json(query).dump().c_str() + "}"), NotebookAgentEngine::readOnlyRefusal())
            << query;
    }
    // No driver was made, so the refusal comes from the query text alone, before a connection is
    // opened.
    EXPECT_EQ(log->made, 0);
    EXPECT_FALSE(connected());
    EXPECT_EQ(run("run_query", "{}"), QStringLiteral("Error: query is required"));
}

TEST_F(AgentDatabaseToolsPostgreSQLTest, SessionReusesItsDriverAndReplacesItOnlyAfterTheNewOneConnected)
{
    const QString schema = "{\"table_name\": \"album\", \"schema_name\": \"public\"}";
    run("get_table_schema", schema.toUtf8());
    run("get_table_schema", schema.toUtf8());
    // The number is the driver's place in the order of creation. Two calls left one connect and
    // one switch, so the second call reused the driver.
    EXPECT_EQ(log->take(), (QStringList{"connected 1", "switched 1 " + database}));
    EXPECT_EQ(log->made, 1);

    // Another database on the same connection: a new driver, the old one closed afterwards.
    const QString other = run("list_tables", "{\"database_name\": \"postgres\"}");
    EXPECT_FALSE(other.contains(QStringLiteral("- album ("))) << other.toStdString();
    // The old driver is closed last, so the session has a working one throughout the change.
    EXPECT_EQ(log->take(), (QStringList{"connected 2", "switched 2 postgres", "disconnected 1"}));
    EXPECT_EQ(connected()->databaseName, QStringLiteral("postgres"));

    // A connection that cannot be opened leaves the open driver and its record alone.
    auto broken = savedConnection(DatabaseType::postgres, pg::uri(database, QStringLiteral("nobody"), QStringLiteral("wrong")), "Broken", database);
    const QString refused = run("list_tables", "{}", {broken});
    EXPECT_TRUE(refused.startsWith(QStringLiteral("Error listing tables: "))) << refused.toStdString();
    EXPECT_EQ(connected()->databaseName, QStringLiteral("postgres"));
    // Both the database and the connection id are checked, since the session's record consists of
    // the two together.
    EXPECT_EQ(connected()->keychainId, chinook->keychainId());
    // The refused driver never connected, so it logs nothing, and no disconnect of driver 2
    // appears either.
    EXPECT_EQ(log->take(), QStringList{});
}

TEST_F(AgentDatabaseToolsPostgreSQLTest, AFailedDatabaseSwitchFailsTheCallAndRecordsNothing)
{
    run("get_table_schema", "{\"table_name\": \"album\", \"schema_name\": \"public\"}");
    // Drops the events of the first driver, so that the next check sees only those of the failing
    // call.
    log->take();
    const QString answer = run("get_table_schema", "{\"table_name\": \"album\", \"database_name\": \"no_such_database\"}");
    EXPECT_TRUE(answer.startsWith(QStringLiteral("Error getting schema for album: "))) << answer.toStdString();
    // Driver 2 connected but has no "switched" entry, because the database does not exist. It is
    // closed again, and driver 1 is not touched.
    EXPECT_EQ(log->take(), (QStringList{"connected 2", "disconnected 2"}));
    EXPECT_EQ(connected()->databaseName, database);
    // The session still answers for chinook with its first driver.
    EXPECT_TRUE(run("get_table_schema", "{\"table_name\": \"album\", \"schema_name\": \"public\"}").startsWith(QStringLiteral("Table: album")));
    // No new events, so the answer came through driver 1 without connecting again.
    EXPECT_EQ(log->take(), QStringList{});
}

// The session holds one driver, while these calls want chinook, then postgres, then chinook. Each
// must read its own database even though another call asks for a different one.
TEST_F(AgentDatabaseToolsPostgreSQLTest, InterleavedCallsOnTwoDatabasesEachReadTheirOwn)
{
    AgentConnections connections{chinook};
    // All three calls are started before the first wait, so that they overlap instead of running
    // one after the other.
    auto first = SharedFuture<QString>(engine->executeToolCall(
        {"a", "list_tables", toolArguments("{\"schema_name\": \"public\"}")}, connections, {}));
    auto second = SharedFuture<QString>(engine->executeToolCall(
        {"b", "list_tables", toolArguments("{\"schema_name\": \"public\", \"database_name\": \"postgres\"}")}, connections, {}));
    auto third = SharedFuture<QString>(engine->executeToolCall(
        {"c", "get_table_schema", toolArguments("{\"table_name\": \"album\", \"schema_name\": \"public\"}")}, connections, {}));
    const QString chinookTables = wait(first.value());
    const QString postgresTables = wait(second.value());
    EXPECT_TRUE(chinookTables.contains(QStringLiteral("\n- album ("))) << chinookTables.toStdString();
    // Only chinook has an album table, so its absence here shows that the second call did not read
    // through the first one's driver.
    EXPECT_FALSE(postgresTables.contains(QStringLiteral("\n- album ("))) << postgresTables.toStdString();
    EXPECT_TRUE(wait(third.value()).startsWith(QStringLiteral("Table: album")));
}

TEST_F(AgentDatabaseToolsPostgreSQLTest, ChartToolsCheckThePlanAgainstTheRealTable)
{
    // The arguments that name the real table, shared by the calls that go through create.
    const QByteArray direct = "\"connection_keychain_id\": \"" + id() + "\", \"connection_name\": \"Chinook\", \"database_name\": \"" + database.toUtf8()
                              + "\", \"schema_name\": \"public\", \"table_name\": \"invoice\"";
    // Clears the queue before each call, so that what is pending afterwards comes from that call
    // alone.
    const auto create = [&](const QByteArray &rest, const char *type = "postgres") {
        engine->clearPendingCreations();
        return run("create_chart_block", "{" + direct + ", \"database_type\": \"" + type + "\", " + rest + "}");
    };
    // The request goes beyond what is kept: its row limit is too high, and its second filter has
    // no value. Neither makes the call fail.
    EXPECT_EQ(create("\"title\": \"By country\", \"chart_type\": \"pie\", \"x_axis_column\": \"billing_country\", \"y_axis_columns\": [\"invoice_id\"], "
                     "\"row_limit\": 1000, \"filters\": [{\"field\": \"total\", \"operator\": \"greater than\", \"value\": \"5\"}, {\"field\": \"total\", \"operator\": \"=\"}]"),
              QStringLiteral("Chart block 'By country' created: Pie chart on invoice (x: billing_country, y: invoice_id)"));
    ASSERT_EQ(engine->pendingBlockCreations().size(), 1);
    const ChartBlockConfig config = *engine->pendingBlockCreations().first().config;
    EXPECT_EQ(config.fields.value("xAxis"), QStringList{"billing_country"});
    EXPECT_EQ(config.fields.value("yAxis"), QStringList{"invoice_id"});
    // No aggregation was asked for, and invoice_id comes out as a count.
    EXPECT_EQ(config.aggregation("yAxis", "invoice_id"), AggregationFunction::count);
    // The 1000 rows asked for are cut to 500.
    EXPECT_EQ(config.rowLimit, 500);
    EXPECT_EQ(config.databaseType, QStringLiteral("postgres"));
    // Of the two filters sent, the one without a value is dropped.
    ASSERT_EQ(config.filters.size(), 1);
    EXPECT_EQ(config.filters[0].filterOperator, ChartFilterOperator::greaterThan);

    // Reports the missing columns of both axes at once, x before y. total exists, so it is not
    // listed.
    EXPECT_EQ(create("\"title\": \"T\", \"chart_type\": \"bar\", \"x_axis_column\": \"month\", \"y_axis_columns\": [\"sales\", \"total\"]"),
              QStringLiteral("Error: Invalid chart field plan for public.invoice. These columns do not exist: month, sales.\nValid columns: invoice_id, customer_id, "
                             "invoice_date, billing_address, billing_city, billing_state, billing_country, billing_postal_code, total.\nIf the requested "
                             "metric lives in another table, inspect that table or create a query block and chart its output instead of inventing a column."));
    // The column exists, but average needs a numeric one and billing_country is varchar.
    EXPECT_EQ(create("\"title\": \"T\", \"chart_type\": \"bar\", \"x_axis_column\": \"billing_city\", \"y_axis_columns\": [\"billing_country\"], "
                     "\"aggregations\": {\"billing_country\": \"average\"}"),
              QStringLiteral("Error: sum and average require numeric columns. Invalid measure columns: billing_country (varchar)."));
    EXPECT_EQ(create("\"title\": \"T\", \"chart_type\": \"bar\", \"x_axis_column\": \"billing_city\", \"y_axis_columns\": [\"total\"]", "mysql"),
              QStringLiteral("Error: database_type 'mysql' does not match connection 'Chinook', whose database_type is 'postgres'. Copy the exact value from <available_connections>."));
    // create emptied the queue before its last call, so the refused chart was not queued.
    EXPECT_TRUE(engine->pendingBlockCreations().isEmpty());

    engine->clearPendingCreations();
    // Creating a chart does not fall back to the first connection when the id is unknown, as
    // list_tables does.
    EXPECT_EQ(run("create_chart_block", "{\"title\": \"T\", \"chart_type\": \"bar\", \"x_axis_column\": \"x\", \"y_axis_columns\": [\"y\"], "
                                        "\"connection_keychain_id\": \"other\", \"connection_name\": \"c\", \"database_type\": \"postgres\", "
                                        "\"database_name\": \"d\", \"table_name\": \"t\"}"),
              QStringLiteral("Error: Unknown connection_keychain_id 'other'. Use one of the values from <available_connections>."));
    // A chart on a query's output needs no connection or table arguments, and its columns are
    // accepted without a lookup.
    EXPECT_EQ(run("create_chart_block", "{\"title\": \"T\", \"chart_type\": \"groupedColumn\", \"x_axis_column\": \"status\", \"y_axis_columns\": [\"n\"], "
                                        "\"source_query_output\": \"sales\", \"row_limit\": 20, \"filters\": [{\"field\": \"n\", \"operator\": \"equals\"}]}"),
              QStringLiteral("Chart block 'T' created from query output 'sales': Grouped column (x: status, y: n)"));
    // The refused call before this one queued nothing, so the first entry is the chart from the
    // query output.
    const BlockCreationRequest fromQuery = engine->pendingBlockCreations().first();
    EXPECT_EQ(fromQuery.sourceQueryOutputName, QStringLiteral("sales"));
    // The output's name also stands in for the table name.
    EXPECT_EQ(fromQuery.config->tableName, QStringLiteral("sales"));
    EXPECT_TRUE(fromQuery.config->filters.isEmpty());
    EXPECT_EQ(run("update_chart_block", "{\"block_id\": \"nope\", \"title\": \"T\"}"), QStringLiteral("Error: block_id is required and must be a valid UUID"));
    // A fresh UUID passes the format check but matches no block, so the call gets as far as the
    // lookup.
    const QString missing = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The error writes the id in upper case, whatever case it was sent in.
    EXPECT_EQ(run("update_chart_block", ("{\"block_id\": \"" + missing + "\", \"title\": \"T\", \"chart_type\": \"bar\", \"x_axis_column\": \"x\", "
                                         "\"y_axis_columns\": [\"y\"], \"source_query_output\": \"s\"}").toUtf8()),
              "Error: No block with block_id '" + missing.toUpper() + "' exists in this notebook. Call list_notebook_blocks for the current block_id values.");
}

TEST_F(AgentDatabaseToolsPostgreSQLTest, TheLastDriverIsDisconnectedWhenTheEngineGoesAway)
{
    run("get_table_schema", "{\"table_name\": \"album\", \"schema_name\": \"public\"}");
    log->take();
    // Destroying the engine is what closes the driver; no tool call does it here.
    engine.reset();
    QStringList events;
    // The disconnect finishes after the destructor returns, so the event loop has to run until it
    // is logged.
    EXPECT_TRUE(pumpUntil([&] {
        // Each take empties the log, so the events are gathered here rather than read again
        // afterwards.
        events << log->take();
        return !events.isEmpty();
    }));
    EXPECT_EQ(events, QStringList{"disconnected 1"});
}
