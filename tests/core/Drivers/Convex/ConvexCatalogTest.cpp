/*
 * Checks what the driver reports about the components, tables, columns and indexes of a
 * deployment, and how long it relies on a schema it has read. Most tests connect with a token, ask
 * for a listing and compare it with what the test double holds; some also read the double's call
 * log to see which system queries were sent. Tests that script replies or failures do so on a
 * separate deployment. Time is moved by injected clocks, not by waiting.
 */
#include "core/Drivers/Convex/ConvexDriverFixture.h"
#include "Drivers/Convex/ConvexSchemaCache.h"

using namespace vorn;
using namespace vorn::test;

namespace {
class ConvexCatalogTest : public ConvexDriverFixture {};

// Keeps the order the driver returned, so comparing the list also checks the sorting.
QStringList names(const QList<CollectionHandle> &tables)
{
    QStringList list;
    for (const auto &table : tables)
        list << table->name();
    return list;
}

const QString notConnected = QStringLiteral("Not connected to Convex or no mobile client available");
} // namespace

TEST_F(ConvexCatalogTest, ComponentsTablesColumnsAndIndexes)
{
    wait(driver.connect(seededToken()));
    const auto components = wait(driver.getInformationSchema());
    ASSERT_FALSE(components.isEmpty());
    EXPECT_EQ(components.front().name, QStringLiteral("app"));
    EXPECT_TRUE(components.contains(InformationSchema{QStringLiteral("chat")}));

    const auto chatTables = wait(driver.listCollections(QStringLiteral("chat")));
    EXPECT_EQ(names(chatTables), (QStringList{"messages", "users"}));
    EXPECT_EQ(chatTables[0]->schema(), QStringLiteral("chat"));
    EXPECT_EQ(chatTables[0]->type(), QStringLiteral("table"));
    EXPECT_NE(chatTables[0]->id(), chatTables[1]->id());
    // No component name means the root. Its tables carry no schema, though getSchema below reports
    // "default" for the same component.
    const auto rootTables = wait(driver.listCollections(std::nullopt));
    EXPECT_TRUE(names(rootTables).contains(QStringLiteral("orders")));
    const QStringList rootNames = names(rootTables);
    EXPECT_TRUE(std::is_sorted(rootNames.begin(), rootNames.end()));
    EXPECT_EQ(rootTables[0]->schema(), std::nullopt);

    const auto schema = wait(driver.getSchema(QStringLiteral("messages"), QStringLiteral("chat")));
    ASSERT_TRUE(schema);
    // Three parallel lists, compared position by position: tag, for instance, is the sixth column,
    // a string, and the one that may be null.
    QStringList columns, types, nullable;
    for (const auto &column : schema->columns) {
        columns << column.columnName;
        types << column.dataType;
        nullable << column.isNullable;
    }
    EXPECT_EQ(columns, (QStringList{"_id", "author", "body", "likes", "score", "tag", "_creationTime"}));
    EXPECT_EQ(types, (QStringList{"id", "id", "string", "bigint", "float64", "string", "int64"}));
    EXPECT_EQ(nullable, (QStringList{"NO", "NO", "NO", "NO", "NO", "YES", "NO"}));
    EXPECT_EQ(schema->schemaName, QStringLiteral("chat"));
    // Positions start at 0, so the last of 7 columns has position 6.
    EXPECT_EQ(schema->totalCount, 7);
    EXPECT_EQ(schema->columns.back().ordinalPosition, 6);
    EXPECT_TRUE(schema->columns.front().isReadOnly);
    EXPECT_EQ(schema->columns.front().comment, QStringLiteral("Convex document ID"));
    const auto &author = schema->columns[1];
    EXPECT_EQ(author.foreignKey, QStringLiteral("convex_fk_author_to_users"));
    ASSERT_EQ(author.constraints.size(), 1);
    EXPECT_EQ(author.constraints[0].type, ConstraintType::foreignKey);
    EXPECT_EQ(author.constraints[0].referencedTable, QStringLiteral("users"));
    EXPECT_EQ(author.constraints[0].referencedColumns, QStringList{"_id"});
    EXPECT_EQ(author.constraints[0].description, QStringLiteral("References table users"));

    // A table without field validators has the two system columns only.
    const auto plain = wait(driver.getSchema(QStringLiteral("orders"), std::nullopt));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->schemaName, QStringLiteral("default"));
    EXPECT_EQ(plain->columns.size(), 2);
    // A missing table in a known component is no error: getSchema gives no value, and getIndexes
    // at the end of this test gives an empty list.
    EXPECT_EQ(wait(driver.getSchema(QStringLiteral("missing"), QStringLiteral("chat"))), std::nullopt);

    const auto indexes = wait(driver.getIndexes(QStringLiteral("messages"), QStringLiteral("chat")));
    // The indexes are checked by position, so their order matters: by_creation_time and by_id come
    // before the other three.
    ASSERT_EQ(indexes.size(), 5);
    EXPECT_FALSE(indexes[0].isPrimaryKey); // by_creation_time
    EXPECT_TRUE(indexes[1].isPrimaryKey);  // by_id
    // This btree index lists _creationTime after author. The search index has body alone as its
    // column and keeps author apart in includeColumns.
    EXPECT_EQ(indexes[2].columns, (QStringList{"author", "_creationTime"}));
    EXPECT_EQ(indexes[2].indexType, IndexType::btree);
    EXPECT_EQ(indexes[3].name, QStringLiteral("search_body"));
    EXPECT_EQ(indexes[3].indexType, IndexType::fulltext);
    EXPECT_EQ(indexes[3].columns, QStringList{"body"});
    EXPECT_EQ(indexes[3].includeColumns, QStringList{"author"});
    EXPECT_EQ(indexes[4].comment, QStringLiteral("Backfill: in_progress, 10/40 docs, Staged"));
    EXPECT_EQ(indexes[4].schemaName, QStringLiteral("chat"));
    EXPECT_EQ(indexes[4].tableName, QStringLiteral("messages"));
    EXPECT_TRUE(wait(driver.getIndexes(QStringLiteral("missing"), QStringLiteral("chat"))).isEmpty());
}

