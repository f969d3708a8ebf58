#include "Models/NotebookBlock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vorn;
using Json = nlohmann::ordered_json;

namespace {

// Columns "n" (int8, format text) and "note" (text, no format); `rows` rows.
QueryResult numberedResult(int rows)
{
    QueryResult result;
    result.columns = {{QStringLiteral("n"), QStringLiteral("int8"), QStringLiteral("text"), 0},
                      {QStringLiteral("note"), QStringLiteral("text"), std::nullopt, 1}};
    QList<QueryRow> list;
    for (int i = 0; i < rows; ++i)
        list.append(QueryRow{{QStringLiteral("n"), QueryRowInfo{.value = DatabaseValue::ofInt(i), .dataType = QStringLiteral("int8")}},
                             {QStringLiteral("note"), QueryRowInfo{.value = DatabaseValue::ofString(QStringLiteral("r%1").arg(i)),
                                                                   .dataType = QStringLiteral("text")}}});
    result.rows = QueryRows(list);
    result.totalCount = 100000;
    return result;
}

} // namespace

TEST(CachedBlockResultTest, AQueryResultKeepsItsColumnsAndFirst500Rows)
{
    NotebookBlock block(QUuid::createUuid(), NotebookBlockKind::query, 0);
    const QDateTime updated = block.updatedAt();
    block.saveCachedResult(CachedQueryData::from(numberedResult(501)));
    EXPECT_EQ(block.updatedAt(), updated);
    const auto cached = block.cachedQueryData();
    ASSERT_TRUE(cached);
    ASSERT_EQ(cached->rows.size(), 500);
    EXPECT_EQ(cached->rows.last().value(u"n"), QStringLiteral("499"));

    const QueryResult restored = cached->toQueryResult();
    EXPECT_EQ(restored.totalCount, 500);
    ASSERT_EQ(restored.columns.size(), 2);
    EXPECT_EQ(restored.columns[0].format, QStringLiteral("text"));
    EXPECT_EQ(restored.columns[1].format, std::nullopt);
    EXPECT_EQ(Json::parse(block.cachedResultJSON().toStdString())["columns"][1],
              (Json{{"name", "note"}, {"dataType", "text"}, {"index", 1}}))
        << "no format member for a column without one";
    const auto cell = restored.value(7, QStringLiteral("n"));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->value, DatabaseValue::ofString(QStringLiteral("7"))) << "restored as text";
    EXPECT_EQ(cell->dataType, QStringLiteral("int8"));
    EXPECT_EQ(cell->format, QStringLiteral("text"));

    block.saveCachedResult(CachedQueryData::from(numberedResult(0)));
    EXPECT_EQ(Json::parse(block.cachedResultJSON().toStdString())["rows"], Json::array());
    EXPECT_EQ(block.cachedQueryData()->columns.size(), 2);
}

TEST(CachedBlockResultTest, NullCellsAndNULLTextsComeBackApart)
{
    QueryResult result;
    result.columns = {{QStringLiteral("a"), QStringLiteral("text"), std::nullopt, 0},
                      {QStringLiteral("b"), QStringLiteral("uuid"), std::nullopt, 1}};
    const QUuid uuid = QUuid::fromString(QStringLiteral("9a1b2c3d-0000-4000-8000-00000000ab12"));
    result.rows = QueryRows{
        QueryRow{{QStringLiteral("a"), QueryRowInfo{.value = DatabaseValue::null(), .dataType = QStringLiteral("text")}},
                 {QStringLiteral("b"), QueryRowInfo{.value = DatabaseValue::ofUuid(uuid), .dataType = QStringLiteral("uuid")}}},
        QueryRow{{QStringLiteral("a"), QueryRowInfo{.value = DatabaseValue::ofString(QStringLiteral("NULL")), .dataType = QStringLiteral("text")}},
                 {QStringLiteral("b"), QueryRowInfo{.value = std::nullopt, .dataType = QStringLiteral("uuid")}}},
    };
    NotebookBlock block(QUuid::createUuid(), NotebookBlockKind::query, 0);
    block.saveCachedResult(CachedQueryData::from(result));
    EXPECT_EQ(Json::parse(block.cachedResultJSON().toStdString())["rows"],
              (Json::array({Json{{"a", nullptr}, {"b", "9A1B2C3D-0000-4000-8000-00000000AB12"}}, Json{{"a", "NULL"}}})));

    const QueryResult restored = block.cachedQueryData()->toQueryResult();
    EXPECT_EQ(restored.value(0, QStringLiteral("a"))->value, DatabaseValue::null());
    EXPECT_EQ(restored.value(1, QStringLiteral("a"))->value, DatabaseValue::ofString(QStringLiteral("NULL")));
    EXPECT_FALSE(restored.rawRows[0].contains(u"a")) << "null cells are left out of the raw rows";
    EXPECT_EQ(restored.rawValue(1, QStringLiteral("a")), DatabaseValue::ofString(QStringLiteral("NULL")));
    // A column the row has no member for held a cell without a value (PostgreSQL reads NULL so).
    const auto noValue = restored.value(1, QStringLiteral("b"));
    ASSERT_TRUE(noValue) << "a cell without a value comes back as one";
    EXPECT_EQ(noValue->value, std::nullopt);
    EXPECT_EQ(noValue->dataType, QStringLiteral("uuid"));
    EXPECT_FALSE(restored.rawRows[1].contains(u"b"));
}

