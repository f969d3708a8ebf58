/*
 * Checks how flat query rows become grouped rows with measures, and how one measure is read over a
 * whole result. Rows are built in memory as maps from column to cell, passed to aggregate or
 * singleValue, and the returned cells are compared by value and type. The last test starts from
 * converted Convex documents instead, because there the displayed cell and the number behind it
 * differ.
 */
#include "Drivers/Convex/ConvexAggregator.h"
#include "Drivers/Convex/ConvexResultHelpers.h"
#include "DeployLink/ConvexValue.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vorn;
using namespace vorn::ConvexAggregator;

namespace {

QueryRowInfo cell(std::optional<DatabaseValue> value) { return {.value = std::move(value), .dataType = "any"}; }

QueryResult resultOf(const QList<QueryRow> &rows)
{
    QueryResult result;
    result.rows = rows;
    return result;
}

// Gives a measure cell as a double, or nothing when the cell or its value is missing. An absent
// measure therefore fails a comparison with a number instead of passing for 0.
std::optional<double> measured(const QueryResult &result, qsizetype row, const QString &column)
{
    const auto found = result.value(row, column);
    if (!found || !found->value)
        return std::nullopt;
    return found->value->asDouble();
}

} // namespace

TEST(ConvexAggregator, NamesFunctionsByRawValueAndSuffix)
{
    // Both arrays follow the order of allAggregationFunctions and need an entry for every function
    // in it, because the loop runs to that list's size.
    const char *raw[] = {"sum", "average", "count", "countDistinct", "min", "max", "none"};
    const char *suffix[] = {"_sum", "_avg", "_count", "_count_distinct", "_min", "_max", ""};
    for (std::size_t i = 0; i < allAggregationFunctions.size(); ++i) {
        EXPECT_EQ(rawValue(allAggregationFunctions[i]), raw[i]);
        EXPECT_EQ(sqlAliasSuffix(allAggregationFunctions[i]), suffix[i]);
        EXPECT_EQ(aggregationFunctionFromRawValue(QString(raw[i])), allAggregationFunctions[i]);
    }
    // The lookup is exact: case counts, and average is found by its raw value, not by the avg of
    // its suffix.
    EXPECT_FALSE(aggregationFunctionFromRawValue(u"Sum"));
    EXPECT_FALSE(aggregationFunctionFromRawValue(u"avg"));
}

TEST(ConvexAggregator, NoRowsGiveTheColumnsOnly)
{
    const auto out = aggregate({}, {"x"}, {{"v", AggregationFunction::sum}});
    ASSERT_EQ(out.columns.size(), 2);
    EXPECT_EQ(out.columns[0].name, "x");
    EXPECT_EQ(out.columns[0].dataType, "text");
    EXPECT_EQ(out.columns[1].name, "v_sum");
    EXPECT_EQ(out.columns[1].dataType, "float8");
    EXPECT_EQ(out.columns[1].index, 1);
    EXPECT_TRUE(out.rows.isEmpty());
    EXPECT_EQ(out.totalCount, 0);
}

TEST(ConvexAggregator, GroupsByDisplayTextInOrderOfFirstAppearance)
{
    const auto one = DatabaseValue::ofInt(1);
    const auto input = resultOf({
        {{"x", cell(one)}},
        {{"x", cell(DatabaseValue::ofInt(2))}},
        {{"x", cell(DatabaseValue::ofString("1"))}}, // same text as the integer 1
        {{"x", cell(DatabaseValue::ofDouble(1.0))}}, // "1.0": a group of its own
        {{"y", cell(one)}},                          // lacks x
        {{"x", cell(std::nullopt)}},                 // no value
        {{"x", cell(DatabaseValue::null())}},
        {{"x", cell(DatabaseValue::ofString("NULL"))}},
    });
    // The eight rows fall into four groups: the integer 1 with the text "1", then 2, then 1.0, and
    // last the four rows whose x is missing, empty, null or the text NULL.
    const auto out = aggregate(input, {"x"}, {{"x", AggregationFunction::count}, {"y", AggregationFunction::countDistinct}});
    ASSERT_EQ(out.totalCount, 4);
    EXPECT_EQ(out.value(0, "x")->value, one);
    EXPECT_EQ(measured(out, 0, "x_count"), 2.0);
    EXPECT_EQ(measured(out, 1, "x_count"), 1.0);
    EXPECT_EQ(out.value(2, "x")->value, DatabaseValue::ofDouble(1.0));
    // The NULL group: its dimension cell is its first row's, here missing, so a "text" cell
    // with no value; countDistinct skips rows without the column.
    EXPECT_FALSE(out.value(3, "x")->value);
    EXPECT_EQ(out.value(3, "x")->dataType, "text");
    EXPECT_EQ(measured(out, 3, "x_count"), 4.0);
    EXPECT_EQ(measured(out, 3, "y_count_distinct"), 1.0);
    // The raw row keeps the key x although there is no value behind it.
    EXPECT_TRUE(out.rawRows[3].contains(u"x"));
    EXPECT_FALSE(out.rawValue(3, "x"));
}

