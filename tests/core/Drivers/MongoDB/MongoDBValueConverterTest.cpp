/*
 * Checks conversion both ways between BSON and the program's database values: documents read into
 * rows, values written into new documents, and edits merged into a stored one. Two tests hold a
 * page of documents to the rule that sharing keys and making rows late change no result, so each
 * row must equal the one its document gives alone. Inputs are extended JSON, which fixes the BSON
 * kind of each number. Written documents are compared as canonical text, where an int32 and an
 * int64 differ. No server takes part.
 */
#include "Drivers/MongoDB/MongoDBValueConverter.h"

#include "Drivers/MongoDB/MongoDocumentEdit.h"
#include "Drivers/MongoDB/MongoDocumentPage.h"
#include "Drivers/MongoDB/MongoError.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace vorn {
namespace {

// The length -1 tells libbson that the text ends at its null character. After a parse failure the
// caller gets an empty document, so the test is marked failed but can still dereference the
// result. The returned pointer owns the document.
BSONDocumentPointer fromJSON(const char *json)
{
    bson_error_t error;
    bson_t *document = bson_new_from_json(reinterpret_cast<const uint8_t *>(json), -1, &error);
    EXPECT_NE(document, nullptr) << error.message;
    return BSONDocumentPointer(document ? document : bson_new());
}

// The text is copied before bson_free because libbson allocated it. Canonical form names the kind
// of each number, so a comparison of two texts also compares kinds.
std::string canonical(const bson_t &document)
{
    char *json = bson_as_canonical_extended_json(&document, nullptr);
    std::string text(json);
    bson_free(json);
    return text;
}

TEST(MongoDBValueConverterTest, ReadsEveryBSONKind)
{
    const auto document = fromJSON(R"({
      "oid": {"$oid": "65a4f1c2b3d4e5f60718293a"}, "s": "t", "l": {"$numberLong": "9"}, "i": {"$numberInt": "7"},
      "d": {"$numberDouble": "0.5"}, "b": false, "when": {"$date": {"$numberLong": "1500"}},
      "dec": {"$numberDecimal": "1.10"}, "nil": null,
      "list": [1, {"$binary": {"base64": "AQ==", "subType": "00"}}, "x"],
      "obj": {"k": "v"}, "badObj": {"k": "v", "ts": {"$timestamp": {"t": 1, "i": 1}}},
      "bin": {"$binary": {"base64": "AQ==", "subType": "00"}}, "ts": {"$timestamp": {"t": 1, "i": 1}},
      "re": {"$regularExpression": {"pattern": "a", "options": ""}}, "code": {"$code": "x"}, "min": {"$minKey": 1}
    })");
    const RawQueryRow row = MongoDBValueConverter::convertRawDocument(*document);
    // Three outcomes are kept apart: a value, DatabaseValue::null() for a BSON null, and nullopt
    // for a kind that has no value. Inside an array such an element is dropped, so the three
    // elements of "list" give two. Inside an object it costs the whole object its value, as
    // "badObj" shows. The type name is independent of this: "dec" has a value but reads "Unknown",
    // while "badObj" has none and still reads "Object". Dates go from milliseconds to seconds,
    // 1500 to 1.5.
    const struct {
        const char *key;
        std::optional<DatabaseValue> value;
        const char *type;
    } expected[] = {
        {"oid", DatabaseValue::ofObjectID("65a4f1c2b3d4e5f60718293a"), "ObjectId"},
        {"s", DatabaseValue::ofString("t"), "String"},
        {"l", DatabaseValue::ofInt(9), "Number"},
        {"i", DatabaseValue::ofInt(7), "Number"},
        {"d", DatabaseValue::ofDouble(0.5), "Double"},
        {"b", DatabaseValue::ofBool(false), "Boolean"},
        {"when", DatabaseValue::ofDate(DatabaseDate::fromUnixSeconds(1.5)), "Date"},
        {"dec", DatabaseValue::ofDecimalString("1.10"), "Unknown"},
        {"nil", DatabaseValue::null(), "Null"},
        {"list", DatabaseValue::ofArray({DatabaseValue::ofInt(1), DatabaseValue::ofString("x")}), "Array"},
        {"obj", DatabaseValue::ofObject({{"k", DatabaseValue::ofString("v")}}), "Object"},
        {"badObj", std::nullopt, "Object"},
        {"bin", std::nullopt, "Unknown"},
        {"ts", std::nullopt, "Unknown"},
        {"re", std::nullopt, "Unknown"},
        {"code", std::nullopt, "Unknown"},
        {"min", std::nullopt, "Unknown"},
    };
    // With the lookup of each expected key below, equal sizes prove that the row holds no further
    // key.
    EXPECT_EQ(row.size(), std::size(expected));
    for (const auto &want : expected) {
        SCOPED_TRACE(want.key);
        const auto cell = row.cell(QString::fromUtf8(want.key));
        ASSERT_TRUE(cell) << "a key without a value is still present";
        EXPECT_EQ(*cell, want.value);
        bson_iter_t it;
        // getTypeDescription describes the element the iterator stands on, so the iterator is
        // first moved to the key.
        ASSERT_TRUE(bson_iter_init_find(&it, document.get(), want.key));
        EXPECT_EQ(MongoDBValueConverter::getTypeDescription(&it), QString::fromUtf8(want.type));
    }
    // Without an element the two functions differ: the value is null, but the type is "Unknown"
    // rather than "Null".
    EXPECT_EQ(MongoDBValueConverter::databaseValue(nullptr), DatabaseValue::null());
    EXPECT_EQ(MongoDBValueConverter::getTypeDescription(nullptr), u"Unknown");
}

