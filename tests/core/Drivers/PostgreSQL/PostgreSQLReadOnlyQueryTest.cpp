#include "Drivers/PostgreSQL/PostgreSQLDriver.h"

#include "PostgreSQLTestServer.h"
#include "support/ErrorOf.h"
#include "support/ServerReachableFolder.h"
#include "support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace vorn {
namespace {

namespace pg = test::postgres;
using test::errorOf;

// The guarded data lives in a database of its own that nothing here may change, so parallel
// runs share it.
class PostgreSQLReadOnlyQueryTest : public testing::Test {
protected:
    void SetUp() override
    {
        VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
        pg::ensureDatabase(database, [](PGconn *connection) {
            pg::exec(connection, QStringLiteral("CREATE TABLE t (id int PRIMARY KEY, v text);"
                                                "INSERT INTO t VALUES (1, 'a'), (2, 'b'), (3, 'c');"
                                                "CREATE SEQUENCE s;"
                                                "CREATE FUNCTION wipe() RETURNS void LANGUAGE sql AS 'DELETE FROM t';"
                                                "CREATE PROCEDURE wipe_and_commit() LANGUAGE plpgsql AS "
                                                "$$ BEGIN DELETE FROM t; COMMIT; END $$;"));
        });
        test::wait(driver.connect(pg::uri(database)));
    }
    void TearDown() override
    {
        if (!IsSkipped())
            test::wait(driver.disconnect());
    }
    QString readBack(const QString &sql)
    {
        auto connection = pg::connect(database);
        return pg::exec(connection.get(), sql);
    }

