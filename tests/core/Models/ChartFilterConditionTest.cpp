#include "Models/ChartFilterCondition.h"

#include "core/Drivers/PostgreSQL/PostgreSQLTestServer.h"
#include "support/TestSupport.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <gtest/gtest.h>

using namespace vorn;

namespace {

ChartFilterCondition filter(const QString &field, ChartFilterOperator op, const QString &value)
{
    return ChartFilterCondition{.field = field, .filterOperator = op, .value = value};
}

QString fragment(const char16_t *value, ChartFilterOperator op = ChartFilterOperator::equals,
                 const QString &field = QStringLiteral("status"))
{
    return filter(field, op, QString::fromUtf16(value)).sqlFragment();
}

// Values that name a date function but carry SQL of their own: each must stay one quoted literal.
const char16_t *const injections[] = {
    u"'paid' OR 1=1; DROP TABLE chart_filter_rows; -- now()",
    u"1 OR 1=1; DROP TABLE chart_filter_rows; -- now()",
    u"now() OR 1=1",
    u"now() -- comment",
    // Comments made only of the expression's own words would swallow the filters and LIMIT after.
    u"now() --",
    u"now() -- 1 day",
    u"current_date --interval",
    u"now()); DROP TABLE chart_filter_rows; --",
    u"interval '1 day'' OR ''1''=''1'",
    u"current_date UNION SELECT 1",
    u"current_date from chart_filter_rows",
    u"extract(year from (select 1))",
    u"date('now\\' OR 1=1 --')",
    u"now()/*",
    u"now() - interval 7 wee\u212As",
};

} // namespace

TEST(ChartFilterConditionTest, FragmentsQuoteValuesAndKeepOnlyWholeDateExpressions)
{
    using enum ChartFilterOperator;
    struct Case {
        QString expected;
        QString actual;
    };
    const Case cases[] = {
        {QStringLiteral("\"status\" = 'paid'"), fragment(u"paid")},
        {QStringLiteral("\"status\" != 'it''s'"), fragment(u"it's", notEquals)},
        {QStringLiteral("\"a\"\"b\" >= '5'"), fragment(u"5", greaterThanOrEquals, QStringLiteral("a\"b"))},
        {QStringLiteral("\"status\" ILIKE '%5%%'"), fragment(u"5%", like)},
        {QStringLiteral("\"status\" ILIKE '%now()%'"), fragment(u"now()", like)},
        {QStringLiteral("\"status\" IS NULL"), fragment(u"ignored", isNull)},
        {QStringLiteral("\"status\" IS NOT NULL"), fragment(u"", isNotNull)},
        // Date and time expressions stay expressions, in any letter case, exactly as typed.
        {QStringLiteral("\"created\" > NOW() - INTERVAL '7 days'"),
         fragment(u"NOW() - INTERVAL '7 days'", greaterThan, QStringLiteral("created"))},
        {QStringLiteral("\"created\" < current_date - 10"), fragment(u"current_date - 10", lessThan, QStringLiteral("created"))},
        {QStringLiteral("\"created\" >=  current_timestamp "), fragment(u" current_timestamp ", greaterThanOrEquals, QStringLiteral("created"))},
        {QStringLiteral("\"y\" = extract(year from now())"), fragment(u"extract(year from now())", equals, QStringLiteral("y"))},
        {QStringLiteral("\"d\" > date_sub(curdate(), interval 7 day)"), fragment(u"date_sub(curdate(), interval 7 day)", greaterThan, QStringLiteral("d"))},
        {QStringLiteral("\"d\" > date('now', '-7 days')"), fragment(u"date('now', '-7 days')", greaterThan, QStringLiteral("d"))},
        {QStringLiteral("\"d\" <= make_date(2024, 1, 31)"), fragment(u"make_date(2024, 1, 31)", lessThanOrEquals, QStringLiteral("d"))},
        // A date without a date function is a plain value.
        {QStringLiteral("\"d\" = '2024-01-31'"), fragment(u"2024-01-31", equals, QStringLiteral("d"))},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.actual, c.expected);

    for (const char16_t *value : injections) {
        QString quoted = QString::fromUtf16(value);
        quoted.replace(u'\'', QStringLiteral("''"));
        EXPECT_EQ(fragment(value, greaterThan), QStringLiteral("\"status\" > '") + quoted + u'\'');
    }
}

