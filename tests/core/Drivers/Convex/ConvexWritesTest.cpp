/*
 * Runs document writes through the driver against a test deployment and checks both ends: the
 * arguments the deployment recorded and the outcome the driver reports. A test adds a component
 * with a "tasks" table, connects, writes, and then looks at the last recorded call or reads the
 * table back. Canned replies stand in where a refusal or an odd answer is wanted. The last test
 * needs no deployment and checks the conversion of values and ids directly.
 */
#include "core/Drivers/Convex/ConvexDriverFixture.h"

#include "Database/DecodingError.h"
#include "DeployLink/ConvexEncodable.h"

using namespace vorn;
using namespace vorn::test;

namespace {
// Adds to the driver fixture a table whose declared types differ in how they take whole numbers,
// which is what the expected arguments depend on.
class ConvexWritesTest : public ConvexDriverFixture {
protected:
    // "tasks" typed count: v.int64(), price: v.number(), maybe: v.optional(v.union(v.int64(), v.null())).
    Component tasks()
    {
        // Builds one member of the documentType, with the type and its optional flag side by side.
        const auto field = [](nlohmann::json type, bool optional = false) { return nlohmann::json{{"fieldType", type}, {"optional", optional}}; };
        // In nlohmann's brace syntax a list made up of pairs that start with a string becomes an
        // object, and any other list an array. The doubled braces around the union members
        // therefore matter: they keep "value" an array of two type objects.
        const nlohmann::json schema = {{"tasks", {{"documentType", {{"type", "object"}, {"value", {
            {"count", field({{"type", "bigint"}})},
            {"price", field({{"type", "number"}})},
            {"maybe", field({{"type", "union"}, {"value", {{{"type", "null"}}, {{"type", "bigint"}}}}}, true)},
            {"name", field({{"type", "string"}})}}}}}}}};
        // The starting document has only a name, so its other declared fields are absent until a
        // test writes them.
        return addComponent("writes", schema, {{"tasks", nlohmann::json::array({{{"name", "first"}}})}});
    }
    QueryResult read(const Component &component)
    {
        return wait(driver.findDocuments({.collection = QStringLiteral("tasks"), .databaseSchema = component.path, .limit = 300}));
    }
    // The form in which an int64 travels: base64 of its eight bytes under "$integer". The cast to
    // unsigned keeps the bit pattern, so negative values work as well.
    static nlohmann::json integer(std::int64_t value) { return {{"$integer", DeployLink::convexBase64OfWord(std::uint64_t(value))}}; }
};

// Takes the raw id, not the display cell. The value is dereferenced unchecked, so the row must
// exist and hold an "_id".
DatabaseRecordID idOf(const QueryResult &result, qsizetype row)
{
    return {QStringLiteral("_id"), *result.rawValue(row, QStringLiteral("_id"))};
}
} // namespace

