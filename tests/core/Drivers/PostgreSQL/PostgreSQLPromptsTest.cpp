#include "Drivers/PostgreSQL/PostgreSQLDriver.h"

#include "support/ErrorOf.h"
#include "PostgreSQLTestServer.h"
#include "support/TestSupport.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace vorn {
namespace {

namespace pg = test::postgres;
using test::errorOf;

const QString database = QStringLiteral("vorn_prompts");

PostgreSQLDriver::Options fixedClock()
{
    PostgreSQLDriver::Options options;
    options.clock = [] { return QDateTime(QDate(2025, 3, 1), QTime(18, 30), QTimeZone(9 * 3600)); };
    return options;
}

class PostgreSQLPromptsTest : public testing::Test {
protected:
    void SetUp() override
    {
        VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
        pg::ensureDatabase(database, [](PGconn *connection) {
            pg::exec(connection, QStringLiteral(R"SQL(
                CREATE TABLE orders (id serial PRIMARY KEY, note text);
                CREATE VIEW order_notes AS SELECT note FROM orders;
                CREATE FUNCTION add(a integer, b integer) RETURNS integer LANGUAGE sql AS 'SELECT a + b';
                CREATE SCHEMA sales;
                CREATE TABLE sales.orders (id int4 NOT NULL, total numeric DEFAULT 0);
            )SQL"));
        });
    }
};

TEST_F(PostgreSQLPromptsTest, QuickActionListsThePublicSchemaAndEndsWithTheDate)
{
    PostgreSQLDriver driver(fixedClock());
    EXPECT_EQ(errorOf(driver.buildAICommandPromptSystemPrompt(QStringLiteral("anything"))).message(),
              QStringLiteral("Failed to list tables: No active connection"));
    test::wait(driver.connect(pg::uri(database)));
    const QString prompt = test::wait(driver.buildAICommandPromptSystemPrompt(QStringLiteral("anything")));
    EXPECT_TRUE(prompt.startsWith(QStringLiteral(
        "You are a PostgreSQL query assistant for a desktop database client's CMD+K quick action. Your output is "
        "inserted directly into a SQL editor, so respond with only the SQL query as plain text. Your output must be "
        "valid, executable PostgreSQL.\n\n<available_tables>\n- order_notes (view)\n- orders (table)\n"
        "- add(a integer, b integer) (function)\n</available_tables>\n\n<instructions>\n1. For new queries,")))
        << prompt.toStdString();
    EXPECT_TRUE(prompt.contains(QStringLiteral(
        "12. If you need column-level detail for a table, call the get_table_schema tool.\n</instructions>\n\n<examples>\n")));
    EXPECT_TRUE(prompt.endsWith(QStringLiteral(
        "<output>\nSELECT * FROM \"users\" WHERE \"age\" > 30;\n</output>\n</example>\n</examples>\n\n"
        "Current date: 2025-03-01T09:30:00Z")))
        << prompt.toStdString();
}

TEST_F(PostgreSQLPromptsTest, SearchPromptDescribesTheTable)
{
    PostgreSQLDriver driver(fixedClock());
    const QString head = QStringLiteral(
        "You are a PostgreSQL query assistant. Your primary task is to convert natural language user queries into "
        "valid PostgreSQL SQL queries.\n\nCore Responsibilities:\n- Convert the user query into a PostgreSQL SQL "
        "query.\n- Return ONLY the SQL query without explanation.\n- Optimize the query for best performance.\n- "
        "Support all PostgreSQL operators and query features.\n\n# Database Schema\nThe current table schema is:\n");
    const QString tailStart = QStringLiteral("\n\n# Output Format\nReturn ONLY the PostgreSQL SQL query.\n");
    const QString end = QStringLiteral(
        "- Only generate SELECT queries. Do not create UPDATE, DELETE, INSERT, or any data-modifying queries.\n\n"
        "Current Date: 2025-03-01T09:30:00Z");
    const auto description = [&](const QString &prompt) {
        EXPECT_TRUE(prompt.startsWith(head)) << prompt.toStdString();
        EXPECT_TRUE(prompt.endsWith(end)) << prompt.toStdString();
        const qsizetype tail = prompt.indexOf(tailStart, head.size());
        return prompt.mid(head.size(), tail - head.size()).toStdString();
    };

    // Unreachable: the table is named and the rest is built around it.
    EXPECT_EQ(description(test::wait(driver.buildSystemPrompt(QStringLiteral("orders"), std::nullopt))),
              "No schema found for orders\n");
    test::wait(driver.connect(pg::uri(database)));
    EXPECT_EQ(description(test::wait(driver.buildSystemPrompt(QStringLiteral("orders"), std::nullopt))),
              "Table: orders\nSchema: public\nColumns:\n"
              "id: int4 NOT NULL DEFAULT nextval('orders_id_seq'::regclass)\nnote: text NULL");
    EXPECT_EQ(description(test::wait(driver.buildSystemPrompt(QStringLiteral("orders"), QStringLiteral("sales")))),
              "Table: orders\nSchema: sales\nColumns:\nid: int4 NOT NULL\ntotal: numeric NULL DEFAULT 0");
    EXPECT_EQ(description(test::wait(driver.buildSystemPrompt(QStringLiteral("missing"), QStringLiteral("sales")))),
              "Table: missing\nSchema: sales\nColumns:\n");
}

} // namespace
} // namespace vorn
