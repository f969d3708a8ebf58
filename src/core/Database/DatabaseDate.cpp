/*
 * Converts between seconds since the reference date, seconds since 1970 and QDateTime by shifting
 * with the fixed distance between the two epochs.
 */
#include "Database/DatabaseDate.h"

#include <QTimeZone>

#include <cmath>

namespace vorn {

namespace {
constexpr qint64 unixEpochOffsetMilliseconds = 978307200000;
// Well inside both QDateTime's range and qint64 milliseconds.
constexpr double maximumMagnitudeSeconds = 9.0e12;
} // namespace

DatabaseDate DatabaseDate::fromUnixSeconds(double seconds) noexcept
{
    return DatabaseDate{seconds - unixEpochOffset};
}

DatabaseDate DatabaseDate::fromDateTime(const QDateTime &dateTime) noexcept
{
    if (!dateTime.isValid())
        return DatabaseDate{};
    // Integer milliseconds first so that whole seconds stay exact.
    const qint64 milliseconds = dateTime.toMSecsSinceEpoch() - unixEpochOffsetMilliseconds;
    return DatabaseDate{static_cast<double>(milliseconds) / 1000.0};
}

double DatabaseDate::unixSeconds() const noexcept
{
    return secondsSinceReferenceDate + unixEpochOffset;
}

QDateTime DatabaseDate::toDateTime() const
{
    // Tested before llround, whose result is unspecified for NaN or a product past its range;
    // 9.0e12 seconds make 9.0e15 milliseconds, which fits.
    if (!std::isfinite(secondsSinceReferenceDate)
        || std::fabs(secondsSinceReferenceDate) > maximumMagnitudeSeconds)
        return QDateTime();
    // Rounds to the nearest millisecond instead of cutting off, so 0.0016 seconds become 2 ms, not
    // 1.
    const auto milliseconds =
        static_cast<qint64>(std::llround(secondsSinceReferenceDate * 1000.0));
    return QDateTime::fromMSecsSinceEpoch(milliseconds + unixEpochOffsetMilliseconds,
                                          QTimeZone::utc());
}

} // namespace vorn
