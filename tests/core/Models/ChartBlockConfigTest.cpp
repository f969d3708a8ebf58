#include "Models/ChartBlockConfig.h"
#include "Models/NotebookBlock.h"

#include <QThread>

#include <gtest/gtest.h>

#include <functional>

using namespace vorn;
using Json = nlohmann::ordered_json;

namespace {

// The four connection members and the table: the least a chart configuration needs.
Json minimalChart()
{
    return Json{{"connectionKeychainId", "k1"}, {"connectionName", "Sales"}, {"databaseType", "postgres"},
                {"databaseName", "shop"}, {"tableName", "orders"}};
}

const char *filterId = "0E5C1A7B-2D4F-4A8E-9B3C-1F2E3D4C5B6A";

Json filter(const char *op = "equals")
{
    return Json{{"id", filterId}, {"field", "status"}, {"filterOperator", op}, {"value", "paid"}};
}

std::optional<ChartBlockConfig> readChart(const Json &json)
{
    NotebookBlock block(QUuid::createUuid(), NotebookBlockKind::chart, 0);
    block.setConfigJSON(QString::fromStdString(json.dump()));
    return block.chartConfig();
}

} // namespace

TEST(ChartBlockConfigTest, DecodesWithDefaultsAndLegacyAxesOrFailsWhole)
{
    struct Case {
        const char *name;
        std::function<void(Json &)> edit;
        std::function<void(const ChartBlockConfig &)> check; // null: the read gives none
    };
    const auto none = nullptr;
    const Case cases[] = {
        {"minimal: defaults", [](Json &) {},
         [](const ChartBlockConfig &c) {
             EXPECT_EQ(c.chartType, ChartType::groupedColumn);
             EXPECT_EQ(c.rowLimit, 500);
             EXPECT_TRUE(c.fields.isEmpty() && c.fieldAggregations.isEmpty() && c.filters.isEmpty());
             EXPECT_FALSE(c.schemaName || c.sourceQueryBlockId);
         }},
        {"legacy axes without fields", [](Json &j) { j["xAxisColumn"] = "month"; j["yAxisColumn"] = "total"; },
         [](const ChartBlockConfig &c) {
             EXPECT_EQ(c.fields.value(QStringLiteral("xAxis")), QStringList{QStringLiteral("month")});
             EXPECT_EQ(c.fields.value(QStringLiteral("yAxis")), QStringList{QStringLiteral("total")});
         }},
        {"legacy axes beside null fields", [](Json &j) { j["fields"] = nullptr; j["xAxisColumn"] = "month"; },
         [](const ChartBlockConfig &c) { EXPECT_EQ(c.xAxisColumn(), QStringLiteral("month")); }},
        {"fields win over legacy axes",
         [](Json &j) { j["fields"] = Json{{"xAxis", {"day"}}}; j["xAxisColumn"] = "month"; j["yAxisColumn"] = "total"; },
         [](const ChartBlockConfig &c) {
             EXPECT_EQ(c.xAxisColumn(), QStringLiteral("day"));
             EXPECT_FALSE(c.yAxisColumn());
         }},
        {"empty fields stay empty", [](Json &j) { j["fields"] = Json::object(); j["xAxisColumn"] = "month"; },
         [](const ChartBlockConfig &c) { EXPECT_TRUE(c.fields.isEmpty()); }},
        {"bar is grouped column", [](Json &j) { j["chartType"] = "bar"; },
         [](const ChartBlockConfig &c) { EXPECT_EQ(c.chartType, ChartType::groupedColumn); }},
        {"area is stacked area", [](Json &j) { j["chartType"] = "area"; },
         [](const ChartBlockConfig &c) { EXPECT_EQ(c.chartType, ChartType::stackedArea); }},
        {"null rowLimit is 500", [](Json &j) { j["rowLimit"] = nullptr; },
         [](const ChartBlockConfig &c) { EXPECT_EQ(c.rowLimit, 500); }},
        {"negative rowLimit kept", [](Json &j) { j["rowLimit"] = -3; },
         [](const ChartBlockConfig &c) { EXPECT_EQ(c.rowLimit, -3); }},
        {"filters and aggregations",
         [](Json &j) {
             j["filters"] = Json::array({filter("is null")});
             j["fieldAggregations"] = Json{{"yAxis", {{"total", "average"}}}};
             j["schemaName"] = "public";
         },
         [](const ChartBlockConfig &c) {
             ASSERT_EQ(c.filters.size(), 1);
             EXPECT_EQ(c.filters[0].filterOperator, ChartFilterOperator::isNull);
             EXPECT_EQ(c.filters[0].id, QUuid::fromString(QLatin1String(filterId)));
             EXPECT_EQ(c.aggregation(QStringLiteral("yAxis"), QStringLiteral("total")), AggregationFunction::average);
             EXPECT_EQ(c.schemaName, QStringLiteral("public"));
         }},
        {"case name groupedColumn", [](Json &j) { j["chartType"] = "groupedColumn"; }, none},
        {"case name stackedArea", [](Json &j) { j["chartType"] = "stackedArea"; }, none},
        {"no table", [](Json &j) { j.erase("tableName"); }, none},
        {"null connection name", [](Json &j) { j["connectionName"] = nullptr; }, none},
        {"number for a string", [](Json &j) { j["databaseName"] = 5; }, none},
        {"number for the optional schema", [](Json &j) { j["schemaName"] = 5; }, none},
        {"text rowLimit", [](Json &j) { j["rowLimit"] = "500"; }, none},
        {"fractional rowLimit", [](Json &j) { j["rowLimit"] = 2.5; }, none},
        {"one bad filter operator", [](Json &j) { j["filters"] = Json::array({filter(), filter("contains")}); }, none},
        {"filter id no UUID", [](Json &j) { j["filters"] = Json::array({filter()}); j["filters"][0]["id"] = "f-1"; }, none},
        {"filter without value", [](Json &j) { j["filters"] = Json::array({filter()}); j["filters"][0].erase("value"); }, none},
        {"unknown aggregation", [](Json &j) { j["fieldAggregations"] = Json{{"yAxis", {{"total", "avg"}}}}; }, none},
        {"slot not a list", [](Json &j) { j["fields"] = Json{{"xAxis", "day"}}; }, none},
        {"legacy axis a number", [](Json &j) { j["xAxisColumn"] = 1; }, none},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Json json = minimalChart();
        c.edit(json);
        const auto config = readChart(json);
        if (!c.check) {
            EXPECT_FALSE(config.has_value());
            continue;
        }
        ASSERT_TRUE(config.has_value());
        c.check(*config);
    }
}