TEST_F(ConvexCatalogTest, ASecondListingWithinTheCacheLifetimeSendsOnlyTheMapping)
{
    // The component gets three tables. _hidden, with its leading underscore, is left out of the
    // listings, and the other two come sorted.
    const auto component = addComponent("cache", nlohmann::json::object(), {{"b", {{"count", 1}}}, {"A", {{"count", 1}}}, {"_hidden", {{"count", 1}}}});
    wait(driver.connect(seededToken()));
    EXPECT_EQ(names(wait(driver.listCollections(component.path))), (QStringList{"A", "b"}));
    EXPECT_EQ(names(wait(driver.listCollections(component.path))), (QStringList{"A", "b"}));
    const std::string mapping = "_system/frontend/getTableMapping", schemas = "_system/frontend/getSchemas";
    // The first listing sends the mapping and the schema query, the second the mapping alone: the
    // tables are read anew while the schema comes from the cache.
    EXPECT_EQ(callNames(component), mapping + " " + schemas + " " + mapping);
    EXPECT_EQ(calls(component)[0]["args"], (nlohmann::json{{"componentId", component.id.toStdString()}}));

    // Clearing the component's entry (any table name) sends the schema query again.
    wait(driver.clearSchemaCache(QStringLiteral("whatever"), component.path));
    wait(driver.listCollections(component.path));
    // The log runs on from before, so the last two names belong to the third listing.
    EXPECT_EQ(callNames(component), mapping + " " + schemas + " " + mapping + " " + mapping + " " + schemas);
}

