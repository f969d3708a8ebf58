#pragma once

#include <QDate>
#include <QString>
#include <QTime>

#include <optional>

namespace vorn {

// A date typed in one of the grid's accepted notations ("2024-01-15", "01/15/2024",
// "15.01.2024", "Jan 15, 2024", ...), read as the calendar date and time written, in no time
// zone, so that it is stored as the day the user typed wherever client and server are.
class PostgreSQLDateText {
public:
    QDate date;
    QTime time;

    // Tries the notations in order (month first before day first); none when none matches.
    static std::optional<PostgreSQLDateText> parse(const QString &text);
    // PostgreSQL's date literal "yyyy-MM-dd".
    QString dateLiteral() const;
};

} // namespace vorn