TEST(ChartBlockConfigTest, ReadsNothingFromOtherKindsOrUnreadableText)
{
    const QString valid = QString::fromStdString(minimalChart().dump());
    for (const NotebookBlockKind kind : allNotebookBlockKinds) {
        NotebookBlock block(QUuid::createUuid(), kind, 0);
        block.setConfigJSON(valid);
        EXPECT_EQ(block.chartConfig().has_value(), kind == NotebookBlockKind::chart) << rawValue(kind).toStdString();
    }
    NotebookBlock chart(QUuid::createUuid(), NotebookBlockKind::chart, 0);
    for (const char *text : {"", "{", "[]", "null", "{}", "\"text\""}) {
        chart.setConfigJSON(QString::fromUtf8(text));
        EXPECT_FALSE(chart.chartConfig()) << text;
    }
}

TEST(ChartBlockConfigTest, WritesTheCurrentFormAndReadsItBack)
{
    Json legacy = minimalChart();
    legacy["xAxisColumn"] = "month";
    legacy["yAxisColumn"] = "total";
    NotebookBlock block(QUuid::createUuid(), NotebookBlockKind::chart, 0);
    block.setConfigJSON(QString::fromStdString(legacy.dump()));
    auto config = block.chartConfig();
    ASSERT_TRUE(config);

    const QDateTime before = block.updatedAt();
    QThread::msleep(2);
    block.saveChartConfig(*config);
    EXPECT_GT(block.updatedAt(), before);
    const Json written = Json::parse(block.configJSON().toStdString());
    EXPECT_EQ(written, (Json{{"connectionKeychainId", "k1"}, {"connectionName", "Sales"}, {"databaseType", "postgres"},
                             {"databaseName", "shop"}, {"tableName", "orders"},
                             {"fields", {{"xAxis", {"month"}}, {"yAxis", {"total"}}}},
                             {"fieldAggregations", Json::object()}, {"chartType", "bar"}, {"rowLimit", 500},
                             {"filters", Json::array()}}))
        << "no legacy keys, no schema or source block";
    EXPECT_EQ(block.configJSON().indexOf(u' '), -1) << "compact";

    config->schemaName = QStringLiteral("public");
    config->sourceQueryBlockId = QStringLiteral("9A1B2C3D-0000-4000-8000-00000000AB12");
    config->chartType = ChartType::pivotTable;
    config->fields.insert(QStringLiteral("values"), {QStringLiteral("a"), QStringLiteral("b \"q\"")});
    config->setAggregation(AggregationFunction::countDistinct, QStringLiteral("values"), QStringLiteral("b \"q\""));
    config->filters.append(ChartFilterCondition{.field = QStringLiteral("é"), .filterOperator = ChartFilterOperator::like,
                                                .value = QStringLiteral("it's")});
    block.saveChartConfig(*config);
    EXPECT_EQ(block.chartConfig(), config);
    EXPECT_NE(block.configJSON().indexOf(config->filters[0].id.toString(QUuid::WithoutBraces).toUpper()), -1)
        << "filter ids in upper case";
}

