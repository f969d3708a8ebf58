#include "Drivers/PostgreSQL/PostgreSQLArrayLiteral.h"
#include "Drivers/PostgreSQL/PostgreSQLValueEncoder.h"

#include "Database/DatabaseError.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

constexpr Oid boolType = 16, int2 = 21, int4 = 23, int8 = 20, text = 25, float8 = 701, numeric = 1700, uuid = 2950,
              date = 1082, timestamptz = 1184, jsonb = 3802, json = 114, money = 790, int4Array = 1007,
              textArray = 1009, boolArray = 1000, bytea = 17;

std::string encoded(const DatabaseValue &value, Oid type)
{
    const auto parameter = PostgreSQLValueEncoder::encode(value, QStringLiteral("c"), type);
    return parameter ? parameter->toStdString() : "<NULL>";
}

std::string failure(const DatabaseValue &value, Oid type)
{
    try {
        PostgreSQLValueEncoder::encode(value, QStringLiteral("c"), type);
    } catch (const DatabaseError &error) {
        EXPECT_EQ(error.code(), DatabaseError::Code::operationFailed);
        return error.message().toStdString();
    }
    return "<no error>";
}

DatabaseValue s(const char *text)
{
    return DatabaseValue::ofString(QString::fromUtf8(text));
}