    const QString database = QStringLiteral("vorn_readonly_guard");
    PostgreSQLDriver driver;
};

TEST_F(PostgreSQLReadOnlyQueryTest, WritesFailAndTheDataStaysAsItWas)
{
    const test::ServerReachableFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString copy = folder.file(QStringLiteral("copy"));
    const QStringList texts = {
        QStringLiteral("  delete from t"),
        QStringLiteral("/* x */ DELETE FROM t"),
        QStringLiteral("WITH d AS (DELETE FROM t RETURNING *) SELECT * FROM d"),
        QStringLiteral("SELECT 1; DROP TABLE t"),
        QStringLiteral("COMMIT; DELETE FROM t"),
        QStringLiteral("END; DELETE FROM t"),
        QStringLiteral("SET default_transaction_read_only = off; DELETE FROM t"),
        QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ WRITE; DELETE FROM t"),
        QStringLiteral("SET TRANSACTION READ WRITE; DELETE FROM t"),
        QStringLiteral("SELECT set_config('transaction_read_only', 'off', true), wipe()"),
        QStringLiteral("DO $$ BEGIN SET TRANSACTION READ WRITE; DELETE FROM t; END $$"),
        QStringLiteral("CALL wipe_and_commit()"),
        QStringLiteral("SELECT wipe()"),
        QStringLiteral("UPDATE t SET v = 'z'"),
        QStringLiteral("INSERT INTO t VALUES (9, 'x')"),
        QStringLiteral("TRUNCATE t"),
        QStringLiteral("CREATE TABLE u (x int)"),
        QStringLiteral("ALTER TABLE t ADD COLUMN w int"),
        QStringLiteral("SELECT nextval('s')"),
        QStringLiteral("VACUUM t"),
        QStringLiteral("VACUUM INTO '%1'").arg(folder.file(QStringLiteral("vacuum"))),
        QStringLiteral("PREPARE TRANSACTION 'x'"),
        QStringLiteral("/* c */ COPY (SELECT 1) TO PROGRAM 'touch %1'").arg(copy),
        QStringLiteral("COPY t TO '%1'").arg(copy),
    };
    for (const QString &text : texts) {
        const DatabaseError error = errorOf(driver.executeReadOnlyQuery(text, std::nullopt));
        EXPECT_EQ(error.code(), DatabaseError::Code::operationFailed) << text.toStdString();
    }
    EXPECT_EQ(readBack(QStringLiteral("SELECT string_agg(v, ',' ORDER BY id) FROM t")), QStringLiteral("a,b,c"));
    EXPECT_EQ(readBack(QStringLiteral("SELECT count(*) FROM information_schema.columns WHERE table_name = 't'")),
              QStringLiteral("2"));
    EXPECT_EQ(readBack(QStringLiteral("SELECT count(*) FROM pg_class WHERE relname = 'u'")), QStringLiteral("0"));
    EXPECT_EQ(readBack(QStringLiteral("SELECT last_value || ',' || is_called FROM s")), QStringLiteral("1,false"));
    // The server runs on this computer and may write in the folder.
    EXPECT_TRUE(folder.isEmpty());
}

TEST_F(PostgreSQLReadOnlyQueryTest, ReadsRunAndTheSessionIsLeftAsItWas)
{
    const QList<QueryResult> results = test::wait(driver.executeReadOnlyQuery(
        QStringLiteral("SELECT count(*) AS n FROM t; SHOW transaction_read_only; EXPLAIN SELECT * FROM t"), std::nullopt));
    ASSERT_EQ(results.size(), 3);
    EXPECT_EQ(results[0].rawValue(0, QStringLiteral("n")), DatabaseValue::ofInt64(3));
    EXPECT_EQ(results[1].rawValue(0, QStringLiteral("transaction_read_only")), DatabaseValue::ofString("on"));

    // Settings, prepared statements and session locks of the text do not outlive it, so the
    // pooled connection writes again for the raw path.
    test::wait(driver.executeReadOnlyQuery(
        QStringLiteral("SET search_path = pg_catalog; PREPARE p AS SELECT 1; SELECT pg_advisory_lock(42)"), std::nullopt));
    errorOf(driver.executeReadOnlyQuery(QStringLiteral("DELETE FROM t"), std::nullopt));
    const QList<QueryResult> after = test::wait(driver.executeRawQuery(
        QStringLiteral("SHOW default_transaction_read_only; SHOW search_path;"
                       "SELECT count(*) AS held FROM pg_locks WHERE locktype = 'advisory' AND pid = pg_backend_pid();"
                       "SELECT count(*) AS prepared FROM pg_prepared_statements;"
                       "CREATE TEMP TABLE scratch (x int); INSERT INTO scratch VALUES (1); DROP TABLE scratch"),
        std::nullopt));
    EXPECT_EQ(after[0].rawValue(0, QStringLiteral("default_transaction_read_only")), DatabaseValue::ofString("off"));
    EXPECT_EQ(after[1].rawValue(0, QStringLiteral("search_path")), DatabaseValue::ofString("\"$user\", public"));
    EXPECT_EQ(after[2].rawValue(0, QStringLiteral("held")), DatabaseValue::ofInt64(0));
    EXPECT_EQ(after[3].rawValue(0, QStringLiteral("prepared")), DatabaseValue::ofInt64(0));
}

TEST_F(PostgreSQLReadOnlyQueryTest, AnOpenTransactionOfTheRawPathIsNotJoined)
{
    test::wait(driver.executeRawQuery(QStringLiteral("BEGIN; UPDATE t SET v = 'pending' WHERE id = 1"), std::nullopt));
    // A separate session: the pending change is not seen, and COMMIT there commits nothing.
    const auto seen = test::wait(driver.executeReadOnlyQuery(QStringLiteral("SELECT v FROM t WHERE id = 1"), std::nullopt));
    EXPECT_EQ(seen[0].rawValue(0, QStringLiteral("v")), DatabaseValue::ofString("a"));
    errorOf(driver.executeReadOnlyQuery(QStringLiteral("COMMIT"), std::nullopt));
    test::wait(driver.executeRawQuery(QStringLiteral("ROLLBACK"), std::nullopt));
    EXPECT_EQ(readBack(QStringLiteral("SELECT v FROM t WHERE id = 1")), QStringLiteral("a"));
}

} // namespace
} // namespace vorn
