/*
 * Pins down how a QueryResult finds a row's identity, cells, raw values, columns and document
 * JSON, and how cells and their metadata are built, compared and hashed. Two small builders turn
 * column names and literal rows into results. An absent key, a key present with no value and a key
 * holding a database null are three different inputs here, and some lookups treat them alike while
 * others don't.
 */
#include "Database/QueryResult.h"

#include "ValuePrinters.h"

#include <gtest/gtest.h>

#include <QPoint>
#include <QSet>

#include <limits>
#include <vector>

namespace vorn {
namespace {

// std::nullopt makes a cell that exists but has no value, which is not the same as passing
// DatabaseValue::null().
QueryRowInfo cell(std::optional<DatabaseValue> value)
{
    return QueryRowInfo{.value = std::move(value), .dataType = QStringLiteral("text")};
}

// The column order comes from names alone, so a case can list columns that its row lacks or that
// the row holds in another order.
QueryResult resultWithColumns(QStringList names, QList<QueryRow> rows)
{
    QueryResult result;
    for (qsizetype i = 0; i < names.size(); ++i)
        result.columns.append(QueryColumnInfo{.name = names[i], .dataType = "text", .index = i});
    result.rows = std::move(rows);
    // Reads the size from result.rows because rows has just been moved from.
    result.totalCount = result.rows.size();
    return result;
}

struct IdentityCase {
    const char *name;
    QStringList columns;
    QueryRow row;
    std::optional<DatabaseRecordID> expected;
};

TEST(QueryResultTest, RecordIDTakesIdThenIdThenTheFirstColumn)
{
    const DatabaseValue one = DatabaseValue::ofInt(1);
    const DatabaseValue two = DatabaseValue::ofInt(2);
    const DatabaseValue three = DatabaseValue::ofInt(3);
    // In the second case _id exists without a value, so id with 2 is chosen; in the third the null
    // held by _id counts as a value and wins. "First column" means first in columns, not in the
    // row: with columns name, age and a row listing age first, the answer is name with 3. If that
    // column fails, the second is not tried.
    const std::vector<IdentityCase> cases{
        {"both keys", {"name"}, {{"_id", cell(one)}, {"id", cell(two)}, {"name", cell(three)}},
         DatabaseRecordID{"_id", one}},
        {"_id without a value", {"name"}, {{"_id", cell(std::nullopt)}, {"id", cell(two)}},
         DatabaseRecordID{"id", two}},
        {"null is a value", {"name"}, {{"_id", cell(DatabaseValue::null())}, {"id", cell(two)}},
         DatabaseRecordID{"_id", DatabaseValue::null()}},
        {"first column", {"name", "age"}, {{"age", cell(two)}, {"name", cell(three)}},
         DatabaseRecordID{"name", three}},
        {"names are case-sensitive", {"name"}, {{"ID", cell(one)}, {"name", cell(three)}},
         DatabaseRecordID{"name", three}},
        {"no columns", {}, {{"name", cell(three)}}, std::nullopt},
        {"first column absent from the row", {"name", "age"}, {{"age", cell(two)}},
         std::nullopt},
        {"first column without a value", {"name"}, {{"name", cell(std::nullopt)}},
         std::nullopt},
    };
    for (const IdentityCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QueryResult result = resultWithColumns(c.columns, {c.row});
        EXPECT_EQ(result.recordID(0), c.expected);
    }
}

TEST(QueryResultTest, LookupsPastTheLastRowOrKeyGiveNone)
{
    QueryResult result = resultWithColumns({"a"}, {{{"a", cell(DatabaseValue::ofInt(1))}}});
    result.rawRows = {{{"a", DatabaseValue::ofInt(1)}, {"b", std::nullopt}}};

    // With one row, index 1 is the first past the end, and -1 covers the lower bound.
    EXPECT_EQ(result.recordID(1), std::nullopt);
    EXPECT_EQ(result.recordID(-1), std::nullopt);
    ASSERT_TRUE(result.value(0, "a").has_value());
    EXPECT_EQ(result.value(0, "a")->value, DatabaseValue::ofInt(1));
    EXPECT_FALSE(result.value(0, "A").has_value());
    EXPECT_FALSE(result.value(1, "a").has_value());

    // rawValue folds three situations into one empty answer: b has no value, c is no key of the
    // row, and row 1 does not exist.
    EXPECT_EQ(result.rawValue(0, "a"), DatabaseValue::ofInt(1));
    EXPECT_EQ(result.rawValue(0, "b"), std::nullopt);
    EXPECT_EQ(result.rawValue(0, "c"), std::nullopt);
    EXPECT_EQ(result.rawValue(1, "a"), std::nullopt);

    ASSERT_NE(result.column("a"), nullptr);
    EXPECT_EQ(result.column("a")->index, 0);
    EXPECT_EQ(result.column("A"), nullptr);
}

TEST(QueryRowInfoTest, UntypedCellsFallBackToTheirText)
{
    // The largest unsigned 64-bit number doesn't fit a signed one, whose limit is
    // 9223372036854775807, so the cell keeps its decimal digits as a string.
    const auto beyondInt64 = QueryRowInfo::fromUntyped(
        QVariant::fromValue(std::numeric_limits<qulonglong>::max()), "numeric", "text");
    EXPECT_EQ(beyondInt64.value, DatabaseValue::ofString("18446744073709551615"));
    EXPECT_EQ(beyondInt64.dataType, QStringLiteral("numeric"));
    EXPECT_EQ(beyondInt64.format, QStringLiteral("text"));

    // An invalid QVariant becomes a present database null, unlike the QPoint below, which ends
    // with no value.
    EXPECT_EQ(QueryRowInfo::fromUntyped(QVariant(), "int4").value, DatabaseValue::null());
    EXPECT_EQ(QueryRowInfo::fromUntyped(QVariant(7), "int4").value, DatabaseValue::ofInt64(7));
    // No DatabaseValue form and no text form: the value is missing.
    EXPECT_EQ(QueryRowInfo::fromUntyped(QVariant(QPoint(1, 2)), "point").value, std::nullopt);
}

TEST(QueryResultTest, DocumentJsonComesFromTheFormattedDocumentCell)
{
    const MongoFormattedDocumentPayload document{.id = "abc", .jsonString = R"({"a":1})"};
    // The cell's own value is null, so the JSON can come only from its metadata.
    QueryRow row{{QueryResult::formattedDocumentKey(),
                  QueryRowInfo{.value = DatabaseValue::null(),
                               .dataType = QueryResult::formattedDocumentDataType(),
                               .metadata = QueryRowMetadata::mongoDocument(document)}}};
    EXPECT_EQ(QueryResult::documentJSON(row), QStringLiteral(R"({"a":1})"));
    EXPECT_EQ(QueryResult::formattedDocumentKey(), QStringLiteral("__formattedDocument"));

    EXPECT_EQ(QueryResult::documentJSON(QueryRow{}), QStringLiteral("{}"));
    // From here the same row is altered step by step: the cell first carries metadata of the wrong
    // kind, then none. Both read as an empty object, like the row without the cell.
    row[QueryResult::formattedDocumentKey()].metadata = QueryRowMetadata::mongoField({.key = "a"});
    EXPECT_EQ(QueryResult::documentJSON(row), QStringLiteral("{}"));
    row[QueryResult::formattedDocumentKey()].metadata.reset();
    EXPECT_EQ(QueryResult::documentJSON(row), QStringLiteral("{}"));
}

TEST(QueryRowMetadataTest, PayloadsCompareAndHashOverEveryField)
{
    const MongoFormattedFieldPayload scalar{
        .key = "a",
        .formattedValue = {.value = "1", .colorToken = MongoFormattedColorToken::blue,
                           .type = "Int32"}};
    MongoFormattedFieldPayload emptyNested = scalar;
    emptyNested.nestedFields = QList<MongoFormattedFieldPayload>{};
    MongoFormattedFieldPayload nested = scalar;
    nested.nestedFields = QList<MongoFormattedFieldPayload>{scalar};

    EXPECT_NE(scalar, emptyNested); // absent differs from empty
    EXPECT_NE(emptyNested, nested);
    EXPECT_EQ(nested, MongoFormattedFieldPayload(nested));
    // Four entries go in and nested is a duplicate, so three remain; this needs qHash to agree
    // with equality.
    EXPECT_EQ(QSet<MongoFormattedFieldPayload>({scalar, emptyNested, nested, nested}).size(), 3);

    const auto document = QueryRowMetadata::mongoDocument({.fields = {scalar}});
    const auto field = QueryRowMetadata::mongoField(scalar);
    EXPECT_EQ(document.kind(), QueryRowMetadata::Kind::mongoDocument);
    EXPECT_EQ(field.fieldPayload()->key, QStringLiteral("a"));
    EXPECT_EQ(field.documentPayload(), nullptr);
    EXPECT_NE(document, field);
    EXPECT_EQ(qHash(field), qHash(QueryRowMetadata::mongoField(scalar)));
}

TEST(MongoFormattedColorTokenTest, RawValuesAreTheCaseNames)
{
    const QStringList expected{"primary", "secondary", "gray", "orange", "purple",
                               "cyan",    "green",     "blue", "white"};
    // Guards the loop, which indexes both lists with one counter; the order matters as well as the
    // content.
    ASSERT_EQ(allMongoFormattedColorTokens.size(), size_t(expected.size()));
    for (size_t i = 0; i < allMongoFormattedColorTokens.size(); ++i) {
        EXPECT_EQ(rawValue(allMongoFormattedColorTokens[i]), expected[qsizetype(i)]);
        EXPECT_EQ(mongoFormattedColorTokenFromRawValue(expected[qsizetype(i)]),
                  allMongoFormattedColorTokens[i]);
    }
    EXPECT_EQ(mongoFormattedColorTokenFromRawValue(u"Gray"), std::nullopt);
}

} // namespace
} // namespace vorn
