#pragma once

#include <QtGlobal>

#include <atomic>
#include <optional>

namespace vorn {

// The user's time zone, read once by the first cell that needs it (so a result follows a change
// of the system's zone) and then applied to every cell without asking the system again: reading
// the zone per cell re-reads the zone file, and a result without such cells never reads it.
class PostgreSQLLocalZone {
public:
    struct LocalTime {
        int year, month, day, hour, minute, second;
        int offsetSeconds;
    };

    PostgreSQLLocalZone() = default;
    PostgreSQLLocalZone(const PostgreSQLLocalZone &) = delete;
    PostgreSQLLocalZone &operator=(const PostgreSQLLocalZone &) = delete;

    // Seconds since 1970-01-01 UTC as the wall clock and offset of this zone; none when the C
    // library cannot represent the instant.
    std::optional<LocalTime> toLocal(qint64 epochSeconds) const;

private:
    // A result kept as it came reads its cells on whichever threads show them.
    mutable std::atomic<bool> read_ = false;
};

} // namespace vorn