TEST_F(ConvexWritesTest, ArgumentsAsTheDeploymentReceivesThem)
{
    const auto component = tasks();
    wait(driver.connect(seededToken()));
    // The schema is fetched before the insert, whose first four fields are expected to follow
    // their declared types.
    wait(driver.getSchema(QStringLiteral("tasks"), component.path));

    // Fields the table does not declare are encoded by value: an int of -2147483647 goes as a
    // plain number, while -2147483648 is wrapped as an integer, and an explicit int64 is wrapped
    // even when it is just 5. "maybe" is wrapped too, because its union holds int64 beside null.
    wait(driver.createDocument(QStringLiteral("tasks"), component.path,
                               {{QStringLiteral("name"), DatabaseValue::ofString(QStringLiteral("a/b"))},
                                {QStringLiteral("count"), DatabaseValue::ofInt(5)},          // v.int64(): int64 whatever its size
                                {QStringLiteral("price"), DatabaseValue::ofInt(3000000000)}, // v.number(): float64 whatever its size
                                {QStringLiteral("maybe"), DatabaseValue::ofInt(2)},
                                {QStringLiteral("small"), DatabaseValue::ofInt(-2147483647)},
                                {QStringLiteral("big"), DatabaseValue::ofInt(-2147483648)},
                                {QStringLiteral("wide"), DatabaseValue::ofInt64(5)},
                                {QStringLiteral("when"), DatabaseValue::ofDate(DatabaseDate::fromDateTime(QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC)))},
                                {QStringLiteral("blob"), DatabaseValue::ofData("ab")},
                                {QStringLiteral("uuid"), DatabaseValue::ofUuid(QUuid(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}")))},
                                {QStringLiteral("nested"), DatabaseValue::ofObject({{QStringLiteral("a"), DatabaseValue::ofArray({DatabaseValue::ofInt(1), DatabaseValue::null()})}})},
                                {QStringLiteral("gone"), DatabaseValue::null()}}));
    // Taken right after the write: any later request to the component would put another call at
    // the back.
    const auto insert = calls(component).back();
    EXPECT_EQ(insert["udfPath"], "_system/frontend/addDocument");
    // nlohmann compares integers and floats by value, so 3000000000 and 3000000000.0 count as
    // equal here. What the comparison does tell apart is a plain number and one wrapped in
    // "$integer".
    EXPECT_EQ(insert["args"], (nlohmann::json{
        {"table", "tasks"}, {"componentId", component.id.toStdString()},
        {"documents", nlohmann::json::array({{{"name", "a/b"}, {"count", integer(5)}, {"price", 3000000000.0}, {"maybe", integer(2)},
                                               {"small", -2147483647}, {"big", integer(-2147483648)}, {"wide", integer(5)},
                                               {"when", "2024-05-01T12:00:00Z"}, {"blob", "YWI="}, {"uuid", "0F8FAD5B-D9CB-469F-A165-70867728950E"},
                                               {"nested", {{"a", {1, nullptr}}}}, {"gone", nullptr}}})}}));

    // The edited cell reaches the document; the read shows it as its type.
    const QueryResult before = read(component);
    // Fatal on mismatch, because rows 0 and 1 are dereferenced below.
    ASSERT_EQ(before.rows.size(), 2);
    // The edit arrives as a double, yet "count" is declared int64, so 7 must be sent as a wrapped
    // integer.
    wait(driver.updateDocument(QStringLiteral("tasks"), component.path, idOf(before, 0), {{QStringLiteral("count"), DatabaseValue::ofDouble(7)}}));
    const auto patch = calls(component).back();
    EXPECT_EQ(patch["udfPath"], "_system/frontend/patchDocumentsFields");
    EXPECT_EQ(patch["args"], (nlohmann::json{{"table", "tasks"}, {"componentId", component.id.toStdString()},
                                             {"ids", {before.rawValue(0, QStringLiteral("_id"))->asText().toStdString()}},
                                             {"fields", {{"count", integer(7)}}}}));
    EXPECT_EQ(read(component).rawValue(0, QStringLiteral("count")), DatabaseValue::ofInt64(7));

    // Uses the id from the earlier read; the update in between changed a field but not the
    // identity of a document.
    wait(driver.deleteDocument(QStringLiteral("tasks"), component.path, idOf(before, 1)));
    const auto removal = calls(component).back();
    EXPECT_EQ(removal["args"], (nlohmann::json{{"componentId", component.id.toStdString()},
                                               {"toDelete", {{{"id", before.rawValue(1, QStringLiteral("_id"))->asText().toStdString()}, {"tableName", "tasks"}}}}}));
    EXPECT_EQ(read(component).rows.size(), 1);
}

TEST_F(ConvexWritesTest, RefusedAndFailedWrites)
{
    const auto component = tasks();
    wait(driver.connect(seededToken()));
    const QueryResult rows = read(component);
    // Sets the reply to one function of this component. It is set just before the call it should
    // answer; the update further down, with no reply set for it, meets the deployment's own
    // refusal again.
    const auto cannedReply = [&](const char *udfPath, nlohmann::json value) {
        ConvexDouble::hook(QStringLiteral("/_test/component-reply"), {{"componentId", component.id.toStdString()}, {"udfPath", udfPath}, {"value", value}});
    };
    const DatabaseValue::Object fields{{QStringLiteral("name"), DatabaseValue::ofString(QStringLiteral("x"))}};
    const QString id = rows.rawValue(0, QStringLiteral("_id"))->asText();

    cannedReply("_system/frontend/patchDocumentsFields", {{"success", false}});
    EXPECT_EQ(errorOf(driver.updateDocument(QStringLiteral("tasks"), component.path, idOf(rows, 0), fields)).message(),
              QStringLiteral("Patch operation reported failure for document '%1' in table 'tasks'").arg(id));
    // A patch is stricter than an insert or delete: an answer without "success" cannot be decoded
    // and is reported as an error, not taken as done.
    cannedReply("_system/frontend/patchDocumentsFields", nlohmann::json::object());
    EXPECT_EQ(errorOf<DecodingError>(driver.updateDocument(QStringLiteral("tasks"), component.path, idOf(rows, 0), fields)).kind(),
              DecodingError::Kind::keyNotFound);
    // A refused insert or delete is not done; a reply without "success" is.
    cannedReply("_system/frontend/addDocument", {{"success", false}});
    EXPECT_EQ(errorOf(driver.createDocument(QStringLiteral("tasks"), component.path, fields)).message(),
              QStringLiteral("Insert operation reported failure in table 'tasks'"));
    cannedReply("_system/frontend/deleteDocuments", {{"success", false}});
    EXPECT_EQ(errorOf(driver.deleteDocument(QStringLiteral("tasks"), component.path, idOf(rows, 0))).message(),
              QStringLiteral("Delete operation reported failure for document '%1' in table 'tasks'").arg(id));
    cannedReply("_system/frontend/deleteDocuments", nullptr);
    wait(driver.deleteDocument(QStringLiteral("tasks"), component.path, idOf(rows, 0)));
    EXPECT_EQ(read(component).rows.size(), 1); // the canned replies changed nothing

    // The deployment's own refusal, in its words.
    const auto missing = errorOf(driver.updateDocument(QStringLiteral("tasks"), component.path,
                                                       {QStringLiteral("_id"), DatabaseValue::ofString(QStringLiteral("k57abc"))}, fields));
    EXPECT_EQ(missing.code(), DatabaseError::Code::operationFailed);
    EXPECT_EQ(missing.message(), QStringLiteral("Document k57abc not found"));

    // A driver that was never connected must answer with an error of its own, as it has no client
    // to send the write through.
    ConvexDriver idle;
    EXPECT_EQ(errorOf(idle.createDocument(QStringLiteral("tasks"), std::nullopt, fields)).message(),
              QStringLiteral("Not connected to Convex or no mobile client available"));
}

TEST_F(ConvexWritesTest, ValuesAndIds)
{
    // Null converts to an empty result, which is written out here as the JSON text "null"; for
    // other values the converted object gives its own JSON text.
    const auto encoded = [](const DatabaseValue &value) {
        const auto converted = ConvexDriver::convertToConvexEncodable(value);
        return converted ? converted->convexEncode() : std::string("null");
    };
    // With no schema at hand the size alone decides: 2147483647 is still a plain number, and
    // 3000000000 is wrapped as an integer.
    EXPECT_EQ(encoded(DatabaseValue::ofInt(5)), "5");
    EXPECT_EQ(encoded(DatabaseValue::ofInt(3000000000)), nlohmann::json(integer(3000000000)).dump());
    EXPECT_EQ(encoded(DatabaseValue::ofInt(2147483647)), "2147483647");
    EXPECT_EQ(encoded(DatabaseValue::ofBool(true)), "true");
    EXPECT_EQ(encoded(DatabaseValue::ofDouble(2.5)), "2.5");
    // A decimal goes out as a string, which keeps the trailing zero that a number would lose.
    EXPECT_EQ(encoded(DatabaseValue::ofDecimalString(QStringLiteral("1.10"))), "\"1.10\"");
    EXPECT_EQ(encoded(DatabaseValue::null()), "null");

    // Ids are sent as text, so an integer is written in digits and a UUID in upper case without
    // the braces it was parsed from.
    EXPECT_EQ(ConvexDriver::documentId(DatabaseValue::ofString(QStringLiteral("k57abc"))), QStringLiteral("k57abc"));
    EXPECT_EQ(ConvexDriver::documentId(DatabaseValue::ofInt(7)), QStringLiteral("7"));
    EXPECT_EQ(ConvexDriver::documentId(DatabaseValue::ofUuid(QUuid(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}")))),
              QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"));
}