TEST(PostgreSQLValueEncoderTest, BindsTheServersLiteralForms)
{
    const struct {
        DatabaseValue value;
        Oid type;
        std::string expected;
    } cases[] = {
        {DatabaseValue::null(), int4, "<NULL>"},
        {s(""), int4, "<NULL>"},
        {s(""), text, ""},
        {s(""), int4Array, "{}"},
        {s("Yes"), boolType, "true"},
        {s("off"), boolType, "false"},
        {DatabaseValue::ofInt(32767), int2, "32767"},
        {s("+42"), int8, "42"},
        // Exact digits: a numeric never passes through a double.
        {s("12345678901234567.89"), numeric, "12345678901234567.89"},
        {DatabaseValue::ofDouble(3), float8, "3.0"},
        {s("2024-01-15"), date, "2024-01-15"},
        {s("15.01.2024"), date, "2024-01-15"},
        {s("05/06/2024"), date, "2024-05-06"},
        {s("Jan 15, 2024"), date, "2024-01-15"},
        {s("2024-01-15T23:30:00Z"), date, "2024-01-15"},
        {s("2024-01-15T23:30:00.250+0900"), date, "2024-01-15"},
        {s("01/15/2024 10:00:00"), date, "2024-01-15"},
        {s("2024-01-15 10:00:00.123"), date, "2024-01-15"},
        {s("15-Jan-2024"), date, "2024-01-15"},
        {s("Monday, Jan 15, 2024"), date, "2024-01-15"},
        {s("January 15, 2024"), date, "2024-01-15"},
        {s("Jan 2024"), date, "2024-01-01"},
        {s("7:05 PM"), date, "2000-01-01"},
        {s("2024-01-15 10:00:00+09:00"), timestamptz, "2024-01-15 10:00:00+09:00"},
        {s("{1, 2,3}"), int4Array, "{\"1\",\"2\",\"3\"}"},
        {s("[1,2,3]"), int4Array, "{\"1\",\"2\",\"3\"}"},
        {s("{1,,2}"), int4Array, "{\"1\",\"2\"}"},
        {s("{\"a,b\",c}"), textArray, "{\"a,b\",\"c\"}"},
        {s("{\"say \\\"hi\\\"\",back\\\\slash, NULL}"), textArray, "{\"say \\\"hi\\\"\",\"back\\\\slash\",NULL}"},
        {s("{t,f,yes}"), boolArray, "{\"true\",\"false\",\"true\"}"},
        // Valid JSON goes unchanged, a JSON string literal included.
        {s("[\"\\\", \\\"\"]"), jsonb, "[\"\\\", \\\"\"]"},
        {s("\"{\\\"a\\\":1}\""), jsonb, "\"{\\\"a\\\":1}\""},
        {s("\n{\"a\":1}\t"), jsonb, "\n{\"a\":1}\t"},
        {s("{\\\"a\\\":1}"), jsonb, "{\"a\":1}"},
        {s("{\"a\": 1"), json, "{\"a\": 1"},
        {s("$1,234.5"), money, "1234.50"},
        {s("€12"), money, "12.00"},
        {DatabaseValue::ofUuid(QUuid::fromString(QStringLiteral("6f9619ff-8b86-d011-b42d-00cf4fc964ff"))), text,
         "6F9619FF-8B86-D011-B42D-00CF4FC964FF"},
        {s("6F9619FF-8B86-D011-B42D-00CF4FC964FF"), uuid, "6f9619ff-8b86-d011-b42d-00cf4fc964ff"},
        {DatabaseValue::ofData(QByteArray("\x01\xff", 2)), bytea, "\\x01ff"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(encoded(c.value, c.type), c.expected) << c.value.description().toStdString();
}

TEST(PostgreSQLValueEncoderTest, RefusesValuesThatDoNotFitTheirColumn)
{
    const struct {
        DatabaseValue value;
        Oid type;
        std::string message;
    } cases[] = {
        {DatabaseValue::ofInt(100000), int2, "Cannot convert '100000' to Int16 for column c"},
        {DatabaseValue::ofDouble(3.0), int4, "Cannot convert '3.0' to Int32 for column c"},
        {s("abc"), int4, "Cannot convert 'abc' to Int32 for column c"},
        {s("99999999999999999999"), int8, "Cannot convert '99999999999999999999' to Int64 for column c"},
        {s("t"), boolType, "Cannot convert 't' to boolean for column c"},
        {s("1,5"), numeric, "Cannot convert '1,5' to Double for column c"},
        {s("not-a-uuid"), uuid, "Cannot convert 'not-a-uuid' to UUID for column c"},
        {s("2024-13-45"), date, "Unable to parse date string 2024-13-45"},
        {s("{1,x}"), int4Array, "Cannot convert 'x' to Int32 in array for column c"},
        {s("{maybe}"), boolArray, "Cannot convert 'maybe' to Bool in array for column c"},
        {s("dollars"), money, "Cannot convert 'dollars' to money value for column c"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(failure(c.value, c.type), c.message) << c.value.description().toStdString();
}

TEST(PostgreSQLValueEncoderTest, SetClausesCastWhereTheTypeNeedsIt)
{
    EXPECT_EQ(PostgreSQLValueEncoder::buildSetClause(QStringLiteral("payload"), 3, jsonb, std::nullopt),
              QStringLiteral("\"payload\" = $3::jsonb"));
    EXPECT_EQ(PostgreSQLValueEncoder::buildSetClause(QStringLiteral("mood"), 1, 16400, QStringLiteral("mood_kind")),
              QStringLiteral("\"mood\" = $1::\"mood_kind\""));
    // A user type is named with its schema, which need not be on the search path.
    EXPECT_EQ(PostgreSQLValueEncoder::buildSetClause(QStringLiteral("mood"), 1, 16400, QStringLiteral("mood"),
                                                     QStringLiteral("o'brien")),
              QStringLiteral("\"mood\" = $1::\"o'brien\".\"mood\""));
    EXPECT_EQ(PostgreSQLValueEncoder::buildSetClause(QStringLiteral("say \"x\""), 2, int4, std::nullopt),
              QStringLiteral("\"say \"\"x\"\"\" = $2"));
    EXPECT_EQ(PostgreSQLValueEncoder::buildSetClause(QStringLiteral("u"), 2, 16400, std::nullopt),
              QStringLiteral("\"u\" = $2"));
}

TEST(PostgreSQLArrayLiteralTest, ReadsAndWritesTheServersQuoting)
{
    using E = PostgreSQLArrayLiteral::Elements;
    EXPECT_EQ(PostgreSQLArrayLiteral::parse(u"{\"a,b\",c}"), (E{QStringLiteral("a,b"), QStringLiteral("c")}));
    EXPECT_EQ(PostgreSQLArrayLiteral::parse(u"{ \" padded \" , x y }"), (E{QStringLiteral(" padded "), QStringLiteral("x y")}));
    EXPECT_EQ(PostgreSQLArrayLiteral::parse(u"{NULL,\"NULL\"}"), (E{std::nullopt, QStringLiteral("NULL")}));
    EXPECT_EQ(PostgreSQLArrayLiteral::parse(u"  "), E{});
    EXPECT_EQ(PostgreSQLArrayLiteral::parse(u"{\"open}"), std::nullopt);
    EXPECT_EQ(PostgreSQLArrayLiteral::parse(u"{{1,2},{3,4}}"), std::nullopt);
    const E tricky{QStringLiteral("a,b"), QStringLiteral("q\"uote"), QStringLiteral("back\\slash"), QStringLiteral("{}"),
                   QString(), std::nullopt};
    EXPECT_EQ(PostgreSQLArrayLiteral::parse(PostgreSQLArrayLiteral::write(tricky)), tricky);
}

} // namespace
} // namespace vorn
