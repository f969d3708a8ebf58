/*
 * Checks that a schema cache holding 100 entries drops the least recently used one for each new
 * key, and that removal and case-sensitive lookup work.
 */
#include "Drivers/PostgreSQL/SchemaCache.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

SchemaKey key(int n)
{
    return SchemaKey{QStringLiteral("public"), QStringLiteral("t%1").arg(n)};
}

DatabaseSchemaResult description(int n)
{
    // The number is also stored as totalCount, so a test can tell which store an entry came from.
    return DatabaseSchemaResult{.tableName = QStringLiteral("t%1").arg(n), .schemaName = {}, .columns = {}, .totalCount = n};
}

TEST(SchemaCacheTest, EvictsTheLeastRecentlyUsedOneAtATime)
{
    SchemaCache<> cache(100);
    for (int n = 0; n < 100; ++n)
        cache.set(key(n), description(n));
    // A read makes t0 recent; a second store of t1 replaces it and makes it recent too.
    ASSERT_TRUE(cache.get(key(0)));
    cache.set(key(1), description(1001));
    EXPECT_EQ(cache.size(), 100);
    cache.set(key(100), description(100));
    cache.set(key(101), description(101));
    EXPECT_EQ(cache.size(), 100);
    // With t0 and t1 refreshed, t2 and t3 were the oldest, so t100 and t101 pushed them out.
    EXPECT_FALSE(cache.get(key(2)));
    EXPECT_FALSE(cache.get(key(3)));
    EXPECT_TRUE(cache.get(key(0)));
    EXPECT_EQ(cache.get(key(1))->totalCount, 1001);
    EXPECT_FALSE(cache.get(SchemaKey{QStringLiteral("Public"), QStringLiteral("t0")}));

    cache.remove(key(0));
    EXPECT_FALSE(cache.get(key(0)));
    EXPECT_EQ(cache.size(), 99);
    cache.removeAll();
    EXPECT_EQ(cache.size(), 0);
    EXPECT_FALSE(cache.get(key(1)));
}

} // namespace
} // namespace vorn
