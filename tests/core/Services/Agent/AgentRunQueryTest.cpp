/*
 * Runs the agent's run_query tool against real PostgreSQL, MySQL and SQLite databases to show that
 * writes don't get through while reads do. Each engine's test fills an Engine with a connection,
 * two reading queries and a list of writes, and expectReadOnly takes the readings before and after
 * trying them all. The last test starts three queries on one connection before waiting for any, to
 * show that answers for different databases don't get mixed up.
 */
#include "Services/Agent/NotebookAgentEngine.h"

#include "AgentTestSupport.h"
#include "Concurrency/SharedFuture.h"
#include "core/Drivers/MySQL/MySQLTestServer.h"
#include "core/Drivers/PostgreSQL/PostgreSQLTestServer.h"
#include "core/Drivers/SQLite/SQLiteTestFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;
namespace pg = vorn::test::postgres;
namespace my = vorn::test::mysql;

namespace {

// run_query on each SQL engine: the prefix refusal first, then only the driver's read-only path,
// so that write forms the prefix test misses fail and leave the rows as they were.
struct Engine {
    std::shared_ptr<Connection> connection;
    // A read of the guarded table's row count, and write forms aimed at it.
    QString count;
    // A write may be turned away by the prefix test or by the database; the check accepts both.
    QStringList writes;
    // A read that changes with any row's values, so that an UPDATE or REPLACE keeping the count
    // is seen too.
    QString fingerprint;
};

// Goes through executeToolCall as a model's call would, so the answer is the text the model would
// read, errors included.
QString run(NotebookAgentEngine &engine, const Engine &target, const QString &query)
{
    QVariantMap arguments{{QStringLiteral("query"), query}};
    return wait(engine.executeToolCall({QStringLiteral("c"), QStringLiteral("run_query"), arguments}, {target.connection}, {}));
}

// The two readings are compared as whole answers, so the target's data must not be changed by
// anyone else while this runs.
void expectReadOnly(const Engine &target, const QString &rows)
{
    NotebookAgentEngine engine;
    const QString before = run(engine, target, target.count);
    // The line breaks around the expected number make it a whole table row: "\n275\n" doesn't
    // match 1275 or 2750.
    EXPECT_TRUE(before.contains(rows)) << before.toStdString();
    const QString values = run(engine, target, target.fingerprint);
    // Without this check a broken fingerprint query would give the same error text twice, and the
    // comparison at the end would pass without having read a row.
    EXPECT_FALSE(values.startsWith(QStringLiteral("Error executing query: "))) << values.toStdString();
    for (const QString &write : target.writes) {
        const QString answer = run(engine, target, write);
        EXPECT_TRUE(answer == NotebookAgentEngine::readOnlyRefusal() || answer.startsWith(QStringLiteral("Error executing query: ")))
            << write.toStdString() << " -> " << answer.toStdString();
    }
    EXPECT_EQ(run(engine, target, target.count), before);
    // Catches what the count can't: an UPDATE of every name leaves 275 rows but changes this
    // value.
    EXPECT_EQ(run(engine, target, target.fingerprint), values);
}

} // namespace

TEST(AgentRunQueryTest, PostgreSQLWritesAreRefusedOrFailAndReadsStillWork)
{
    VORN_REQUIRE_SERVER("VORN_TEST_PG_HOST");
    const QString database = pg::chinookDatabase();
    // Several writes hide behind a harmless start: a WITH whose inner part deletes, a leading
    // comment, a second statement after SELECT 1. GRANT touches no row, so for it the answer is
    // the only evidence. The fingerprint sorts by artist_id inside the aggregate, because a hash
    // over joined text would otherwise depend on the order in which rows are read.
    const Engine postgres{savedConnection(DatabaseType::postgres, pg::uri(database), "pg", database),
                          "SELECT count(*) AS n FROM artist",
                          {"DELETE FROM artist", "WITH d AS (DELETE FROM artist RETURNING *) SELECT count(*) FROM d",
                           "/* hi */ DELETE FROM artist", "SELECT 1; DELETE FROM artist", "DO $$ BEGIN DELETE FROM artist; END $$",
                           "GRANT ALL ON artist TO PUBLIC", "MERGE INTO artist a USING (SELECT 9999 AS id) s ON a.artist_id = s.id WHEN NOT MATCHED THEN INSERT VALUES (9999, 'x')",
                           "UPDATE artist SET name = 'x'", "WITH u AS (UPDATE artist SET name = 'x' RETURNING 1) SELECT count(*) FROM u"},
                          "SELECT md5(string_agg(artist_id || ':' || name, ',' ORDER BY artist_id)) AS h FROM artist"};
    expectReadOnly(postgres, QStringLiteral("\n275\n"));
}