TEST(ChartBlockConfigTest, AxesAndAggregationsEditTheirSlots)
{
    ChartBlockConfig config;
    config.setXAxisColumn(QStringLiteral("day"));
    config.fields.insert(QStringLiteral("yAxis"), {});
    EXPECT_EQ(config.xAxisColumn(), QStringLiteral("day"));
    EXPECT_FALSE(config.yAxisColumn()) << "an empty slot has no first column";
    config.setXAxisColumn(std::nullopt);
    EXPECT_FALSE(config.fields.contains(QStringLiteral("xAxis")));

    config.setAggregation(AggregationFunction::sum, QStringLiteral("yAxis"), QStringLiteral("a"));
    config.setAggregation(AggregationFunction::max, QStringLiteral("yAxis"), QStringLiteral("b"));
    EXPECT_EQ(config.aggregation(QStringLiteral("yAxis"), QStringLiteral("a")), AggregationFunction::sum);
    EXPECT_EQ(config.aggregation(QStringLiteral("yAxis"), QStringLiteral("b")), AggregationFunction::max);
    EXPECT_EQ(config.aggregation(QStringLiteral("values"), QStringLiteral("a")), std::nullopt);
}

TEST(ChartBlockConfigTest, ChartTypesKeepTheirLegacyRawValuesAndSlots)
{
    EXPECT_EQ(chartTypeFromRawValue(u"bar"), ChartType::groupedColumn);
    EXPECT_EQ(chartTypeFromRawValue(u"area"), ChartType::stackedArea);
    EXPECT_EQ(chartTypeFromRawValue(u"groupedColumn"), std::nullopt);
    for (const ChartType type : allChartTypes)
        EXPECT_EQ(chartTypeFromRawValue(rawValue(type)), type);

    const auto line = fieldDefinitions(ChartType::line);
    ASSERT_EQ(line.size(), 2);
    EXPECT_EQ(line[1].cardinality, ChartFieldDefinition::Cardinality::multiple);
    EXPECT_TRUE(line[1].isMeasureField());
    const auto pie = fieldDefinitions(ChartType::pie);
    EXPECT_EQ(pie[0].label, QStringLiteral("Label"));
    EXPECT_EQ(pie[1].label, QStringLiteral("Size"));
    const auto pivot = fieldDefinitions(ChartType::pivotTable);
    ASSERT_EQ(pivot.size(), 3);
    EXPECT_FALSE(pivot[1].isMeasureField());
    EXPECT_TRUE(pivot[2].isMeasureField());
    EXPECT_EQ(fieldDefinitions(ChartType::histogram).size(), 1);
    EXPECT_EQ(displayName(ChartType::hundredPercentStackedArea), QStringLiteral("100% Stacked area"));
}

TEST(ChartBlockConfigTest, AggregationsFollowTheColumnType)
{
    using enum AggregationFunction;
    EXPECT_EQ(sqlExpression(count, QStringLiteral("*")), QStringLiteral("COUNT(*)"));
    EXPECT_EQ(sqlExpression(sum, QStringLiteral("*")), QStringLiteral("SUM(\"*\")"));
    EXPECT_EQ(sqlExpression(countDistinct, QStringLiteral("a\"b")), QStringLiteral("COUNT(DISTINCT \"a\"\"b\")"));
    EXPECT_EQ(sqlExpression(none, QStringLiteral("x")), QStringLiteral("\"x\""));
    EXPECT_EQ(sqlAliasSuffix(countDistinct), QStringLiteral("_count_distinct"));

    struct Case {
        const char16_t *type;
        bool numeric;
        bool date;
    };
    for (const Case &c : {Case{u"bigint", true, false}, Case{u"INTEGER", true, false}, Case{u"interval", true, false},
                          Case{u"point", true, false}, Case{u"timestamptz", false, true}, Case{u"varchar", false, false},
                          // MySQL's result field types, and its catalogue's text types
                          Case{u"longlong", true, false}, Case{u"long", true, false}, Case{u"tiny", true, false},
                          Case{u"short", true, false}, Case{u"newdecimal", true, false}, Case{u"longtext", false, false},
                          Case{u"long_blob", false, false}, Case{u"datetime2", false, true}}) {
        EXPECT_EQ(isNumericDataType(c.type), c.numeric) << QString::fromUtf16(c.type).toStdString();
        EXPECT_EQ(isDateDataType(c.type), c.date) << QString::fromUtf16(c.type).toStdString();
    }

    EXPECT_EQ(defaultAggregation(u"numeric"), sum);
    EXPECT_EQ(defaultAggregation(u"numeric", ChartType::pie), count);
    EXPECT_EQ(defaultAggregation(u"text", ChartType::line), count);
    EXPECT_EQ(availableAggregations(u"text", ChartType::pie), (QList<AggregationFunction>{sum, count, countDistinct, none}));
    EXPECT_EQ(availableAggregations(u"text", ChartType::line), (QList<AggregationFunction>{count, countDistinct, none}));
    EXPECT_EQ(availableAggregations(u"text"), (QList<AggregationFunction>{count, countDistinct, none}));
    EXPECT_EQ(availableAggregations(u"date", ChartType::pie), (QList<AggregationFunction>{count, countDistinct, min, max, none}));
    EXPECT_EQ(availableAggregations(u"float8").size(), 7);
}
