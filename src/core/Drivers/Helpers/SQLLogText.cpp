/*
 * Reduces a statement to a log line made of its opening keyword and its length. The word is
 * matched against a fixed list, and one that is not on it is left out of the result.
 */
#include "Drivers/Helpers/SQLLogText.h"

#include <QStringList>

namespace vorn {

QString SQLLogText::describe(const QString &sql)
{
    static const QStringList keywords = {
        QStringLiteral("SELECT"),   QStringLiteral("WITH"),     QStringLiteral("VALUES"), QStringLiteral("TABLE"),
        QStringLiteral("INSERT"),   QStringLiteral("UPDATE"),   QStringLiteral("DELETE"), QStringLiteral("REPLACE"),
        QStringLiteral("CREATE"),   QStringLiteral("ALTER"),    QStringLiteral("DROP"),   QStringLiteral("TRUNCATE"),
        QStringLiteral("SHOW"),     QStringLiteral("DESCRIBE"), QStringLiteral("EXPLAIN"), QStringLiteral("SET"),
        QStringLiteral("CALL"),     QStringLiteral("USE"),      QStringLiteral("BEGIN"),  QStringLiteral("START"),
        QStringLiteral("COMMIT"),   QStringLiteral("ROLLBACK")};
    // Only a known keyword that opens the text, after blanks and parentheses: any other word
    // could be data typed in the wrong place.
    qsizetype start = 0;
    // Skips what may stand before the keyword, so "(select 1)" gives "SELECT statement, 10
    // characters".
    while (start < sql.size() && (sql[start].isSpace() || sql[start] == QLatin1Char('(')))
        ++start;
    // Stops at the first non-letter, so "SELECT*" still yields SELECT. Empty text gives an empty
    // word, which is not in the list.
    qsizetype end = start;
    while (end < sql.size() && sql[end].isLetter())
        ++end;
    const QString word = sql.mid(start, end - start).toUpper();
    // Counts the whole text, including the blanks and parentheses skipped above.
    const QString length = QString::number(sql.size()) + QStringLiteral(" characters");
    if (!keywords.contains(word))
        return QStringLiteral("statement, ") + length;
    return word + QStringLiteral(" statement, ") + length;
}

} // namespace vorn
