/*
 * Exercises the plain data types that describe columns, constraints, tables and indexes, mainly
 * the properties they derive from their stored lists. Two helpers build minimal values, and each
 * test then sets the one field it is about. The difference between an absent list and an empty one
 * runs through several tests: equality tells them apart, while the enum check and the display text
 * treat them alike.
 */
#include "Database/DatabaseSchema.h"

#include <gtest/gtest.h>

#include <QSet>

namespace vorn {
namespace {

ConstraintInfo constraint(QString name, ConstraintType type)
{
    return ConstraintInfo{.name = std::move(name), .type = type, .columns = {"id"}};
}

// Fields not named here keep their defaults, so a fresh column has no constraints and no enum
// values.
DatabaseSchemaInfo column(QString name)
{
    return DatabaseSchemaInfo{.columnName = std::move(name), .dataType = "int4",
                              .isNullable = "NO"};
}

TEST(DatabaseSchemaInfoTest, DerivedConstraintProperties)
{
    DatabaseSchemaInfo info = column("id");
    EXPECT_FALSE(info.isPrimaryKey());
    EXPECT_FALSE(info.hasForeignKey());
    EXPECT_EQ(info.primaryForeignKeyConstraint(), std::nullopt);

    // The foreign keys are listed out of alphabetical order, and the primary key is not first. The
    // results therefore show that list order is kept, that fk_b counts as the primary foreign key
    // because it comes first, and that the primary key is found at a later position.
    info.constraints = {constraint("fk_b", ConstraintType::foreignKey),
                        constraint("pk", ConstraintType::primaryKey),
                        constraint("fk_a", ConstraintType::foreignKey),
                        constraint("uq", ConstraintType::unique)};
    EXPECT_TRUE(info.isPrimaryKey());
    EXPECT_TRUE(info.hasForeignKey());
    ASSERT_TRUE(info.primaryForeignKeyConstraint());
    EXPECT_EQ(info.primaryForeignKeyConstraint()->name, QStringLiteral("fk_b"));
    ASSERT_EQ(info.foreignKeyConstraints().size(), 2);
    EXPECT_EQ(info.foreignKeyConstraints()[1].name, QStringLiteral("fk_a"));
    EXPECT_EQ(info.primaryKeyConstraints().size(), 1);
    ASSERT_EQ(info.uniqueConstraints().size(), 1);
    EXPECT_TRUE(info.constraints[0].isForeignKey());
    EXPECT_FALSE(info.constraints[1].isForeignKey());
}

TEST(DatabaseSchemaInfoTest, EnumNeedsValues)
{
    DatabaseSchemaInfo info = column("mood");
    EXPECT_FALSE(info.isEnum());
    // A list that is present but empty still does not make an enum.
    info.enumValues = QStringList{};
    EXPECT_FALSE(info.isEnum());
    info.enumValues = QStringList{"happy", "sad"};
    EXPECT_TRUE(info.isEnum());
}

TEST(DatabaseSchemaInfoTest, EqualityTellsAbsentFromEmpty)
{
    DatabaseSchemaInfo a = column("x");
    DatabaseSchemaInfo b = a;
    EXPECT_EQ(a, b);
    b.enumValues = QStringList{};
    EXPECT_NE(a, b);
    // Resets b, so the next difference comes from the constraints alone.
    b = a;
    b.constraints = {constraint("pk", ConstraintType::primaryKey)};
    EXPECT_NE(a, b);
}

TEST(DatabaseSchemaResultTest, ColumnLookupIsExact)
{
    // Two columns share one name, and the lookup has to return the first. Their contents are
    // equal, so the check compares addresses; comparing values could not tell which one was found.
    const DatabaseSchemaResult table{.tableName = "users",
                                     .schemaName = "main",
                                     .columns = {column("email"), column("email")},
                                     .totalCount = 2};
    EXPECT_EQ(table.columnCount(), 2);
    EXPECT_EQ(table.column("email"), &table.columns[0]);
    EXPECT_EQ(table.column("Email"), nullptr);
}

TEST(DatabaseIndexInfoTest, DisplayTexts)
{
    DatabaseIndexInfo index{.name = "ix", .columns = {"a", "lower(b)"}};
    EXPECT_EQ(index.columnsDisplay(), QStringLiteral("a, lower(b)"));
    EXPECT_EQ(index.includeColumnsDisplay(), std::nullopt);
    // An empty include list gives no display text, just like an absent one, instead of an empty
    // string.
    index.includeColumns = QStringList{};
    EXPECT_EQ(index.includeColumnsDisplay(), std::nullopt);
    index.includeColumns = QStringList{"c", "d"};
    EXPECT_EQ(index.includeColumnsDisplay(), QStringLiteral("c, d"));
}

TEST(SchemaEnumsTest, RawValuesMatchExactly)
{
    // One letter per type, in the order of allConstraintTypes; the loop runs to that list's size,
    // so both have to grow together.
    const char *constraintLetters[] = {"f", "p", "u", "c", "x", "t"};
    for (size_t i = 0; i < allConstraintTypes.size(); ++i) {
        EXPECT_EQ(rawValue(allConstraintTypes[i]), QString::fromLatin1(constraintLetters[i]));
        EXPECT_EQ(constraintTypeFromRawValue(QString::fromLatin1(constraintLetters[i])),
                  allConstraintTypes[i]);
    }
    // Ties a letter to a named type, which the loop alone does not do, since it relies on matching
    // order.
    EXPECT_EQ(constraintTypeFromRawValue(u"f"), ConstraintType::foreignKey);
    EXPECT_EQ(constraintTypeFromRawValue(u"F"), std::nullopt);

    const char *indexNames[] = {"btree", "hash",     "gin",     "gist", "spgist",
                                "brin",  "fulltext", "spatial", "other"};
    for (size_t i = 0; i < allIndexTypes.size(); ++i) {
        EXPECT_EQ(rawValue(allIndexTypes[i]), QString::fromLatin1(indexNames[i]));
        EXPECT_EQ(indexTypeFromRawValue(QString::fromLatin1(indexNames[i])), allIndexTypes[i]);
    }
    EXPECT_EQ(indexTypeFromRawValue(u"BTREE"), std::nullopt);
    // Nine distinct members mean that no index type is listed twice; the set also needs the type
    // to be hashable.
    EXPECT_EQ(QSet<IndexType>(allIndexTypes.begin(), allIndexTypes.end()).size(), 9);
}

TEST(CreateOptionsTest, DefaultsHaveEveryFieldNone)
{
    const CreateDatabaseOptions database = CreateDatabaseOptions::defaults();
    // A single check joins three optionals, so one that is set is enough to fail it.
    EXPECT_FALSE(database.encoding || database.charset || database.collation);
    EXPECT_FALSE(CreateSchemaOptions::defaults().authorization);
}

} // namespace
} // namespace vorn
