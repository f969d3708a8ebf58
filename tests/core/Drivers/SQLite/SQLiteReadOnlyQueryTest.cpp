#include "Drivers/SQLite/SQLiteDriver.h"
#include "Drivers/SQLite/SQLiteScriptRunner.h"
#include "SQLiteTestFiles.h"
#include "support/ErrorOf.h"

#include <QFile>

#include <gtest/gtest.h>

namespace vorn {
namespace {

using test::SQLiteTestFiles;
using test::errorOf;
using test::wait;

class SQLiteReadOnlyQueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        file_ = files_.makeDatabase(QStringLiteral("guarded.db"),
                                    "CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT);"
                                    "INSERT INTO t(v) VALUES ('a'), ('b'), ('c');");
        wait(driver_.connect(SQLiteTestFiles::bookmark(file_)));
    }
    QList<QueryResult> readOnly(const QString &script) { return wait(driver_.executeReadOnlyQuery(script, std::nullopt, QueryOrigin::untyped)); }

    SQLiteTestFiles files_;
    SQLiteDriver driver_;
    QString file_;
};

TEST_F(SQLiteReadOnlyQueryTest, WritesFailAndLeaveTheFileAsItWas)
{
    const QString copy = files_.path(QStringLiteral("copy.db"));
    const QString other = files_.path(QStringLiteral("other.db"));
    const QStringList scripts = {
        QStringLiteral("  delete from t"),
        QStringLiteral("/* x */ DELETE FROM t"),
        QStringLiteral("WITH d AS (SELECT 1) DELETE FROM t"),
        QStringLiteral("SELECT 1; DROP TABLE t"),
        QStringLiteral("COMMIT; DELETE FROM t"),
        QStringLiteral("BEGIN; DELETE FROM t"),
        QStringLiteral("SAVEPOINT s; DELETE FROM t"),
        QStringLiteral("PRAGMA query_only = 0; DELETE FROM t"),
        QStringLiteral("PRAGMA query_only = false"),
        QStringLiteral("PRAGMA journal_mode = WAL"),
        QStringLiteral("PRAGMA user_version = 7"),
        QStringLiteral("INSERT INTO t(v) VALUES ('x') RETURNING id"),
        QStringLiteral("UPDATE t SET v = 'z'"),
        QStringLiteral("CREATE TABLE u(x)"),
        QStringLiteral("CREATE TEMP TABLE u(x)"),
        QStringLiteral("VACUUM"),
        QStringLiteral("VACUUM INTO '%1'").arg(copy),
        QStringLiteral("ATTACH '%1' AS o").arg(other),
        QStringLiteral("SELECT load_extension('x')"),
        QStringLiteral("PRAGMA optimize"),
    };
    const QByteArray before = SQLiteTestFiles::checksum(file_);
    for (const QString &script : scripts) {
        const DatabaseError error = errorOf(driver_.executeReadOnlyQuery(script, std::nullopt, QueryOrigin::untyped));
        EXPECT_EQ(error.code(), DatabaseError::Code::operationFailed) << script.toStdString();
    }
    EXPECT_EQ(SQLiteTestFiles::checksum(file_), before);
    EXPECT_EQ(SQLiteTestFiles::cli(file_, QStringLiteral("SELECT group_concat(v) FROM t; PRAGMA user_version;")),
              QStringLiteral("a,b,c\n0"));
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_FALSE(QFile::exists(other));

    // The refusal names the statement it stopped at.
    const DatabaseError refused = errorOf(driver_.executeReadOnlyQuery(QStringLiteral("SELECT 1; DELETE FROM t"), std::nullopt, QueryOrigin::untyped));
    EXPECT_EQ(refused.message(), SQLiteScriptRunner::readOnlyRefused);
    EXPECT_EQ(refused.query(), std::optional<QString>(QStringLiteral("DELETE FROM t")));
}

