/*
 * Checks how values from the Convex bridge become what the application shows. A source value is
 * first given a kind from its content and field name, then turned into display text or a number by
 * that type, and finally laid out as columns and rows. Display and raw value are tested apart,
 * since a result keeps both for a cell. Field type descriptions from a schema are parsed in a test
 * of their own. The fixture fixes the time zone, because the expected dates are written as local
 * time.
 */
#include "Drivers/Convex/ConvexError.h"
#include "Drivers/Convex/ConvexResultHelpers.h"
#include "Drivers/Convex/ConvexValueTypes.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace vorn;
using Source = DeployLink::ConvexValue;

namespace {
Source json(const char *text) { return Source::fromJSON(text); }

// Display texts depend on the local zone: these tests run in UTC+2 all year.
class ConvexValueTypesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Kept for TearDown, because the environment belongs to the whole process and not to one
        // test.
        previous_ = qgetenv("TZ");
        // POSIX zone names of this family carry the opposite sign: "Etc/GMT-2" is two hours ahead
        // of UTC. It has no daylight saving, so summer and winter dates shift alike.
        qputenv("TZ", "Etc/GMT-2");
        // Makes the C library take up the changed variable; setting TZ alone need not affect
        // conversions that use zone data already loaded.
        tzset();
    }
    void TearDown() override
    {
        qputenv("TZ", previous_);
        tzset();
    }
    QByteArray previous_;
};

// An object whose only member is `tag`, built by hand: the bridge's decoder would read it.
Source tagged(const char *tag, std::string payload)
{
    return Source::ofObject({{tag, Source::ofString(std::move(payload))}});
}
} // namespace

TEST_F(ConvexValueTypesTest, Typing)
{
    // The two strings sit on either side of a limit: 21 characters starting with 'j' are taken for
    // an id, 20 are plain text.
    const std::string twentyMore = "j" + std::string(20, 'a');
    const std::string nineteenMore = "j" + std::string(19, 'a');
    // The field name outranks the value: a number under "_id" is still an id, and a fractional
    // "_creationTime" is an int64. Otherwise a whole number becomes int64 if it fits, so 5.0 does,
    // while 5.5, NaN and 1e300 stay float64. A "$integer", "$float" or "$bytes" object is
    // unwrapped only if the tag is its sole member and the payload decodes properly; an integer
    // needs eight bytes. Anything else remains an ordinary object.
    struct Case {
        Source value;
        QString field;
        ConvexValue::Kind kind;
    } cases[] = {
        {Source::ofNumber(4), QStringLiteral("_id"), ConvexValue::Kind::id},
        {Source::ofString(twentyMore), {}, ConvexValue::Kind::id},
        {Source::ofString(nineteenMore), {}, ConvexValue::Kind::string},
        {Source::ofNumber(5.0), {}, ConvexValue::Kind::int64},
        {Source::ofNumber(5.5), {}, ConvexValue::Kind::float64},
        {Source::ofNumber(std::nan("")), {}, ConvexValue::Kind::float64},
        {Source::ofNumber(1e300), {}, ConvexValue::Kind::float64},
        {Source::ofNumber(1700000000123.75), QStringLiteral("_creationTime"), ConvexValue::Kind::int64},
        {Source::ofBool(true), {}, ConvexValue::Kind::boolean},
        {Source(), {}, ConvexValue::Kind::null},
        {Source::ofBytes("ab"), {}, ConvexValue::Kind::bytes},
        {json("[1, \"x\"]"), {}, ConvexValue::Kind::array},
        {json(R"({"a": {"b": 1}})"), {}, ConvexValue::Kind::object},
        {tagged("$integer", "AQAAAA=="), {}, ConvexValue::Kind::object}, // 4 bytes
        {Source::ofObject({{"$integer", Source::ofString("AQAAAAAAAAA=")}, {"x", Source::ofNumber(1)}}), {}, ConvexValue::Kind::object},
        {tagged("$integer", "AQAAAAAAAAA="), {}, ConvexValue::Kind::int64},
        {tagged("$float", "AAAAAAAA8H8="), {}, ConvexValue::Kind::float64},
        {tagged("$bytes", "YWI="), {}, ConvexValue::Kind::bytes},
        {tagged("$bytes", "not base64!"), {}, ConvexValue::Kind::object},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value.description() + " as " + c.field.toStdString());
        const ConvexValue typed = ConvexValue::from(c.value, c.field);
        EXPECT_EQ(typed.kind(), c.kind);
        // The type name inferred straight from the source has to agree with the typed value, or a
        // column header and its cells would disagree.
        EXPECT_EQ(ConvexValue::inferDataType(&c.value, c.field), typed.typeName());
    }
    // Being of kind id does not turn a number into text: there is no string to give, so the text
    // is empty.
    EXPECT_EQ(ConvexValue::from(Source::ofNumber(4), u"_id").text(), QString());
    // The fraction is cut off, not rounded up: .75 would otherwise give 1700000000124.
    EXPECT_EQ(ConvexValue::from(Source::ofNumber(1700000000123.75), u"_creationTime").integer(), 1700000000123);
    // The eight-byte word is read as signed, hence -1 and not the largest unsigned value.
    EXPECT_EQ(ConvexValue::from(tagged("$integer", "//////////8=")).integer(), -1);
    EXPECT_TRUE(std::isinf(ConvexValue::from(tagged("$float", "AAAAAAAA8H8=")).number()));
    EXPECT_EQ(ConvexValue::from(tagged("$bytes", "YWI=")).bytes(), QByteArray("ab"));
    EXPECT_EQ(ConvexValue::from(json(R"({"n": 2.5})")).members().at(QStringLiteral("n")).kind(), ConvexValue::Kind::float64);
    // 2^53 + 1 is lost if the integer passes through a double on the way.
    EXPECT_EQ(ConvexValue::from(Source::ofInteger(9007199254740993)).integer(), 9007199254740993);
    EXPECT_EQ(ConvexValue::typeName(ConvexValue::Kind::record), QStringLiteral("record"));
}

