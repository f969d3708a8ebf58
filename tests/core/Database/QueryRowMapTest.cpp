/*
 * Exercises the map that holds a row's cells. Rows of one result can share an immutable set of
 * keys and fill cells by position in it, while a key outside that set belongs to a single row. The
 * same type works as an ordinary map when no keys are given.
 */
#include "Database/QueryResult.h"

#include <gtest/gtest.h>

using namespace vorn;

using Cells = QueryRowMap<QueryRowInfo>;
using RawCells = QueryRowMap<std::optional<DatabaseValue>>;

TEST(QueryRowMap, RowsShareTheirResultsKeysAndGrowTheirOwnOnWrite)
{
    auto keys = std::make_shared<const QueryRowKeys>(QList<QString>{"id", "name"});
    RawCells first(keys);
    RawCells second(keys);
    first.setAt(0, DatabaseValue::ofInt(1));
    first.setAt(1, std::nullopt); // present with no value
    second.setAt(0, DatabaseValue::ofInt(2));

    EXPECT_EQ(first.size(), 2);
    // Size counts the cells that were set, not the shared keys: second set only id, while first
    // also counts name although it has no value.
    EXPECT_EQ(second.size(), 1);
    EXPECT_TRUE(first.contains(u"name"));
    EXPECT_FALSE(second.contains(u"name"));
    // Tells a missing cell (null pointer) from a cell that holds no value.
    ASSERT_NE(first.cell(u"name"), nullptr);
    EXPECT_EQ(*first.cell(u"name"), std::nullopt);
    EXPECT_EQ(second.value(u"missing", DatabaseValue::ofBool(true)), DatabaseValue::ofBool(true));

    // A key the shared set lacks goes to this row alone.
    second.insert("_id", DatabaseValue::ofObjectID("65a"));
    EXPECT_TRUE(second.contains(u"_id"));
    EXPECT_FALSE(first.contains(u"_id"));
    EXPECT_EQ(keys->size(), 2);
    // The unset name is skipped, and the row's own key follows the shared ones.
    EXPECT_EQ(second.keys(), (QList<QString>{"id", "_id"}));

    // A copy keeps its entries when the original grows.
    RawCells copy = second;
    second.insert("extra", DatabaseValue::ofInt(3));
    EXPECT_FALSE(copy.contains(u"extra"));
    EXPECT_EQ(copy.size(), 2);

    EXPECT_TRUE(second.remove(u"extra"));
    EXPECT_EQ(second, copy); // same entries
    EXPECT_NE(first, second);
}

TEST(QueryRowMap, BehavesAsAMapWithoutSharedKeys)
{
    Cells row{{"b", QueryRowInfo{.value = DatabaseValue::ofInt(2), .dataType = "int"}},
                 {"a", QueryRowInfo{.value = DatabaseValue::null(), .dataType = "text"}}};
    row["b"].dataType = QStringLiteral("int8"); // replaces in place
    row.insert("a", QueryRowInfo{.value = DatabaseValue::ofString("x"), .dataType = "text"});
    EXPECT_EQ(row.size(), 2);
    QStringList seen;
    for (auto it = row.constBegin(); it != row.constEnd(); ++it)
        seen << it.key() + "=" + it->dataType;
    // Iteration follows insertion order: b stays first after both overwrites, and nothing sorts a
    // ahead of it.
    EXPECT_EQ(seen, (QStringList{"b=int8", "a=text"}));
    EXPECT_EQ(row.constFind(u"zzz"), row.constEnd());
    EXPECT_TRUE(Cells().isEmpty());

    // Enough keys for the hashed lookup.
    RawCells wide;
    for (int i = 0; i < 40; ++i)
        wide.insert(QStringLiteral("c%1").arg(i), DatabaseValue::ofInt(i));
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(wide.value(QStringLiteral("c%1").arg(i)), DatabaseValue::ofInt(i));
}