TEST(AgentRunQueryTest, MySQLWritesAreRefusedOrFailAndReadsStillWork)
{
    VORN_REQUIRE_SERVER("VORN_TEST_MYSQL_HOST");
    my::ensureChinook();
    // REPLACE on an existing id leaves the count at 275, so a write that got through would show in
    // the fingerprint alone. A sum doesn't depend on row order, so this one needs no sorting.
    const Engine mysql{savedConnection(DatabaseType::mysql, my::uri(QStringLiteral("Chinook")), "my", QStringLiteral("Chinook")),
                       "SELECT count(*) AS n FROM Artist",
                       {"DELETE FROM Artist", "REPLACE INTO Artist VALUES (1, 'x')", "/* hi */ UPDATE Artist SET Name = 'x'",
                        "SELECT 1; DELETE FROM Artist"},
                       "SELECT SUM(CRC32(CONCAT(ArtistId, ':', Name))) AS h FROM Artist"};
    expectReadOnly(mysql, QStringLiteral("\n275\n"));
}

TEST(AgentRunQueryTest, SQLiteWritesAreRefusedOrFailAndReadsStillWork)
{
    SQLiteTestFiles files;
    // The fingerprint weighs each name's length by its id: if artist 1 has a name of five
    // characters, replacing it with 'x' lowers the sum by 1 * (5 - 1) = 4.
    const Engine sqlite{savedConnection(DatabaseType::sqlite, SQLiteTestFiles::bookmark(files.chinookCopy()), "lite"),
                        "SELECT count(*) AS n FROM Artist",
                        {"DELETE FROM Artist", "WITH d AS (SELECT 1) DELETE FROM Artist", "REPLACE INTO Artist VALUES (1, 'x')",
                         "SELECT 1; DELETE FROM Artist", "VACUUM INTO '" + files.path("copy.sqlite") + "'",
                         "UPDATE Artist SET Name = 'x'"},
                        "SELECT sum(ArtistId * length(Name)) AS l, min(Name) AS a, max(Name) AS z FROM Artist"};
    expectReadOnly(sqlite, QStringLiteral("\n275\n"));
    // VACUUM INTO writes a new file and leaves the rows alone, so neither reading could reveal it.
    EXPECT_FALSE(QFile::exists(files.path("copy.sqlite")));
}

TEST(AgentRunQueryTest, TwoQueriesOfOneRoundOnTwoDatabasesEachGetTheirOwnRows)
{
    VORN_REQUIRE_SERVER("VORN_TEST_PG_HOST");
    const QString database = pg::chinookDatabase();
    NotebookAgentEngine engine;
    const AgentConnections connections{savedConnection(DatabaseType::postgres, pg::uri(database), "pg", database)};
    // Starts a call without waiting for it. The result is wrapped so that it can be held while
    // further calls are started.
    const auto start = [&](const char *arguments) {
        return SharedFuture<QString>(engine.executeToolCall({"c", "run_query", toolArguments(arguments)}, connections, {}));
    };
    // The sleep keeps this query running while the next ones are started, so that the calls
    // overlap.
    const auto chinook = start("{\"query\": \"SELECT current_database() AS db, pg_sleep(0.2)::text AS s\"}");
    // database_name overrides the connection's default database for this call; the third call
    // leaves it out and must land on the default again.
    const auto postgres = start("{\"query\": \"SELECT current_database() AS db, pg_sleep(0.2)::text AS s\", \"database_name\": \"postgres\"}");
    const auto again = start("{\"query\": \"SELECT current_database() AS db\"}");
    // The leading line break ties the match to the first column of a row, and the space after it
    // to the end of the value, so a longer database name with the same start doesn't match. The
    // third query has a single column, so its check goes without the space.
    EXPECT_TRUE(wait(chinook.value()).contains(QStringLiteral("\n") + database + QStringLiteral(" ")));
    EXPECT_TRUE(wait(postgres.value()).contains(QStringLiteral("\npostgres ")));
    EXPECT_TRUE(wait(again.value()).contains(QStringLiteral("\n") + database));
}