TEST_F(ConvexValueTypesTest, Display)
{
    // The type passed in steers the formatting, not the kind of the value: 3 shown as "null" gives
    // nothing, and the text "x" shown as int64 falls back to the text itself. An int64 is taken
    // for milliseconds since 1970 only inside a window, which excludes 1000000000000 and
    // 4100000000000, but under "_creationTime" even 12 is a time. Booleans come back as text, and
    // bytes as base64, except inside an array, where only their length is given.
    struct Case {
        Source value;
        // For strings the field name decides whether a date is tried at all: the same kind of
        // timestamp is reformatted under "updated" and left alone under "name". Text with a 'Z' is
        // moved to local time, so 10:00 becomes 12:00 PM, while text without a zone is taken as
        // local already. Slashed dates are read month first, so "02/03/2024" is February 3;
        // "13/01/2024" has no such month and is read day first.
        const char16_t *field;
        const char16_t *type;
        std::optional<DatabaseValue> shown;
    } cases[] = {
        {Source::ofNumber(1700000000000), u"price", u"int64", DatabaseValue::ofString(QStringLiteral("11/15/2023, 12:13:20 AM"))},
        {Source::ofNumber(1000000000000), u"price", u"int64", DatabaseValue::ofInt64(1000000000000)},
        {Source::ofNumber(4100000000000), u"price", u"int64", DatabaseValue::ofInt64(4100000000000)},
        {Source::ofNumber(12), u"_creationTime", u"int64", DatabaseValue::ofString(QStringLiteral("1/1/1970, 2:00:00 AM"))},
        {Source::ofInteger(9007199254740993), u"likes", u"int64", DatabaseValue::ofInt64(9007199254740993)},
        {tagged("$integer", "BwAAAAAAAAA="), u"n", u"int64", DatabaseValue::ofInt64(7)},
        {Source::ofString("x"), u"n", u"int64", DatabaseValue::ofString(QStringLiteral("x"))},
        {tagged("$float", "AAAAAAAA8H8="), u"f", u"float64", DatabaseValue::ofString(QStringLiteral("Infinity"))},
        {Source::ofNumber(-INFINITY), u"f", u"number", DatabaseValue::ofString(QStringLiteral("-Infinity"))},
        {Source::ofNumber(2.5), u"f", u"float64", DatabaseValue::ofDouble(2.5)},
        {Source::ofBool(false), u"done", u"boolean", DatabaseValue::ofString(QStringLiteral("false"))},
        {Source::ofString("2024-01-02"), u"createdAt", u"string", DatabaseValue::ofString(QStringLiteral("1/2/2024, 12:00:00 AM"))},
        {Source::ofString("2024-01-02T10:00:00Z"), u"updated", u"string", DatabaseValue::ofString(QStringLiteral("1/2/2024, 12:00:00 PM"))},
        {Source::ofString("2024-01-02 13:04:05"), u"time", u"string", DatabaseValue::ofString(QStringLiteral("1/2/2024, 1:04:05 PM"))},
        {Source::ofString("13/01/2024"), u"date", u"string", DatabaseValue::ofString(QStringLiteral("1/13/2024, 12:00:00 AM"))},
        {Source::ofString("02/03/2024"), u"date", u"string", DatabaseValue::ofString(QStringLiteral("2/3/2024, 12:00:00 AM"))},
        {Source::ofString("2024-01-02T10:00:00"), u"name", u"string", DatabaseValue::ofString(QStringLiteral("2024-01-02T10:00:00"))},
        {Source::ofString("active"), u"status", u"string", DatabaseValue::ofString(QStringLiteral("active"))},
        {Source::ofBytes("ab"), u"b", u"bytes", DatabaseValue::ofString(QStringLiteral("YWI="))},
        {tagged("$bytes", "YWI="), u"b", u"bytes", DatabaseValue::ofString(QStringLiteral("YWI="))},
        {json(R"({"url": "a/b", "a": [1, 2.5, null]})"), u"o", u"object", DatabaseValue::ofString(QStringLiteral(R"({"a":[1,2.5,null],"url":"a/b"})"))},
        {json(R"(["q\"x"])"), u"o", u"array", DatabaseValue::ofString(QStringLiteral(R"(["q\"x"])"))},
        {json(R"({"k": 1})"), u"o", u"text", DatabaseValue::ofString(QStringLiteral(R"({"k":1})"))},
        {Source::ofArray({Source::ofBytes("a")}), u"o", u"array", DatabaseValue::ofString(QStringLiteral("[<1 bytes>]"))},
        {Source(), u"o", u"string", std::nullopt},
        {Source::ofNumber(3), u"o", u"null", std::nullopt},
    };
    // The trace holds value and type, since the same value can appear under several types.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value.description() + " " + QString::fromUtf16(c.type).toStdString());
        EXPECT_EQ(ConvexValue::formatValueForDisplay(&c.value, QStringView(c.field), QStringView(c.type)), c.shown);
    }
    // A null pointer stands for a missing member and shows the same nothing as an explicit null.
    EXPECT_EQ(ConvexValue::formatValueForDisplay(nullptr, u"x", u"string"), std::nullopt);

    // A cell: the display value under the inferred type; null stays the null case.
    const Source stamp = Source::ofNumber(1700000000000);
    const QueryRowInfo cell = ConvexValue::createQueryRowInfo(&stamp, u"price");
    EXPECT_EQ(cell.dataType, QStringLiteral("int64"));
    EXPECT_EQ(cell.value, DatabaseValue::ofString(QStringLiteral("11/15/2023, 12:13:20 AM")));
    const Source null;
    EXPECT_EQ(ConvexValue::createQueryRowInfo(&null).value, DatabaseValue::null());
    EXPECT_EQ(ConvexValue::createQueryColumnInfo(QStringLiteral("a"), &stamp, 3).dataType, QStringLiteral("int64"));
}

