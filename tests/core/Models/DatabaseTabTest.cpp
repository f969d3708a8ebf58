/*
 * Checks how a tab is written to JSON and read back, which broken forms the decoder refuses, and
 * when the setters send change signals. Tabs are built in memory, passed through toJson and
 * fromJson, and compared field by field. The rejection test instead starts from a valid coded tab
 * and damages one part of it, so a refusal can be traced to that part. BSON documents enter as raw
 * bytes made by a small helper.
 */
#include "Models/DatabaseTab.h"

#include "Database/DecodingError.h"


#include <bson/bson.h>

#include <gtest/gtest.h>

using namespace vorn;
using Json = nlohmann::ordered_json;

namespace {

QByteArray bsonBytes(const char *json)
{
    // The length -1 tells libbson to read up to the terminating NUL. QByteArray copies the buffer,
    // so the bytes stay valid after bson_destroy frees the document.
    bson_error_t error;
    bson_t *document = bson_new_from_json(reinterpret_cast<const uint8_t *>(json), -1, &error);
    QByteArray bytes(reinterpret_cast<const char *>(bson_get_data(document)), qsizetype(document->len));
    bson_destroy(document);
    return bytes;
}

Json codedTab()
{
    return DatabaseTab("t", DatabaseTab::TabType::browse, DatabaseTab::QueryState::idle()).toJson();
}

} // namespace

TEST(DatabaseTabTest, CodesInKeyOrderOmittingAbsentOptionalsAndDropsUncodedFields)
{
    // The three optional constructor arguments are left out, so filterColumn, filterValue and
    // databaseSchema must be missing from the keys below. The row index, initial query and
    // function oid are set and must be missing too.
    DatabaseTab tab("orders", DatabaseTab::TabType::functionEditor, DatabaseTab::QueryState::idle());
    tab.setSelectedRowIndex(2);
    tab.setInitialQuery(QStringLiteral("select 1"));
    tab.setFunctionOid(QStringLiteral("42"));
    tab.setViewMode(DatabaseTab::ViewMode::schema);
    const Json json = tab.toJson();
    // ordered_json iterates in insertion order, so this comparison pins the sequence in which
    // toJson writes the keys as well as their names.
    std::vector<std::string> keys;
    for (const auto &[key, value] : json.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "type", "queryState", "documents", "hasSchemaDeviation",
                                              "forceFetch", "viewMode"}));
    EXPECT_EQ(json["type"].dump(), R"({"functionEditor":{}})");
    EXPECT_EQ(json["queryState"].dump(), R"({"type":"idle"})");

    const auto decoded = DatabaseTab::fromJson(json);
    // Equality holds although the decoded tab has lost the row index, query and oid, so those
    // three do not take part in the comparison.
    EXPECT_TRUE(*decoded == tab);
    EXPECT_EQ(decoded->name(), "orders");
    EXPECT_EQ(decoded->type(), DatabaseTab::TabType::functionEditor);
    EXPECT_EQ(decoded->viewMode(), DatabaseTab::ViewMode::schema);
    EXPECT_FALSE(decoded->filterColumn() || decoded->filterValue() || decoded->databaseSchema());
    EXPECT_FALSE(decoded->selectedRowIndex() || decoded->initialQuery() || decoded->functionOid());
}

TEST(DatabaseTabTest, RoundTripsFiltersSchemaAndDocumentsOfAResultState)
{
    // An ObjectId and a 64-bit integer have no plain JSON counterpart, so a coding that loses BSON
    // types would change these bytes.
    const QByteArray document = bsonBytes(R"({"_id": {"$oid": "5f1d7f1d7f1d7f1d7f1d7f1d"}, "n": {"$numberLong": "7"}})");
    DatabaseTab tab("users", DatabaseTab::TabType::browse, DatabaseTab::QueryState::results({document}),
                    QStringLiteral("id"), QStringLiteral("5"), true, QStringLiteral("public"));
    // The same document is listed twice, so a decoder that merged duplicates would return one
    // entry and fail.
    tab.setDocuments({document, document});
    tab.setHasSchemaDeviation(true);
    const auto decoded = DatabaseTab::fromJson(tab.toJson());
    EXPECT_EQ(decoded->queryState(), tab.queryState());
    EXPECT_EQ(decoded->documents(), tab.documents());
    EXPECT_EQ(decoded->filterColumn(), "id");
    EXPECT_EQ(decoded->filterValue(), "5");
    EXPECT_TRUE(decoded->forceFetch());
    EXPECT_TRUE(decoded->hasSchemaDeviation());
    EXPECT_EQ(decoded->databaseSchema(), "public");
    // A tab holds one query state at a time, so the error state and its message need a second tab.
    EXPECT_EQ(DatabaseTab::fromJson(DatabaseTab("e", DatabaseTab::TabType::canvas,
                                                DatabaseTab::QueryState::error("boom")).toJson())->queryState(),
              DatabaseTab::QueryState::error("boom"));
}

