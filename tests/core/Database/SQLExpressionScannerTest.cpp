/*
 * Runs a table of texts through isSingleExpression, which must accept one value or expression and
 * refuse text that adds a clause, statement or comment or leaves a quote or bracket open. The
 * verdict depends on the dialect, because quoting and comment rules differ. requireSingleDefault
 * turns a refusal into a DatabaseError.
 */
#include "Database/DatabaseError.h"
#include "Database/SQLExpressionScanner.h"

#include <gtest/gtest.h>

using namespace vorn;

namespace {

struct ExpressionCase {
    SQLDialect dialect;
    const char *text;
    bool single;
};

const char *name(SQLDialect dialect)
{
    // Anything but SQLite and PostgreSQL prints as mysql, which suffices for the three dialects in
    // the table.
    return dialect == SQLDialect::sqlite ? "sqlite" : dialect == SQLDialect::postgresql ? "postgresql" : "mysql";
}

} // namespace

TEST(SQLExpressionScannerTest, OneValueOrExpressionInEachEnginesQuoting)
{
    const SQLDialect my = SQLDialect::mysql, pg = SQLDialect::postgresql, lite = SQLDialect::sqlite;
    // Some verdicts hinge on the dialect. In 5--3 MySQL sees two minus signs, because its comment
    // needs whitespace after the dashes, while PostgreSQL starts a comment there. A backslash
    // escapes a quote in PostgreSQL's E'...' but not in a plain string, so 'it\'s, x' closes right
    // after the backslash. Inside $q$ a bare $$ is ordinary text, since only the same tag closes
    // the string.
    const ExpressionCase cases[] = {
        // Literals and expressions, commas and semicolons inside quotes or brackets.
        {my, "0", true},
        {my, "CURRENT_TIMESTAMP", true},
        {my, "'a, b'", true},
        {my, "'a; b'", true},
        {my, "'it''s, fine'", true},
        {my, "'a\\\\b'", true},
        {my, "\"a, b\"", true},
        {my, "`a,b`", true},
        {my, "(concat('a', 'b'))", true},
        {my, "5--3", true},
        {pg, "now()", true},
        {pg, "'{1,2}'::int[]", true},
        {pg, "ARRAY[1, 2]", true},
        {pg, "E'it\\'s, fine'", true},
        {pg, "$$a, b$$", true},
        {pg, "$q$a; b $$ c$q$", true},
        {pg, "\"a,b\"", true},
        {pg, "coalesce($1, 0)", true},
        {lite, "'a, b'", true},
        {lite, "[a, b]", true},
        {lite, "`a;b`", true},
        {lite, "(1 + 2)", true},
        // A second clause or statement, however it is dressed.
        {my, "0, DROP COLUMN name", false},
        {my, "0; DROP TABLE t", false},
        {my, "(0), DROP COLUMN name", false},
        {my, "0 /*!, DROP COLUMN name */", false},
        {my, "0 # note", false},
        {my, "0 -- note", false},
        // Read without backslash escapes (a server mode), the string ends early.
        {my, "'\\', DROP COLUMN x, '", false},
        {my, "'it\\'s, x'", false},
        {pg, "0, DROP COLUMN name", false},
        {pg, "'it\\'s, x'", false},
        {pg, "$$a$$, DROP COLUMN b", false},
        {pg, "5--3", false},
        {pg, "ARRAY[1, 2", false},
        {lite, "0, b INT", false},
        {lite, "[a], b", false},
        {lite, "0 /* x */", false},
        // Unclosed or stray quotes and brackets.
        {my, "'open", false},
        {my, "`open", false},
        {my, "(1", false},
        {my, "1)", false},
        {pg, "$x$never closed", false},
        {pg, "(1]", false},
        {lite, "[open", false},
    };
    for (const ExpressionCase &c : cases)
        EXPECT_EQ(SQLExpressionScanner::isSingleExpression(QString::fromUtf8(c.text), c.dialect), c.single)
            << name(c.dialect) << ": " << c.text;
}

TEST(SQLExpressionScannerTest, ARefusedDefaultSaysWhy)
{
    // Having no default at all is acceptable.
    EXPECT_NO_THROW(SQLExpressionScanner::requireSingleDefault(std::nullopt, SQLDialect::mysql));
    // Caught by hand so that both the code and the message can be checked; ADD_FAILURE covers a
    // call that returns normally.
    try {
        SQLExpressionScanner::requireSingleDefault(QStringLiteral("0, DROP COLUMN name"), SQLDialect::mysql);
        ADD_FAILURE() << "no error";
    } catch (const DatabaseError &error) {
        EXPECT_EQ(error.code(), DatabaseError::Code::configurationError);
        EXPECT_EQ(error.message(), "The default must be a single value or expression");
    }
}