TEST_F(SQLiteReadOnlyQueryTest, ReadsRunAndTheConnectionWritesAgainAfterwards)
{
    const QList<QueryResult> results =
        readOnly(QStringLiteral("SELECT count(*) AS n FROM t; PRAGMA table_info(t); EXPLAIN QUERY PLAN SELECT * FROM t"));
    ASSERT_EQ(results.size(), 3);
    EXPECT_EQ(results[0].rawValue(0, QStringLiteral("n")), DatabaseValue::ofInt(3));
    EXPECT_EQ(results[1].rows.size(), 2);
    EXPECT_EQ(readOnly(QString()).size(), 1);

    // Neither query-only mode nor the authorizer outlives the run, also after a refusal.
    errorOf(driver_.executeReadOnlyQuery(QStringLiteral("DELETE FROM t"), std::nullopt, QueryOrigin::untyped));
    wait(driver_.executeRawQuery(QStringLiteral("PRAGMA user_version = 3; INSERT INTO t(v) VALUES ('d')"), std::nullopt));
    EXPECT_EQ(SQLiteTestFiles::cli(file_, QStringLiteral("SELECT count(*) FROM t; PRAGMA user_version;")),
              QStringLiteral("4\n3"));
}

TEST_F(SQLiteReadOnlyQueryTest, AnOpenTransactionOfAnEarlierTextIsNeitherEndedNorCommitted)
{
    wait(driver_.executeRawQuery(QStringLiteral("BEGIN; INSERT INTO t(v) VALUES ('pending')"), std::nullopt));
    errorOf(driver_.executeReadOnlyQuery(QStringLiteral("COMMIT"), std::nullopt, QueryOrigin::untyped));
    EXPECT_EQ(readOnly(QStringLiteral("SELECT count(*) AS n FROM t"))[0].rawValue(0, QStringLiteral("n")),
              DatabaseValue::ofInt(4));
    wait(driver_.executeRawQuery(QStringLiteral("ROLLBACK"), std::nullopt));
    EXPECT_EQ(SQLiteTestFiles::cli(file_, QStringLiteral("SELECT count(*) FROM t")), QStringLiteral("3"));
}

// SQLite counts a statement read-only even when it reads a pragma that acts or hands the
// full-text module a C pointer: neither the read-only path nor a page query (AI search's) runs
// them, and the user's full-text searches and statistics stay as they were.
TEST_F(SQLiteReadOnlyQueryTest, ActingFunctionsAndPragmasAreRefusedOnTheReadOnlyAndPagePaths)
{
    // Statistics gone stale (one row counted, 5,001 there), which pragma optimize would rewrite.
    wait(driver_.executeRawQuery(
        QStringLiteral("CREATE VIRTUAL TABLE f USING fts3(body); INSERT INTO f VALUES ('hello world');"
                       "CREATE TABLE big(id INTEGER PRIMARY KEY, v TEXT); CREATE INDEX big_v ON big(v);"
                       "INSERT INTO big(v) VALUES ('x'); ANALYZE;"
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000)"
                       " INSERT INTO big(v) SELECT 'v' || i FROM n"),
        std::nullopt));
    const QByteArray before = SQLiteTestFiles::checksum(file_);
    const auto page = [&](const QString &text) {
        return driver_.findDocuments({.collection = QStringLiteral("big"),
                                      .filter = {{QStringLiteral("rawQuery"), DatabaseValue::ofString(text)}},
                                      .skip = 0,
                                      .limit = 300});
    };
    const QStringList texts = {
        QStringLiteral("SELECT fts3_tokenizer('simple', zeroblob(8)) AS t"),
        QStringLiteral("SELECT fts3_tokenizer('simple', x'4141414141410000') AS t"),
        QStringLiteral("SELECT hex(fts3_tokenizer('simple')) AS address"),
        QStringLiteral("SELECT * FROM pragma_optimize WHERE (SELECT count(*) FROM big WHERE v = 'x') >= 0"),
    };
    for (const QString &text : texts) {
        EXPECT_EQ(errorOf(driver_.executeReadOnlyQuery(text, std::nullopt, QueryOrigin::untyped)).code(), DatabaseError::Code::operationFailed)
            << text.toStdString();
        EXPECT_EQ(errorOf(page(text)).code(), DatabaseError::Code::operationFailed) << text.toStdString();
    }
    EXPECT_EQ(SQLiteTestFiles::checksum(file_), before);
    const QList<QueryResult> found = wait(driver_.executeRawQuery(
        QStringLiteral("SELECT count(*) AS n FROM f WHERE f MATCH 'hello'"), std::nullopt));
    EXPECT_EQ(found[0].rawValue(0, QStringLiteral("n")), DatabaseValue::ofInt(1));
    // Reads of pragmas that only read still page.
    EXPECT_EQ(wait(page(QStringLiteral("SELECT name FROM pragma_table_info('big')"))).rawRows.size(), 2);
}

} // namespace
} // namespace vorn