TEST(DatabaseTabTest, RejectsMalformedCodedForms)
{
    struct Case {
        const char *name;
        std::function<void(Json &)> edit;
        const char *description; // empty: any description
    };
    // The unknown key "grid" yields the same message as an empty object: one key is present, but
    // none that is recognised.
    const std::vector<Case> cases{
        {"type with two keys", [](Json &j) { j["type"] = Json::parse(R"({"browse":{},"canvas":{}})"); },
         "Invalid number of keys found, expected one."},
        {"type with no key", [](Json &j) { j["type"] = Json::object(); }, "Invalid number of keys found, expected one."},
        {"unknown type key", [](Json &j) { j["type"] = Json::parse(R"({"grid":{}})"); },
         "Invalid number of keys found, expected one."},
        {"unknown query state", [](Json &j) { j["queryState"] = Json::parse(R"({"type":"done"})"); }, "Unknown type"},
        {"error state without message", [](Json &j) { j["queryState"] = Json::parse(R"({"type":"error"})"); }, ""},
        {"results state without list", [](Json &j) { j["queryState"] = Json::parse(R"({"type":"results"})"); }, ""},
        {"view mode 3", [](Json &j) { j["viewMode"] = 3; }, ""},
        {"missing forceFetch", [](Json &j) { j.erase("forceFetch"); }, ""},
    };
    for (const auto &c : cases) {
        // A new tab is coded for each case, so one edit cannot carry over into the next.
        Json json = codedTab();
        c.edit(json);
        // ADD_FAILURE records the failure without throwing, so the loop goes on. An exception
        // other than DecodingError leaves the loop and fails the test.
        try {
            DatabaseTab::fromJson(json);
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const DecodingError &error) {
            if (*c.description)
                EXPECT_STREQ(error.what(), c.description) << c.name;
        }
    }
    // The counterpart to the rejections: hand-edited JSON is accepted when its values are known,
    // with view mode 1 read as schema where 3 was refused.
    Json loading = codedTab();
    loading["queryState"] = Json::parse(R"({"type":"loading"})");
    loading["viewMode"] = 1;
    const auto decoded = DatabaseTab::fromJson(loading);
    EXPECT_EQ(decoded->queryState(), DatabaseTab::QueryState::loading());
    EXPECT_EQ(decoded->viewMode(), DatabaseTab::ViewMode::schema);
}

TEST(DatabaseTabTest, NotifiesOnlyRealChangesButEverySelectedRowAssignment)
{
    DatabaseTab a("t", DatabaseTab::TabType::browse, DatabaseTab::QueryState::idle());
    DatabaseTab b("t", DatabaseTab::TabType::browse, DatabaseTab::QueryState::idle());
    // Equal constructor arguments do not make two tabs equal, whereas a decoded copy equals its
    // source.
    EXPECT_FALSE(a == b);
    int forceFetch = 0, rowData = 0;
    QObject::connect(&a, &DatabaseTab::forceFetchChanged, [&] { ++forceFetch; });
    QObject::connect(&a, &DatabaseTab::selectedRowDataChanged, [&] { ++rowData; });
    // The flag starts as false, so the calls false, true, true contain one real change and the
    // count ends at 1. The row data setter signals twice for the same empty value.
    a.setForceFetch(false);
    a.setForceFetch(true);
    a.setForceFetch(true);
    a.setSelectedRowData(std::nullopt);
    a.setSelectedRowData(std::nullopt);
    EXPECT_EQ(forceFetch, 1);
    EXPECT_EQ(rowData, 2);
}
