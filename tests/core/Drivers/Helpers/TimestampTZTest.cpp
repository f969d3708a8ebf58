/*
 * Checks how toPostgreSQLTimestampTZ turns timestamp text with an offset into an instant plus an
 * offset string in one fixed spelling. One table pairs accepted texts with instants computed
 * separately through QDateTime, and another lists texts that must be refused with
 * TimestampTZError. A further test isolates the fraction, so that lost microseconds show up as an
 * integer mismatch.
 */
#include "Drivers/Helpers/TimestampTZ.h"
#include "Drivers/Helpers/TimestampTZError.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>

using namespace vorn;

namespace {

// Seconds since the reference date of a UTC wall-clock time plus microseconds.
double referenceSeconds(int year, int month, int day, int hour, int minute, int second,
                        int microseconds = 0)
{
    const QDateTime utc(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc());
    // The epoch shift is done in 64-bit integers and the fraction is added last, so whole seconds
    // carry no rounding from the subtraction. 250000 microseconds add 0.25.
    return static_cast<double>(utc.toSecsSinceEpoch()
                               - static_cast<qint64>(DatabaseDate::unixEpochOffset))
           + microseconds / 1e6;
}

// The offset is the spelling the parser returns, which can differ from the text: +0530 is expected
// as +05:30, -08 as -08:00 and Z as +00:00.
struct ValidCase {
    const char *text;
    double expected;
    const char *offset;
};

} // namespace

TEST(TimestampTZ, ConvertsEachAcceptedFormToItsInstantAndOffset)
{
    // The expected instant is the written time minus the offset: 10:30 at +05:30 is 05:00 UTC, and
    // 10:30 at -08:00 is 18:30 UTC. A swapped sign therefore fails.
    const ValidCase cases[] = {
        {"2024-01-15 10:30:00+05:30", referenceSeconds(2024, 1, 15, 5, 0, 0), "+05:30"},
        {"2024-01-15 10:30:00+0530", referenceSeconds(2024, 1, 15, 5, 0, 0), "+05:30"},
        {"2024-01-15 10:30:00.250+0000", referenceSeconds(2024, 1, 15, 10, 30, 0, 250000), "+00:00"},
        {"2024-01-15T10:30:00Z", referenceSeconds(2024, 1, 15, 10, 30, 0), "+00:00"},
        {"2024-01-15 10:30:00Z", referenceSeconds(2024, 1, 15, 10, 30, 0), "+00:00"},
        {"2024-01-15 10:30:00-08:00", referenceSeconds(2024, 1, 15, 18, 30, 0), "-08:00"},
        {"2024-01-15T10:30:00+01:00", referenceSeconds(2024, 1, 15, 9, 30, 0), "+01:00"},
        {"2024-01-15 10:30:00-08", referenceSeconds(2024, 1, 15, 18, 30, 0), "-08:00"},
        // Our own display form, with a space before the offset.
        {"2024-03-05 14:07:09 +0000", referenceSeconds(2024, 3, 5, 14, 7, 9), "+00:00"},
        {"2024-03-05 14:07:09 -03:30", referenceSeconds(2024, 3, 5, 17, 37, 9), "-03:30"},
        // PostgreSQL's own text output: microseconds and a two-digit offset.
        {"2024-01-15 10:30:00.123456+00", referenceSeconds(2024, 1, 15, 10, 30, 0, 123456), "+00:00"},
        {"2024-01-15 10:30:00.5+02", referenceSeconds(2024, 1, 15, 8, 30, 0, 500000), "+02:00"},
        {"2024-01-15T10:30:00.000001Z", referenceSeconds(2024, 1, 15, 10, 30, 0, 1), "+00:00"},
        // The offset crosses the day, the month and the year.
        {"2024-01-01 01:00:00+02:00", referenceSeconds(2023, 12, 31, 23, 0, 0), "+02:00"},
        {"2024-02-29 23:59:59-01", referenceSeconds(2024, 3, 1, 0, 59, 59), "-01:00"},
        {"1969-12-31 23:59:59+00", referenceSeconds(1969, 12, 31, 23, 59, 59), "+00:00"},
    };
    for (const ValidCase &c : cases) {
        SCOPED_TRACE(c.text);
        const TimestampTZ result = toPostgreSQLTimestampTZ(QString::fromLatin1(c.text));
        // The tolerance is a tenth of a microsecond, so dropping the single microsecond of the
        // .000001 case would still be noticed.
        EXPECT_NEAR(result.date.secondsSinceReferenceDate, c.expected, 1e-7);
        EXPECT_EQ(result.offset, QString::fromLatin1(c.offset));
    }
}

TEST(TimestampTZ, KeepsMicrosecondsOfTheInstant)
{
    const TimestampTZ result = toPostgreSQLTimestampTZ(u"2024-01-15 10:30:00.123456+00");
    const double whole = std::floor(result.date.secondsSinceReferenceDate);
    // A double cannot hold .123456 exactly, so the scaled fraction may land just beside 123456;
    // rounding, unlike truncation, absorbs that.
    EXPECT_EQ(std::llround((result.date.secondsSinceReferenceDate - whole) * 1e6), 123456);
}

TEST(TimestampTZ, RejectsTextsThatNameNoInstant)
{
    // Most entries break one rule of an otherwise valid text, so an entry that gets through points
    // to the check that is missing. The day must fit its year: 2023-02-29 is refused here, while
    // 2024-02-29 is among the accepted forms.
    const char *cases[] = {
        "2024-01-15 10:30:00",            // no offset
        "2024-01-15",                     // no time
        "10:30:00+00:00",                 // no date
        "",
        "2024/01/15 10:30:00+00",         // another separator
        "2024-01-15_10:30:00+00",
        "2024-01-15 10:30+00",            // no seconds
        "2024-01-15 10:30:00.+00",        // empty fraction
        "2024-01-15 10:30:00.1234567+00", // beyond microseconds
        "2024-01-15 10:30:00+5",          // one-digit offset
        "2024-01-15 10:30:00+05:3",
        "2024-01-15 10:30:00+05:30:00",
        "2024-01-15 10:30:00  +00",       // two spaces
        "2024-01-15 10:30:00+00 ",        // trailing text
        " 2024-01-15 10:30:00+00",
        "2024-02-30 10:30:00+00",         // no such day
        "2023-02-29 10:30:00+00",
        "2024-13-01 10:30:00+00",
        "2024-01-15 24:00:00+00",
        "2024-01-15 10:60:00+00",
        "2024-01-15 10:30:60+00",
        "2024-01-15 10:30:00+24:00",
        "2024-01-15 10:30:00+05:60",
        "2024-01-15 10:30:00z",
        "\xd9\xa2\xd9\xa0\xd9\xa2\xd9\xa4-01-15 10:30:00+00", // Arabic-Indic digits
    };
    for (const char *text : cases) {
        SCOPED_TRACE(text);
        try {
            // Decoding as UTF-8 matters for the last entry, whose digits are multi-byte
            // characters; Latin-1 would turn them into unrelated letters and test nothing about
            // digits.
            toPostgreSQLTimestampTZ(QString::fromUtf8(text));
            // Reached only when the parser returned normally. An exception of another type is not
            // caught below and ends the test as a failure.
            ADD_FAILURE() << "no error";
        } catch (const TimestampTZError &error) {
            EXPECT_EQ(error.kind(), TimestampTZError::Kind::invalidPostgreSQLFormat);
            EXPECT_STREQ(error.what(), "Invalid PostgreSQL timestamptz format");
        }
    }
}
