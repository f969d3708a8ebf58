/*
 * Reads pages of documents through the driver and checks which cursors and filters were sent to
 * the test deployment, then tests filter encoding and client-side sorting directly. A page can be
 * fetched only with the cursor that the page before it returned, so the driver stores cursors and,
 * for a page further on, reads the missing ones first. The cursors belong to a filter and order,
 * and a switch of deployment drops them. Tables whose schema was read beforehand give typed
 * columns; others are shown as their documents come.
 */
#include "core/Drivers/Convex/ConvexDriverFixture.h"

using namespace vorn;
using namespace vorn::test;

namespace {
class ConvexPagingTest : public ConvexDriverFixture {
protected:
    // A component with a 1,000-document table "items" ({n, label}), typed by its schema.
    Component thousand()
    {
        // Both fields are required and n is declared as "number", which the driver reports as
        // float64.
        const nlohmann::json schema = {{"items", {{"documentType", {{"type", "object"}, {"value", {
            {"n", {{"fieldType", {{"type", "number"}}}, {"optional", false}}},
            {"label", {{"fieldType", {{"type", "string"}}}, {"optional", false}}}}}}}}}};
        return addComponent("paging", schema, {{"items", {{"count", 1000}}}});
    }
    // With ascending unset the filter carries no order, and the deployment answers from the oldest
    // document, so n starts at 1. skip counts rows, not pages: 300 is page 2 at the default limit.
    QueryResult page(const Component &component, qint64 skip, qint64 limit = 300, DatabaseValue::Object filter = {},
                     std::optional<bool> ascending = std::nullopt)
    {
        return wait(driver.findDocuments({.collection = QStringLiteral("items"), .databaseSchema = component.path,
                                          .filter = std::move(filter), .skip = skip, .limit = limit, .ascending = ascending}));
    }
    // The cursors the paginated reads sent, in order ("null" for none).
    static std::vector<std::string> sentCursors(const Component &component)
    {
        std::vector<std::string> cursors;
        for (const auto &call : calls(component))
            if (call["udfPath"] == "_system/frontend/paginatedTableDocuments") {
                const auto &cursor = call["args"]["paginationOpts"]["cursor"];
                // The deployment's cursors are the row offset in base64, so decoding them gives
                // readable text: "300" is where page 2 starts.
                cursors.push_back(cursor.is_null() ? "null" : QByteArray::fromBase64(QByteArray::fromStdString(cursor.get<std::string>())).toStdString());
            }
        return cursors;
    }
    static std::string base64(const char *text) { return QByteArray(text).toBase64().toStdString(); }
};

// Reads the raw value without a check, so the result must have at least one row with a number in
// n.
double firstN(const QueryResult &result) { return result.rawValue(0, QStringLiteral("n"))->asDouble(); }

QStringList columnNames(const QueryResult &result)
{
    QStringList names;
    for (const auto &column : result.columns)
        names << column.name;
    return names;
}
} // namespace

