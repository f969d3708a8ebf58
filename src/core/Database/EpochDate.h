#pragma once

#include <QDate>

#include <cstdint>
#include <utility>

namespace vorn {

// Milliseconds since 1970 (UTC) as their day and the milliseconds into it, for dates of any
// year a BSON date can hold, where QDateTime covers fewer.
inline std::pair<QDate, std::int64_t> epochDate(std::int64_t milliseconds)
{
    constexpr std::int64_t millisecondsPerDay = 86'400'000;
    constexpr std::int64_t julianDayOf1970 = 2'440'588;
    std::int64_t days = milliseconds / millisecondsPerDay;
    std::int64_t rest = milliseconds % millisecondsPerDay;
    if (rest < 0) {
        rest += millisecondsPerDay;
        --days;
    }
    return {QDate::fromJulianDay(days + julianDayOf1970), rest};
}

} // namespace vorn
