/*
 * Parses a PostgreSQL timestamptz text into an instant and its normalised offset. Reader consumes
 * the fields strictly left to right, and each is range-checked before the next is read. A mismatch
 * or leftover text ends in fail(), which throws. The date arithmetic then runs in whole UTC
 * seconds before the result is moved to DatabaseDate's own epoch.
 */
#include "Drivers/Helpers/TimestampTZ.h"

#include "Drivers/Helpers/TimestampTZError.h"

#include <cstdint>
#include <optional>

namespace vorn {

namespace {

// Reads the fixed-width fields of a timestamptz text left to right; any mismatch fails.
class Reader {
public:
    explicit Reader(QStringView text) : text_(text) {}

    bool atEnd() const { return position_ == text_.size(); }

    bool peek(char16_t c) const { return !atEnd() && text_[position_] == c; }

    // Advances only on a match, so a failed take can be followed by a try for another character or
    // ignored for an optional one.
    bool take(char16_t c)
    {
        if (!peek(c))
            return false;
        ++position_;
        return true;
    }

    // Exactly `count` ASCII digits.
    std::optional<int> digits(int count)
    {
        // The length is checked before any indexing, and the position moves only once all digits
        // are read, so a failure consumes nothing.
        if (text_.size() - position_ < count)
            return std::nullopt;
        int value = 0;
        for (int i = 0; i < count; ++i) {
            const char16_t c = text_[position_ + i].unicode();
            if (c < u'0' || c > u'9')
                return std::nullopt;
            value = value * 10 + (c - u'0');
        }
        position_ += count;
        return value;
    }

    // One to `maximum` ASCII digits, scaled to `maximum` places (".25" with 6 gives 250000).
    std::optional<int> fraction(int maximum)
    {
        int value = 0;
        int count = 0;
        while (!atEnd() && text_[position_] >= u'0' && text_[position_] <= u'9') {
            // A digit beyond the maximum fails instead of being rounded away: with 6, ".1234567"
            // is rejected.
            if (++count > maximum)
                return std::nullopt;
            value = value * 10 + (text_[position_].unicode() - u'0');
            ++position_;
        }
        if (count == 0)
            return std::nullopt;
        for (; count < maximum; ++count)
            value *= 10;
        return value;
    }

private:
    QStringView text_;
    qsizetype position_ = 0;
};

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// `month` must be 1 to 12, as it indexes the table; the parser checks the month before it calls
// this.
int daysInMonth(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Days from 1970-01-01 to the given proleptic Gregorian date.
std::int64_t daysFromCivil(int year, int month, int day)
{
    // January and February count as months 10 and 11 of the previous year, which puts the leap day
    // at the year's end. For 1970-01-01 that gives year 1969, era 4, year of era 369 and day of
    // year 306, so 584388 + 135080 - 719468 = 0.
    year -= month <= 2 ? 1 : 0;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return std::int64_t(era) * 146097 + dayOfEra - 719468;
}

QString twoDigits(int value)
{
    return QString::number(value).rightJustified(2, u'0');
}

// Being noreturn, it lets the parser dereference each optional after its check.
[[noreturn]] void fail()
{
    throw TimestampTZError::invalidPostgreSQLFormat();
}

} // namespace

TimestampTZ toPostgreSQLTimestampTZ(QStringView text)
{
    Reader reader(text);
    const auto year = reader.digits(4);
    if (!year || !reader.take(u'-'))
        fail();
    const auto month = reader.digits(2);
    if (!month || *month < 1 || *month > 12 || !reader.take(u'-'))
        fail();
    const auto day = reader.digits(2);
    if (!day || *day < 1 || *day > daysInMonth(*year, *month))
        fail();
    if (!reader.take(u' ') && !reader.take(u'T'))
        fail();
    const auto hour = reader.digits(2);
    if (!hour || *hour > 23 || !reader.take(u':'))
        fail();
    const auto minute = reader.digits(2);
    if (!minute || *minute > 59 || !reader.take(u':'))
        fail();
    // Second 60 is refused, so a leap second does not parse.
    const auto second = reader.digits(2);
    if (!second || *second > 59)
        fail();
    int microseconds = 0;
    if (reader.take(u'.')) {
        const auto fraction = reader.fraction(6);
        if (!fraction)
            fail();
        microseconds = *fraction;
    }
    // Our own display form puts a space before the offset.
    reader.take(u' ');

    int offsetHours = 0;
    int offsetMinutes = 0;
    bool negative = false;
    if (!reader.take(u'Z')) {
        // The sign is peeked at first, because the take below consumes it.
        negative = reader.peek(u'-');
        if (!reader.take(u'+') && !reader.take(u'-'))
            fail();
        const auto hours = reader.digits(2);
        if (!hours || *hours > 23)
            fail();
        offsetHours = *hours;
        // Accepts "+05", "+0530" and "+05:30". After a colon the minutes are required, so "+05:"
        // fails.
        const bool colon = reader.take(u':');
        if (colon || !reader.atEnd()) {
            const auto minutes = reader.digits(2);
            if (!minutes || *minutes > 59)
                fail();
            offsetMinutes = *minutes;
        }
    }
    if (!reader.atEnd())
        fail();

    // The sign covers hours and minutes together: "-03:30" is -(10800 + 1800) = -12600 seconds.
    const std::int64_t offsetSeconds =
        (negative ? -1 : 1) * (std::int64_t(offsetHours) * 3600 + offsetMinutes * 60);
    // The offset is subtracted to get from local time to UTC: 1970-01-01 05:30:00+05:30 gives
    // 19800 - 19800 = 0.
    const std::int64_t unixSeconds = daysFromCivil(*year, *month, *day) * 86400
                                     + std::int64_t(*hour) * 3600 + *minute * 60 + *second
                                     - offsetSeconds;
    // Whole seconds stay exact; the fraction is added once.
    const auto referenceSeconds =
        unixSeconds - static_cast<std::int64_t>(DatabaseDate::unixEpochOffset);
    const DatabaseDate date{static_cast<double>(referenceSeconds) + microseconds / 1e6};

    // The offset is rebuilt as sign, hours and minutes whatever form was read, so "Z" becomes
    // "+00:00" and "+05" becomes "+05:00".
    return TimestampTZ{date, QString(negative ? u'-' : u'+') + twoDigits(offsetHours) + u':'
                                 + twoDigits(offsetMinutes)};
}

} // namespace vorn
