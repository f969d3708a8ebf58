#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <array>

namespace vorn {

// The day groups of the query history, as seen from one moment in the user's time zone:
// "Today", "Yesterday", "This Week", "Last Week" and "Older". Weeks start on the locale's first
// day, so when today is that day yesterday belongs to last week's span but still reads
// "Yesterday", and "This Week" holds nothing beyond today.
struct HistoryDateGroups {
    static HistoryDateGroups at(const QDateTime &now, Qt::DayOfWeek firstDayOfWeek = QLocale().firstDayOfWeek());

    // The titles in the order the list shows them.
    static const std::array<QString, 5> &titles();
    // The first group whose start `executedAt` is not before; a future date is "Today".
    qsizetype groupIndex(const QDateTime &executedAt) const;
    const QString &title(const QDateTime &executedAt) const { return titles()[groupIndex(executedAt)]; }

    QDateTime startOfToday;
    QDateTime startOfYesterday;
    QDateTime startOfThisWeek;
    QDateTime startOfLastWeek;
};

} // namespace vorn
