/*
 * Follows a join of a result page with documents of another table through its three steps:
 * parseSpec reads the join spec, ids and lookupArguments turn the page's id column into one
 * lookup, and merge adds the reply's fields as new columns. The reply carries no key that the
 * tests match on; its documents line up with the id list by position, so the list given to merge
 * must be the one that was looked up. Pages and replies are built in memory, so no deployment is
 * needed.
 */
#include "Drivers/Convex/ConvexJoin.h"

#include "DeployLink/ConvexClient.h"
#include "support/ErrorOf.h"

#include <gtest/gtest.h>

using namespace vorn;
using DeployLink::ConvexValue;

namespace {
// A page of orders: five columns, the customer ids in customerId (raw cells only matter).
QueryResult orders(const QList<std::optional<DatabaseValue>> &customerIds)
{
    QueryResult result;
    for (const char *name : {"_id", "customerId", "amount", "note", "_creationTime"})
        result.columns.push_back({.name = QString::fromUtf8(name), .dataType = "string", .format = std::nullopt, .index = result.columns.size()});
    int n = 0;
    for (const auto &id : customerIds) {
        const QString orderId = QStringLiteral("o%1").arg(n++);
        QueryRow row{{"_id", QueryRowInfo{.value = DatabaseValue::ofString(orderId), .dataType = "id"}}};
        RawQueryRow raw{{"_id", DatabaseValue::ofString(orderId)}};
        // The id goes into the raw row alone. The display row has no customerId cell, so a join
        // that read display cells would find no ids.
        raw.insert("customerId", id);
        result.rows.append(std::move(row));
        result.rawRows.append(std::move(raw));
    }
    // Deliberately unlike the number of rows, so that a merge which recounted them would show up.
    result.totalCount = 1234;
    return result;
}

ConvexValue customer(const char *id, const char *name, std::optional<double> credit = std::nullopt)
{
    ConvexValue::Object members{{"_id", ConvexValue::ofString(id)}, {"_creationTime", ConvexValue::ofNumber(1.7e12)},
                                {"name", ConvexValue::ofString(name)}};
    // Without a credit the member is left out altogether, which is not the same as a null member.
    if (credit)
        members.emplace("credit", ConvexValue::ofNumber(*credit));
    return ConvexValue::ofObject(std::move(members));
}

// Tells three states apart: no cell at all, a cell without a value, and a value. A SQL-style null
// is a value here and reads "NULL".
QString display(const QueryResult &result, qsizetype row, const QString &column)
{
    const auto cell = result.value(row, column);
    if (!cell)
        return QStringLiteral("<missing>");
    return cell->value ? cell->value->description() : QStringLiteral("<none>");
}

std::optional<DatabaseValue> id(const char *text) { return DatabaseValue::ofString(QString::fromUtf8(text)); }
} // namespace

TEST(ConvexJoin, SpecsNeedAFieldAndATable)
{
    // The third spec has both keys, but a field that is a number counts as missing.
    for (const char *spec : {R"({"field":"customerId"})", R"({"referencedTable":"customers"})", R"({"field":1,"referencedTable":"c"})"}) {
        try {
            ConvexJoin::parseSpec(nlohmann::json::parse(spec));
            ADD_FAILURE() << spec;
        } catch (const DatabaseError &error) {
            EXPECT_EQ(error.code(), DatabaseError::Code::operationFailed);
            EXPECT_EQ(error.message(), "Convex join requires 'field' and 'referencedTable' in the join spec.");
        }
    }
    // One entry that is no string voids the whole includeFields list; "a" is not kept on its own.
    const auto spec = ConvexJoin::parseSpec(nlohmann::json::parse(R"({"field":"f","referencedTable":"t","includeFields":["a",2]})"));
    EXPECT_EQ(spec.includeFields, std::nullopt);
}

TEST(ConvexJoin, DistinctIdsGoOutInOneLookupInOrderOfFirstAppearance)
{
    // Ten cells give three ids: the repeats, the missing cell, the integer and the null are
    // skipped, and c2 leads because it is seen first.
    const auto page = orders({id("c2"), id("c1"), id("c2"), std::nullopt, DatabaseValue::ofInt(5), DatabaseValue::null(),
                              id("c3"), id("c1"), id("c3"), id("c2")});
    const QStringList ids = ConvexJoin::ids(page, "customerId");
    EXPECT_EQ(ids, (QStringList{"c2", "c1", "c3"}));
    EXPECT_TRUE(ConvexJoin::ids(orders({DatabaseValue::ofInt(1), std::nullopt}), "customerId").isEmpty());

    // encodeArguments gives the JSON text of each argument, so the order of the ids can be
    // compared as a string. It has to match the list handed to merge later.
    const auto encoded = DeployLink::ConvexClient::encodeArguments(ConvexJoin::lookupArguments(ids, "customers", QStringLiteral("k9")));
    EXPECT_EQ(encoded.at(QStringLiteral("ids")),
              R"([{"id":"c2","tableName":"customers"},{"id":"c1","tableName":"customers"},{"id":"c3","tableName":"customers"}])");
    EXPECT_EQ(encoded.at(QStringLiteral("componentId")), R"("k9")");
    // Without a component the key is absent rather than null.
    EXPECT_FALSE(DeployLink::ConvexClient::encodeArguments(ConvexJoin::lookupArguments(ids, "customers", std::nullopt)).contains("componentId"));
}