// The row `alone` re-keyed on `keys`, its entries inserted by name in its own order: what a row
// sharing those keys holds when every cell finds its place by its key.
template <typename Row>
Row rekeyed(const Row &alone, const std::shared_ptr<const QueryRowKeys> &keys)
{
    Row row(keys);
    for (auto it = alone.begin(); it != alone.end(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

// A page's rows share the first document's keys and take their cells' places from them without
// looking them up: each row must hold what its document makes alone, each cell under its key.
TEST(MongoDBValueConverterTest, APageMakesEachDocumentsOwnRows)
{
    const char *documents[] = {
        R"({"_id": {"$oid": "65a4f1c2b3d4e5f60718293a"}, "n": 1, "s": "plain", "x": {"a": [1, "b"]}, "d": 0.5})",
        // The same keys with other kinds, non-ASCII text and an integer _id.
        R"({"_id": 7, "n": {"$numberLong": "-9"}, "s": "caf\u00e9 \"q\"", "x": null, "d": {"$numberDecimal": "1.10"}})",
        // Keys in another order, one missing, one new, one repeated.
        R"({"s": "later", "_id": "text-id", "new": true, "n": 2, "n": "twice"})",
        // Fewer keys, no _id; more keys than the first document.
        R"({"d": 1.5})",
        R"({"_id": {"$oid": "65a4f1c2b3d4e5f60718293b"}, "n": 3, "s": "", "x": [], "d": 2, "e": 5, "f": {"$minKey": 1}})",
        R"({})",
    };
    std::vector<BSONDocumentPointer> parsed;
    for (const char *json : documents)
        parsed.push_back(fromJSON(json));
    // Built from the first document alone; the other five have to fit these keys or depart from
    // them.
    const MongoPageKeys page(*parsed.front());
    // The same documents as a driver's page keeps them: rows made from its buffer when read.
    MongoDocumentPage kept(2);
    for (const auto &document : parsed)
        kept.append(*document);
    // takeResult consumes the page, so `kept` must not be used after this. `parsed` still holds
    // separate documents to compare with.
    const QueryResult result = std::move(kept).takeResult();
    // The loop uses one index for `parsed`, `rows` and `rawRows`, which works only if each
    // document, even the empty one, gave one row in each list.
    ASSERT_EQ(result.rows.size(), qsizetype(parsed.size()));
    ASSERT_EQ(result.rawRows.size(), qsizetype(parsed.size()));
    EXPECT_EQ(result.totalCount, qsizetype(parsed.size()));
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        const bson_t &document = *parsed[i];
        SCOPED_TRACE(canonical(document));
        // The same document is turned into a row three ways: alone, which is the reference, with
        // the page's keys, and out of the page's buffer.
        const QueryRow alone = MongoDocumentEdit::documentRow(document);
        const QueryRow made = MongoDocumentEdit::documentRow(document, &page);
        const QueryRow read = result.rows.at(qsizetype(i));
        for (const QueryRow *shared : {&made, &read}) {
            EXPECT_EQ(shared->size(), alone.size());
            // Key order is compared with the re-keyed row, not with `alone`, because shared keys
            // may impose the page's order. The third document starts with "s", for example, while
            // the page starts with "_id" and "n".
            EXPECT_EQ(shared->keys(), rekeyed(alone, page.rowKeys()).keys());
            // Looking up by key catches a cell put in its neighbour's place, which a comparison of
            // sizes and keys would miss.
            for (auto it = alone.begin(); it != alone.end(); ++it) {
                const auto cell = shared->cell(it.key());
                ASSERT_TRUE(cell) << it.key().toStdString();
                EXPECT_EQ(cell->value, it.value().value);
                EXPECT_EQ(cell->dataType, it.value().dataType);
                EXPECT_EQ(cell->format, it.value().format);
                EXPECT_EQ(cell->metadata, it.value().metadata);
            }
        }
        EXPECT_EQ(QueryResult::documentJSON(read), QueryResult::documentJSON(alone));
        // recordID works on a result and an index, so the lone row gets a result of its own. The
        // documents cover an ObjectId, an integer, a text and a missing _id.
        QueryResult single;
        single.rows = QueryRows({alone});
        EXPECT_EQ(result.recordID(qsizetype(i)), single.recordID(0));
        const RawQueryRow rawAlone = MongoDBValueConverter::convertRawDocument(document);
        const RawQueryRow rawMade = MongoDBValueConverter::convertRawDocument(document, &page);
        const RawQueryRow rawRead = result.rawRows.at(qsizetype(i));
        for (const RawQueryRow *rawShared : {&rawMade, &rawRead}) {
            EXPECT_EQ(*rawShared, rawAlone);
            EXPECT_EQ(rawShared->keys(), rekeyed(rawAlone, page.rawKeys()).keys());
        }
    }
    // The shared keys must still be the first document's: "new", "e" and "f" from later ones may
    // not appear. Rows carry "__formattedDocument" in front, so a cell sits one place later than
    // in the raw row: "n" is at 2 here and at 1 below.
    EXPECT_EQ(page.rowKeys()->names(), (QStringList{"__formattedDocument", "_id", "n", "s", "x", "d"}));
    EXPECT_EQ(page.rawKeys()->names(), (QStringList{"_id", "n", "s", "x", "d"}));
}

