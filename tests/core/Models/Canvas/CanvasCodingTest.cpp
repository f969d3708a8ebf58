#include "Models/Canvas/CanvasCoding.h"

#include "Database/DecodingError.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vorn;
using Json = CanvasCoding::Json;

namespace {

const QUuid nodeA = QUuid::fromString(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
const QUuid nodeB = QUuid::fromString(QStringLiteral("0E984725-C51C-4BF4-9960-E1C80E27ABA0"));
const QUuid edgeId = QUuid::fromString(QStringLiteral("A1B2C3D4-0000-4000-8000-000000000001"));

CanvasDocument sampleDocument()
{
    CanvasNode orders;
    orders.id = nodeA;
    orders.position = {-12.5, 40};
    orders.size = {280, 112};
    orders.zIndex = -3;
    orders.kind = ERDTableData{
        .schemaName = QStringLiteral("public"),
        .tableName = QStringLiteral("orders"),
        .columns = {{.name = QStringLiteral("id"), .dataType = QStringLiteral("integer"), .isPrimaryKey = true},
                    {.name = QStringLiteral("customer_id"),
                     .dataType = QStringLiteral("integer"),
                     .isForeignKey = true,
                     .isNullable = true,
                     .foreignKeyTarget = ForeignKeyRef{.schema = std::nullopt,
                                                       .table = QStringLiteral("customers"),
                                                       .column = QStringLiteral("id")}}},
    };
    CanvasNode customers;
    customers.id = nodeB;
    customers.size = {280, 56};
    customers.zIndex = 9007199254740993;
    customers.kind = ERDTableData{.schemaName = std::nullopt, .tableName = QStringLiteral("customers"), .columns = {}};
    CanvasEdge link;
    link.id = edgeId;
    link.sourceNodeId = nodeA;
    link.sourcePort = QStringLiteral("customer_id");
    link.targetNodeId = nodeB;
    link.targetPort = QStringLiteral("id");
    link.midXOffset = 17.25;
    return CanvasDocument{.nodes = {orders, customers}, .edges = {link}, .viewport = {.offset = {3, -4}, .zoomLevel = 1.75}};
}

// The sample document's JSON with one change made to it.
Json changed(const std::function<void(Json &)> &change)
{
    Json json = CanvasCoding::encode(sampleDocument());
    change(json);
    return json;
}

} // namespace

TEST(CanvasCodingTest, EveryRecordRoundTripsThroughItsJsonText)
{
    CanvasDocument labelled = sampleDocument();
    labelled.edges[0].label = QStringLiteral("placed by");
    const CanvasDocument documents[] = {
        sampleDocument(),
        labelled,
        CanvasDocument{},
        CanvasDocument{.nodes = {}, .edges = {}, .viewport = {.offset = {0, 0}, .zoomLevel = 0.25}},
    };
    for (const CanvasDocument &document : documents) {
        const std::string text = CanvasCoding::encode(document).dump();
        EXPECT_EQ(CanvasCoding::decodeDocument(Json::parse(text)), document) << text;
    }
}

TEST(CanvasCodingTest, WritesEveryKeyInItsFormAndOptionalKeysOnlyWhenPresent)
{
    const Json json = CanvasCoding::encode(sampleDocument());
    EXPECT_EQ(json.dump(), Json::parse(R"({
        "nodes": [
          {"id": "6F9619FF-8B86-D011-B42D-00C04FC964FF", "position": [-12.5, 40.0], "size": [280.0, 112.0],
           "kind": {"erdTable": {"_0": {"schemaName": "public", "tableName": "orders", "columns": [
             {"name": "id", "dataType": "integer", "isPrimaryKey": true, "isForeignKey": false, "isNullable": false},
             {"name": "customer_id", "dataType": "integer", "isPrimaryKey": false, "isForeignKey": true,
              "isNullable": true, "foreignKeyTarget": {"table": "customers", "column": "id"}}]}}},
           "zIndex": -3},
          {"id": "0E984725-C51C-4BF4-9960-E1C80E27ABA0", "position": [0.0, 0.0], "size": [280.0, 56.0],
           "kind": {"erdTable": {"_0": {"tableName": "customers", "columns": []}}}, "zIndex": 9007199254740993}],
        "edges": [
          {"id": "A1B2C3D4-0000-4000-8000-000000000001", "sourceNodeId": "6F9619FF-8B86-D011-B42D-00C04FC964FF",
           "sourcePort": "customer_id", "targetNodeId": "0E984725-C51C-4BF4-9960-E1C80E27ABA0", "targetPort": "id",
           "kind": {"foreignKey": {}}, "midXOffset": 17.25}],
        "viewport": {"offset": [3.0, -4.0], "zoomLevel": 1.75}})")
                           .dump());
}

TEST(CanvasCodingTest, ReadsMissingOrNullOptionalKeysAsAbsentAndIgnoresOtherCaseKeys)
{
    const CanvasDocument read = CanvasCoding::decodeDocument(changed([](Json &json) {
        json["edges"][0]["label"] = nullptr;
        json["nodes"][0]["kind"]["erdTable"]["_0"]["schemaName"] = nullptr;
        json["nodes"][0]["kind"]["ignored"] = 1;
        json["edges"][0]["kind"]["other"] = "x";
        json["nodes"][0]["kind"]["erdTable"]["_0"]["columns"][1]["foreignKeyTarget"]["schema"] = nullptr;
    }));
    CanvasDocument expected = sampleDocument();
    std::get<ERDTableData>(expected.nodes[0].kind).schemaName.reset();
    EXPECT_EQ(read, expected);
    // UUIDs read in either letter case.
    const CanvasNode lower = CanvasCoding::decodeNode(changed([](Json &json) {
        json["nodes"][0]["id"] = "6f9619ff-8b86-d011-b42d-00c04fc964ff";
    })["nodes"][0]);
    EXPECT_EQ(lower.id, nodeA);
}