TEST_F(ConvexCatalogTest, CacheEntriesAreFreshForLessThanTheirLifetime)
{
    auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1000));
    // The cache takes the time from this clock, which captures now by reference, so the additions
    // below age the entry.
    ConvexSchemaCache cache(std::chrono::seconds(300), [&] { return now; });
    cache.store(QStringLiteral("app"), DeployLink::ConvexValue::ofObject({}));
    // 299,999 ms is still under the 300 s lifetime. One millisecond more makes 300,000, and an age
    // equal to the lifetime is no longer fresh.
    now += std::chrono::milliseconds(299'999);
    EXPECT_TRUE(cache.fresh(QStringLiteral("app")));
    now += std::chrono::milliseconds(1);
    EXPECT_FALSE(cache.fresh(QStringLiteral("app")));
    // Storing again under the same name starts a new lifetime; remove ends it at once.
    cache.store(QStringLiteral("app"), DeployLink::ConvexValue::ofObject({}));
    EXPECT_TRUE(cache.fresh(QStringLiteral("app")));
    cache.remove(QStringLiteral("app"));
    EXPECT_FALSE(cache.fresh(QStringLiteral("app")));
}

TEST_F(ConvexCatalogTest, Failures)
{
    const auto collectionManagement = QStringLiteral("Collection management not yet implemented for Convex");
    // The driver is not connected yet. These three calls report that they are not implemented all
    // the same, while the four in the loop below report the missing connection.
    EXPECT_EQ(errorOf(driver.createCollection(QStringLiteral("t"))).message(), collectionManagement);
    EXPECT_EQ(errorOf(driver.renameCollection(std::nullopt, QStringLiteral("a"), QStringLiteral("b"))).code(), DatabaseError::Code::notImplemented);
    EXPECT_EQ(errorOf(driver.deleteCollection(QStringLiteral("t"), std::nullopt)).message(), collectionManagement);
    for (const auto &error : {errorOf(driver.listCollections(std::nullopt)), errorOf(driver.getIndexes(QStringLiteral("t"), std::nullopt)),
                              errorOf(driver.getInformationSchema()), errorOf(driver.getSchema(QStringLiteral("t"), std::nullopt))}) {
        EXPECT_EQ(error.code(), DatabaseError::Code::connectionFailed);
        EXPECT_EQ(error.message(), notConnected);
    }

    // A component without tables: its empty mapping is reported as an error, not as an empty list.
    const auto empty = addComponent("empty");
    wait(driver.connect(seededToken()));
    EXPECT_EQ(errorOf(driver.listCollections(empty.path)).message(), QStringLiteral("Empty response from _system/frontend/getTableMapping"));
    // A component the deployment does not report must not address the root's tables.
    const auto unknown = errorOf(driver.listCollections(QStringLiteral("nowhere")));
    EXPECT_EQ(unknown.code(), DatabaseError::Code::configurationError);
    EXPECT_EQ(unknown.message(), QStringLiteral("Component 'nowhere' not found"));
    EXPECT_EQ(errorOf(driver.getIndexes(QStringLiteral("t"), QStringLiteral("nowhere"))).message(), unknown.message());
    // getSchema answers an unknown component with no value, where the two calls above fail.
    EXPECT_EQ(wait(driver.getSchema(QStringLiteral("t"), QStringLiteral("nowhere"))), std::nullopt);
}

TEST_F(ConvexCatalogTest, AFailedComponentFetchIsTriedAgainOnTheNextNeed)
{
    // Deployment 4 of the double is this test's alone.
    ConvexDouble::hook(QStringLiteral("/_test/fail-components"), {{"fail", true}}, 4);
    const QString flaky = encodeEmbeddedToken(ConvexDouble::adminKey(),
                                               {.projectId = 7, .deployments = std::vector{EmbeddedDeployment{
                                                                    QStringLiteral("flaky"), QStringLiteral("dev"), 7, QStringLiteral("127.0.0.4")}}});
    // Connecting succeeds although the component list cannot be fetched. The driver then knows the
    // root alone and refuses chat by name.
    wait(driver.connect(flaky));
    EXPECT_EQ(wait(driver.getInformationSchema()), QList<InformationSchema>{InformationSchema{QStringLiteral("app")}});
    EXPECT_EQ(errorOf(driver.listCollections(QStringLiteral("chat"))).message(), QStringLiteral("Component 'chat' not found"));
    ConvexDouble::hook(QStringLiteral("/_test/fail-components"), {{"fail", false}}, 4);
    // The same connection now finds chat without a reconnect, which would not work if the failed
    // fetch had been kept as an empty list.
    EXPECT_EQ(names(wait(driver.listCollections(QStringLiteral("chat")))), (QStringList{"messages", "users"}));
}

