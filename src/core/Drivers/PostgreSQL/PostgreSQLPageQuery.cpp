#include "Drivers/PostgreSQL/PostgreSQLPageQuery.h"

#include "Database/DatabaseError.h"

#include <optional>

namespace vorn {

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// The bare words of a statement in upper case; quoted texts, quoted names and comments are
// skipped as the server's lexer reads them (with standard_conforming_strings on, as every
// connection sets it).
QStringList wordsOf(const QString &text)
{
    QStringList words;
    const qsizetype n = text.size();
    const auto at = [&](qsizetype i) { return i < n ? text[i] : QChar(); };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == QLatin1Char('-') && at(i + 1) == QLatin1Char('-')) {
            while (i < n && text[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && at(i + 1) == QLatin1Char('*')) {
            int depth = 0;
            while (i < n) {
                if (text[i] == QLatin1Char('/') && at(i + 1) == QLatin1Char('*')) {
                    ++depth;
                    i += 2;
                } else if (text[i] == QLatin1Char('*') && at(i + 1) == QLatin1Char('/')) {
                    i += 2;
                    if (--depth == 0)
                        break;
                } else {
                    ++i;
                }
            }
        } else if (c == QLatin1Char('\'')) {
            const bool escapes = !words.isEmpty() && i >= 1 &&
                                 (text[i - 1] == QLatin1Char('E') || text[i - 1] == QLatin1Char('e')) &&
                                 (i < 2 || !isWordChar(text[i - 2]));
            if (escapes)
                words.removeLast(); // the E prefix was read as a word
            ++i;
            while (i < n) {
                if (escapes && text[i] == QLatin1Char('\\')) {
                    i += 2;
                } else if (text[i] == QLatin1Char('\'')) {
                    if (at(i + 1) != QLatin1Char('\'')) {
                        ++i;
                        break;
                    }
                    i += 2;
                } else {
                    ++i;
                }
            }
        } else if (c == QLatin1Char('"')) {
            const qsizetype end = text.indexOf(QLatin1Char('"'), i + 1);
            i = end < 0 ? n : end + 1;
        } else if (c == QLatin1Char('$')) {
            qsizetype end = i + 1;
            while (end < n && (text[end].isLetterOrNumber() || text[end] == QLatin1Char('_')))
                ++end;
            if (end < n && text[end] == QLatin1Char('$')) {
                const QString tag = text.mid(i, end - i + 1);
                const qsizetype close = text.indexOf(tag, end + 1);
                i = close < 0 ? n : close + tag.size();
            } else {
                i = end; // a parameter such as $1
            }
        } else if (isWordChar(c)) {
            const qsizetype start = i;
            while (i < n && isWordChar(text[i]))
                ++i;
            words.append(text.mid(start, i - start).toUpper());
        } else {
            ++i;
        }
    }
    return words;
}

} // namespace

const QString PostgreSQLPageQuery::mustRead = QStringLiteral("The page query must be a read: it may not change the database");

QString PostgreSQLPageQuery::firstWord(const QString &statement)
{
    const QStringList words = wordsOf(statement);
    return words.isEmpty() ? QString() : words.first();
}

bool PostgreSQLPageQuery::isPlainRead(const QString &statement)
{
    static const QStringList reads = {QStringLiteral("SELECT"), QStringLiteral("WITH"), QStringLiteral("VALUES"),
                                      QStringLiteral("TABLE")};
    // FOR UPDATE is refused with them: it locks rows, which a read-only transaction forbids anyway.
    static const QStringList writes = {QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE"),
                                       QStringLiteral("MERGE")};
    const QStringList words = wordsOf(statement);
    if (words.isEmpty() || !reads.contains(words.first()))
        return false;
    for (const QString &word : words) {
        if (writes.contains(word))
            return false;
    }
    return true;
}

void PostgreSQLPageQuery::checkReads(const QStringList &statements)
{
    for (const QString &statement : statements) {
        if (!isPlainRead(statement))
            throw DatabaseError::operationFailed(mustRead, std::nullopt, std::nullopt, std::nullopt, statement);
    }
}

} // namespace vorn