TEST_F(ConvexPagingTest, PagesFollowTheCursorChain)
{
    const auto component = thousand();
    wait(driver.connect(seededToken()));
    wait(driver.getSchema(QStringLiteral("items"), component.path)); // the tab's schema read fills the cache

    const QueryResult first = page(component, 0);
    EXPECT_EQ(first.rows.size(), 300);
    EXPECT_EQ(first.totalCount, 1000);
    // With a schema the order is _id, the fields by name, then _creationTime last. Without one
    // _creationTime comes second, as a later test shows.
    EXPECT_EQ(columnNames(first), (QStringList{"_id", "label", "n", "_creationTime"}));
    EXPECT_EQ(first.columns[2].dataType, QStringLiteral("float64"));
    EXPECT_EQ(first.columns[0].format, QStringLiteral("id"));
    EXPECT_EQ(first.columns[3].format, QStringLiteral("timestamp"));
    EXPECT_EQ(firstN(first), 1);

    EXPECT_EQ(firstN(page(component, 300)), 301); // page 1's continue cursor
    // Page 2's reply already gave the cursor 600, so the chain goes on from there: 600 is read for
    // its continue cursor 900, and pages 1 and 2 are not read again.
    const QueryResult fourth = page(component, 900); // page 3 is read first, for page 4's cursor
    EXPECT_EQ(fourth.rows.size(), 100);
    EXPECT_EQ(firstN(fourth), 901);
    // Four cursors for three calls: the extra one is the read of page 3.
    EXPECT_EQ(sentCursors(component), (std::vector<std::string>{"null", "300", "600", "900"}));

    const auto args = calls(component).back()["args"];
    EXPECT_EQ(args["table"], "items");
    EXPECT_EQ(args["componentId"], component.id.toStdString());
    EXPECT_EQ(args["filters"], base64(R"({"clauses":[]})"));
    EXPECT_EQ(args["paginationOpts"]["numItems"], 300);

    // Another filter key has cursors of its own; limit 0 reads from the start and stores none.
    EXPECT_EQ(firstN(page(component, 300, 300, {}, false)), 700);
    // Descending, page 1 holds 1000 to 701, so page 2 starts at 700. The cursors of the unordered
    // reads do not fit this order, which is why "null" is sent again before "300".
    EXPECT_EQ(calls(component).back()["args"]["filters"], base64(R"({"clauses":[],"order":"desc"})"));
    // The skip of 600 has no effect with a limit of 0: one request goes out with no cursor, and it
    // still brings the table's count.
    EXPECT_EQ(page(component, 600, 0).totalCount, 1000);
    EXPECT_EQ(sentCursors(component), (std::vector<std::string>{"null", "300", "600", "900", "null", "300", "null"}));
    EXPECT_EQ(calls(component).back()["args"]["paginationOpts"]["numItems"], 0);

    // A switch of deployment drops the cursors: page 2 is reached from page 1 again.
    wait(driver.switchDatabase(QStringLiteral("prod")));
    // Coming back to dev does not bring its old cursors back.
    wait(driver.switchDatabase(QStringLiteral("dev")));
    EXPECT_EQ(firstN(page(component, 300)), 301);
    const auto cursors = sentCursors(component);
    // The log still holds the earlier calls, so just the last two are compared.
    EXPECT_EQ(std::vector<std::string>(cursors.end() - 2, cursors.end()), (std::vector<std::string>{"null", "300"}));
}

TEST_F(ConvexPagingTest, AFarPageIsReachedThroughThePagesBeforeIt)
{
    const auto component = thousand();
    wait(driver.connect(seededToken()));
    // Nothing is stored yet, so pages 1 and 2 are read on the way to page 3.
    const QueryResult third = page(component, 600);
    EXPECT_EQ(firstN(third), 601);
    EXPECT_EQ(sentCursors(component), (std::vector<std::string>{"null", "300", "600"}));
    // Past the end: an empty page with the table's count.
    const QueryResult beyond = page(component, 1500);
    // The table ends at 1000, so a skip of 1500 gives no rows; it is not an error.
    EXPECT_EQ(beyond.rows.size(), 0);
    EXPECT_EQ(beyond.totalCount, 1000);
}

