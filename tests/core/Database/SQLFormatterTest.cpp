/*
 * Covers SQLFormatter, which hands SQL and an options object to a JavaScript formatter and returns
 * its answer, or the unchanged input when the script fails. The static format is tested for real
 * output, while instances built on other script text show the failure paths and the exact options
 * passed. The last test calls the static entry point from two threads.
 */
#include "Database/SQLFormatter.h"

#include "FormatterTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

using namespace vorn;

namespace {

const QString sample = QStringLiteral("select a,b from t where x=1");
// With default options keywords are upper-cased, each clause body is indented by two spaces, and
// the operator gets spaces around it.
const QString sampleFormatted = QStringLiteral("SELECT\n  a,\n  b\nFROM\n  t\nWHERE\n  x = 1");

// Stands in for sql-formatter and echoes the options object, to show what the wrapper passes.
const QString echoingScript = QStringLiteral(
    "var sqlFormatter = { format: function(sql, options) { return JSON.stringify(options) + '|' + sql; } };");

} // namespace

TEST(SQLFormatterTest, EmbedsTheScriptUnderItsName)
{
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/sql-formatter.min")));
}

TEST(SQLFormatterTest, FormatsEveryDialectWithTheCallersOptions)
{
    // Listed in the order of allSQLDialects, which the loop compares index by index. tsql and
    // transactsql are separate entries with separate names.
    const std::vector<std::pair<SQLDialect, QString>> dialects{
        {SQLDialect::sqlite, "sqlite"},       {SQLDialect::postgresql, "postgresql"},
        {SQLDialect::mysql, "mysql"},         {SQLDialect::mariadb, "mariadb"},
        {SQLDialect::bigquery, "bigquery"},   {SQLDialect::redshift, "redshift"},
        {SQLDialect::spark, "spark"},         {SQLDialect::snowflake, "snowflake"},
        {SQLDialect::tsql, "tsql"},           {SQLDialect::plsql, "plsql"},
        {SQLDialect::transactsql, "transactsql"}, {SQLDialect::hive, "hive"},
        {SQLDialect::n1ql, "n1ql"},           {SQLDialect::db2, "db2"},
        {SQLDialect::singlestoredb, "singlestoredb"}};
    // Stops before the loop if the lists differ in length, as a new dialect would otherwise go
    // untested.
    ASSERT_EQ(dialects.size(), allSQLDialects.size());
    for (size_t i = 0; i < dialects.size(); ++i) {
        const auto &[dialect, name] = dialects[i];
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(allSQLDialects[i], dialect);
        EXPECT_EQ(rawValue(dialect), name);
        EXPECT_EQ(SQLFormatter::format(sample, dialect, {}), sampleFormatted);
    }
}

TEST(SQLFormatterTest, AppliesTheOptions)
{
    // Holds keywords, a data type and functions, so the three case options can be told apart in
    // one result.
    const QString typed = QStringLiteral("select cast(x as varchar(10)), count(*) from t");
    struct Case {
        const char *name;
        QString input;
        SQLDialect dialect;
        SQLFormatOptions options;
        QString expected;
    };
    // Options not named in a case keep their defaults. linesBetweenQueries counts blank lines:
    // with 2, the semicolon is followed by three line breaks. A tabWidth of 4 indents by four
    // spaces, and useTabs puts a single tab there instead.
    const std::vector<Case> cases{
        {"keywords, types and functions upper", typed, SQLDialect::postgresql, {},
         "SELECT\n  CAST(x AS VARCHAR(10)),\n  COUNT(*)\nFROM\n  t"},
        {"lower and preserve", typed, SQLDialect::postgresql,
         {.keywordCase = TextCase::lower, .dataTypeCase = TextCase::preserve, .functionCase = TextCase::lower},
         "select\n  cast(x as varchar(10)),\n  count(*)\nfrom\n  t"},
        {"tabs and lines between queries", "select a from t; select b from u", SQLDialect::postgresql,
         {.useTabs = true, .linesBetweenQueries = 2}, "SELECT\n\ta\nFROM\n\tt;\n\n\nSELECT\n\tb\nFROM\n\tu"},
        {"tab width", "select a from t", SQLDialect::postgresql, {.tabWidth = 4}, "SELECT\n    a\nFROM\n    t"},
        {"quotes, backslashes and comment ends", "select 'it''s', 'a\\\\b', '*/', \"q\"\"x\" from t",
         SQLDialect::postgresql, {}, "SELECT\n  'it''s',\n  'a\\\\b',\n  '*/',\n  \"q\"\"x\"\nFROM\n  t"},
        {"mysql back-quotes", "select `a` from t", SQLDialect::mysql, {}, "SELECT\n  `a`\nFROM\n  t"},
        {"tsql brackets", "select [a] from t", SQLDialect::tsql, {}, "SELECT\n  [a]\nFROM\n  t"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SQLFormatter::format(c.input, c.dialect, c.options), c.expected);
    }
}