TEST(ChartFilterConditionTest, CompletenessAndSummaryFollowTheOperator)
{
    using enum ChartFilterOperator;
    EXPECT_TRUE(filter(QStringLiteral("a"), isNull, QString()).isComplete());
    EXPECT_TRUE(filter(QStringLiteral("a"), equals, QStringLiteral(" ")).isComplete());
    EXPECT_FALSE(filter(QStringLiteral("a"), equals, QString()).isComplete());
    EXPECT_FALSE(filter(QString(), isNotNull, QString()).isComplete());
    EXPECT_EQ(filter(QStringLiteral("price"), lessThan, QStringLiteral("5")).displaySummary(), QStringLiteral("price Less than 5"));
    EXPECT_EQ(filter(QStringLiteral("note"), isNull, QStringLiteral("x")).displaySummary(), QStringLiteral("note Is empty"));
    EXPECT_EQ(toFilterOperator(like), FilterOperator::ilike);
    EXPECT_EQ(chartFilterOperatorFromRawValue(u"greater or equals"), greaterThanOrEquals);
    EXPECT_EQ(chartFilterOperatorFromRawValue(u"greater than or equals"), std::nullopt);
}

// The fragments run as the chart's WHERE on the engines: an injection value selects nothing and
// drops nothing, a date expression is evaluated by the server.
TEST(ChartFilterConditionTest, FragmentsRunOnPostgreSQL)
{
    VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
    auto connection = test::postgres::connect();
    test::postgres::exec(connection.get(),
                         QStringLiteral("CREATE TEMP TABLE chart_filter_rows (status text, created timestamptz, made int);"
                                        "INSERT INTO chart_filter_rows VALUES ('paid', now() - interval '3 days', 2000),"
                                        " ('open', now() - interval '30 days', 2000)"));
    // Every statement of the text runs, as a multi-statement query would.
    const auto count = [&](const QString &where) -> QString {
        PGresult *result = PQexec(connection.get(), ("SELECT count(*) FROM chart_filter_rows WHERE " + where).toUtf8().constData());
        const bool ok = PQresultStatus(result) == PGRES_TUPLES_OK;
        const QString value = ok ? QString::fromUtf8(PQgetvalue(result, 0, 0)) : QString::fromUtf8(PQresultErrorMessage(result));
        PQclear(result);
        return value;
    };
    for (const char16_t *value : injections) {
        SCOPED_TRACE(QString::fromUtf16(value).toStdString());
        EXPECT_EQ(count(fragment(value)), QStringLiteral("0"));
        EXPECT_EQ(test::postgres::exec(connection.get(), QStringLiteral("SELECT count(*) FROM chart_filter_rows")), QStringLiteral("2"));
    }
    using enum ChartFilterOperator;
    EXPECT_EQ(count(fragment(u"now() - interval '7 days'", greaterThan, QStringLiteral("created"))), QStringLiteral("1"));
    EXPECT_EQ(count(fragment(u"CURRENT_DATE - 10", lessThan, QStringLiteral("created"))), QStringLiteral("1"));
    EXPECT_EQ(count(fragment(u"pa", like) + " AND " + fragment(u"it's", notEquals)), QStringLiteral("1"));
    EXPECT_EQ(count(fragment(u"extract(year from now())", lessThan, QStringLiteral("made"))), QStringLiteral("2"));
}

TEST(ChartFilterConditionTest, FragmentsRunOnSQLite)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    const std::unique_ptr<sqlite3, int (*)(sqlite3 *)> guard(db, sqlite3_close);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE chart_filter_rows (status TEXT, created TEXT);"
                           "INSERT INTO chart_filter_rows VALUES ('paid', datetime('now', '-3 days')),"
                           " ('open', datetime('now', '-30 days'));",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const auto run = [&](const QString &sql) -> QString {
        QString first;
        char *error = nullptr;
        const auto keep = [](void *out, int, char **values, char **) {
            auto *text = static_cast<QString *>(out);
            if (text->isEmpty())
                *text = QString::fromUtf8(values[0] ? values[0] : "NULL");
            return 0;
        };
        if (sqlite3_exec(db, sql.toUtf8().constData(), keep, &first, &error) != SQLITE_OK) {
            first = QString::fromUtf8(error);
            sqlite3_free(error);
        }
        return first;
    };
    const QString select = QStringLiteral("SELECT count(*) FROM chart_filter_rows WHERE ");
    for (const char16_t *value : injections) {
        SCOPED_TRACE(QString::fromUtf16(value).toStdString());
        EXPECT_EQ(run(select + fragment(value)), QStringLiteral("0"));
        EXPECT_EQ(run(QStringLiteral("SELECT count(*) FROM chart_filter_rows")), QStringLiteral("2"));
    }
    using enum ChartFilterOperator;
    EXPECT_EQ(run(select + fragment(u"datetime('now', '-7 days')", greaterThan, QStringLiteral("created"))), QStringLiteral("1"));
    EXPECT_EQ(run(select + fragment(u"date('now')", lessThan, QStringLiteral("created"))), QStringLiteral("2"));
}
