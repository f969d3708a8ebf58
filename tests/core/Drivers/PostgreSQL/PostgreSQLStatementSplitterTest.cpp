/*
 * Checks how a text of several SQL statements is cut at its semicolons, one table row per text. A
 * single parameterized test converts a row's text and expected statements from UTF-8 and compares
 * the two lists. The expected statements carry no closing semicolon and no outer white space, and
 * a piece that holds only blanks or comments yields nothing.
 */
#include "Drivers/PostgreSQL/PostgreSQLDriver.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

struct Case {
    const char *text;
    // An empty list means the text has nothing to send, as with ";;;".
    std::vector<const char *> statements;
};

class StatementSplitterTable : public testing::TestWithParam<Case> {};

TEST_P(StatementSplitterTable, Splits)
{
    const Case &c = GetParam();
    QStringList expected;
    for (const char *statement : c.statements)
        expected.append(QString::fromUtf8(statement));
    // The comparison is exact: a missing or reordered statement fails the row, and so does one
    // stray space.
    EXPECT_EQ(PostgreSQLDriver::splitSQLStatements(QString::fromUtf8(c.text)), expected);
}

// In $$a$b$$ the lone $ does not close the quotation, while $1 in the PREPARE row opens none, so
// the semicolon after it still splits.
INSTANTIATE_TEST_SUITE_P(
    PostgreSQLStatementSplitter, StatementSplitterTable,
    testing::Values(
        Case{"SELECT 1; SELECT 2;", {"SELECT 1", "SELECT 2"}},
        Case{"", {}}, Case{"   \n\t ", {}}, Case{";;;", {}},
        Case{"SELECT 'a;b'", {"SELECT 'a;b'"}},
        Case{"SELECT \"a;b\" FROM t; SELECT 2", {"SELECT \"a;b\" FROM t", "SELECT 2"}},
        Case{"SELECT 'it''s; here'; SELECT 2", {"SELECT 'it''s; here'", "SELECT 2"}},
        Case{"CREATE FUNCTION f() RETURNS int AS $$ SELECT 1; $$ LANGUAGE sql; SELECT f()",
             {"CREATE FUNCTION f() RETURNS int AS $$ SELECT 1; $$ LANGUAGE sql", "SELECT f()"}},
        Case{"DO $body$ BEGIN PERFORM 1; END $body$; SELECT 2", {"DO $body$ BEGIN PERFORM 1; END $body$", "SELECT 2"}},
        Case{"SELECT $$a$b$$; SELECT 2", {"SELECT $$a$b$$", "SELECT 2"}},
        Case{"PREPARE p AS SELECT $1 ; EXECUTE p(1)", {"PREPARE p AS SELECT $1", "EXECUTE p(1)"}},
        // Comments: an apostrophe or a semicolon inside them is only text.
        Case{"SELECT 1; -- don't stop; here\nSELECT 2", {"SELECT 1", "-- don't stop; here\nSELECT 2"}},
        Case{"SELECT 1 /* a; /* nested; */ 'b */; SELECT 2", {"SELECT 1 /* a; /* nested; */ 'b */", "SELECT 2"}},
        Case{"SELECT 1; -- trailing note", {"SELECT 1"}},
        Case{"/* only a comment */", {}},
        Case{"SELECT a-b; SELECT 2", {"SELECT a-b", "SELECT 2"}},
        // E'' strings take backslash escapes; ordinary strings do not.
        Case{"SELECT E'it\\'s; x'; SELECT 2", {"SELECT E'it\\'s; x'", "SELECT 2"}},
        Case{"SELECT 'a\\'; SELECT 2", {"SELECT 'a\\'", "SELECT 2"}},
        Case{"SELECT e'\\\\'; SELECT 2", {"SELECT e'\\\\'", "SELECT 2"}},
        Case{"SELECT note'x'", {"SELECT note'x'"}},
        // An open quotation runs to the end.
        Case{"SELECT 'open; SELECT 2", {"SELECT 'open; SELECT 2"}}));

} // namespace
} // namespace vorn