TEST(CachedBlockResultTest, RestoringLabelsMembersOfNoColumnAsText)
{
    NotebookBlock block(QUuid::createUuid(), NotebookBlockKind::query, 0);
    block.setCachedResultJSON(QStringLiteral(
        R"({"columns":[{"name":"a","dataType":"int4","format":"binary","index":0},{"name":"a","dataType":"text","index":1}],)"
        R"("rows":[{"a":"1","extra":"x"}],"more":true})"));
    const auto cached = block.cachedQueryData();
    ASSERT_TRUE(cached);
    const QueryResult restored = cached->toQueryResult();
    EXPECT_EQ(restored.value(0, QStringLiteral("a"))->dataType, QStringLiteral("int4")) << "the first column of a name";
    EXPECT_EQ(restored.value(0, QStringLiteral("extra"))->dataType, QStringLiteral("text"));
    EXPECT_EQ(restored.value(0, QStringLiteral("extra"))->format, std::nullopt);
}

// A join's two ids are kept and restored each with its own cells and type.
TEST(CachedBlockResultTest, ColumnsOfOneNameComeBackWithTheirOwnCells)
{
    QueryResult result;
    result.columns = {{QStringLiteral("id"), QStringLiteral("int4"), std::nullopt, 0},
                      {QStringLiteral("name"), QStringLiteral("text"), std::nullopt, 1},
                      {QStringLiteral("id"), QStringLiteral("int8"), std::nullopt, 2}};
    auto keys = std::make_shared<QueryRowKeys>();
    for (const QueryColumnInfo &column : result.columns)
        keys->append(column.name);
    QueryRow row(keys);
    row.setAt(0, QueryRowInfo{.value = DatabaseValue::ofInt(1), .dataType = QStringLiteral("int4")});
    row.setAt(1, QueryRowInfo{.value = DatabaseValue::ofString(QStringLiteral("Ann")), .dataType = QStringLiteral("text")});
    row.setAt(2, QueryRowInfo{.value = DatabaseValue::ofInt(7), .dataType = QStringLiteral("int8")});
    result.rows = QueryRows{row};
    result.totalCount = 1;
    NotebookBlock block(QUuid::createUuid(), NotebookBlockKind::query, 0);
    block.saveCachedResult(CachedQueryData::from(result));

    const QueryResult restored = block.cachedQueryData()->toQueryResult();
    ASSERT_EQ(restored.columns.size(), 3);
    EXPECT_EQ(restored.valueAt(0, 0)->value, DatabaseValue::ofString(QStringLiteral("1")));
    EXPECT_EQ(restored.valueAt(0, 2)->value, DatabaseValue::ofString(QStringLiteral("7")));
    EXPECT_EQ(restored.valueAt(0, 2)->dataType, QStringLiteral("int8"));
    EXPECT_EQ(restored.rawValue(0, QStringLiteral("id")), DatabaseValue::ofString(QStringLiteral("1")));
}

TEST(CachedBlockResultTest, UnreadableTextsReadAsNoCache)
{
    NotebookBlock block(QUuid::createUuid(), NotebookBlockKind::chart, 0);
    EXPECT_FALSE(block.cachedQueryData() || block.cachedChartData() || block.cachedSingleValue()) << "empty";
    block.saveCachedResult(CachedChartData{{{QStringLiteral("Jan"), 3, QString()}}});
    EXPECT_FALSE(block.cachedQueryData()) << "a chart record is no query record";
    EXPECT_TRUE(block.cachedChartData());
    for (const char *text : {"not json", "[]", R"({"rows":[]})", R"({"columns":[],"rows":[{"a":1}]})",
                             R"({"columns":[{"name":"a","dataType":"text"}],"rows":[]})",
                             R"({"columns":[{"name":"a","dataType":"text","index":"0"}],"rows":[]})"}) {
        block.setCachedResultJSON(QString::fromUtf8(text));
        EXPECT_FALSE(block.cachedQueryData()) << text;
    }
    for (const char *text : {R"({"points":[{"x":"a","y":"1","series":""}]})", R"({"points":[{"x":"a","y":1}]})", R"({"value":null})"}) {
        block.setCachedResultJSON(QString::fromUtf8(text));
        EXPECT_FALSE(block.cachedChartData() || block.cachedSingleValue()) << text;
    }
}