TEST_F(ConvexValueTypesTest, DateLikeFieldNames)
{
    // The test is generous: plain words like "status" and "description" count as date names, and
    // "TIME" shows that case is ignored. The cost is small, because a name only makes the display
    // try to read a date; "active" under "status" is still shown unchanged.
    for (const char16_t *name : {u"createdAt", u"status", u"description", u"modified", u"TIME", u"x_on"})
        EXPECT_TRUE(ConvexValue::isDateFieldName(QStringView(name))) << QString::fromUtf16(name).toStdString();
    for (const char16_t *name : {u"", u"body", u"amount", u"likes"})
        EXPECT_FALSE(ConvexValue::isDateFieldName(QStringView(name))) << QString::fromUtf16(name).toStdString();
}

TEST_F(ConvexValueTypesTest, FieldTypes)
{
    // Builds the type from a schema fragment; the constructor throws ConvexError if the fragment
    // lacks the required structure.
    const auto field = [](const char *text) { return ConvexFieldType(nlohmann::json::parse(text)); };
    EXPECT_EQ(field(R"({"fieldType": {"type": "number"}})").displayTypeName(), QStringLiteral("float64"));
    // A union is shown by its member that is not null, whatever the order. If there is no such
    // member, or no member list, the name stays "union".
    const auto optionalText = field(R"({"fieldType": {"type": "union", "value": [{"type": "null"}, {"type": "string"}]}, "optional": true})");
    EXPECT_TRUE(optionalText.optional);
    EXPECT_EQ(optionalText.displayTypeName(), QStringLiteral("string"));
    EXPECT_EQ(field(R"({"fieldType": {"type": "union", "value": [{"type": "null"}]}})").displayTypeName(), QStringLiteral("union"));
    EXPECT_EQ(field(R"({"fieldType": {"type": "union"}})").displayTypeName(), QStringLiteral("union"));
    // Only a real JSON boolean sets optional, so the string "yes" counts as false.
    const auto author = field(R"({"fieldType": {"type": "id", "tableName": "users"}, "optional": "yes"})");
    EXPECT_TRUE(author.isForeignKey);
    EXPECT_FALSE(author.optional);
    EXPECT_EQ(author.referencedTableName, QStringLiteral("users"));
    // Both spellings of the table member are accepted. An id that names no table, as in the next
    // case, is not a foreign key, since there is nothing to refer to.
    EXPECT_EQ(field(R"({"fieldType": {"type": "id", "table_name": "t"}})").referencedTableName, QStringLiteral("t"));
    EXPECT_FALSE(field(R"({"fieldType": {"type": "id"}})").isForeignKey);
    EXPECT_EQ(field(R"({"fieldType": {"type": "array", "value": {"type": "string"}}})").value, nlohmann::json::parse(R"({"type": "string"})"));

    // The fragments fail at different depths: no fieldType, a fieldType that is not an object, a
    // type that is not a string, and a top level that is not an object. All must end in the same
    // error.
    for (const char *bad : {R"({})", R"({"fieldType": "string"})", R"({"fieldType": {"type": 3}})", R"([])"}) {
        try {
            field(bad);
            // Reached only if nothing was thrown; without it a wrongly accepted fragment would
            // pass unnoticed.
            ADD_FAILURE() << bad;
        } catch (const ConvexError &error) {
            EXPECT_EQ(error.kind(), ConvexError::Kind::decodingError);
            EXPECT_EQ(error.message(), QStringLiteral("Invalid field type structure"));
        }
    }
}