// A page's rows cross from the driver's thread to the others: each row is made once, by
// whichever thread reads it first, every copy of the result then reads that one, and a copy's
// change stays in that copy.
TEST(MongoDBValueConverterTest, APageMakesARowOnceForEveryThreadAndCopy)
{
    MongoDocumentPage kept;
    std::vector<BSONDocumentPointer> parsed;
    for (int i = 0; i < 200; ++i) {
        const std::string json = R"({"_id": )" + std::to_string(i) + R"(, "s": "text )" + std::to_string(i)
                                 + R"(", "x": {"a": [1, 2]}})";
        parsed.push_back(fromJSON(json.c_str()));
        kept.append(*parsed.back());
    }
    const QueryResult result = std::move(kept).takeResult();
    // Copied before any row is read, so both results start with rows that are still to be made.
    QueryResult copy = result;
    const auto readAll = [](const QueryResult &page, std::vector<QString> &texts) {
        for (qsizetype i = 0; i < page.rows.size(); ++i) {
            texts.push_back(QueryResult::documentJSON(page.rows.at(i)));
            EXPECT_EQ(page.rawRows.at(i).size(), 3);
        }
    };
    std::vector<QString> first, second;
    // Each thread walks its own QueryResult and fills its own vector, so only what the two copies
    // share behind them is used by both at once. No ASSERT may stand between here and the join:
    // returning early would destroy a joinable std::thread, which ends the process.
    std::thread other([&] { readAll(copy, second); });
    readAll(result, first);
    other.join();
    ASSERT_EQ(first.size(), parsed.size());
    ASSERT_EQ(second.size(), parsed.size());
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        EXPECT_EQ(first[i], QueryResult::documentJSON(MongoDocumentEdit::documentRow(*parsed[i])));
        // One text, not one a read.
        EXPECT_EQ(first[i].constData(), second[i].constData());
    }

    // Row 0 of the copy is changed once by overwriting a key and once by removing one. `result`
    // must show neither change, and row 1, which nobody touched, must stay equal in both.
    copy.rows[0].insert(QStringLiteral("s"), QueryRowInfo{.value = DatabaseValue::ofString("changed")});
    copy.rawRows[0].remove(u"x");
    EXPECT_EQ(copy.rows.at(0).value(QStringLiteral("s")).value, DatabaseValue::ofString("changed"));
    EXPECT_EQ(result.rows.at(0).value(QStringLiteral("s")).value,
              MongoDocumentEdit::documentRow(*parsed[0]).value(QStringLiteral("s")).value);
    EXPECT_FALSE(copy.rawRows.at(0).contains(u"x"));
    EXPECT_TRUE(result.rawRows.at(0).contains(u"x"));
    EXPECT_EQ(copy.rawRows.at(1), result.rawRows.at(1));
    EXPECT_EQ(QueryResult::documentJSON(copy.rows.at(1)), QueryResult::documentJSON(result.rows.at(1)));
}

