#include "Drivers/PostgreSQL/PostgreSQLLocalZone.h"

#include <ctime>

namespace vorn {

std::optional<PostgreSQLLocalZone::LocalTime> PostgreSQLLocalZone::toLocal(qint64 epochSeconds) const
{
    if (!read_.load(std::memory_order_acquire)) {
        // Re-reads TZ or the system's zone file; localtime_r then uses what it read.
        tzset();
        read_.store(true, std::memory_order_release);
    }
    const time_t seconds = time_t(epochSeconds);
    std::tm local{};
    if (!localtime_r(&seconds, &local))
        return std::nullopt;
    return LocalTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                     local.tm_min, local.tm_sec, int(local.tm_gmtoff)};
}

} // namespace vorn