TEST(ConvexJoin, DocumentsAreMatchedByPositionAndMissingOnesGiveNull)
{
    const auto page = orders({id("c1"), id("c2"), std::nullopt, id("c3")});
    const QStringList ids{"c1", "c2", "c3"};
    // c2's document is gone (null); the reply stops before c3.
    const auto reply = ConvexValue::ofArray({customer("c1", "Ada", 2.5), ConvexValue()});
    // "name" is listed twice on purpose: repeats are not removed, so the five columns grow by
    // three to eight.
    const auto spec = ConvexJoin::parseSpec(nlohmann::json::parse(R"({"field":"customerId","referencedTable":"customers","includeFields":["name","credit","name"]})"));

    const QueryResult joined = ConvexJoin::merge(page, spec, ids, reply);
    ASSERT_EQ(joined.columns.size(), 8);
    EXPECT_EQ(joined.columns[5].name, "customers.name");
    EXPECT_EQ(joined.columns[5].index, 5);
    EXPECT_EQ(joined.columns[6].name, "customers.credit");
    EXPECT_EQ(joined.columns[6].dataType, "text");
    EXPECT_EQ(joined.columns[7].index, 7);
    EXPECT_EQ(joined.totalCount, 1234);
    EXPECT_EQ(display(joined, 0, "customers.name"), "Ada");
    EXPECT_EQ(display(joined, 0, "customers.credit"), "2.5");
    EXPECT_EQ(joined.rawValue(0, "customers.credit"), DatabaseValue::ofDouble(2.5));
    // Three ways to have no document: row 1's is null, row 2 has no id to look up, and row 3's
    // lies past the end of the reply.
    for (qsizetype row : {1, 2, 3}) {
        EXPECT_EQ(display(joined, row, "customers.name"), "NULL") << row;
        // The raw row keeps the key with an empty value, while the display cell shows a null.
        EXPECT_TRUE(joined.rawRows[row].contains(QStringLiteral("customers.name")));
        EXPECT_EQ(joined.rawValue(row, "customers.name"), std::nullopt);
    }
}

TEST(ConvexJoin, WithoutAFieldListOneDocumentsFieldsAreJoined)
{
    const auto page = orders({id("c1")});
    const auto spec = ConvexJoin::parseSpec(nlohmann::json::parse(R"({"field":"customerId","referencedTable":"customers"})"));
    // The list may also arrive inside an object under "value"; merge unwraps it.
    const auto joined = ConvexJoin::merge(page, spec, {"c1"},
                                          ConvexValue::ofObject({{"value", ConvexValue::ofArray({customer("c1", "Ada", 1)})}}));
    QStringList added;
    for (qsizetype i = 5; i < joined.columns.size(); ++i)
        added << joined.columns[i].name;
    // The columns come from the document found, in name order, without _id and _creationTime.
    EXPECT_EQ(added, (QStringList{"customers.credit", "customers.name"}));

    // Nothing found and no field list, or a reply that is no list: the page as it was.
    EXPECT_EQ(ConvexJoin::merge(page, spec, {"c1"}, ConvexValue::ofArray({ConvexValue()})).columns.size(), 5);
    EXPECT_EQ(ConvexJoin::merge(page, spec, {"c1"}, ConvexValue::ofString("x")).columns.size(), 5);

    // A field list still adds its columns when nothing was found.
    const auto listed = ConvexJoin::parseSpec(
        nlohmann::json::parse(R"({"field":"customerId","referencedTable":"customers","includeFields":["name","email"]})"));
    // The list names the columns, so no document is needed to know them: five plus two gives
    // seven.
    const auto empty = ConvexJoin::merge(page, listed, {"c1"}, ConvexValue::ofArray({}));
    ASSERT_EQ(empty.columns.size(), 7);
    EXPECT_EQ(empty.columns[6].name, "customers.email");
    EXPECT_EQ(display(empty, 0, "customers.email"), "NULL");
}
