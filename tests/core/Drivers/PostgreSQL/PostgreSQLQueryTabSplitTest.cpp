#include "Drivers/PostgreSQL/PostgreSQLDriver.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// The query tab's statements, as the server's parser cuts the text; where it cannot read the
// text, as its scanner does, pieces joined where the grammar reads them as one.
struct Case {
    QString text;
    std::vector<const char *> statements;
};

class QueryTabSplitTable : public testing::TestWithParam<Case> {};

TEST_P(QueryTabSplitTable, Splits)
{
    const Case &c = GetParam();
    QStringList expected;
    for (const char *statement : c.statements)
        expected.append(QString::fromUtf8(statement));
    EXPECT_EQ(PostgreSQLDriver::splitSQLStatements(c.text), expected) << c.text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    PostgreSQLQueryTabSplit, QueryTabSplitTable,
    testing::Values(
        Case{QString::fromUtf8("SELECT 1; SELECT 2;"), {"SELECT 1", "SELECT 2"}},
        Case{QString(), {}}, Case{QString::fromUtf8("   \n\t "), {}}, Case{QString::fromUtf8(";;;"), {}},
        Case{QString::fromUtf8("SELECT 'a;b'"), {"SELECT 'a;b'"}},
        Case{QString::fromUtf8("SELECT \"a;b\" FROM t; SELECT 2"), {"SELECT \"a;b\" FROM t", "SELECT 2"}},
        Case{QString::fromUtf8("SELECT 'it''s; here'; SELECT 2"), {"SELECT 'it''s; here'", "SELECT 2"}},
        Case{QString::fromUtf8("CREATE FUNCTION f() RETURNS int AS $$ SELECT 1; $$ LANGUAGE sql; SELECT f()"),
             {"CREATE FUNCTION f() RETURNS int AS $$ SELECT 1; $$ LANGUAGE sql", "SELECT f()"}},
        Case{QString::fromUtf8("DO $body$ BEGIN PERFORM 1; END $body$; SELECT 2"), {"DO $body$ BEGIN PERFORM 1; END $body$", "SELECT 2"}},
        Case{QString::fromUtf8("SELECT $$a$b$$; SELECT 2"), {"SELECT $$a$b$$", "SELECT 2"}},
        Case{QString::fromUtf8("PREPARE p AS SELECT $1 ; EXECUTE p(1)"), {"PREPARE p AS SELECT $1", "EXECUTE p(1)"}},
        // Comments: an apostrophe or a semicolon inside them is only text.
        Case{QString::fromUtf8("SELECT 1; -- don't stop; here\nSELECT 2"), {"SELECT 1", "-- don't stop; here\nSELECT 2"}},
        Case{QString::fromUtf8("SELECT 1 /* a; /* nested; */ 'b */; SELECT 2"), {"SELECT 1 /* a; /* nested; */ 'b */", "SELECT 2"}},
        Case{QString::fromUtf8("SELECT 1; -- trailing note"), {"SELECT 1"}},
        Case{QString::fromUtf8("/* only a comment */"), {}},
        Case{QString::fromUtf8("SELECT a-b; SELECT 2"), {"SELECT a-b", "SELECT 2"}},
        // E'' strings take backslash escapes; ordinary strings do not.
        Case{QString::fromUtf8("SELECT E'it\\'s; x'; SELECT 2"), {"SELECT E'it\\'s; x'", "SELECT 2"}},
        Case{QString::fromUtf8("SELECT 'a\\'; SELECT 2"), {"SELECT 'a\\'", "SELECT 2"}},
        Case{QString::fromUtf8("SELECT e'\\\\'; SELECT 2"), {"SELECT e'\\\\'", "SELECT 2"}},
        Case{QString::fromUtf8("SELECT note'x'"), {"SELECT note'x'"}},
        // An open quotation runs to the end.
        Case{QString::fromUtf8("SELECT 'open; SELECT 2"), {"SELECT 'open; SELECT 2"}},
        Case{QString::fromUtf8("SELECT 1; SELECT 'open; SELECT 2"), {"SELECT 1", "SELECT 'open; SELECT 2"}},
        Case{QString::fromUtf8("SELECT 1; /* open; SELECT 2"), {"SELECT 1", "/* open; SELECT 2"}},
        // Text the grammar cannot read is cut by the scanner, each statement kept, whether it
        // holds a keyword or not; the grammar joins what it reads as one statement.
        Case{QString::fromUtf8("CREATE FUNCTION two() RETURNS int LANGUAGE sql BEGIN ATOMIC SELECT 1; SELECT 2; END; SELECT two(); SELEC 3;"),
             {"CREATE FUNCTION two() RETURNS int LANGUAGE sql BEGIN ATOMIC SELECT 1; SELECT 2; END", "SELECT two()", "SELEC 3"}},
        Case{QString::fromUtf8("CREATE RULE r AS ON INSERT TO t DO ALSO (INSERT INTO u VALUES (1); INSERT INTO u VALUES (2)); SELEC 2"),
             {"CREATE RULE r AS ON INSERT TO t DO ALSO (INSERT INTO u VALUES (1); INSERT INTO u VALUES (2))", "SELEC 2"}},
        Case{QString::fromUtf8("SELECT $€$;$€$; SELEC 2"), {"SELECT $€$;$€$", "SELEC 2"}},
        Case{QString::fromUtf8("SELECT 1); DELETE FROM t; SELEC 2"), {"SELECT 1)", "DELETE FROM t", "SELEC 2"}},
        Case{QString::fromUtf8("SELECT (; SELECT 2"), {"SELECT (; SELECT 2"}},
        Case{QString::fromUtf8("x; y"), {"x", "y"}},
        // A lone surrogate goes as U+FFFD: the cuts fall where the characters are.
        Case{QStringLiteral("SELECT '") + QString(4, QChar(0xD800)) + QStringLiteral("' AS a; SELECT 2 AS b"),
             {"SELECT '\uFFFD\uFFFD\uFFFD\uFFFD' AS a", "SELECT 2 AS b"}},
        Case{QStringLiteral("SELECT '") + QString(4, QChar(0xDC00)) + QStringLiteral("' AS a; SELEC 2; SELECT 3"),
             {"SELECT '\uFFFD\uFFFD\uFFFD\uFFFD' AS a", "SELEC 2", "SELECT 3"}}));

} // namespace
} // namespace vorn