TEST_F(ConvexPagingTest, DocumentsAreTypedByTheCachedSchema)
{
    const auto plain = addComponent("plain", nlohmann::json::object(), {{"items", {{"count", 2}}}});
    wait(driver.connect(seededToken()));
    // Fills the schema cache for messages alone. The schema of plain's table is never read, which
    // keeps the last part of the test untyped.
    wait(driver.getSchema(QStringLiteral("messages"), QStringLiteral("chat")));
    const QueryResult result = wait(driver.findDocuments({.collection = QStringLiteral("messages"), .databaseSchema = QStringLiteral("chat"), .limit = 300}));
    EXPECT_EQ(columnNames(result), (QStringList{"_id", "author", "body", "likes", "score", "tag", "_creationTime"}));
    ASSERT_EQ(result.rows.size(), 2);
    EXPECT_EQ(result.columns[3].dataType, QStringLiteral("bigint"));
    // 9007199254740993 is 2^53 + 1, which a double cannot hold. A path through double would round
    // it, so this shows that the value stays an integer throughout.
    EXPECT_EQ(result.rawValue(1, QStringLiteral("likes")), DatabaseValue::ofInt64(9007199254740993));
    EXPECT_EQ(result.value(1, QStringLiteral("likes"))->value, DatabaseValue::ofInt64(9007199254740993));
    EXPECT_EQ(result.value(0, QStringLiteral("score"))->value, DatabaseValue::ofDouble(1.5));
    // A field the document lacks: a null cell, as in a result without a schema; its raw entry
    // present and empty.
    EXPECT_EQ(result.value(0, QStringLiteral("tag"))->value, DatabaseValue::null());
    // The two raw checks belong together: the key is there, and it holds nothing.
    EXPECT_TRUE(result.rawRows[0].contains(u"tag"));
    EXPECT_EQ(result.rawValue(0, QStringLiteral("tag")), std::nullopt);
    EXPECT_EQ(result.value(0, QStringLiteral("_creationTime"))->dataType, QStringLiteral("float64"));
    EXPECT_EQ(result.value(0, QStringLiteral("_creationTime"))->format, QStringLiteral("timestamp"));

    // Without a cached schema the documents come as they are, with the table's count.
    const QueryResult untyped = page(plain, 0, 1);
    EXPECT_EQ(columnNames(untyped), (QStringList{"_id", "_creationTime", "label", "n"}));
    EXPECT_EQ(untyped.rows.size(), 1);
    EXPECT_EQ(untyped.totalCount, 2);
    // With no schema to declare it, the type follows the value: a whole number shows as int64,
    // while the schema's "number" gave float64 for the same kind of field.
    EXPECT_EQ(untyped.value(0, QStringLiteral("n"))->dataType, QStringLiteral("int64"));
}

TEST_F(ConvexPagingTest, FilterKeys)
{
    // order replaces an order already in the text, while defaultOrder fills in only where there is
    // none. Text that is JSON but no object, such as [1], counts as no filter. Text that does not
    // parse is passed on unchanged, and then even an explicit order is not added.
    struct Case {
        std::optional<QString> raw, order, defaultOrder;
        const char *json;
    } cases[] = {
        {std::nullopt, QStringLiteral("asc"), std::nullopt, R"({"clauses":[],"order":"asc"})"},
        {QStringLiteral(R"({"clauses":[{"x":1}],"order":"asc"})"), QStringLiteral("desc"), std::nullopt, R"({"clauses":[{"x":1}],"order":"desc"})"},
        {QStringLiteral(R"({"order":"asc"})"), std::nullopt, QStringLiteral("desc"), R"({"order":"asc"})"},
        {QStringLiteral("[1]"), std::nullopt, QStringLiteral("desc"), R"({"clauses":[],"order":"desc"})"},
        {QStringLiteral(" \n "), std::nullopt, std::nullopt, R"({"clauses":[]})"},
        {QStringLiteral(R"({"b/c":"x/y","a":"é"})"), std::nullopt, std::nullopt, R"({"a":"é","b/c":"x/y"})"},
        {QStringLiteral("{not json"), QStringLiteral("asc"), std::nullopt, "{not json"},
    };
    // Base64 hides no difference in the bytes, so key order, the unescaped slash and the é in
    // UTF-8 have to match exactly.
    for (const auto &c : cases)
        EXPECT_EQ(ConvexDriver::encodeFilterToBase64(c.raw, c.order, c.defaultOrder), QString::fromLatin1(QByteArray(c.json).toBase64()))
            << c.json;
}

TEST_F(ConvexPagingTest, AnUnparsableFilterIsSentAsItIsAndTheDeploymentAnswers)
{
    const auto component = thousand();
    wait(driver.connect(seededToken()));
    // The filter key rawQuery carries the user's text as it was typed.
    const auto error = errorOf(driver.findDocuments({.collection = QStringLiteral("items"), .databaseSchema = component.path,
                                                     .filter = {{QStringLiteral("rawQuery"), DatabaseValue::ofString(QStringLiteral("{bad"))}},
                                                     .limit = 300}));
    EXPECT_EQ(error.code(), DatabaseError::Code::operationFailed);
    EXPECT_EQ(error.message(), QStringLiteral("Invalid filters"));
    // The call is in the log, so the refusal came from the deployment and not from a check in the
    // driver.
    EXPECT_EQ(calls(component).back()["args"]["filters"], base64("{bad"));

    // Never connected, so it has to refuse by itself.
    ConvexDriver idle;
    EXPECT_EQ(errorOf(idle.findDocuments({.collection = QStringLiteral("items"), .limit = 300})).message(),
              QStringLiteral("Not connected to Convex or no mobile client available"));
}