TEST(ConvexAggregator, MeasuresReadNumbersAndCLocaleTexts)
{
    auto rowsOf = [](std::initializer_list<std::optional<DatabaseValue>> values) {
        QList<QueryRow> rows;
        for (const auto &value : values)
            rows.push_back({{"v", cell(value)}});
        return resultOf(rows);
    };
    // Blanks around a digit are not trimmed, so none of the three texts is a number. The sum of
    // nothing is 0, while average, min and max have no value.
    const auto texts = rowsOf({DatabaseValue::ofString("abc"), DatabaseValue::ofString(" 1"), DatabaseValue::ofString("1 ")});
    EXPECT_EQ(singleValue(texts, "v", AggregationFunction::sum), 0.0);
    EXPECT_FALSE(singleValue(texts, "v", AggregationFunction::average));
    EXPECT_FALSE(singleValue(texts, "v", AggregationFunction::min));
    EXPECT_FALSE(singleValue(texts, "v", AggregationFunction::max));

    // Four of the six cells are numbers: 1000 + 16 - 4 + 2.5 = 1014.5, which the average divides
    // by 4, not 6. The bool and the empty cell stay out of the arithmetic. count still gives 6,
    // and countDistinct 5, since the empty cell adds no distinct value.
    const auto mixed = rowsOf({DatabaseValue::ofString("1e3"), DatabaseValue::ofDecimalString("0x10"),
                               DatabaseValue::ofInt64(-4), DatabaseValue::ofDouble(2.5), DatabaseValue::ofBool(true), std::nullopt});
    EXPECT_EQ(singleValue(mixed, "v", AggregationFunction::sum), 1014.5);
    EXPECT_EQ(singleValue(mixed, "v", AggregationFunction::average), 1014.5 / 4);
    EXPECT_EQ(singleValue(mixed, "v", AggregationFunction::min), -4.0);
    EXPECT_EQ(singleValue(mixed, "v", AggregationFunction::max), 1000.0);
    EXPECT_EQ(singleValue(mixed, "v", AggregationFunction::count), 6.0);
    EXPECT_EQ(singleValue(mixed, "v", AggregationFunction::countDistinct), 5.0);
    EXPECT_EQ(singleValue(mixed, "v", AggregationFunction::none), 1000.0);
    EXPECT_TRUE(std::isinf(*singleValue(rowsOf({DatabaseValue::ofString("-INF")}), "v", AggregationFunction::none)));
    EXPECT_FALSE(singleValue({}, "v", AggregationFunction::none));
    EXPECT_EQ(singleValue({}, "v", AggregationFunction::sum), 0.0);
}

TEST(ConvexAggregator, AMeasureWithoutFunctionReplacesItsDimensionCell)
{
    const auto input = resultOf({{{"x", cell(DatabaseValue::ofInt(7))}, {"v", cell(DatabaseValue::ofInt(2))}},
                                 {{"x", cell(DatabaseValue::ofInt(7))}, {"v", cell(DatabaseValue::ofInt(3))}}});
    // Without a suffix the measure is also called x, and a row holds one cell per name. The column
    // list has both entries, but the cell is the measure's: the integer 7 comes out as 7.0.
    const auto out = aggregate(input, {"x"}, {{"x", AggregationFunction::none}});
    ASSERT_EQ(out.columns.size(), 2);
    EXPECT_EQ(out.columns[1].name, "x");
    EXPECT_EQ(out.value(0, "x")->value, DatabaseValue::ofDouble(7.0));
    EXPECT_EQ(out.value(0, "x")->dataType, "float8");

    // Without dimensions both rows form one group: 2 + 3 = 5.
    const auto total = aggregate(input, {}, {{"v", AggregationFunction::sum}});
    ASSERT_EQ(total.totalCount, 1);
    EXPECT_EQ(measured(total, 0, "v_sum"), 5.0);
}

TEST(ConvexAggregator, MeasuresReadTheStoredValuesNotTheirDisplay)
{
    // Integers in the timestamp range are shown as dates; their sum is still their sum.
    const auto documents = DeployLink::ConvexValue::fromJSON(
        R"([{"at": {"$integer": "AGjlz4sBAAA="}, "k": "a"}, {"at": {"$integer": "AWjlz4sBAAA="}, "k": "a"}])");
    const QueryResult result = convertArbitraryToQueryResult(&documents);
    ASSERT_EQ(result.rows.size(), 2);
    ASSERT_EQ(result.value(0, "at")->value->kind(), DatabaseValue::Kind::String); // the date text
    // The cell holds a date text, so these figures must come from the stored integers. The sum
    // less the max leaves 1700000000000 for the other row, and the average lies halfway between
    // the two.
    EXPECT_EQ(singleValue(result, "at", AggregationFunction::sum), 3400000000001.0);
    EXPECT_EQ(singleValue(result, "at", AggregationFunction::max), 1700000000001.0);
    EXPECT_EQ(singleValue(result, "at", AggregationFunction::countDistinct), 2.0);
    const auto grouped = aggregate(result, {"k"}, {{"at", AggregationFunction::average}});
    ASSERT_EQ(grouped.totalCount, 1);
    EXPECT_EQ(measured(grouped, 0, "at_avg"), 1700000000000.5);
}
