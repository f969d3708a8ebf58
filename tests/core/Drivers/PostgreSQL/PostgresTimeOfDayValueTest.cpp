/*
 * Checks that a time of day turns into microseconds since midnight and back, from text in one test
 * and from eight big-endian bytes in the other. Plain parsing and server text have separate entry
 * points, because the first refuses 24:00:00 and the second accepts it. Bad input gives an empty
 * optional, except through decode, which throws a DecodingError.
 */
#include "Drivers/PostgreSQL/PostgresTimeOfDayValue.h"

#include "Database/DecodingError.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(PostgresTimeOfDayValue, ParsesAndDescribes)
{
    struct Case {
        const char *text;
        std::optional<qint64> microseconds;
        const char *description;
    };
    // 7:05:09 is 7 * 3600 + 5 * 60 + 9 = 25509 seconds. One hour digit is enough, but minutes and
    // seconds need two, and a seventh fraction digit is refused rather than rounded.
    const Case cases[] = {
        {"7:05:09", 25'509'000'000LL, "07:05:09"},
        {"07:05:09.5", 25'509'500'000LL, "07:05:09.500000"},
        {"07:05:09.500000", 25'509'500'000LL, "07:05:09.500000"},
        {"23:59:59.000001", 86'399'000'001LL, "23:59:59.000001"},
        {"00:00:00", 0, "00:00:00"},
        {"07:05:09.1234567", std::nullopt, nullptr},
        {"24:00:00", std::nullopt, nullptr},
        {"7:5:9", std::nullopt, nullptr},
        {"07:05", std::nullopt, nullptr},
        {" 07:05:09", std::nullopt, nullptr},
        {"07:60:00", std::nullopt, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto value = PostgresTimeOfDayValue::fromString(QString::fromUtf8(c.text));
        // Stops here on a mismatch, since the lines below dereference both optionals.
        ASSERT_EQ(value.has_value(), c.microseconds.has_value());
        if (value) {
            EXPECT_EQ(value->microseconds, *c.microseconds);
            EXPECT_EQ(value->description(), QString::fromUtf8(c.description));
        }
    }
    EXPECT_EQ(PostgresTimeOfDayValue{86'400'000'000LL}.description(), QStringLiteral("24:00:00"));
    EXPECT_EQ(PostgresTimeOfDayValue::fromServerText(u"24:00:00")->microseconds, 86'400'000'000LL);
    try {
        PostgresTimeOfDayValue::decode(u"25:00:00");
        ADD_FAILURE() << "no error";
    } catch (const DecodingError &error) {
        EXPECT_EQ(error.kind(), DecodingError::Kind::dataCorrupted);
        EXPECT_STREQ(error.what(), "Unable to decode time string");
    }
}

TEST(PostgresTimeOfDayValue, BinaryForm)
{
    char bytes[8];
    qToBigEndian<qint64>(86'399'999'999LL, bytes);
    EXPECT_EQ(PostgresTimeOfDayValue::fromBinary(bytes, 8)->description(), QStringLiteral("23:59:59.999999"));
    qToBigEndian<qint64>(0, bytes);
    EXPECT_EQ(PostgresTimeOfDayValue::fromBinary(bytes, 8)->description(), QStringLiteral("00:00:00"));
    EXPECT_FALSE(PostgresTimeOfDayValue::fromBinary(bytes, 7).has_value());
    // 45296.5 seconds is 12:34:56.5, so the round trip also covers a fraction.
    const PostgresTimeOfDayValue value{45'296'500'000LL};
    EXPECT_EQ(PostgresTimeOfDayValue::fromBinary(value.toBinary().constData(), 8), value);
}

} // namespace
} // namespace vorn
