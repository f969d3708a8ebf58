/*
 * Compares the SQL text a ChartSQLBuilder writes with whole expected strings, so a change in
 * quoting, spacing or clause order fails a test. No database is opened: forEngine picks the
 * builder for an engine and the tests call its methods directly. Full statements come first, built
 * from the shared filters and measures; later tests take up optional clauses, quoting and single
 * conditions. The last one covers completeFilters, a free function that needs no builder.
 */
#include "Services/ChartSQLBuilder.h"

#include <gtest/gtest.h>

using namespace vorn;

namespace {

ChartFilterCondition filter(const char *field, ChartFilterOperator op, const char *value)
{
    return ChartFilterCondition{.field = QString::fromUtf8(field), .filterOperator = op, .value = QString::fromUtf8(value)};
}

const QList<ChartFilterCondition> someFilters{filter("region", ChartFilterOperator::equals, "EU"),
                                              filter("amount", ChartFilterOperator::greaterThan, "10")};
// The alias joins column and function: the sum of amount becomes amount_sum, the average of price
// becomes price_avg.
const QList<ChartMeasure> someMeasures{{"amount", AggregationFunction::sum}, {"price", AggregationFunction::average}};

} // namespace

// Every read on every SQL engine, exactly as sent.
TEST(ChartSQLBuilder, StatementsPerEngineAndRead)
{
    struct Case {
        DatabaseType engine;
        const char *tableRows;
        const char *aggregated;
        const char *single;
    };
    // MySQL quotes names with backticks, PostgreSQL and SQLite with double quotes. PostgreSQL
    // alone writes strings in its E'' form, in which a backslash is an escape character.
    const Case cases[] = {
        {DatabaseType::postgres, R"(SELECT * FROM "public"."orders" WHERE "region" = E'EU' AND "amount" > E'10' LIMIT 200)",
         R"(SELECT "region", SUM("amount") AS "amount_sum", AVG("price") AS "price_avg" FROM "public"."orders" WHERE "region" = E'EU' AND "amount" > E'10' GROUP BY "region" ORDER BY "region" LIMIT 200)",
         R"(SELECT COUNT(*) AS "metric_value" FROM "public"."orders" WHERE "region" = E'EU' AND "amount" > E'10')"},
        {DatabaseType::mysql, R"(SELECT * FROM `public`.`orders` WHERE `region` = 'EU' AND `amount` > '10' LIMIT 200)",
         R"(SELECT `region`, SUM(`amount`) AS `amount_sum`, AVG(`price`) AS `price_avg` FROM `public`.`orders` WHERE `region` = 'EU' AND `amount` > '10' GROUP BY `region` ORDER BY `region` LIMIT 200)",
         R"(SELECT COUNT(*) AS `metric_value` FROM `public`.`orders` WHERE `region` = 'EU' AND `amount` > '10')"},
        {DatabaseType::sqlite, R"(SELECT * FROM "public"."orders" WHERE "region" = 'EU' AND "amount" > '10' LIMIT 200)",
         R"(SELECT "region", SUM("amount") AS "amount_sum", AVG("price") AS "price_avg" FROM "public"."orders" WHERE "region" = 'EU' AND "amount" > '10' GROUP BY "region" ORDER BY "region" LIMIT 200)",
         R"(SELECT COUNT(*) AS "metric_value" FROM "public"."orders" WHERE "region" = 'EU' AND "amount" > '10')"},
    };
    for (const Case &c : cases) {
        const auto builder = ChartSQLBuilder::forEngine(c.engine);
        const QString schema = QStringLiteral("public"), table = QStringLiteral("orders");
        // Table comes before schema in the arguments but after it in the SQL; both are strings, so
        // a swap would compile and yield "orders"."public".
        EXPECT_EQ(builder->tableDataStatement(table, schema, 200, someFilters), QString::fromUtf8(c.tableRows));
        EXPECT_EQ(builder->aggregatedStatement(table, schema, {QStringLiteral("region")}, someMeasures, 200, someFilters),
                  QString::fromUtf8(c.aggregated));
        // A count over * leaves the star bare. There is no LIMIT, because an aggregate without
        // GROUP BY returns one row.
        EXPECT_EQ(builder->singleValueStatement(table, schema, {"*", AggregationFunction::count}, someFilters), QString::fromUtf8(c.single));
    }
    // An engine without a builder yields null, so a caller has to test the pointer before using
    // it.
    EXPECT_EQ(ChartSQLBuilder::forEngine(DatabaseType::convex), nullptr);
    EXPECT_NE(ChartSQLBuilder::forEngine(DatabaseType::supabase), nullptr);
}

