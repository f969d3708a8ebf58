/*
 * Pins the fixed facts about each database engine and category: raw strings, URI schemes, ports,
 * colours, real-time support and listing order. A table of expected rows is walked in step with
 * allDatabaseTypes, and each row is put through the lookup functions in both directions. The
 * remaining tests cover exact matching of raw strings, colour values and use as hash keys.
 */
#include "Models/DatabaseCategory.h"
#include "Models/DatabaseType.h"

#include <gtest/gtest.h>

#include <QSet>

#include <vector>

namespace vorn {
namespace {

struct EngineRow {
    DatabaseType type;
    const char *rawValue;
    const char *fieldScheme;
    int port;
    const char *displayScheme;
    bool realTime;
};

TEST(DatabaseTypeTest, EngineTableInDeclarationOrder)
{
    // Row order is part of the test, because row i is compared with allDatabaseTypes[i]. The
    // sqlite row is the one where the two schemes differ: postgresql for the field, sqlite for
    // display.
    const std::vector<EngineRow> rows{
        {DatabaseType::convex, "convex", "postgresql", 5432, "postgresql", true},
        {DatabaseType::supabase, "supabase", "postgresql", 5432, "postgresql", false},
        {DatabaseType::postgres, "postgres", "postgresql", 5432, "postgresql", false},
        // MongoDB's own port, not PostgreSQL's.
        {DatabaseType::mongodb, "MongoDB", "mongodb", 27017, "mongodb", false},
        {DatabaseType::sqlite, "sqlite", "postgresql", 5432, "sqlite", false},
        {DatabaseType::mysql, "mysql", "mysql", 3306, "mysql", false},
    };
    // This has to stop the test on a mismatch, since the loop indexes both lists with the same i.
    ASSERT_EQ(allDatabaseTypes.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const EngineRow &row = rows[i];
        // Adds the engine's raw value to a failure message, which would otherwise not tell which
        // row failed.
        SCOPED_TRACE(row.rawValue);
        EXPECT_EQ(allDatabaseTypes[i], row.type);
        EXPECT_EQ(rawValue(row.type), QString::fromLatin1(row.rawValue));
        EXPECT_EQ(databaseTypeFromRawValue(QString::fromLatin1(row.rawValue)), row.type);
        EXPECT_EQ(fieldURIScheme(row.type), QString::fromLatin1(row.fieldScheme));
        EXPECT_EQ(defaultPort(row.type), row.port);
        EXPECT_EQ(displayURIScheme(row.type), QString::fromLatin1(row.displayScheme));
        EXPECT_EQ(supportsRealTime(row.type), row.realTime);
    }
}

TEST(DatabaseTypeTest, RawValuesMatchExactly)
{
    // Matching is case-sensitive and "MongoDB" is stored with capitals, so the lower-case spelling
    // finds nothing, just as "Postgres" does.
    EXPECT_EQ(databaseTypeFromRawValue(u"MongoDB"), DatabaseType::mongodb);
    EXPECT_EQ(databaseTypeFromRawValue(u"mongodb"), std::nullopt);
    EXPECT_EQ(databaseTypeFromRawValue(u"Postgres"), std::nullopt);
    EXPECT_EQ(databaseTypeFromRawValue(u""), std::nullopt);
}

TEST(DatabaseTypeTest, ColoursAreOpaqueRgb)
{
    // Values are 0xRRGGBB with no alpha bits set. The two postgres colours differ just in red,
    // 0x34 against 0x33, so swapping them would be noticed.
    EXPECT_EQ(backgroundColor(DatabaseType::postgres), 0x346791u);
    EXPECT_EQ(accentColor(DatabaseType::postgres), 0x336791u);
    EXPECT_EQ(backgroundColor(DatabaseType::mongodb), 0x021E2Cu);
    EXPECT_EQ(accentColor(DatabaseType::mongodb), 0x00ED64u);
    EXPECT_EQ(accentColor(DatabaseType::convex), 0x8D2676u);
}

TEST(DatabaseTypeTest, HashableAsKeys)
{
    // A set merges equal elements, so six entries prove that the listed types are distinct.
    QSet<DatabaseType> types(allDatabaseTypes.begin(), allDatabaseTypes.end());
    EXPECT_EQ(types.size(), 6);
}

TEST(DatabaseCategoryTest, RawValuesAndOrder)
{
    ASSERT_EQ(allDatabaseCategories.size(), 2u);
    EXPECT_EQ(allDatabaseCategories[0], DatabaseCategory::cloud);
    EXPECT_EQ(allDatabaseCategories[1], DatabaseCategory::database);
    // The raw value is not the enumerator's name: cloud is written "Cloud Providers", and looking
    // up "cloud" gives no category.
    EXPECT_EQ(rawValue(DatabaseCategory::cloud), QStringLiteral("Cloud Providers"));
    EXPECT_EQ(rawValue(DatabaseCategory::database), QStringLiteral("Database"));
    EXPECT_EQ(databaseCategoryFromRawValue(u"Cloud Providers"), DatabaseCategory::cloud);
    EXPECT_EQ(databaseCategoryFromRawValue(u"cloud"), std::nullopt);
}

} // namespace
} // namespace vorn
