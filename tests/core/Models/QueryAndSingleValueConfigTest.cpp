#include "Models/NotebookBlock.h"

#include <gtest/gtest.h>

using namespace vorn;
using Json = nlohmann::ordered_json;

namespace {

Json queryJson()
{
    return Json{{"connectionKeychainId", "k1"}, {"connectionName", "Sales"}, {"databaseType", "postgres"},
                {"databaseName", "shop"}, {"queryText", "SELECT 1"}, {"outputName", "q1"}, {"rowLimit", 500}};
}

Json singleValueJson()
{
    return Json{{"connectionKeychainId", "k1"}, {"connectionName", "Sales"}, {"databaseType", "MongoDB"},
                {"databaseName", "shop"}, {"tableName", "orders"}, {"aggregation", "sum"},
                {"filters", Json::array()}};
}

template <typename Read>
auto readWith(NotebookBlockKind kind, const Json &json, Read read)
{
    NotebookBlock block(QUuid::createUuid(), kind, 0);
    block.setConfigJSON(QString::fromStdString(json.dump()));
    return (block.*read)();
}

} // namespace

TEST(QueryAndSingleValueConfigTest, EveryMemberButTheOptionalOnesIsRequired)
{
    for (const char *key : {"connectionKeychainId", "connectionName", "databaseType", "databaseName", "queryText",
                            "outputName", "rowLimit"}) {
        Json missing = queryJson();
        missing.erase(key);
        EXPECT_FALSE(readWith(NotebookBlockKind::query, missing, &NotebookBlock::queryBlockConfig)) << key;
        Json null = queryJson();
        null[key] = nullptr;
        EXPECT_FALSE(readWith(NotebookBlockKind::query, null, &NotebookBlock::queryBlockConfig)) << key;
    }
    for (const char *key : {"connectionKeychainId", "connectionName", "databaseType", "databaseName", "tableName",
                            "aggregation", "filters"}) {
        Json missing = singleValueJson();
        missing.erase(key);
        EXPECT_FALSE(readWith(NotebookBlockKind::singleValue, missing, &NotebookBlock::singleValueConfig)) << key;
    }

    const auto query = readWith(NotebookBlockKind::query, queryJson(), &NotebookBlock::queryBlockConfig);
    ASSERT_TRUE(query);
    EXPECT_EQ(query->outputName, QStringLiteral("q1"));
    EXPECT_FALSE(query->schemaName);
    const auto value = readWith(NotebookBlockKind::singleValue, singleValueJson(), &NotebookBlock::singleValueConfig);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->aggregation, AggregationFunction::sum);
    EXPECT_FALSE(value->column || value->label || value->schemaName || value->sourceQueryBlockId);
}

TEST(QueryAndSingleValueConfigTest, MistypedOrUnknownValuesMakeTheConfigurationUnreadable)
{
    struct Case {
        const char *key;
        Json value;
    };
    for (const Case &c : {Case{"aggregation", "avg"}, Case{"aggregation", "Sum"}, Case{"aggregation", 1},
                          Case{"column", 7}, Case{"label", false}, Case{"filters", Json::object()},
                          Case{"filters", Json::array({Json{{"id", "x"}, {"field", "a"}, {"filterOperator", "equals"}, {"value", ""}}})}}) {
        Json json = singleValueJson();
        json[c.key] = c.value;
        EXPECT_FALSE(readWith(NotebookBlockKind::singleValue, json, &NotebookBlock::singleValueConfig)) << c.key << " " << c.value.dump();
    }
    for (const Case &c : {Case{"rowLimit", "500"}, Case{"rowLimit", 1.5}, Case{"schemaName", 1}, Case{"queryText", Json::array()},
                          Case{"writtenByAgent", "true"}, Case{"writtenByAgent", 1}}) {
        Json json = queryJson();
        json[c.key] = c.value;
        EXPECT_FALSE(readWith(NotebookBlockKind::query, json, &NotebookBlock::queryBlockConfig)) << c.key << " " << c.value.dump();
    }
}

