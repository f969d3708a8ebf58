/*
 * Checks what the grid's copy commands put on the clipboard, down to the last character. Each test
 * builds a shown grid from a hand-made result, and the fixture's copy helper writes a marker to
 * the clipboard, clicks the rows, runs one command and returns the clipboard text. The clipboard
 * is therefore the state that every step shares, and a marker that comes back means the command
 * wrote nothing. The last test goes further: it runs the copied INSERT statements on a PostgreSQL
 * server and parses the stored floats back to compare them with the originals.
 */
#include "ui/Views/Documents/GridTestSupport.h"

#include "core/Drivers/PostgreSQL/PostgreSQLTestServer.h"

#include <QClipboard>

#include <charconv>
#include <cmath>
#include <limits>

using namespace vorn;
using namespace vorn::test;
namespace pg = vorn::test::postgres;

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// Equal as stored: NaN matches NaN, and -0 does not match 0.
bool sameDouble(double a, double b)
{
    // Plain == is wrong here in both directions: it is false for NaN against NaN and true for -0
    // against 0, so isnan and signbit settle those cases. Floats can be passed too, since widening
    // to double is exact.
    return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

// Parses the whole text as one number, without regard to locale. Number sets the precision that is
// rounded to, so float4 text must be read as float. from_chars also takes nan, inf and infinity in
// any letter case, which covers both the grid's "inf" and PostgreSQL's "Infinity".
template <typename Number>
Number readBack(const QString &text)
{
    // Needs a name, because result.ptr points into this buffer and is compared with its end.
    const std::string digits = text.toStdString();
    // from_chars leaves the value untouched when it fails, so a failed parse returns 0 after the
    // check below has recorded it.
    Number value{};
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The error code alone would let trailing text through: "1.5x" parses as 1.5 with ptr left at
    // the x.
    EXPECT_TRUE(result.ec == std::errc() && result.ptr == digits.data() + digits.size()) << digits;
    return value;
}

// Two rows with one awkward cell for each kind of output: a null, a pipe that Markdown must escape
// and a < that HTML must escape.
QueryResult users(const QString &table = QStringLiteral("users"))
{
    Q_UNUSED(table);
    return page({{"id", "integer"}, {"name", "text"}, {"note", "text"}},
                {{DatabaseValue::ofInt(1), DatabaseValue::ofString("Ann"), DatabaseValue::null()},
                 {DatabaseValue::ofInt(2), DatabaseValue::ofString("Bo|b"), DatabaseValue::ofString("x<y")}});
}

class TableCopyFormatsTest : public ::testing::Test {
protected:
    // Selects rows with the mouse (Ctrl adds) in the order given, then runs a copy command.
    QString copy(ShownGrid &grid, QList<int> rows, void (TableCoordinator::*command)())
    {
        // A known marker, so that text left by an earlier copy cannot pass for new output. Tests
        // expect "before" back when a command refuses to copy.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        bool first = true;
        for (int row : rows) {
            // The first click has no modifier and so replaces the selection left by an earlier
            // call, which lets one grid serve many copies. For {1, 0}, row 1 is clicked plainly
            // and row 0 is added with Ctrl.
            grid.click(row, 0, first ? Qt::NoModifier : Qt::ControlModifier);
            first = false;
        }
        (grid.coordinator.get()->*command)();
        return QApplication::clipboard()->text();
    }

    // As a fixture member it is built before the test body makes its grid and outlives that grid.
    IsolatedSettings settings;
};

// Rows are selected as 1 then 0, yet every expected text starts with row 0. Null is the word NULL
// except in JSON, and in the INSERT it stands without quotes. Markdown is the one format here that
// ends with a newline.
TEST_F(TableCopyFormatsTest, TheWorkedExampleInAllSevenFormats)
{
    ShownGrid grid({.queryResult = users(), .tableName = QStringLiteral("users"), .showPaddingRows = true});
    struct Case {
        void (TableCoordinator::*command)();
        const char *text;
    };
    const QList<Case> cases{
        {&TableCoordinator::copyRowsAsPlainText, "1\tAnn\tNULL\n2\tBo|b\tx<y"},
        {&TableCoordinator::copyRowsAsCSV, "1,Ann,NULL\n2,Bo|b,x<y"},
        {&TableCoordinator::copyRowsAsCSVWithHeader, "id,name,note\n1,Ann,NULL\n2,Bo|b,x<y"},
        {&TableCoordinator::copyRowsAsMarkdown, "| id | name | note |\n| --- | --- | --- |\n| 1 | Ann | NULL |\n| 2 | Bo\\|b | x<y |\n"},
        {&TableCoordinator::copyRowsAsHTML,
         "<table>\n  <thead>\n    <tr><th>id</th><th>name</th><th>note</th></tr>\n  </thead>\n  <tbody>\n"
         "    <tr><td>1</td><td>Ann</td><td>NULL</td></tr>\n    <tr><td>2</td><td>Bo|b</td><td>x&lt;y</td></tr>\n"
         "  </tbody>\n</table>"},
        {&TableCoordinator::copyRowsAsJSON,
         "[\n  {\n    \"id\" : 1,\n    \"name\" : \"Ann\",\n    \"note\" : null\n  },\n"
         "  {\n    \"id\" : 2,\n    \"name\" : \"Bo|b\",\n    \"note\" : \"x<y\"\n  }\n]"},
        {&TableCoordinator::copyRowsAsInsertStatement,
         "INSERT INTO \"users\" (\"id\", \"name\", \"note\") VALUES (1, 'Ann', NULL);\n"
         "INSERT INTO \"users\" (\"id\", \"name\", \"note\") VALUES (2, 'Bo|b', 'x<y');"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(copy(grid, {1, 0}, c.command), QString::fromUtf8(c.text));
    // Only padding rows selected: nothing is copied.
    grid.table()->selectionModel()->clearSelection();
    // The helper is not used for this part, so the marker is set by hand.
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    // The data fills rows 0 and 1, so row 3 is a padding row with no values behind it.
    grid.click(3, 0);
    grid.coordinator->copyRowsAsCSV();
    EXPECT_EQ(QApplication::clipboard()->text(), "kept");
}

TEST_F(TableCopyFormatsTest, RowsGoInIndexOrderAndNamesWithQuotesStayIdentifiers)
{
    QList<QList<std::optional<DatabaseValue>>> rows;
    // The id equals the row index, so the copied ids show which rows were taken and in what order.
    for (int i = 0; i < 6; ++i)
        rows << QList<std::optional<DatabaseValue>>{DatabaseValue::ofInt(i), DatabaseValue::ofString(QStringLiteral("O'Hara"))};
    ShownGrid grid({.queryResult = page({{"id", "integer"}, {"na\"me", "text"}}, rows), .tableName = QStringLiteral("we\"ird")});
    EXPECT_EQ(copy(grid, {5, 1, 3}, &TableCoordinator::copyRowsAsPlainText), "1\tO'Hara\n3\tO'Hara\n5\tO'Hara");
    // Names and values are quoted by different rules: a double quote is doubled inside an
    // identifier, a single quote inside a literal. So we"ird becomes "we""ird" and O'Hara becomes
    // 'O''Hara'.
    EXPECT_EQ(copy(grid, {5}, &TableCoordinator::copyRowsAsInsertStatement),
              "INSERT INTO \"we\"\"ird\" (\"id\", \"na\"\"me\") VALUES (5, 'O''Hara');");
    // The user's column order plays no part.
    grid.table()->horizontalHeader()->moveSection(1, 0);
    // The name column is now shown first, but id still leads. CSV wraps a field that holds a
    // double quote and doubles the quote, so na"me becomes "na""me", while O'Hara needs no
    // quoting.
    EXPECT_EQ(copy(grid, {2}, &TableCoordinator::copyRowsAsCSVWithHeader), "id,\"na\"\"me\"\n2,O'Hara");
}

// A text copied as an INSERT literal stays one literal on its engine: MySQL and MariaDB read a
// backslash as an escape, so there backslashes are doubled too; other engines' output only
// doubles quotes.
TEST_F(TableCopyFormatsTest, InsertLiteralsHoldQuotesAndBackslashesOnEveryEngine)
{
    // text is the stored value; standard and mysql are the complete literals expected for it,
    // outer quotes included.
    struct Value {
        const char *text;
        const char *standard;
        const char *mysql;
    };
    // C++ escaping doubles each backslash once more, so the second text is C:\temp\new. The last
    // two show why quotes alone are not enough on MySQL: there a single backslash before the
    // closing quote would escape it, and the literal would run on past its end. Elsewhere the
    // backslash is an ordinary character and stays single.
    const QList<Value> values{
        {"O'Hara", "'O''Hara'", "'O''Hara'"},
        {"C:\\temp\\new", "'C:\\temp\\new'", "'C:\\\\temp\\\\new'"},
        {"ends in \\", "'ends in \\'", "'ends in \\\\'"},
        {"\\'); DROP TABLE victim; -- ", "'\\''); DROP TABLE victim; -- '", "'\\\\''); DROP TABLE victim; -- '"},
    };
    QList<QList<std::optional<DatabaseValue>>> rows;
    for (const Value &value : values)
        rows << QList<std::optional<DatabaseValue>>{DatabaseValue::ofString(QString::fromUtf8(value.text))};
    // The empty entry stands for a grid that reports no engine, which must write the standard
    // form.
    QList<std::optional<DatabaseType>> engines{std::nullopt};
    for (const DatabaseType engine : allDatabaseTypes)
        engines << engine;
    for (const auto &engine : engines) {
        SCOPED_TRACE(engine ? rawValue(*engine).toStdString() : "no engine");
        ShownGrid grid({.queryResult = page({{"v", "text"}}, rows), .tableName = QStringLiteral("t"),
                        .databaseType = [engine] { return engine; }});
        for (int row = 0; row < values.size(); ++row) {
            const Value &value = values.at(row);
            // An empty optional compares unequal to mysql, so the grid without an engine takes the
            // standard text. One row is selected at a time, so exactly one statement is expected.
            EXPECT_EQ(copy(grid, {row}, &TableCoordinator::copyRowsAsInsertStatement),
                      QStringLiteral("INSERT INTO \"t\" (\"v\") VALUES (%1);")
                          .arg(QString::fromUtf8(engine == DatabaseType::mysql ? value.mysql : value.standard)))
                << value.text;
        }
    }
}

TEST_F(TableCopyFormatsTest, ValuesByKind)
{
    // The keys are given as b then a, but both expected texts list a first.
    DatabaseValue::Object object{{"b", DatabaseValue::ofString("a/b")}, {"a", DatabaseValue::ofArray({DatabaseValue::null(), DatabaseValue::ofBool(true)})}};
    // The last cell is nullopt, not a null value: the row has no value for that column. It still
    // copies as NULL, or null in JSON, so the column is not dropped.
    const QueryResult result = page({{"d", "double"}, {"flag", "boolean"}, {"when", "timestamp"}, {"bytes", "bytea"}, {"doc", "jsonb"}, {"missing", "text"}},
                                    {{DatabaseValue::ofDouble(2.0), DatabaseValue::ofBool(true),
                                      DatabaseValue::ofDate(DatabaseDate::fromDateTime(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC))),
                                      DatabaseValue::ofData("hi"), DatabaseValue::ofObject(object), std::nullopt}});
    ShownGrid grid({.queryResult = result, .tableName = QStringLiteral("t")});
    // Bytes are written as base64, so "hi" becomes aGk=. The date is written in UTC, and the
    // document becomes a single quoted text.
    EXPECT_EQ(copy(grid, {0}, &TableCoordinator::copyRowsAsInsertStatement),
              "INSERT INTO \"t\" (\"d\", \"flag\", \"when\", \"bytes\", \"doc\", \"missing\") VALUES "
              "(2, TRUE, '2024-05-06T07:08:09Z', 'aGk=', '{a: [NULL, true], b: a/b}', NULL);");
    // JSON keys come out sorted, so bytes leads although d is the first column, and the slash in
    // a/b is escaped.
    EXPECT_EQ(copy(grid, {0}, &TableCoordinator::copyRowsAsJSON),
              "[\n  {\n    \"bytes\" : \"aGk=\",\n    \"d\" : 2,\n    \"doc\" : {\n      \"a\" : [\n        null,\n        true\n      ],\n"
              "      \"b\" : \"a\\/b\"\n    },\n    \"flag\" : true,\n    \"missing\" : null,\n    \"when\" : \"2024-05-06T07:08:09Z\"\n  }\n]");
}

TEST_F(TableCopyFormatsTest, ANumberWithoutJSONFormCopiesNothing)
{
    ShownGrid grid({.queryResult = page({{"x", "double"}}, {{DatabaseValue::ofDouble(std::nan(""))}}), .tableName = QStringLiteral("t")});
    // JSON has no way to write NaN, so the marker is still there. The plain text copy of the same
    // row shows that the selection itself was fine.
    EXPECT_EQ(copy(grid, {0}, &TableCoordinator::copyRowsAsJSON), "before");
    EXPECT_EQ(copy(grid, {0}, &TableCoordinator::copyRowsAsPlainText), "nan");
}

// What a copy holds reads back to the stored double: 16 digits are not always enough, and
// values that need no more keep the text they always had.
TEST_F(TableCopyFormatsTest, DoublesCopyAsTextThatReadsBackToTheSameValue)
{
    // 0.30000000000000004 needs 17 digits, since 16 would read back as 0.3, while 1.0 / 3 is exact
    // with 16. The table also covers the switch to exponents (9007199254740992 stays plain, 1e16
    // becomes 1e+16), the largest and smallest positive doubles, and the sign of -0.
    const struct {
        double value;
        const char *text;
    } doubles[] = {
        {0.30000000000000004, "0.30000000000000004"},
        {12345678901234567890.0, "1.2345678901234567e+19"},
        {1234567890123456.8, "1234567890123456.8"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {5e-324, "5e-324"},
        {95.0440089966473, "95.0440089966473"},
        {2.0, "2"},
        {1.5, "1.5"},
        {100.0, "100"},
        {0.1, "0.1"},
        {1.0 / 3, "0.3333333333333333"},
        {0.0001, "0.0001"},
        {1e-07, "1e-07"},
        {-2.5e-10, "-2.5e-10"},
        {123456789012345.6, "123456789012345.6"},
        {9007199254740992.0, "9007199254740992"},
        {1e16, "1e+16"},
        {1e300, "1e+300"},
        {-0.0, "-0"},
    };
    QList<QList<std::optional<DatabaseValue>>> rows;
    QList<int> all;
    for (const auto &d : doubles) {
        // Must run before the append: the size at this point is the index of the row about to be
        // added.
        all << int(rows.size());
        rows << QList<std::optional<DatabaseValue>>{DatabaseValue::ofDouble(d.value)};
    }
    ShownGrid grid({.queryResult = page({{"x", "double precision"}}, rows), .tableName = QStringLiteral("t")}, QSize(900, 1000));
    const QStringList lines = copy(grid, all, &TableCoordinator::copyRowsAsPlainText).split(QLatin1Char('\n'));
    // Stops the test on a mismatch, because the loop uses each line number as an index into
    // doubles.
    ASSERT_EQ(lines.size(), std::ssize(doubles));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(doubles[i].text);
        EXPECT_EQ(lines.at(i), QString::fromLatin1(doubles[i].text));
        // Parsing the line proves that the text really denotes the stored value, which matching
        // the expected string alone would not.
        EXPECT_TRUE(sameDouble(readBack<double>(lines.at(i)), doubles[i].value));
    }
    // Every text format and the INSERT literal write the same digits.
    const struct {
        void (TableCoordinator::*command)();
        const char *text;
    } formats[] = {
        {&TableCoordinator::copyRowsAsCSV, "0.30000000000000004"},
        {&TableCoordinator::copyRowsAsCSVWithHeader, "x\n0.30000000000000004"},
        {&TableCoordinator::copyRowsAsMarkdown, "| x |\n| --- |\n| 0.30000000000000004 |\n"},
        {&TableCoordinator::copyRowsAsHTML,
         "<table>\n  <thead>\n    <tr><th>x</th></tr>\n  </thead>\n  <tbody>\n    <tr><td>0.30000000000000004</td></tr>\n"
         "  </tbody>\n</table>"},
        {&TableCoordinator::copyRowsAsInsertStatement, "INSERT INTO \"t\" (\"x\") VALUES (0.30000000000000004);"},
        {&TableCoordinator::copyRowsAsJSON, "[\n  {\n    \"x\" : 0.30000000000000004\n  }\n]"},
    };
    for (const auto &format : formats)
        EXPECT_EQ(copy(grid, {0}, format.command), QString::fromLatin1(format.text));
}

// A bare nan or inf in an INSERT would be read as a column name; the quoted words are what
// float columns read back. The text formats keep the words they always wrote.
TEST_F(TableCopyFormatsTest, NonFiniteDoublesAreQuotedLiteralsInInsertStatements)
{
    ShownGrid grid({.queryResult = page({{"id", "integer"}, {"a", "double precision"}, {"b", "double precision"}, {"c", "real"}},
                                        {{DatabaseValue::ofInt(3), DatabaseValue::ofDouble(std::nan("")),
                                          DatabaseValue::ofDouble(infinity), DatabaseValue::ofDouble(-infinity)}}),
                    .tableName = QStringLiteral("t")});
    // JSON gives back the marker: one number that it cannot write stops the whole copy, even
    // though id 3 is fine. In the INSERT the finite id stays unquoted.
    const struct {
        void (TableCoordinator::*command)();
        const char *text;
    } formats[] = {
        {&TableCoordinator::copyRowsAsInsertStatement,
         "INSERT INTO \"t\" (\"id\", \"a\", \"b\", \"c\") VALUES (3, 'NaN', 'Infinity', '-Infinity');"},
        {&TableCoordinator::copyRowsAsPlainText, "3\tnan\tinf\t-inf"},
        {&TableCoordinator::copyRowsAsCSV, "3,nan,inf,-inf"},
        {&TableCoordinator::copyRowsAsMarkdown, "| id | a | b | c |\n| --- | --- | --- | --- |\n| 3 | nan | inf | -inf |\n"},
        {&TableCoordinator::copyRowsAsJSON, "before"},
    };
    for (const auto &format : formats)
        EXPECT_EQ(copy(grid, {0}, format.command), QString::fromLatin1(format.text));
}

// The INSERT copy of float8 and float4 values, run on PostgreSQL, stores the values copied.
TEST_F(TableCopyFormatsTest, InsertCopiesOfFloatsStoreTheSameValuesOnPostgreSQL)
{
    VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
    const QList<double> doubles{0.30000000000000004, 12345678901234567890.0, 1.7976931348623157e308, 5e-324,
                                std::nan(""), infinity, -infinity};
    // Must be as long as doubles, since row i takes one value from each list. 0.1f widens to about
    // 0.10000000149011612, and the INSERT carries those digits; the float4 column has to round
    // them back to 0.1f.
    const QList<float> floats{0.1f, 3.4028235e38f, 1e-45f, 16777216.0f,
                              std::nanf(""), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    QList<QList<std::optional<DatabaseValue>>> rows;
    QList<int> all;
    for (qsizetype i = 0; i < doubles.size(); ++i) {
        all << int(i);
        // A float4 reaches the grid widened to a double.
        rows << QList<std::optional<DatabaseValue>>{DatabaseValue::ofInt(i), DatabaseValue::ofDouble(doubles.at(i)),
                                                    DatabaseValue::ofDouble(static_cast<double>(floats.at(i)))};
    }
    // The table and column names have to match the CREATE TEMP TABLE below, because the copied
    // text is run unchanged.
    ShownGrid grid({.queryResult = page({{"id", "integer"}, {"x", "double precision"}, {"y", "real"}}, rows),
                    .tableName = QStringLiteral("copied_floats"), .databaseType = [] { return std::optional(DatabaseType::postgres); }});
    const QString statements = copy(grid, all, &TableCoordinator::copyRowsAsInsertStatement);

    auto connection = pg::connect();
    // A temporary table exists only within its own session, so the create, the inserts and the
    // select share one connection. The extra digits make the server print floats with enough
    // precision to read back exactly.
    pg::exec(connection.get(), QStringLiteral("SET extra_float_digits = 3; CREATE TEMP TABLE copied_floats (id integer, x float8, y float4)"));
    pg::exec(connection.get(), statements);
    // The deleter frees the result even when one of the assertions below returns early.
    const std::unique_ptr<PGresult, decltype(&PQclear)> result(
        PQexec(connection.get(), "SELECT x::text, y::text FROM copied_floats ORDER BY id"), &PQclear);
    ASSERT_EQ(PQresultStatus(result.get()), PGRES_TUPLES_OK) << PQresultErrorMessage(result.get());
    ASSERT_EQ(PQntuples(result.get()), doubles.size());
    // The ids were written as 0, 1, 2 and so on, so ORDER BY id makes result row i match entry i
    // of both lists.
    for (int i = 0; i < PQntuples(result.get()); ++i) {
        const QString x = QString::fromUtf8(PQgetvalue(result.get(), i, 0));
        const QString y = QString::fromUtf8(PQgetvalue(result.get(), i, 1));
        SCOPED_TRACE((x + QLatin1Char(' ') + y).toStdString());
        EXPECT_TRUE(sameDouble(readBack<double>(x), doubles.at(i)));
        // Read as float on purpose: "0.1" parsed as a double is not equal to 0.1f, but parsed as a
        // float it is.
        EXPECT_TRUE(sameDouble(readBack<float>(y), floats.at(i)));
    }
}

} // namespace
