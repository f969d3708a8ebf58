/*
 * Turns one moment into four local day boundaries and sorts dates by comparing them from the
 * newest boundary down. The boundaries are fixed when at is called, so a kept value goes out of
 * date at midnight.
 */
#include "Views/Sidebar/QueryHistory/HistoryDateGroups.h"

namespace vorn {

namespace {

// Midnight where the user lives, or `fallback` when the calendar cannot say.
QDateTime startOf(const QDate &day, const QDateTime &fallback)
{
    const QDateTime start = day.isValid() ? day.startOfDay() : QDateTime();
    return start.isValid() ? start : fallback;
}

} // namespace

HistoryDateGroups HistoryDateGroups::at(const QDateTime &now, Qt::DayOfWeek firstDayOfWeek)
{
    const QDate today = now.toLocalTime().date();
    HistoryDateGroups groups;
    groups.startOfToday = startOf(today, now);
    // A boundary that falls back to the one before it leaves its own group empty.
    groups.startOfYesterday = startOf(today.addDays(-1), groups.startOfToday);
    // Adding 7 keeps the value from going negative: on Wednesday (3) with weeks from Sunday (7),
    // (3 - 7 + 7) % 7 gives 3 days.
    const int daysIntoWeek = (today.dayOfWeek() - int(firstDayOfWeek) + 7) % 7;
    groups.startOfThisWeek = startOf(today.addDays(-daysIntoWeek), groups.startOfToday);
    groups.startOfLastWeek = startOf(today.addDays(-daysIntoWeek - 7), groups.startOfThisWeek);
    return groups;
}

const std::array<QString, 5> &HistoryDateGroups::titles()
{
    static const std::array<QString, 5> list{QStringLiteral("Today"), QStringLiteral("Yesterday"),
                                             QStringLiteral("This Week"), QStringLiteral("Last Week"),
                                             QStringLiteral("Older")};
    return list;
}

qsizetype HistoryDateGroups::groupIndex(const QDateTime &executedAt) const
{
    // The order matters, since a date of today passes all four tests.
    if (executedAt >= startOfToday)
        return 0;
    if (executedAt >= startOfYesterday)
        return 1;
    if (executedAt >= startOfThisWeek)
        return 2;
    if (executedAt >= startOfLastWeek)
        return 3;
    return 4;
}

} // namespace vorn
