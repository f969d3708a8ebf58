/*
 * Feeds whole scripts to executeRawQuery and checks how they are split, what each statement
 * returns, where errors point and what stays in the file. Results come back as a list with one
 * entry per statement, in script order. All calls in a test share one connected driver, so a
 * transaction opened by one call is still open in the next. The file's contents are checked
 * separately with SQLiteTestFiles::cli.
 */
#include "Drivers/SQLite/SQLiteDriver.h"
#include "SQLiteTestFiles.h"
#include "core/Database/ValuePrinters.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using test::SQLiteTestFiles;
using test::errorOf;
using test::wait;

class SQLiteDriverStatementsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        file_ = files_.makeDatabase(QStringLiteral("script.db"), "CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT);");
        wait(driver_.connect(SQLiteTestFiles::bookmark(file_)));
    }
    // For scripts that should succeed. Tests that expect a failure call executeRawQuery through
    // errorOf instead.
    QList<QueryResult> run(const QString &script) { return wait(driver_.executeRawQuery(script, std::nullopt)); }

    SQLiteTestFiles files_;
    SQLiteDriver driver_;
    QString file_;
};

TEST_F(SQLiteDriverStatementsTest, SplitsWhereSQLiteEndsEachStatement)
{
    struct Case {
        const char *script;
        qsizetype results;
    };
    // Empty statements and comments add no result, but a script with nothing to run still gives
    // one, so callers get a list that is not empty. Semicolons inside quotes or comments do not
    // split.
    const QList<Case> cases = {
        {"SELECT 1; SELECT 2", 2},
        {"", 1},
        {" ;; ; \n", 1},
        {"SELECT 'a;b', \"v;\" FROM t; SELECT 'it''s'", 2},
        {"-- only a comment", 1},
        {"SELECT 1; -- trailing comment with a ' quote", 1},
        {"SELECT 1 /* ; inside */ ; /* between */ SELECT 2;", 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(run(QString::fromUtf8(c.script)).size(), c.results) << c.script;

    const QList<QueryResult> two = run(QStringLiteral("SELECT 1 AS one; SELECT 'it''s' AS s"));
    ASSERT_EQ(two[0].columns.size(), 1);
    // The column is reported as TEXT although the value stays an integer; an expression such as 1
    // has no declared type in SQLite.
    EXPECT_EQ(two[0].columns[0].dataType, u"TEXT");
    EXPECT_EQ(two[0].rawValue(0, QStringLiteral("one")), DatabaseValue::ofInt(1));
    EXPECT_EQ(two[1].rawValue(0, QStringLiteral("s")), DatabaseValue::ofString(QStringLiteral("it's")));
}

TEST_F(SQLiteDriverStatementsTest, RunsATriggerWithInnerSemicolons)
{
    // Cutting at every semicolon would break the trigger body apart. The script holds four
    // statements: two CREATEs, an INSERT that fires the trigger, and a SELECT that finds the two
    // audit rows it wrote.
    const QList<QueryResult> results = run(QStringLiteral(
        "CREATE TABLE audit(msg TEXT);\n"
        "CREATE TRIGGER t_insert AFTER INSERT ON t BEGIN\n"
        "  INSERT INTO audit VALUES ('added ' || NEW.v);\n"
        "  INSERT INTO audit VALUES ('second; with semicolon');\n"
        "END;\n"
        "INSERT INTO t(v) VALUES ('x');\n"
        "SELECT msg FROM audit ORDER BY rowid;"));
    ASSERT_EQ(results.size(), 4);
    EXPECT_TRUE(results[0].columns.isEmpty());
    EXPECT_EQ(results[3].totalCount, 2);
    EXPECT_EQ(results[3].rawValue(1, QStringLiteral("msg")), DatabaseValue::ofString(QStringLiteral("second; with semicolon")));
}

TEST_F(SQLiteDriverStatementsTest, StopsAtTheFirstFailureKeepingEarlierWork)
{
    // FORM is misspelled on purpose. The first INSERT stays in the file and the third statement is
    // never reached. FORM starts at index 43, so the reported position is 44.
    const QString script = QStringLiteral("INSERT INTO t(v) VALUES ('kept'); SELECT * FORM t; INSERT INTO t(v) VALUES ('never')");
    const DatabaseError error = errorOf(driver_.executeRawQuery(script, std::nullopt));
    EXPECT_EQ(error.code(), DatabaseError::Code::operationFailed);
    EXPECT_EQ(error.message(), u"Failed to execute statement: SQLITE_ERROR: near \"FORM\": syntax error");
    // Where SQLite names the token, the error points at it: 1-based characters into the script.
    EXPECT_EQ(error.position(), script.indexOf(u"FORM") + 1);
    // The error holds the full script, not just the failing statement, which is what the position
    // counts into.
    EXPECT_EQ(error.query(), script);
    EXPECT_EQ(SQLiteTestFiles::cli(file_, QStringLiteral("SELECT group_concat(v) FROM t")), u"kept");

    // Characters, not UTF-8 bytes, on a later line; and no position where SQLite gives none.
    const QString accented = QStringLiteral("SELECT 'ééé';\nSELECT nope FROM t");
    // nope is at index 21, so the position is 22; counting bytes would give 25, as each é takes
    // two in UTF-8.
    const DatabaseError unknown = errorOf(driver_.executeRawQuery(accented, std::nullopt));
    EXPECT_EQ(unknown.message(), u"Failed to execute statement: SQLITE_ERROR: no such column: nope");
    EXPECT_EQ(unknown.position(), accented.indexOf(u"nope") + 1);
    // Id 1 is already taken by the 'kept' row, so this fails while running and not while being
    // parsed, and there is no token to point at.
    const DatabaseError constraint =
        errorOf(driver_.executeRawQuery(QStringLiteral("INSERT INTO t(id, v) VALUES (1, 'a'), (1, 'b')"), std::nullopt));
    EXPECT_FALSE(constraint.position().has_value()) << constraint.message().toStdString();
    EXPECT_FALSE(constraint.query().has_value());

    // A SELECT that finds no rows still counts as a result, but comes back without columns.
    const QList<QueryResult> empty = run(QStringLiteral("SELECT * FROM t WHERE id < 0"));
    ASSERT_EQ(empty.size(), 1);
    EXPECT_TRUE(empty[0].columns.isEmpty());
}

// If each call committed its own work, the pending row would survive the ROLLBACK and the count
// would be 1.
TEST_F(SQLiteDriverStatementsTest, ATransactionSpansCalls)
{
    run(QStringLiteral("BEGIN"));
    run(QStringLiteral("INSERT INTO t(v) VALUES ('pending')"));
    run(QStringLiteral("ROLLBACK"));
    EXPECT_EQ(SQLiteTestFiles::cli(file_, QStringLiteral("SELECT count(*) FROM t")), u"0");
}

} // namespace
} // namespace vorn
