#pragma once

#include <QDateTime>
#include <QMetaType>

namespace vorn {

// A point in time as binary64 seconds since 2001-01-01 00:00:00 UTC, the reference date of the
// value model. Keeps sub-millisecond precision that QDateTime would drop.
struct DatabaseDate {
    // Seconds from 1970-01-01 to 2001-01-01.
    static constexpr double unixEpochOffset = 978307200.0;

    double secondsSinceReferenceDate = 0.0;

    static DatabaseDate fromUnixSeconds(double seconds) noexcept;
    // An invalid QDateTime gives the reference date; callers check validity first.
    static DatabaseDate fromDateTime(const QDateTime &dateTime) noexcept;

    double unixSeconds() const noexcept;
    // UTC, rounded to the millisecond; invalid when the instant is not finite or out of range.
    QDateTime toDateTime() const;

    // Same instant (binary64 equality, as the value model compares dates).
    friend bool operator==(const DatabaseDate &, const DatabaseDate &) = default;
};

} // namespace vorn

Q_DECLARE_METATYPE(vorn::DatabaseDate)