TEST(MongoDBValueConverterTest, WritesEveryValueKindAndRefusesFalseTexts)
{
    BSONDocumentPointer document(bson_new());
    // The fields go in by key order, not in the order listed: "arr" comes out right after "_id",
    // and the inner {"z", "a"} comes out as "a", "z".
    MongoDBValueConverter::appendDocument(
        document.get(),
        {{"_id", DatabaseValue::ofObjectID("65a4f1c2b3d4e5f60718293a")},
         {"b", DatabaseValue::ofBool(true)},
         {"i", DatabaseValue::ofInt(1)},
         {"j", DatabaseValue::ofInt64(2)},
         {"d", DatabaseValue::ofDouble(0.25)},
         {"s", DatabaseValue::ofString("é")},
         {"t", DatabaseValue::ofDate(DatabaseDate::fromUnixSeconds(2))},
         {"data", DatabaseValue::ofData("\x01")},
         {"u", DatabaseValue::ofUuid(QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e")))},
         {"dec", DatabaseValue::ofDecimalString("-0.50")},
         {"arr", DatabaseValue::ofArray({DatabaseValue::null(), DatabaseValue::ofString("x")})},
         {"obj", DatabaseValue::ofObject({{"z", DatabaseValue::ofInt(1)}, {"a", DatabaseValue::ofBool(false)}})},
         {"n", DatabaseValue::null()}});
    // With no stored document to follow, integers from both ofInt and ofInt64 are written as
    // 64-bit. The date goes from 2 seconds to 2000 milliseconds, and the decimal keeps its
    // trailing zero.
    EXPECT_EQ(canonical(*document),
              R"({ "_id" : { "$oid" : "65a4f1c2b3d4e5f60718293a" }, "arr" : [ null, "x" ], "b" : true, )"
              R"("d" : { "$numberDouble" : "0.25" }, "data" : { "$binary" : { "base64" : "AQ==", "subType" : "00" } }, )"
              R"("dec" : { "$numberDecimal" : "-0.50" }, "i" : { "$numberLong" : "1" }, "j" : { "$numberLong" : "2" }, )"
              R"("n" : null, "obj" : { "a" : false, "z" : { "$numberLong" : "1" } }, "s" : "é", )"
              R"("t" : { "$date" : { "$numberLong" : "2000" } }, )"
              R"("u" : { "$binary" : { "base64" : "D4+tW9nLRp+hZXCGdyiVDg==", "subType" : "04" } } })");

    // One id is too short, one has the right 24 characters but ends in "z", which is no hex digit,
    // and the decimal has two points.
    for (const DatabaseValue &bad : {DatabaseValue::ofObjectID("abc"), DatabaseValue::ofObjectID("65a4f1c2b3d4e5f60718293z"),
                                     DatabaseValue::ofDecimalString("1.2.3")}) {
        BSONDocumentPointer target(bson_new());
        EXPECT_THROW(MongoDBValueConverter::appendPrimitive(target.get(), "k", bad), MongoError);
        // The refusal must come before anything is appended, so that a caller who catches the
        // error doesn't hold a half-written document.
        EXPECT_TRUE(bson_empty(target.get()));
    }
}

TEST(MongoDBValueConverterTest, ASaveKeepsStoredKindsWhereTheValueFits)
{
    const auto stored = fromJSON(R"({"_id": 1, "i32": {"$numberInt": "1"}, "big": {"$numberInt": "1"},
      "d": {"$numberDouble": "1.5"}, "l": {"$numberLong": "5"}, "dec": {"$numberDecimal": "1.0"},
      "bin": {"$binary": {"base64": "AQ==", "subType": "80"}}, "frac": {"$numberInt": "3"}, "dropped": "x"})");
    // The new values mostly arrive in another kind than the stored one, and "dropped" is left out
    // to show that a missing key removes the field.
    const DatabaseValue::Object data{
        {"_id", DatabaseValue::ofInt(1)},
        {"i32", DatabaseValue::ofInt(2)},
        {"big", DatabaseValue::ofInt(5000000000)},
        {"d", DatabaseValue::ofInt(3)},
        {"l", DatabaseValue::ofDouble(6.0)},
        {"dec", DatabaseValue::ofDouble(2.5)},
        {"bin", DatabaseValue::ofData("\x02")},
        {"frac", DatabaseValue::ofDouble(3.5)},
    };
    // The stored kind wins as long as it can hold the value: integer 3 becomes the double 3.0, and
    // 6.0 becomes the int64 6. Where it can't, the kind widens: 5000000000 exceeds the int32 limit
    // of 2147483647 and is stored as int64, and 3.5 in an int32 field becomes a double. Binary
    // data keeps subtype 80. Fields keep the stored order, unlike in a document written from
    // scratch.
    EXPECT_EQ(canonical(*MongoDBValueConverter::mergeDocument(*stored, data)),
              R"({ "_id" : { "$numberInt" : "1" }, "i32" : { "$numberInt" : "2" }, "big" : { "$numberLong" : "5000000000" }, )"
              R"("d" : { "$numberDouble" : "3.0" }, "l" : { "$numberLong" : "6" }, "dec" : { "$numberDecimal" : "2.5" }, )"
              R"("bin" : { "$binary" : { "base64" : "Ag==", "subType" : "80" } }, "frac" : { "$numberDouble" : "3.5" } })");
}

} // namespace
} // namespace vorn
