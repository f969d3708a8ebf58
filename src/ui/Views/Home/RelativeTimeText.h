#pragma once

#include <QDateTime>
#include <QString>

namespace vorn {

// How long ago `date` was, in the user's language with named phrases ("yesterday") and whole
// unit words ("3 hours ago"), from ICU's relative date formatter.
QString relativeDateTimePhrase(const QDateTime &date, const QDateTime &now = QDateTime::currentDateTime());
// A workspace row's "Last Opened": "a moment ago" under 60 seconds (a future date included).
QString relativeTimeText(const QDateTime &date, const QDateTime &now = QDateTime::currentDateTime());
// A recents card's time: "Just now" under 60 seconds.
QString recentCardTimeText(const QDateTime &date, const QDateTime &now = QDateTime::currentDateTime());

} // namespace vorn