TEST_F(ConvexPagingTest, ClientSideWindow)
{
    // Builds a one-column result, sorts it by k and returns the order as text, with "-" for a row
    // without the key. Skip 0 and limit 0 return all the rows, so a limit of 0 means no limit
    // here.
    const auto sorted = [](std::initializer_list<std::optional<DatabaseValue>> values, bool ascending) {
        QueryResult result;
        for (const auto &value : values) {
            RawQueryRow raw;
            if (value)
                raw.insert(QStringLiteral("k"), value);
            result.rawRows.append(raw);
            result.rows.append(QueryRow{{QStringLiteral("k"), QueryRowInfo{.value = value, .dataType = QStringLiteral("text")}}});
        }
        result.totalCount = result.rows.size();
        QStringList order;
        for (const auto &row : ConvexDriver::applyClientSideWindow(result, 0, 0, QStringLiteral("k"), ascending).rawRows) {
            const auto value = row.value(u"k", std::nullopt);
            order << (value ? value->description() : QStringLiteral("-"));
        }
        return order.join(u' ').toStdString();
    };
    // The string "9" counts as a number next to 10; as text, "10" would come first. A missing
    // value sorts lowest, so it leads when ascending and ends the list when descending.
    EXPECT_EQ(sorted({DatabaseValue::ofInt64(10), DatabaseValue::ofString(QStringLiteral("9")), std::nullopt}, true), "- 9 10");
    EXPECT_EQ(sorted({DatabaseValue::ofInt64(10), DatabaseValue::ofString(QStringLiteral("9")), std::nullopt}, false), "10 9 -");
    // Neither is a number, so text decides. With case ignored and characters compared one by one,
    // file10 would come first; runs of digits count by their value, so 2 precedes 10.
    EXPECT_EQ(sorted({DatabaseValue::ofString(QStringLiteral("file10")), DatabaseValue::ofString(QStringLiteral("File2"))}, true), "File2 file10");
    // Booleans are not numbers, so they are compared by their text, and "5" comes before "false"
    // and "true".
    EXPECT_EQ(sorted({DatabaseValue::ofBool(true), DatabaseValue::ofBool(false), DatabaseValue::ofInt(5)}, true), "5 false true");
    // " 1" is no number: it sorts by its text.
    EXPECT_EQ(sorted({DatabaseValue::ofString(QStringLiteral("0")), DatabaseValue::ofString(QStringLiteral(" 1"))}, true), " 1 0");

    QueryResult five;
    for (int i = 0; i < 5; ++i) {
        five.rows.append(QueryRow{{QStringLiteral("k"), QueryRowInfo{.value = DatabaseValue::ofInt(i)}}});
        five.rawRows.append(RawQueryRow{{QStringLiteral("k"), DatabaseValue::ofInt(i)}});
    }
    five.totalCount = 5;
    // Skips the 0 and keeps 1 and 2. The count stays at 5, the size before the cut, since a pager
    // needs the full number of rows.
    const QueryResult window = ConvexDriver::applyClientSideWindow(five, 1, 2, std::nullopt, true);
    ASSERT_EQ(window.rows.size(), 2);
    EXPECT_EQ(window.rawValue(0, QStringLiteral("k")), DatabaseValue::ofInt(1));
    EXPECT_EQ(window.totalCount, 5);
    // A skip past the end must yield an empty window and not read beyond the rows.
    const QueryResult beyond = ConvexDriver::applyClientSideWindow(five, 9, 300, std::nullopt, std::nullopt);
    EXPECT_EQ(beyond.rows.size(), 0);
    EXPECT_EQ(beyond.totalCount, 5);

    // The whole text has to be a number: "1e3" passes, while the trailing x in "1x" rejects it
    // instead of giving 1.
    EXPECT_EQ(ConvexDriver::numericSortValue(DatabaseValue::ofString(QStringLiteral("1e3"))), 1000);
    EXPECT_EQ(ConvexDriver::numericSortValue(DatabaseValue::ofString(QStringLiteral("1x"))), std::nullopt);
    EXPECT_EQ(ConvexDriver::numericSortValue(DatabaseValue::ofBool(true)), std::nullopt);
}