TEST_F(ConvexCatalogTest, TheSchemaCacheIsReadAgainOnceItsLifetimeHasPassed)
{
    // Declared before the driver, whose clock refers to it, so it outlives the driver. Being
    // atomic, it can be moved here even if the driver reads it on another thread.
    std::atomic<std::int64_t> milliseconds = 1'000'000;
    ConvexDriver aging([&] { return std::chrono::system_clock::time_point(std::chrono::milliseconds(milliseconds.load())); });
    const auto component = addComponent("aging", nlohmann::json::object(), {{"t", {{"count", 1}}}});
    wait(aging.connect(seededToken()));
    const std::string mapping = "_system/frontend/getTableMapping", schemas = "_system/frontend/getSchemas";
    wait(aging.listCollections(component.path));
    // Ages the schema to 1 ms short of 300 s, so the second listing sends the mapping alone.
    milliseconds += 299'999;
    wait(aging.listCollections(component.path));
    EXPECT_EQ(callNames(component), mapping + " " + schemas + " " + mapping);
    // The age is now exactly 300,000 ms, so the third listing sends the schema query again after
    // its mapping.
    milliseconds += 1;
    wait(aging.listCollections(component.path));
    EXPECT_EQ(callNames(component), mapping + " " + schemas + " " + mapping + " " + mapping + " " + schemas);
}

TEST_F(ConvexCatalogTest, EachShapeOfTheComponentListIsRead)
{
    // The scripted component list changes what a deployment reports, so it is set on a fresh one
    // and not on the dev deployment other tests use.
    const int own = ConvexDouble::freshDeployment();
    const auto shop = addComponent("shop", nlohmann::json::object(), {{"items", {{"count", 1}}}}, own);
    const std::string componentsList = "_system/frontend/components:list";
    // The root (no id, empty path), an entry that is no object, and the component.
    const nlohmann::json listed = nlohmann::json::array(
        {{{"id", nullptr}, {"path", ""}}, "not a component", {{"id", shop.id.toStdString()}, {"path", shop.path.toStdString()}}});
    const std::pair<const char *, nlohmann::json> shapes[] = {
        {"array", listed}, {"value member", {{"value", listed}}}, {"components member", {{"components", listed}}}};
    for (const auto &[shape, value] : shapes) {
        SCOPED_TRACE(shape);
        // The reply is scripted before connecting, and the pass ends with a disconnect, so the
        // next pass reads its own shape and not a list kept from this one.
        ConvexDouble::scriptQuery(own, componentsList.c_str(), {{"value", value}});
        wait(driver.connect(tokenFor(own)));
        // Exactly two entries: the root is not listed twice although the reply names it, and the
        // text entry is skipped.
        EXPECT_EQ(wait(driver.getInformationSchema()),
                  (QList<InformationSchema>{InformationSchema{QStringLiteral("app")}, InformationSchema{shop.path}}));
        EXPECT_EQ(names(wait(driver.listCollections(shop.path))), QStringList{"items"});
        wait(driver.disconnect());
    }
    // Replies without a list, and an empty one, give the root alone and name no component.
    const std::pair<const char *, nlohmann::json> unread[] = {
        {"empty", nlohmann::json::array()}, {"other member", {{"other", listed}}}, {"text", "components"}};
    for (const auto &[shape, value] : unread) {
        SCOPED_TRACE(shape);
        ConvexDouble::scriptQuery(own, componentsList.c_str(), {{"value", value}});
        wait(driver.connect(tokenFor(own)));
        EXPECT_EQ(wait(driver.getInformationSchema()), QList<InformationSchema>{InformationSchema{QStringLiteral("app")}});
        // The component does exist on the deployment, so the refusal comes from the unread list
        // alone.
        EXPECT_EQ(errorOf(driver.listCollections(shop.path)).message(), QStringLiteral("Component '%1' not found").arg(shop.path));
        wait(driver.disconnect());
    }
}
