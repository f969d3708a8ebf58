/*
 * Covers turning clipboard text into table rows, comparing result columns with a table's schema,
 * and comparing list view states. Clipboard text is tried as JSON objects first and otherwise
 * split into lines and tabs, with values assigned to the columns of a given schema. Small helpers
 * build schemas and empty result pages from bare column names. The tracker row test covers the
 * later step, where a parsed row becomes a QVariantMap.
 */
#include "Models/PastedRows.h"
#include "Models/ResultColumns.h"
#include "Models/TableListViewState.h"

#include <gtest/gtest.h>

using namespace vorn;

namespace {

DatabaseSchemaResult schema(const QStringList &names)
{
    DatabaseSchemaResult result;
    for (const QString &name : names) {
        DatabaseSchemaInfo column;
        column.columnName = name;
        column.dataType = "text";
        column.formatType = "character varying";
        result.columns.append(column);
    }
    return result;
}

QString text(const RawQueryRow &row, const QString &column)
{
    const auto cell = row.cell(column);
    return cell && *cell ? (*cell)->description() : QStringLiteral("<none>");
}

QueryResult page(const QStringList &columns, qint64 total)
{
    // The page has a total but no rows, and each column gets index 0, so tests using it depend on
    // names and the total alone.
    QueryResult result;
    for (const QString &name : columns)
        result.columns.append({.name = name, .dataType = "text", .format = std::nullopt, .index = 0});
    result.totalCount = total;
    return result;
}

} // namespace

TEST(PastedRowsTest, JSONObjectsMatchColumnsByExactName)
{
    const auto rows = PastedRows::parseJSONClipboard(
        R"([{"id": 1, "name": "a", "Extra": 2, "note": null}, {"NAME": "b", "tags": [1, "x"]}])",
        schema({"id", "name", "note", "tags"}));
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2);
    // The number stays an Int although the schema declares the column as text: JSON values keep
    // their own kind. A JSON null, as in "note", leaves the column out of the row.
    EXPECT_EQ(rows->at(0).cell(u"id")->value().kind(), DatabaseValue::Kind::Int);
    EXPECT_EQ(text(rows->at(0), "name"), "a");
    EXPECT_FALSE(rows->at(0).contains(u"note"));
    EXPECT_FALSE(rows->at(1).contains(u"name"));
    EXPECT_EQ(rows->at(1).cell(u"tags")->value().kind(), DatabaseValue::Kind::Array);

    // A lone object counts as a list of one, so {} gives one row with no cells rather than no
    // rows.
    const auto single = PastedRows::parseJSONClipboard(R"({})", schema({"id"}));
    ASSERT_TRUE(single);
    ASSERT_EQ(single->size(), 1);
    EXPECT_TRUE(single->front().isEmpty());
}

TEST(PastedRowsTest, TextThatIsNotRowJSONFallsBackToTabSeparated)
{
    const auto columns = schema({"a", "b"});
    for (const char *input : {"[1, 2]", "\"text\"", "{not json", "[[1]]"})
        EXPECT_FALSE(PastedRows::parseJSONClipboard(QString::fromUtf8(input), columns)) << input;
    // "[]" parses as JSON with zero rows, which differs from the refusals above.
    // parseClipboardContent still falls back on it, so the two characters become the text of
    // column a.
    const auto empty = PastedRows::parseJSONClipboard("[]", columns);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());
    const auto rows = PastedRows::parseClipboardContent("[]", columns);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(text(rows.front(), "a"), "[]");
    // The broken JSON is split at its tab: "{not json" goes to column a and "x" to column b.
    const auto malformed = PastedRows::parseClipboardContent("{not json\tx", columns);
    ASSERT_EQ(malformed.size(), 1);
    EXPECT_EQ(text(malformed.front(), "b"), "x");
}