TEST(CachedBlockResultTest, ChartPointsAndValuesRoundTripAndNaNKeepsTheCache)
{
    const QList<ChartDataPoint> points{{.x = QStringLiteral("Jan"), .y = 1.5, .series = QStringLiteral("EU")},
                                       {.x = QStringLiteral("Feb"), .y = -2e-9, .series = QString()}};
    NotebookBlock chart(QUuid::createUuid(), NotebookBlockKind::chart, 0);
    chart.saveCachedResult(CachedChartData::from(points));
    const auto cached = chart.cachedChartData();
    ASSERT_TRUE(cached);
    const auto first = cached->toChartData();
    const auto second = cached->toChartData();
    ASSERT_EQ(first.size(), 2);
    for (qsizetype i = 0; i < 2; ++i) {
        EXPECT_EQ(first[i].x, points[i].x);
        EXPECT_EQ(first[i].y, points[i].y);
        EXPECT_EQ(first[i].series, points[i].series);
        EXPECT_NE(first[i].id, second[i].id);
        EXPECT_NE(first[i].id, points[i].id);
    }

    const QString kept = chart.cachedResultJSON();
    for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        chart.saveCachedResult(CachedChartData{{{QStringLiteral("Mar"), bad, QString()}}});
        EXPECT_EQ(chart.cachedResultJSON(), kept);
    }

    NotebookBlock metric(QUuid::createUuid(), NotebookBlockKind::singleValue, 1);
    metric.saveCachedResult(CachedSingleValue{42.25});
    EXPECT_EQ(metric.cachedSingleValue(), CachedSingleValue{42.25});
    metric.saveCachedResult(CachedSingleValue{std::nan("")});
    EXPECT_EQ(metric.cachedSingleValue(), CachedSingleValue{42.25});
    metric.setCachedResultJSON(QStringLiteral(R"({"value":7})"));
    EXPECT_EQ(metric.cachedSingleValue(), CachedSingleValue{7}) << "an integer is a number";
}

TEST(CachedBlockResultTest, TheQueryRecordReadsWhateverItsMemberOrderAndKeepsEveryCharacter)
{
    const QString tricky = QStringLiteral("quote \" backslash \\ newline \n tab \t bell \x07 é 😀 </script>");
    QueryResult result;
    result.columns = {{QStringLiteral("a \"b\""), QStringLiteral("text"), QStringLiteral("te\\xt"), 0},
                      {QStringLiteral("ü"), QStringLiteral("text"), std::nullopt, 1}};
    result.rows = QueryRows{QueryRow{
        {QStringLiteral("ü"), QueryRowInfo{.value = DatabaseValue::ofString(tricky), .dataType = QStringLiteral("text")}},
        {QStringLiteral("a \"b\""), QueryRowInfo{.value = DatabaseValue::ofInt(-5), .dataType = QStringLiteral("text")}}}};
    const CachedQueryData written = CachedQueryData::from(result);
    const auto text = written.jsonText();
    ASSERT_TRUE(text);
    EXPECT_EQ(CachedQueryData::fromJSONText(*text), written);
    const Json json = Json::parse(text->toStdString());
    EXPECT_EQ(json["rows"][0]["\xC3\xBC"], tricky.toStdString()) << "plain JSON to any reader";

    // Rows before columns, unknown members of any shape, integral floats for the index.
    const auto reordered = CachedQueryData::fromJSONText(QStringLiteral(
        R"({"meta":{"x":[1,{"y":null}]},"rows":[{"b":null,"a":"1"},{}],"version":2,)"
        R"("columns":[{"index":0.0,"extra":[{}],"name":"a","dataType":"int4","format":null},{"name":"b","dataType":"text","index":1}]})"));
    ASSERT_TRUE(reordered);
    ASSERT_EQ(reordered->rows.size(), 2);
    EXPECT_EQ(reordered->columns[0].format, std::nullopt);
    const QueryResult restored = reordered->toQueryResult();
    EXPECT_EQ(restored.value(0, QStringLiteral("a"))->dataType, QStringLiteral("int4"));
    EXPECT_EQ(restored.value(0, QStringLiteral("b"))->value, DatabaseValue::null());
    ASSERT_EQ(restored.rows[1].size(), 2) << "each column a cell without a value";
    EXPECT_EQ(restored.value(1, QStringLiteral("b"))->value, std::nullopt);
    EXPECT_TRUE(restored.rawRows[1].isEmpty());

    for (const char *bad : {R"({"columns":null,"rows":[]})", R"({"columns":[{"name":null,"dataType":"t","index":0}],"rows":[]})",
                            R"({"columns":[{"name":"a","dataType":"t","index":0.5}],"rows":[]})",
                            R"({"columns":[],"rows":[{"a":{"nested":1}}]})", R"({"columns":[],"rows":[[]]})",
                            R"({"columns":[],"rows":[]} trailing)"}) {
        EXPECT_FALSE(CachedQueryData::fromJSONText(QString::fromUtf8(bad))) << bad;
    }
}