TEST(QueryAndSingleValueConfigTest, ReadersCheckTheKindAndWritersDoNot)
{
    NotebookBlock query(QUuid::createUuid(), NotebookBlockKind::query, 0);
    EXPECT_FALSE(query.queryBlockConfig()) << "a fresh block has no configuration";
    query.setConfigJSON(QString::fromStdString(singleValueJson().dump()));
    EXPECT_FALSE(query.singleValueConfig());

    SingleValueBlockConfig value{.connectionKeychainId = QString(), .connectionName = QStringLiteral("q1"),
                                 .databaseType = QString(), .databaseName = QString(),
                                 .tableName = QStringLiteral("q1")};
    query.saveSingleValueConfig(value);
    EXPECT_EQ(Json::parse(query.configJSON().toStdString()),
              (Json{{"connectionKeychainId", ""}, {"connectionName", "q1"}, {"databaseType", ""}, {"databaseName", ""},
                    {"tableName", "q1"}, {"aggregation", "count"}, {"filters", Json::array()}}))
        << "written into a block of another kind, without the absent optional members";

    NotebookBlock metric(QUuid::createUuid(), NotebookBlockKind::singleValue, 1);
    value.column = QStringLiteral("amount");
    value.label = QStringLiteral("Revenue");
    value.schemaName = QStringLiteral("public");
    value.sourceQueryBlockId = QStringLiteral("9A1B2C3D-0000-4000-8000-00000000AB12");
    value.filters = {ChartFilterCondition{.field = QStringLiteral("a"), .filterOperator = ChartFilterOperator::isNotNull}};
    metric.saveSingleValueConfig(value);
    EXPECT_EQ(metric.singleValueConfig(), value);

    QueryBlockConfig config{.connectionKeychainId = QStringLiteral("k"), .connectionName = QStringLiteral("n"),
                            .databaseType = QStringLiteral("sqlite"), .databaseName = QStringLiteral("main"),
                            .queryText = QStringLiteral("SELECT 'é', \"x\""), .rowLimit = 20};
    NotebookBlock queryBlock(QUuid::createUuid(), NotebookBlockKind::query, 2);
    queryBlock.saveQueryBlockConfig(config);
    EXPECT_EQ(queryBlock.queryBlockConfig(), config);
    EXPECT_EQ(queryBlock.configJSON().indexOf(QStringLiteral("schemaName")), -1);
}

// The agent's mark is one more optional member: written only on the agent's blocks, so a person's
// block is stored exactly as before, and a block stored without it is a person's.
TEST(QueryAndSingleValueConfigTest, TheAgentsMarkIsStoredOnlyOnItsBlocksAndAbsentReadsAsAPersons)
{
    const auto stored = readWith(NotebookBlockKind::query, queryJson(), &NotebookBlock::queryBlockConfig);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->origin, QueryOrigin::typed) << "a block stored before the mark existed";
    Json unmarked = queryJson();
    unmarked["writtenByAgent"] = false;
    EXPECT_EQ(readWith(NotebookBlockKind::query, unmarked, &NotebookBlock::queryBlockConfig)->origin, QueryOrigin::typed);

    NotebookBlock block(QUuid::createUuid(), NotebookBlockKind::query, 0);
    block.saveQueryBlockConfig(*stored);
    EXPECT_EQ(Json::parse(block.configJSON().toStdString()), queryJson()) << "a person's block is stored as before";

    QueryBlockConfig agents = *stored;
    agents.origin = QueryOrigin::untyped;
    block.saveQueryBlockConfig(agents);
    Json marked = queryJson();
    marked["writtenByAgent"] = true;
    EXPECT_EQ(Json::parse(block.configJSON().toStdString()), marked);
    EXPECT_EQ(block.queryBlockConfig(), agents);
}