TEST(PastedRowsTest, TabSeparatedLinesWithCRLFBlanksAndNULLs)
{
    const auto columns = schema({"a", "b", "c"});
    // Five lines give four rows, because the empty second line is dropped. In the third, "null"
    // leaves column a out, " NULL" stays text because of its leading space, and the fourth field
    // has no column to go to.
    const auto crlf = PastedRows::parseTSVClipboard("1\t\t3\r\n\r\nnull\t NULL\t007\textra\r\n\t\r\nh1\th2", columns);
    const auto lf = PastedRows::parseTSVClipboard("1\t\t3\n\nnull\t NULL\t007\textra\n\t\nh1\th2", columns);
    ASSERT_EQ(crlf.size(), 4);
    EXPECT_EQ(crlf, lf);
    EXPECT_EQ(text(crlf[0], "a"), "1");
    EXPECT_FALSE(crlf[0].contains(u"b"));
    EXPECT_EQ(text(crlf[0], "c"), "3");
    EXPECT_FALSE(crlf[1].contains(u"a"));
    EXPECT_EQ(text(crlf[1], "b"), " NULL");
    EXPECT_EQ(crlf[1].cell(u"c")->value().kind(), DatabaseValue::Kind::String);
    EXPECT_TRUE(crlf[2].isEmpty()); // a lone tab is not a blank line
    EXPECT_EQ(text(crlf[3], "b"), "h2");
    // The last line has two fields for three columns, so column c is left out instead of being
    // filled with an empty value.
    EXPECT_FALSE(crlf[3].contains(u"c"));
    EXPECT_TRUE(PastedRows::parseTSVClipboard("\n\r\n", columns).isEmpty());
}

TEST(PastedRowsTest, TrackerRowsLeaveNullsOutAndKeepDigitsAsText)
{
    RawQueryRow row;
    // "007" must remain a string, since turning it into a number would lose the zeros. A database
    // null and a missing value are both left out of the map.
    row.insert("a", DatabaseValue::ofString("007"));
    row.insert("b", DatabaseValue::null());
    row.insert("c", std::nullopt);
    row.insert("d", DatabaseValue::ofInt(4));
    const QVariantMap data = PastedRows::makeTrackerRow(row);
    EXPECT_EQ(data.keys(), (QStringList{"a", "d"}));
    EXPECT_EQ(data.value("a").typeId(), QMetaType::QString);
}

TEST(ResultColumnsTest, ColumnsAndDeviation)
{
    const auto columns = ResultColumns::queryColumns(schema({"a", "b", "c"}));
    ASSERT_EQ(columns.size(), 3);
    // The index comes from the position in the schema: the third column, c, gets 2.
    EXPECT_EQ(columns[2].index, 2);
    EXPECT_EQ(columns[1].format, "character varying");

    const auto table = schema({"a", "b"});
    struct Case { QStringList pageColumns; bool deviates; };
    // Column order does not matter, but an extra, missing or differently cased name counts as a
    // deviation. A page with no columns does not, and neither does a missing table schema, checked
    // after the loop.
    for (const auto &c : {Case{{"b", "a"}, false}, Case{{"a", "b", "sum"}, true}, Case{{"a"}, true},
                          Case{{}, false}, Case{{"A", "b"}, true}}) {
        const auto result = page(c.pageColumns, 0);
        EXPECT_EQ(ResultColumns::hasColumnMismatch(&result, &table), c.deviates) << c.pageColumns.join(",").toStdString();
    }
    const auto result = page({"x"}, 0);
    EXPECT_FALSE(ResultColumns::hasColumnMismatch(&result, nullptr));
}

TEST(ResultColumnsTest, ViewStateEqualityComparesCountsNotRows)
{
    auto one = page({"a"}, 3);
    auto other = page({"z", "y"}, 3);
    // These states are equal although the column names differ in both page and schema; the totals
    // are both 3. Having a schema on one side alone, or a total of 4 against 3, makes states
    // unequal.
    EXPECT_EQ(TableListViewState::loaded(one, schema({"a"})), TableListViewState::loaded(other, schema({"q"})));
    EXPECT_NE(TableListViewState::loaded(one, schema({"a"})), TableListViewState::loaded(other, std::nullopt));
    EXPECT_EQ(TableListViewState::loaded(one, std::nullopt), TableListViewState::loaded(other, std::nullopt));
    EXPECT_NE(TableListViewState::loaded(one, std::nullopt), TableListViewState::loaded(page({"a"}, 4), std::nullopt));
    EXPECT_NE(TableListViewState::error("a"), TableListViewState::error("b"));
    EXPECT_EQ(TableListViewState::loading(), TableListViewState::loading());
    EXPECT_NE(TableListViewState::loading(), TableListViewState::error(""));
}