TEST(CanvasCodingTest, AMissingKeyAWrongTypeOrABadUuidFailsTheWholeDocument)
{
    using Kind = DecodingError::Kind;
    struct Case {
        const char *what;
        std::function<void(Json &)> change;
        Kind kind;
    };
    const Case cases[] = {
        {"no midXOffset", [](Json &j) { j["edges"][0].erase("midXOffset"); }, Kind::keyNotFound},
        {"no viewport", [](Json &j) { j.erase("viewport"); }, Kind::keyNotFound},
        {"no zoomLevel", [](Json &j) { j["viewport"].erase("zoomLevel"); }, Kind::keyNotFound},
        {"no offset", [](Json &j) { j["viewport"].erase("offset"); }, Kind::keyNotFound},
        {"no edges", [](Json &j) { j.erase("edges"); }, Kind::keyNotFound},
        {"no zIndex", [](Json &j) { j["nodes"][1].erase("zIndex"); }, Kind::keyNotFound},
        {"no _0", [](Json &j) { j["nodes"][1]["kind"]["erdTable"].erase("_0"); }, Kind::keyNotFound},
        {"no isNullable", [](Json &j) { j["nodes"][0]["kind"]["erdTable"]["_0"]["columns"][0].erase("isNullable"); },
         Kind::keyNotFound},
        {"no referenced table",
         [](Json &j) { j["nodes"][0]["kind"]["erdTable"]["_0"]["columns"][1]["foreignKeyTarget"].erase("table"); },
         Kind::keyNotFound},
        {"null tableName", [](Json &j) { j["nodes"][1]["kind"]["erdTable"]["_0"]["tableName"] = nullptr; },
         Kind::typeMismatch},
        {"zIndex with a fraction", [](Json &j) { j["nodes"][0]["zIndex"] = 1.5; }, Kind::typeMismatch},
        {"zIndex as text", [](Json &j) { j["nodes"][0]["zIndex"] = "1"; }, Kind::typeMismatch},
        {"position of three numbers", [](Json &j) { j["nodes"][0]["position"] = {1, 2, 3}; }, Kind::typeMismatch},
        {"size as an object", [](Json &j) { j["nodes"][0]["size"] = {{"width", 1}, {"height", 2}}; },
         Kind::typeMismatch},
        {"Boolean as a number", [](Json &j) { j["nodes"][0]["kind"]["erdTable"]["_0"]["columns"][0]["isPrimaryKey"] = 1; },
         Kind::typeMismatch},
        {"label as a number", [](Json &j) { j["edges"][0]["label"] = 3; }, Kind::typeMismatch},
        {"midXOffset as text", [](Json &j) { j["edges"][0]["midXOffset"] = "0"; }, Kind::typeMismatch},
        {"nodes as an object", [](Json &j) { j["nodes"] = Json::object(); }, Kind::typeMismatch},
        {"edge kind as text", [](Json &j) { j["edges"][0]["kind"] = "foreignKey"; }, Kind::typeMismatch},
        {"erdTable as an array", [](Json &j) { j["nodes"][1]["kind"]["erdTable"] = Json::array(); }, Kind::typeMismatch},
        {"id as a number", [](Json &j) { j["nodes"][0]["id"] = 7; }, Kind::typeMismatch},
        {"id in braces", [](Json &j) { j["nodes"][0]["id"] = "{6F9619FF-8B86-D011-B42D-00C04FC964FF}"; },
         Kind::dataCorrupted},
        {"target id without hyphens", [](Json &j) { j["edges"][0]["targetNodeId"] = "0E984725C51C4BF49960E1C80E27ABA0"; },
         Kind::dataCorrupted},
        {"edge id with a stray letter", [](Json &j) { j["edges"][0]["id"] = "A1B2C3D4-0000-4000-8000-00000000000G"; },
         Kind::dataCorrupted},
    };
    for (const Case &c : cases) {
        const Json json = changed(c.change);
        try {
            CanvasCoding::decodeDocument(json);
            ADD_FAILURE() << c.what << " was read";
        } catch (const DecodingError &error) {
            EXPECT_EQ(error.kind(), c.kind) << c.what << ": " << error.what();
        }
    }
}

TEST(CanvasCodingTest, AnEnumerationObjectWithoutItsCaseKeyFailsWithTheKeyCountMessage)
{
    const Json cases[] = {Json::object(), Json{{"foreign", Json::object()}}};
    for (const Json &kind : cases) {
        for (const auto &decode : {std::function<void()>([&] { CanvasCoding::decodeNodeKind(kind); }),
                                   std::function<void()>([&] { CanvasCoding::decodeEdgeKind(kind); })}) {
            try {
                decode();
                ADD_FAILURE() << kind.dump() << " was read";
            } catch (const DecodingError &error) {
                EXPECT_EQ(error.kind(), DecodingError::Kind::typeMismatch);
                EXPECT_STREQ(error.what(), "Invalid number of keys found, expected one.");
            }
        }
    }
    EXPECT_EQ(CanvasCoding::decodeEdgeKind(CanvasCoding::encode(EdgeKind::foreignKey)), EdgeKind::foreignKey);
}
