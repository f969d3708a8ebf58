#pragma once

#include "Database/DatabaseDate.h"

#include <QString>
#include <QStringView>

namespace vorn {

// A timestamptz text as the instant it names and the zone offset written in it.
struct TimestampTZ {
    DatabaseDate date;
    // "+hh:mm" or "-hh:mm"; "Z" reads as "+00:00".
    QString offset;

    friend bool operator==(const TimestampTZ &, const TimestampTZ &) = default;
};

// Reads "yyyy-MM-dd HH:mm:ss" (or 'T' between date and time), an optional fraction of 1 to 6
// digits, an optional space and an offset "Z", "±hh:mm", "±hhmm" or "±hh". The fraction is kept
// to the microsecond. Throws TimestampTZError::invalidPostgreSQLFormat for anything else.
TimestampTZ toPostgreSQLTimestampTZ(QStringView text);

} // namespace vorn