TEST(ChartSQLBuilder, OptionalClausesAndAggregateExpressions)
{
    const auto sqlite = ChartSQLBuilder::forEngine(DatabaseType::sqlite);
    EXPECT_EQ(sqlite->tableDataStatement("t", std::nullopt, 5, {}), QStringLiteral(R"(SELECT * FROM "t" LIMIT 5)"));
    // Without grouping columns GROUP BY and ORDER BY disappear too, while the limit stays.
    EXPECT_EQ(sqlite->aggregatedStatement("t", std::nullopt, {}, {{"a", AggregationFunction::max}}, 7, {}),
              QStringLiteral(R"(SELECT MAX("a") AS "a_max" FROM "t" LIMIT 7)"));
    // With no function the column stands alone and its alias gets no suffix. It is not added to
    // GROUP BY.
    EXPECT_EQ(sqlite->aggregatedStatement("t", std::nullopt, {"x", "y"}, {{"a", AggregationFunction::none}}, 7, {}),
              QStringLiteral(R"(SELECT "x", "y", "a" AS "a" FROM "t" GROUP BY "x", "y" ORDER BY "x", "y" LIMIT 7)"));
    // The last row is the counterpart to COUNT(*): under SUM the star is quoted like an ordinary
    // column name.
    const std::pair<ChartMeasure, const char *> expressions[] = {
        {{"a", AggregationFunction::count}, R"(COUNT("a"))"},
        {{"a", AggregationFunction::countDistinct}, R"(COUNT(DISTINCT "a"))"},
        {{"a", AggregationFunction::min}, R"(MIN("a"))"},
        {{"*", AggregationFunction::sum}, R"(SUM("*"))"},
    };
    for (const auto &[measure, expected] : expressions)
        EXPECT_EQ(sqlite->aggregateExpression(measure), QString::fromUtf8(expected));
}

// Names and values can never leave their quotes; only the closed date grammar is written bare.
TEST(ChartSQLBuilder, NamesAndValuesStayQuoted)
{
    const auto pg = ChartSQLBuilder::forEngine(DatabaseType::postgres);
    const auto my = ChartSQLBuilder::forEngine(DatabaseType::mysql);
    const auto lite = ChartSQLBuilder::forEngine(DatabaseType::sqlite);
    // A quote inside a name is doubled: s" turns into "s""", that is opening quote, s, the doubled
    // quote, closing quote.
    EXPECT_EQ(pg->tableReference(R"(we"ird)", QStringLiteral("s\"")), QStringLiteral(R"("s"""."we""ird")"));
    EXPECT_EQ(my->tableReference("we`ird", std::nullopt), QStringLiteral("`we``ird`"));

    struct Case {
        ChartFilterCondition filter;
        const char *postgres;
        const char *mysql;
        const char *sqlite;
    };
    // PostgreSQL's E'' form and, by default, MySQL read \' as an escaped quote, so the backslash
    // is doubled along with the quote; with the quote alone doubled, x\'' would end the string too
    // early. SQLite has no backslash escapes and keeps it single. The text now() - interval '7
    // days' is trimmed and written bare because all of it fits the date grammar; the value that
    // merely begins with now() stays a string.
    const Case cases[] = {
        {filter("n", ChartFilterOperator::equals, "O'Brien"), R"("n" = E'O''Brien')", "`n` = 'O''Brien'", R"("n" = 'O''Brien')"},
        {filter("n", ChartFilterOperator::equals, R"(x\' OR 1=1 -- )"), R"("n" = E'x\\'' OR 1=1 -- ')", R"(`n` = 'x\\'' OR 1=1 -- ')",
         R"("n" = 'x\'' OR 1=1 -- ')"},
        {filter("n", ChartFilterOperator::lessThan, "now()); DROP TABLE orders; --"), R"("n" < E'now()); DROP TABLE orders; --')",
         "`n` < 'now()); DROP TABLE orders; --'", R"("n" < 'now()); DROP TABLE orders; --')"},
        {filter("d", ChartFilterOperator::greaterThan, " now() - interval '7 days' "), R"("d" > now() - interval '7 days')",
         R"(`d` > now() - interval '7 days')", R"("d" > now() - interval '7 days')"},
        {filter("n", ChartFilterOperator::like, R"(5%_a\b!)"), R"("n" ILIKE E'%5!%!_a\\b!!%' ESCAPE '!')",
         R"(LOWER(`n`) LIKE LOWER('%5!%!_a\\b!!%') ESCAPE '!')", R"(LOWER("n") LIKE LOWER('%5!%!_a\b!!%') ESCAPE '!')"},
        {filter("n", ChartFilterOperator::isNull, ""), R"("n" IS NULL)", "`n` IS NULL", R"("n" IS NULL)"},
        {filter("n", ChartFilterOperator::isNotNull, ""), R"("n" IS NOT NULL)", "`n` IS NOT NULL", R"("n" IS NOT NULL)"},
    };
    // In the like row ! is the escape character: 5%_a\b! becomes 5!%!_a\b!!, gets a % at both
    // ends, and then goes through string quoting, which doubles the backslash on PostgreSQL and
    // MySQL. ILIKE ignores case on PostgreSQL; the other two lower both sides.
    for (const Case &c : cases) {
        EXPECT_EQ(pg->condition(c.filter), QString::fromUtf8(c.postgres));
        EXPECT_EQ(my->condition(c.filter), QString::fromUtf8(c.mysql));
        EXPECT_EQ(lite->condition(c.filter), QString::fromUtf8(c.sqlite));
    }
}

TEST(ChartSQLBuilder, CompleteFiltersKeepOrderAndNullTests)
{
    // A blank field or a missing value makes a filter incomplete, unless it is a null test, which
    // needs no value. A single space counts as a value, so c stays.
    const QList<ChartFilterCondition> filters{filter("", ChartFilterOperator::equals, "x"), filter("a", ChartFilterOperator::equals, ""),
                                              filter("b", ChartFilterOperator::isNull, ""), filter("c", ChartFilterOperator::equals, " ")};
    const QList<ChartFilterCondition> kept = completeFilters(filters);
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0].field, QStringLiteral("b"));
    EXPECT_EQ(kept[1].field, QStringLiteral("c"));
}