TEST_F(ConvexValueTypesTest, ArbitraryValuesAsResults)
{
    // Raw values do not go through the kind inference used for display: a boolean stays a boolean
    // here, though a cell shows it as text.
    EXPECT_EQ(makeDatabaseValue(nullptr), std::nullopt);
    const Source null, flag = Source::ofBool(true), half = Source::ofNumber(2.5), big = Source::ofInteger(9007199254740993);
    EXPECT_EQ(makeDatabaseValue(&null), std::nullopt);
    EXPECT_EQ(makeDatabaseValue(&flag), DatabaseValue::ofBool(true));
    EXPECT_EQ(makeDatabaseValue(&half), DatabaseValue::ofDouble(2.5));
    EXPECT_EQ(makeDatabaseValue(&big), DatabaseValue::ofInt64(9007199254740993));

    const auto columns = [](const QueryResult &result) {
        QStringList names;
        for (const auto &column : result.columns)
            names << column.name;
        return names;
    };
    for (const Source &empty : {json("[]")}) {
        const QueryResult result = convertArbitraryToQueryResult(&empty);
        EXPECT_TRUE(result.columns.isEmpty());
        EXPECT_EQ(result.rows.size(), 0);
        EXPECT_EQ(result.totalCount, 0);
    }
    // A null pointer gives no rows, unlike the null value further down, which gives one row.
    EXPECT_EQ(convertArbitraryToQueryResult(nullptr).totalCount, 0);

    const Source one = json(R"({"a": 1})");
    const QueryResult single = convertArbitraryToQueryResult(&one);
    EXPECT_EQ(columns(single), QStringList{"a"});
    EXPECT_EQ(single.totalCount, 1);

    // The rows have different members on purpose, so that the columns must be the union of both.
    const Source mixed = json(R"([{"b": 1, "a": 2, "B": true, "_creationTime": 5}, {"c": "t", "_id": "x", "a": null}])");
    const QueryResult rows = convertArbitraryToQueryResult(&mixed);
    // "_id" and "_creationTime" come first, although the first row has no "_id" and lists the
    // other last. The rest stands in code point order, which puts "B" before "a".
    EXPECT_EQ(columns(rows), (QStringList{"_id", "_creationTime", "B", "a", "b", "c"}));
    EXPECT_EQ(rows.columns[0].dataType, QStringLiteral("id"));
    EXPECT_EQ(rows.columns[2].dataType, QStringLiteral("boolean"));
    // The first row has no "c", so the type has to come from a row that does.
    EXPECT_EQ(rows.columns[5].dataType, QStringLiteral("string"));
    EXPECT_EQ(rows.columns[5].index, 5);
    EXPECT_EQ(rows.value(0, QStringLiteral("_id"))->value, DatabaseValue::null());
    EXPECT_EQ(rows.value(0, QStringLiteral("c"))->value, DatabaseValue::null());
    // A raw row carries a key for every column, with an empty value where the document lacked the
    // member. The contains check tells this from a missing key, which the next line alone might
    // not.
    EXPECT_TRUE(rows.rawRows[0].contains(u"c"));
    EXPECT_EQ(rows.rawValue(0, QStringLiteral("c")), std::nullopt);
    EXPECT_EQ(rows.value(0, QStringLiteral("B"))->value, DatabaseValue::ofString(QStringLiteral("true")));
    // The raw value keeps the double that JSON delivered, even though a whole number is typed
    // int64 for display.
    EXPECT_EQ(rows.rawValue(0, QStringLiteral("a")), DatabaseValue::ofDouble(2));
    EXPECT_EQ(rows.rawValue(1, QStringLiteral("a")), std::nullopt);
    EXPECT_EQ(rows.value(1, QStringLiteral("_id"))->value, DatabaseValue::ofString(QStringLiteral("x")));
    // Five milliseconds after the epoch, which is 2:00 AM in the fixture's zone.
    EXPECT_EQ(rows.value(0, QStringLiteral("_creationTime"))->value, DatabaseValue::ofString(QStringLiteral("1/1/1970, 2:00:00 AM")));
    EXPECT_EQ(rows.totalCount, 2);

    // One element that is not an object is enough to give up member columns: each element then
    // becomes a row under a single "value" column. The object still survives as an object in the
    // raw value, while the cell shows it as JSON text.
    const Source values = json(R"([1, {"a": 2}])");
    const QueryResult valueRows = convertArbitraryToQueryResult(&values);
    EXPECT_EQ(columns(valueRows), QStringList{"value"});
    EXPECT_EQ(valueRows.columns[0].dataType, QStringLiteral("text"));
    EXPECT_EQ(valueRows.rows.size(), 2);
    EXPECT_EQ(valueRows.rawValue(1, QStringLiteral("value"))->kind(), DatabaseValue::Kind::Object);
    EXPECT_EQ(valueRows.value(1, QStringLiteral("value"))->value, DatabaseValue::ofString(QStringLiteral(R"({"a":2})")));

    // A lone value becomes a one-row table, null included, so a query that returns null still has
    // a row to show.
    for (const Source &scalar : {Source::ofNumber(42), Source::ofString("s"), Source()}) {
        const QueryResult result = convertArbitraryToQueryResult(&scalar);
        EXPECT_EQ(columns(result), QStringList{"value"});
        EXPECT_EQ(result.totalCount, 1);
        EXPECT_EQ(result.rows.size(), 1);
    }
    const Source answer = Source::ofNumber(42);
    // JSON-like numbers are doubles, but 42 is whole and is therefore shown as int64.
    EXPECT_EQ(convertArbitraryToQueryResult(&answer).value(0, QStringLiteral("value"))->value, DatabaseValue::ofInt64(42));
}
