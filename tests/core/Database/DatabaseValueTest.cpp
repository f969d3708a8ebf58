/*
 * Covers a tagged database value from end to end: building it from a QVariant, turning it back
 * into one, printing it, reading it as text or number, comparing and hashing it, and writing and
 * parsing its JSON form. Most tests run a table of values through one conversion and use
 * SCOPED_TRACE to name the failing row. Two round trips, through QVariant and through JSON text,
 * tie the conversions together. They rely on equality that respects the kind of a value, so the
 * integer 5 and the 64-bit integer 5 are different results. The last test covers a record ID, a
 * column name paired with such a value.
 */
#include "Database/DatabaseValue.h"

#include "Database/DecimalNumber.h"
#include "Database/DecodingError.h"
#include "ValuePrinters.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QPoint>
#include <QSet>
#include <QTimeZone>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <unordered_set>
#include <vector>

namespace vorn {
namespace {

using Kind = DatabaseValue::Kind;
using Array = DatabaseValue::Array;
using Object = DatabaseValue::Object;

DatabaseValue str(const char *text)
{
    return DatabaseValue::ofString(QString::fromUtf8(text));
}

// 2024-03-05 14:07:09.75 UTC
DatabaseDate sampleDate()
{
    // The fraction .75 is exact in binary, so the date compares equal after conversions that keep
    // the full double. The printed description drops it and shows 14:07:09.
    return DatabaseDate::fromUnixSeconds(1709647629.75);
}

// Given in lowercase here, while the description, the string value and the JSON form are expected
// in uppercase.
const QUuid sampleUuid = QUuid::fromString(u"6ba7b810-9dad-11d1-80b4-00c04fd430c8");

// One conversion to try. An empty expected value means the input has to be refused, which is not
// the same as a result of DatabaseValue::null().
struct UntypedCase {
    const char *name;
    QVariant input;
    std::optional<DatabaseValue> expected;
};

// Containers convert element by element, and one element that is unsupported or out of range
// refuses the whole container: a list of 1 and a QPoint gives no value at all, not a list of one.
// Absent elements and null markers inside a list both become null values and keep their places.
TEST(DatabaseValueTest, FromUntypedFollowsTheOrderedRules)
{
    // The largest signed value that fits. One more, 2^63, has to be refused and must not wrap to a
    // negative number. The ulong rows need a platform where long has 64 bits.
    constexpr qint64 int64Max = std::numeric_limits<qint64>::max();
    // The C++ type picks the integer kind, not the size of the number: long and the 8- and 16-bit
    // types give ofInt, while int, uint, ulong and the long long types give ofInt64. Decimals keep
    // trailing zeros, so 1.10 stays 1.10, but lose their exponent: -1.5E+3 becomes -1500 and 12e-4
    // becomes 0.0012. The QDateTime row fixes the date scale: 1.5 seconds after the start of 2001
    // in UTC is 1.5.
    const std::vector<UntypedCase> cases{
        {"absent", QVariant(), DatabaseValue::null()},
        {"null marker", QVariant::fromValue(nullptr), DatabaseValue::null()},
        {"a value itself", QVariant::fromValue(DatabaseValue::ofObjectID("abc")),
         DatabaseValue::ofObjectID("abc")},
        {"bool", QVariant(true), DatabaseValue::ofBool(true)},
        {"native long", QVariant::fromValue(-7L), DatabaseValue::ofInt(-7)},
        {"qlonglong", QVariant::fromValue(Q_INT64_C(-7)), DatabaseValue::ofInt64(-7)},
        {"32-bit sign-extended", QVariant(-5), DatabaseValue::ofInt64(-5)},
        {"16-bit", QVariant::fromValue(short(-3)), DatabaseValue::ofInt(-3)},
        {"8-bit", QVariant::fromValue(static_cast<signed char>(-8)), DatabaseValue::ofInt(-8)},
        {"ulong at the limit", QVariant::fromValue(static_cast<ulong>(int64Max)),
         DatabaseValue::ofInt64(int64Max)},
        {"ulong past the limit", QVariant::fromValue(static_cast<ulong>(int64Max) + 1),
         std::nullopt},
        {"qulonglong at the limit", QVariant::fromValue(static_cast<qulonglong>(int64Max)),
         DatabaseValue::ofInt64(int64Max)},
        {"qulonglong past the limit",
         QVariant::fromValue(std::numeric_limits<qulonglong>::max()), std::nullopt},
        {"uint", QVariant(4294967295u), DatabaseValue::ofInt64(4294967295)},
        {"ushort", QVariant::fromValue(ushort(65535)), DatabaseValue::ofInt(65535)},
        {"uchar", QVariant::fromValue(uchar(255)), DatabaseValue::ofInt(255)},
        {"double", QVariant(2.5), DatabaseValue::ofDouble(2.5)},
        {"float widened", QVariant::fromValue(0.1f),
         DatabaseValue::ofDouble(static_cast<double>(0.1f))},
        {"text", QVariant(QStringLiteral("héllo")), str("héllo")},
        {"QDateTime", QVariant(QDateTime(QDate(2001, 1, 1), QTime(0, 0, 1, 500), QTimeZone::utc())),
         DatabaseValue::ofDate(DatabaseDate{1.5})},
        {"invalid QDateTime", QVariant(QDateTime()), std::nullopt},
        {"DatabaseDate", QVariant::fromValue(sampleDate()), DatabaseValue::ofDate(sampleDate())},
        {"bytes", QVariant(QByteArray("\x00\x01", 2)),
         DatabaseValue::ofData(QByteArray("\x00\x01", 2))},
        {"uuid", QVariant(sampleUuid), DatabaseValue::ofUuid(sampleUuid)},
        {"decimal kept exact", QVariant::fromValue(DecimalNumber{QStringLiteral("1.10")}),
         DatabaseValue::ofDecimalString(QStringLiteral("1.10"))},
        {"decimal in plain notation", QVariant::fromValue(DecimalNumber{QStringLiteral("-1.5E+3")}),
         DatabaseValue::ofDecimalString(QStringLiteral("-1500"))},
        {"small decimal in plain notation",
         QVariant::fromValue(DecimalNumber{QStringLiteral("12e-4")}),
         DatabaseValue::ofDecimalString(QStringLiteral("0.0012"))},
        {"decimal NaN", QVariant::fromValue(DecimalNumber{QStringLiteral("NaN")}), std::nullopt},
        {"list keeps null markers",
         QVariant(QVariantList{1, QVariant::fromValue(nullptr), QVariant(), QStringLiteral("a")}),
         DatabaseValue::ofArray({DatabaseValue::ofInt64(1), DatabaseValue::null(),
                                 DatabaseValue::null(), str("a")})},
        {"list with an unsupported element", QVariant(QVariantList{1, QPoint(1, 2)}),
         std::nullopt},
        {"list with an out-of-range element",
         QVariant(QVariantList{1, QVariant::fromValue(std::numeric_limits<qulonglong>::max())}),
         std::nullopt},
        {"nested list", QVariant(QVariantList{QVariant(QVariantList{true})}),
         DatabaseValue::ofArray({DatabaseValue::ofArray({DatabaseValue::ofBool(true)})})},
        {"list of values",
         QVariant::fromValue(Array{DatabaseValue::ofInt(1), DatabaseValue::null()}),
         DatabaseValue::ofArray({DatabaseValue::ofInt(1), DatabaseValue::null()})},
        {"typed list", QVariant::fromValue(QList<int>{1, 2}),
         DatabaseValue::ofArray({DatabaseValue::ofInt64(1), DatabaseValue::ofInt64(2)})},
        {"string list", QVariant(QStringList{QStringLiteral("x")}),
         DatabaseValue::ofArray({str("x")})},
        {"map", QVariant(QVariantMap{{"a", 1}, {"b", QVariant()}}),
         DatabaseValue::ofObject({{"a", DatabaseValue::ofInt64(1)}, {"b", DatabaseValue::null()}})},
        {"hash", QVariant(QVariantHash{{"a", QVariantList{}}}),
         DatabaseValue::ofObject({{"a", DatabaseValue::ofArray({})}})},
        {"map with an unsupported value", QVariant(QVariantMap{{"a", 1}, {"b", QPoint()}}),
         std::nullopt},
        {"object of values", QVariant::fromValue(Object{{"k", str("v")}}),
         DatabaseValue::ofObject({{"k", str("v")}})},
        {"unsupported type", QVariant(QPoint(1, 2)), std::nullopt},
    };
    for (const UntypedCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = DatabaseValue::fromUntyped(c.input);
        // Has to be fatal, because the comparison below dereferences both optionals. It also ends
        // the test at the first row whose outcome differs.
        ASSERT_EQ(result.has_value(), c.expected.has_value());
        if (result)
            EXPECT_EQ(*result, *c.expected);
    }
}

TEST(DatabaseValueTest, DescriptionTable)
{
    // Doubles print with the fewest digits that identify them, and whole ones keep ".0". Plain
    // notation runs from 0.0001 up to just below 1e16; outside that range an exponent of at least
    // two digits appears, as in 1e-05. Bytes print as standard base64 with padding, so "h" gives
    // aA==. Strings are printed without quotes or escapes, even inside arrays. Object entries are
    // sorted, so the text does not depend on the order in which they were inserted.
    const std::vector<std::pair<DatabaseValue, const char *>> cases{
        {DatabaseValue::ofBool(false), "false"},
        {DatabaseValue::ofInt(-42), "-42"},
        {DatabaseValue::ofInt64(std::numeric_limits<qint64>::min()), "-9223372036854775808"},
        {DatabaseValue::ofDouble(3.0), "3.0"},
        {DatabaseValue::ofDouble(-0.0), "-0.0"},
        {DatabaseValue::ofDouble(0.1), "0.1"},
        {DatabaseValue::ofDouble(123.456), "123.456"},
        {DatabaseValue::ofDouble(0.0001), "0.0001"},
        {DatabaseValue::ofDouble(0.00001), "1e-05"},
        {DatabaseValue::ofDouble(-1.5e-7), "-1.5e-07"},
        {DatabaseValue::ofDouble(9999999999999998.0), "9999999999999998.0"},
        {DatabaseValue::ofDouble(1e16), "1e+16"},
        {DatabaseValue::ofDouble(1e20), "1e+20"},
        {DatabaseValue::ofDouble(1.7976931348623157e308), "1.7976931348623157e+308"},
        {DatabaseValue::ofDouble(std::numeric_limits<double>::infinity()), "inf"},
        {DatabaseValue::ofDouble(-std::numeric_limits<double>::infinity()), "-inf"},
        {DatabaseValue::ofDouble(std::nan("")), "nan"},
        {str("plain \"text\""), "plain \"text\""},
        {DatabaseValue::ofDecimalString(QStringLiteral("1.10")), "1.10"},
        {DatabaseValue::ofObjectID(QStringLiteral("65f0c0ffee")), "65f0c0ffee"},
        {DatabaseValue::ofDate(sampleDate()), "2024-03-05 14:07:09 +0000"},
        // Before the reference date the second is still the one the instant falls in.
        {DatabaseValue::ofDate(DatabaseDate{-0.5}), "2000-12-31 23:59:59 +0000"},
        {DatabaseValue::ofData(QByteArray("hi?")), "aGk/"},
        {DatabaseValue::ofData(QByteArray("h")), "aA=="},
        {DatabaseValue::ofData(QByteArray()), ""},
        {DatabaseValue::ofUuid(sampleUuid), "6BA7B810-9DAD-11D1-80B4-00C04FD430C8"},
        {DatabaseValue::ofArray({}), "[]"},
        {DatabaseValue::ofArray({DatabaseValue::ofInt(1), str("a"), DatabaseValue::null()}),
         "[1, a, NULL]"},
        {DatabaseValue::ofArray({DatabaseValue::ofArray({DatabaseValue::ofDouble(1)}),
                                 DatabaseValue::ofArray({})}),
         "[[1.0], []]"},
        {DatabaseValue::ofObject({}), "{}"},
        {DatabaseValue::ofObject({{"z", DatabaseValue::ofInt(1)}, {"a", DatabaseValue::ofInt(2)}}),
         "{a: 2, z: 1}"},
        // Sorted as whole entry texts: "a b: 2" before "a: 1" because " " sorts before ":".
        {DatabaseValue::ofObject(
             {{"a", DatabaseValue::ofInt(1)}, {"a b", DatabaseValue::ofInt(2)}}),
         "{a b: 2, a: 1}"},
        // Code-point order: U+FFFD before U+1F600, although its UTF-16 unit is larger.
        {DatabaseValue::ofObject({{QString::fromUtf8("\U0001F600"), DatabaseValue::ofInt(1)},
                                  {QString::fromUtf8("\uFFFD"), DatabaseValue::ofInt(2)}}),
         "{\uFFFD: 2, \U0001F600: 1}"},
        {DatabaseValue::ofObject({{"b", DatabaseValue::ofObject(
                                            {{"d", DatabaseValue::null()},
                                             {"c", DatabaseValue::ofArray(
                                                       {DatabaseValue::ofBool(true)})}})}}),
         "{b: {c: [true], d: NULL}}"},
        {DatabaseValue::null(), "NULL"},
    };
    for (const auto &[value, expected] : cases) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(value.description().toStdString(), expected);
    }
}

TEST(DatabaseValueTest, AnyValueDropsNullElementsButKeepsNullMembers)
{
    EXPECT_FALSE(DatabaseValue::null().anyValue().isValid());

    // An array loses its null elements on the way out, so [1, NULL] becomes a list of one.
    const QVariant list =
        DatabaseValue::ofArray({DatabaseValue::ofInt(1), DatabaseValue::null()}).anyValue();
    ASSERT_EQ(list.metaType(), QMetaType::fromType<QVariantList>());
    ASSERT_EQ(list.toList().size(), 1);
    // ofInt leaves as long and ofInt64 as qlonglong. These separate meta types are what lets
    // fromUntyped restore the right integer kind.
    EXPECT_EQ(list.toList().first().metaType(), QMetaType::fromType<long>());

    const QVariant map = DatabaseValue::ofObject({{"a", DatabaseValue::null()}}).anyValue();
    ASSERT_EQ(map.metaType(), QMetaType::fromType<QVariantHash>());
    // This check is needed before the next one, because value("a") returns an invalid QVariant for
    // a missing key as well.
    ASSERT_TRUE(map.toHash().contains("a"));
    EXPECT_FALSE(map.toHash().value("a").isValid());

    // A decimal leaves as an ordinary QString, so the fact that it was a decimal is lost on this
    // path.
    EXPECT_EQ(DatabaseValue::ofDecimalString("1.5").anyValue().metaType(),
              QMetaType::fromType<QString>());
    EXPECT_EQ(DatabaseValue::ofInt64(1).anyValue().metaType(), QMetaType::fromType<qlonglong>());
}

TEST(DatabaseValueTest, AnyValueReadsBackAsTheSameValue)
{
    // Holds values whose QVariant form keeps both kind and content. Decimals are left out because
    // they would come back as strings, and so is an array with a null element, which would come
    // back shorter. The date of 0.000125 seconds is finer than the milliseconds a QDateTime can
    // hold, so it shows that the full double is kept.
    const std::vector<DatabaseValue> values{
        DatabaseValue::ofBool(true),
        DatabaseValue::ofInt(-1),
        DatabaseValue::ofInt64(std::numeric_limits<qint64>::max()),
        DatabaseValue::ofDouble(0.1),
        str("s"),
        DatabaseValue::ofDate(DatabaseDate{0.000125}),
        DatabaseValue::ofData(QByteArray("\xff", 1)),
        DatabaseValue::ofUuid(sampleUuid),
        DatabaseValue::ofArray({DatabaseValue::ofInt(1), DatabaseValue::ofArray({})}),
        DatabaseValue::ofObject({{"a", DatabaseValue::null()}, {"b", DatabaseValue::ofInt64(2)}}),
        DatabaseValue::null(),
    };
    for (const DatabaseValue &value : values) {
        SCOPED_TRACE(value.description().toStdString());
        // fromUntyped returns an optional, and an empty one never equals a value, so a refused
        // conversion fails here too.
        EXPECT_EQ(DatabaseValue::fromUntyped(value.anyValue()), value);
    }
}

// Kinds that are text at heart give their text; numbers, bytes and null give an empty optional
// instead of a printed form. Callers that want text for each kind need description().
TEST(DatabaseValueTest, StringValue)
{
    EXPECT_EQ(str("x").stringValue(), QStringLiteral("x"));
    EXPECT_EQ(DatabaseValue::ofDecimalString("1.10").stringValue(), QStringLiteral("1.10"));
    EXPECT_EQ(DatabaseValue::ofObjectID("ab").stringValue(), QStringLiteral("ab"));
    EXPECT_EQ(DatabaseValue::ofUuid(sampleUuid).stringValue(),
              QStringLiteral("6BA7B810-9DAD-11D1-80B4-00C04FD430C8"));
    EXPECT_EQ(DatabaseValue::ofInt(1).stringValue(), std::nullopt);
    EXPECT_EQ(DatabaseValue::ofData("x").stringValue(), std::nullopt);
    EXPECT_EQ(DatabaseValue::null().stringValue(), std::nullopt);
}

TEST(DatabaseValueTest, DoubleValueTable)
{
    const double inf = std::numeric_limits<double>::infinity();
    // The integer 2^53 + 1 has no exact double and rounds to 9007199254740992. Strings have to be
    // a decimal number from first to last character, so surrounding spaces, a bare "." and
    // hexadecimal are refused. Numbers too large become infinity and tiny ones become 0, yet the
    // word "inf" is not accepted. An object ID is refused even when it consists of digits.
    const std::vector<std::pair<DatabaseValue, std::optional<double>>> cases{
        {DatabaseValue::ofInt(5), 5.0},
        {DatabaseValue::ofInt64((Q_INT64_C(1) << 53) + 1), 9007199254740992.0},
        {DatabaseValue::ofDouble(-2.5), -2.5},
        {DatabaseValue::ofDecimalString("1.10"), 1.1},
        {str("1.5e3"), 1500.0},
        {str("+2"), 2.0},
        {str("-.5"), -0.5},
        {str("7."), 7.0},
        {str("1e400"), inf},
        {str("-1e400"), -inf},
        {str("1e-400"), 0.0},
        {str(" 1"), std::nullopt},
        {str("1 "), std::nullopt},
        {str(""), std::nullopt},
        {str("."), std::nullopt},
        {str("1e"), std::nullopt},
        {str("1,5"), std::nullopt},
        {str("abc"), std::nullopt},
        {str("inf"), std::nullopt},
        {str("0x10"), std::nullopt},
        {DatabaseValue::ofObjectID("12"), std::nullopt},
        {DatabaseValue::ofBool(true), std::nullopt},
        {DatabaseValue::ofDate(DatabaseDate{1}), std::nullopt},
        {DatabaseValue::null(), std::nullopt},
    };
    for (const auto &[value, expected] : cases) {
        SCOPED_TRACE(value.description().toStdString());
        EXPECT_EQ(value.doubleValue(), expected);
    }
}

TEST(DatabaseValueTest, EqualityAndHashAgree)
{
    const DatabaseValue nan = DatabaseValue::ofDouble(std::nan(""));
    // NaN differs from itself, as in plain floating point. A value holding it can therefore not be
    // found again by an equality lookup.
    EXPECT_NE(nan, nan);
    EXPECT_EQ(DatabaseValue::ofDouble(0.0), DatabaseValue::ofDouble(-0.0));
    // 0.0 and -0.0 are equal but have different bits, so the hash has to treat them as one. Hash
    // containers break when equal keys hash differently. The date check below repeats this for the
    // double inside a date.
    EXPECT_EQ(DatabaseValue::ofDouble(0.0).hash(), DatabaseValue::ofDouble(-0.0).hash());
    EXPECT_EQ(DatabaseValue::ofDate(DatabaseDate{0.0}).hash(),
              DatabaseValue::ofDate(DatabaseDate{-0.0}).hash());

    // Equality needs the same kind as well as the same content; nothing is converted to make two
    // values match.
    EXPECT_NE(DatabaseValue::ofInt(5), DatabaseValue::ofInt64(5));
    EXPECT_NE(str("5"), DatabaseValue::ofDecimalString("5"));
    EXPECT_NE(str("5"), DatabaseValue::ofObjectID("5"));
    EXPECT_NE(DatabaseValue::ofInt(0), DatabaseValue::null());
    EXPECT_NE(DatabaseValue::ofArray({DatabaseValue::ofInt(1), DatabaseValue::ofInt(2)}),
              DatabaseValue::ofArray({DatabaseValue::ofInt(2), DatabaseValue::ofInt(1)}));
    // A null element counts towards the length, so an array with a trailing null is a different
    // array.
    EXPECT_NE(DatabaseValue::ofArray({DatabaseValue::ofInt(1)}),
              DatabaseValue::ofArray({DatabaseValue::ofInt(1), DatabaseValue::null()}));

    // Composed and decomposed é are the same text, as values and as object keys.
    const QString composed = QString::fromUtf8("caf\u00e9");
    // Five code units against four in the composed form, so a plain QString comparison would call
    // them different. Both equality and hash have to bring the text to a common form first.
    const QString decomposed = QString::fromUtf8("cafe\u0301");
    EXPECT_EQ(DatabaseValue::ofString(composed), DatabaseValue::ofString(decomposed));
    EXPECT_EQ(DatabaseValue::ofString(composed).hash(), DatabaseValue::ofString(decomposed).hash());
    // Keys need the same treatment as values; looking up one spelling directly in the other
    // object's map would miss it.
    const DatabaseValue composedKey =
        DatabaseValue::ofObject({{composed, DatabaseValue::ofInt(1)}});
    const DatabaseValue decomposedKey =
        DatabaseValue::ofObject({{decomposed, DatabaseValue::ofInt(1)}});
    EXPECT_EQ(composedKey, decomposedKey);
    EXPECT_EQ(composedKey.hash(), decomposedKey.hash());

    // Objects compare as maps, whatever order they were filled in.
    Object forward;
    Object backward;
    // Fifty entries filled in from opposite ends: forward starts with "0", backward with "49". The
    // hash has to ignore the order in which entries are visited, or these two equal objects could
    // hash apart.
    for (int i = 0; i < 50; ++i) {
        forward.insert(QString::number(i), DatabaseValue::ofInt(i));
        backward.insert(QString::number(49 - i), DatabaseValue::ofInt(49 - i));
    }
    EXPECT_EQ(DatabaseValue::ofObject(forward), DatabaseValue::ofObject(backward));
    EXPECT_EQ(DatabaseValue::ofObject(forward).hash(), DatabaseValue::ofObject(backward).hash());
    // Replaces the entry "7" with the same number in the other integer kind, so the size and the
    // keys still match and a single member's kind makes the difference.
    backward.insert("7", DatabaseValue::ofInt64(7));
    EXPECT_NE(DatabaseValue::ofObject(forward), DatabaseValue::ofObject(backward));
}

TEST(DatabaseValueTest, KeysHashedSetsAndMaps)
{
    // Eight keys make six distinct ones: the two zeros merge and so do the two nulls, while the
    // four different fives stay apart.
    const std::vector<DatabaseValue> keys{
        DatabaseValue::ofInt(5),         DatabaseValue::ofInt64(5),
        DatabaseValue::ofDouble(0.0),    DatabaseValue::ofDouble(-0.0),
        str("5"),                        DatabaseValue::ofDecimalString("5"),
        DatabaseValue::null(),           DatabaseValue::null(),
    };
    QSet<DatabaseValue> qtSet(keys.begin(), keys.end());
    // Uses std::hash, while the QSet above goes through qHash, so both hash entry points have to
    // agree with equality.
    std::unordered_set<DatabaseValue> stdSet(keys.begin(), keys.end());
    EXPECT_EQ(qtSet.size(), 6);
    EXPECT_EQ(stdSet.size(), 6u);
    EXPECT_TRUE(qtSet.contains(DatabaseValue::ofDouble(-0.0)));
}

// The written form is an object with one member, named after the kind, whose content sits under
// "_0"; null has an empty object there. Dates are written as seconds on the value's own scale and
// bytes as base64. The checks compare whole texts, so member order matters too: "a" comes before
// "b" although "b" was listed first.
TEST(DatabaseValueTest, JsonForm)
{
    EXPECT_EQ(DatabaseValue::ofInt(5).toJson().dump(), R"({"int":{"_0":5}})");
    EXPECT_EQ(DatabaseValue::null().toJson().dump(), R"({"null":{}})");
    EXPECT_EQ(DatabaseValue::ofUuid(sampleUuid).toJson().dump(),
              R"({"uuid":{"_0":"6BA7B810-9DAD-11D1-80B4-00C04FD430C8"}})");
    EXPECT_EQ(DatabaseValue::ofData("hi").toJson().dump(), R"({"data":{"_0":"aGk="}})");
    EXPECT_EQ(DatabaseValue::ofDate(DatabaseDate{1.5}).toJson().dump(), R"({"date":{"_0":1.5}})");
    EXPECT_EQ(DatabaseValue::ofArray({DatabaseValue::ofBool(true)}).toJson().dump(),
              R"({"array":{"_0":[{"bool":{"_0":true}}]}})");
    EXPECT_EQ(
        DatabaseValue::ofObject({{"b", DatabaseValue::null()}, {"a", str("x")}}).toJson().dump(),
              R"({"object":{"_0":{"a":{"string":{"_0":"x"}},"b":{"null":{}}}}})");
}

TEST(DatabaseValueTest, JsonRoundTripForEveryCase)
{
    // Takes both ends of the 64-bit range, a zero byte, non-ASCII text with quotes, and nested
    // containers. The decimal has 35 digits, more than a double can hold, so it survives only if
    // it never passes through a floating-point number. Unlike the QVariant round trip, this one
    // keeps decimals, object IDs and null elements.
    const std::vector<DatabaseValue> values{
        DatabaseValue::ofBool(false),
        DatabaseValue::ofInt(std::numeric_limits<qint64>::min()),
        DatabaseValue::ofInt64(std::numeric_limits<qint64>::max()),
        DatabaseValue::ofDouble(0.1),
        DatabaseValue::ofDouble(-1e300),
        str("ünïcode \"quoted\""),
        DatabaseValue::ofDate(sampleDate()),
        DatabaseValue::ofData(QByteArray("\x00\xff", 2)),
        DatabaseValue::ofUuid(sampleUuid),
        DatabaseValue::ofDecimalString("12345678901234567890.000000000000001"),
        DatabaseValue::ofObjectID("65f0c0ffee0000000000abcd"),
        DatabaseValue::ofArray({DatabaseValue::ofInt(1), DatabaseValue::null(),
                                DatabaseValue::ofArray({str("nested")})}),
        DatabaseValue::ofObject({{"k", DatabaseValue::ofObject({{"i", DatabaseValue::ofInt64(2)}})},
                                 {"n", DatabaseValue::null()}}),
        DatabaseValue::null(),
    };
    for (const DatabaseValue &value : values) {
        SCOPED_TRACE(value.description().toStdString());
        // Going through text makes the parser choose the number types afresh, as it would for
        // stored JSON. A positive integer, for example, comes back as unsigned.
        const std::string text = value.toJson().dump();
        EXPECT_EQ(DatabaseValue::fromJson(nlohmann::ordered_json::parse(text)), value);
        // The same text through the map-ordered JSON type, because decoding accepts both and must
        // not depend on member order.
        EXPECT_EQ(DatabaseValue::fromJson(nlohmann::json::parse(text)), value);
        // And through nlohmann's own conversions.
        EXPECT_EQ(nlohmann::json::parse(text).get<DatabaseValue>(), value);
        // nlohmann::json sorts members by key, so equal text also shows that toJson writes them
        // sorted.
        EXPECT_EQ(nlohmann::json(value).dump(), text);
    }
}

TEST(DatabaseValueTest, JsonDecodingIgnoresForeignMembersAndNeedsExactlyOneCase)
{
    // An unknown member is skipped when a known case stands beside it; the table below shows that
    // an unknown member alone counts as no case.
    EXPECT_EQ(DatabaseValue::fromJson(nlohmann::json::parse(R"({"int":{"_0":5},"extra":1})")),
              DatabaseValue::ofInt(5));

    struct Failure {
        const char *json;
        DecodingError::Kind kind;
        const char *message; // empty: any
    };
    // A JSON value of the wrong type is a typeMismatch, while the right type with unusable content
    // is dataCorrupted: "5" in quotes is the former, and 1.5 or 9223372036854775808, one past the
    // signed limit, the latter. A missing "_0" is keyNotFound. An error inside an array element
    // surfaces with the element's own message.
    const std::vector<Failure> failures{
        {R"({})", DecodingError::Kind::typeMismatch, "Invalid number of keys found, expected one."},
        {R"({"extra":1})", DecodingError::Kind::typeMismatch,
         "Invalid number of keys found, expected one."},
        {R"({"int":{"_0":5},"bool":{"_0":true}})", DecodingError::Kind::typeMismatch,
         "Invalid number of keys found, expected one."},
        {R"([1])", DecodingError::Kind::typeMismatch, ""},
        {R"({"int":5})", DecodingError::Kind::typeMismatch, ""},
        {R"({"int":{"_0":"5"}})", DecodingError::Kind::typeMismatch, ""},
        {R"({"int":{"_0":1.5}})", DecodingError::Kind::dataCorrupted, ""},
        {R"({"int":{"_0":9223372036854775808}})", DecodingError::Kind::dataCorrupted, ""},
        {R"({"bool":{"_0":1}})", DecodingError::Kind::typeMismatch, ""},
        {R"({"string":{}})", DecodingError::Kind::keyNotFound,
         "No value associated with key \"_0\"."},
        {R"({"data":{"_0":"not base64!"}})", DecodingError::Kind::dataCorrupted, ""},
        {R"({"uuid":{"_0":"not-a-uuid"}})", DecodingError::Kind::dataCorrupted, ""},
        {R"({"array":{"_0":[{"int":{"_0":1}},{}]}})", DecodingError::Kind::typeMismatch,
         "Invalid number of keys found, expected one."},
        {R"({"object":{"_0":[]}})", DecodingError::Kind::typeMismatch, ""},
    };
    for (const Failure &failure : failures) {
        SCOPED_TRACE(failure.json);
        try {
            DatabaseValue::fromJson(nlohmann::ordered_json::parse(failure.json));
            // Reached only when nothing was thrown. It records a failure without leaving the test,
            // so the remaining rows still run.
            ADD_FAILURE() << "decoded";
        } catch (const DecodingError &error) {
            EXPECT_EQ(error.kind(), failure.kind);
            // An empty message in the row limits the check to the error kind.
            if (*failure.message)
                EXPECT_STREQ(error.what(), failure.message);
        }
    }
}

TEST(DatabaseRecordIDTest, EqualityHashAndJson)
{
    const DatabaseRecordID id{QStringLiteral("_id"), DatabaseValue::ofObjectID("abc")};
    EXPECT_EQ(id, (DatabaseRecordID{QStringLiteral("_id"), DatabaseValue::ofObjectID("abc")}));
    EXPECT_NE(id, (DatabaseRecordID{QStringLiteral("id"), DatabaseValue::ofObjectID("abc")}));
    // The same text as a string instead of an object ID makes a different record ID, because the
    // value's kind takes part in equality.
    EXPECT_NE(id, (DatabaseRecordID{QStringLiteral("_id"), DatabaseValue::ofString("abc")}));
    EXPECT_EQ(QSet<DatabaseRecordID>({id, id}).size(), 1);

    const std::string text = id.toJson().dump();
    // The value is nested in its own tagged form, so the kind survives the round trip.
    EXPECT_EQ(text, R"({"columnName":"_id","value":{"objectID":{"_0":"abc"}}})");
    EXPECT_EQ(DatabaseRecordID::fromJson(nlohmann::json::parse(text)), id);

    // Both texts are valid JSON, so the error has to come from decoding: first a missing value,
    // then a column name that is a number.
    EXPECT_THROW(DatabaseRecordID::fromJson(nlohmann::json::parse(R"({"columnName":"id"})")),
                 DecodingError);
    EXPECT_THROW(DatabaseRecordID::fromJson(
                     nlohmann::json::parse(R"({"columnName":1,"value":{"null":{}}})")),
                 DecodingError);
}

} // namespace
} // namespace vorn