TEST(SQLFormatterTest, GivesTheInputBackWhenTheScriptThrowsOnIt)
{
    // An unclosed bracket, an unclosed string and stray braces: the caller gets back exactly what
    // was sent in.
    for (const QString &input : {QStringLiteral("select ("), QStringLiteral("select a from t where x = 'abc"),
                                QStringLiteral("}}}}")}) {
        SCOPED_TRACE(input.toStdString());
        EXPECT_EQ(SQLFormatter::format(input, SQLDialect::postgresql, {}), input);
    }
}

TEST(SQLFormatterTest, GivesTheInputBackWithoutAWorkingScript)
{
    // The failures are ordered by stage: no script, a script that fails to load, one that defines
    // no sqlFormatter, and formatters that throw or return something other than text.
    const std::vector<std::pair<const char *, std::optional<QString>>> scripts{
        {"missing resource", std::nullopt},
        {"script that throws while loading", QStringLiteral("throw new Error('broken');")},
        {"script without the formatter", QStringLiteral("var somethingElse = 1;")},
        {"formatter that throws", QStringLiteral("var sqlFormatter = { format: function() { throw new Error('x'); } };")},
        {"formatter that answers null", QStringLiteral("var sqlFormatter = { format: function() { return null; } };")},
        {"formatter that answers undefined", QStringLiteral("var sqlFormatter = { format: function() {} };")},
    };
    for (const auto &[name, script] : scripts) {
        SCOPED_TRACE(name);
        // A new formatter for each script keeps one failure from affecting the next case; the
        // second call below checks that the instance still answers after the first.
        SQLFormatter formatter(script);
        EXPECT_EQ(formatter.formatSQL(sample, SQLDialect::postgresql, {}), sample);
        EXPECT_EQ(formatter.formatSQL(QString(), SQLDialect::postgresql, {}), QString());
    }
}

TEST(SQLFormatterTest, PassesInputOnlyThroughTheGlobalAndOptionsInOrder)
{
    SQLFormatter formatter(echoingScript);
    // Text that would break out of a string literal or a comment if it were spliced into script.
    const QString hostile = QStringLiteral("x'); throw 1; /* \\' \" */ `${1}` \u00e9\U0001F600");
    // The echo has the form options|sql: the left side shows the defaults, the right side that the
    // text arrived unchanged. JSON.stringify writes these keys in the order they were added, so
    // that order is part of the expectation.
    EXPECT_EQ(formatter.formatSQL(hostile, SQLDialect::transactsql, {}),
              QStringLiteral("{\"language\":\"transactsql\",\"tabWidth\":2,\"useTabs\":false,"
                             "\"keywordCase\":\"upper\",\"dataTypeCase\":\"upper\",\"functionCase\":\"upper\","
                             "\"linesBetweenQueries\":1}|")
                  + hostile);
    // Sets each option to a value other than its default, so one lost on the way would show.
    EXPECT_EQ(formatter.formatSQL(QStringLiteral("q"), SQLDialect::sqlite,
                                  {.tabWidth = 8, .useTabs = true, .keywordCase = TextCase::preserve,
                                   .dataTypeCase = TextCase::lower, .functionCase = TextCase::preserve,
                                   .linesBetweenQueries = 3}),
              QStringLiteral("{\"language\":\"sqlite\",\"tabWidth\":8,\"useTabs\":true,"
                             "\"keywordCase\":\"preserve\",\"dataTypeCase\":\"lower\",\"functionCase\":\"preserve\","
                             "\"linesBetweenQueries\":3}|q"));
}

TEST(SQLFormatterTest, SerialisesCallersOnDifferentThreads)
{
    // The second lambda builds the expected text from the same table and round as the first, so an
    // answer delivered to the wrong caller would not match. For table t and round 3, x=3 must come
    // back as x = 3.
    test::expectCorrectFromTwoThreads(
        200,
        [](const QString &table, int round) {
            return SQLFormatter::format(QStringLiteral("select a from %1 where x=%2").arg(table).arg(round),
                                        SQLDialect::postgresql, {});
        },
        [](const QString &table, int round) {
            return QStringLiteral("SELECT\n  a\nFROM\n  %1\nWHERE\n  x = %2").arg(table).arg(round);
        });
}
