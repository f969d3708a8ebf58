#include "Drivers/PostgreSQL/PostgreSQLPageQuery.h"

#include "Database/DatabaseError.h"
#include "Drivers/Helpers/RefusedReadCall.h"

#include <algorithm>
#include <optional>

namespace vorn {

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// A name as the server keeps it: at most 63 bytes of UTF-8, cut at a character's start.
QString clipped(QString name)
{
    if (name.toUtf8().size() <= 63)
        return name;
    while (!name.isEmpty() && name.toUtf8().size() > 63)
        name.chop(name.size() >= 2 && name[name.size() - 1].isLowSurrogate() ? 2 : 1);
    return name;
}

// The body of a U&"..." name with its escapes resolved, as the server reads it.
QString unicodeName(const QString &body, QChar escape)
{
    QString name;
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (body[i] != escape) {
            name += body[i];
            continue;
        }
        if (i + 1 < body.size() && body[i + 1] == escape) {
            name += escape;
            ++i;
            continue;
        }
        const bool six = i + 1 < body.size() && body[i + 1] == QLatin1Char('+');
        const qsizetype from = i + (six ? 2 : 1);
        const qsizetype digits = six ? 6 : 4;
        const QString hex = body.mid(from, digits);
        bool valid = hex.size() == digits;
        for (const QChar c : hex)
            valid = valid && isHexDigit(c);
        if (!valid)
            return QString(); // the server refuses the text
        const char32_t code = hex.toUInt(nullptr, 16);
        name += QString::fromUcs4(&code, 1);
        i = from + digits - 1;
    }
    return name;
}

// A word of a statement, bare or a quoted name, as written, whether a "(" follows it (past
// blanks and comments), as a function's name has, and how many parentheses it is inside.
struct Token {
    QString text;
    bool quoted = false;
    bool call = false;
    int depth = 0;
};

// The tokens of a statement that are words or names; quoted texts, comments and the rest are
// skipped as the server's lexer reads them (with standard_conforming_strings on, as every
// connection sets it).
QList<Token> tokensOf(const QString &text)
{
    QList<Token> tokens;
    const qsizetype n = text.size();
    const auto at = [&](qsizetype i) { return i < n ? text[i] : QChar(); };
    // The end of the comment that starts at i, or i when none does.
    const auto pastComment = [&](qsizetype i) {
        if (at(i) == QLatin1Char('-') && at(i + 1) == QLatin1Char('-')) {
            while (i < n && text[i] != QLatin1Char('\n'))
                ++i;
        } else if (at(i) == QLatin1Char('/') && at(i + 1) == QLatin1Char('*')) {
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
        }
        return i;
    };
    const auto pastBlanks = [&](qsizetype i) {
        for (;;) {
            while (i < n && text[i].isSpace())
                ++i;
            const qsizetype after = pastComment(i);
            if (after == i)
                return i;
            i = after;
        }
    };
    int depth = 0;
    const auto push = [&](QString word, bool quoted, qsizetype end) {
        tokens.append({std::move(word), quoted, at(pastBlanks(end)) == QLatin1Char('('), depth});
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (const qsizetype after = pastComment(i); after != i) {
            i = after;
        } else if (c == QLatin1Char('\'')) {
            const bool escapes = !tokens.isEmpty() && i >= 1 &&
                                 (text[i - 1] == QLatin1Char('E') || text[i - 1] == QLatin1Char('e')) &&
                                 (i < 2 || !isWordChar(text[i - 2]));
            if (escapes)
                tokens.removeLast(); // the E prefix was read as a word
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
            const bool unicode = !tokens.isEmpty() && i >= 2 && text[i - 1] == QLatin1Char('&') &&
                                 (text[i - 2] == QLatin1Char('U') || text[i - 2] == QLatin1Char('u')) &&
                                 (i < 3 || !isWordChar(text[i - 3]));
            QString body;
            ++i;
            while (i < n) {
                if (text[i] == QLatin1Char('"')) {
                    if (at(i + 1) != QLatin1Char('"')) {
                        ++i;
                        break;
                    }
                    ++i;
                }
                body += text[i++];
            }
            if (unicode) {
                tokens.removeLast(); // the U prefix was read as a word
                QChar escape = QLatin1Char('\\');
                const qsizetype next = pastBlanks(i);
                if (text.mid(next, 7).compare(QLatin1String("UESCAPE"), Qt::CaseInsensitive) == 0 &&
                    !isWordChar(at(next + 7))) {
                    const qsizetype quote = pastBlanks(next + 7);
                    if (at(quote) == QLatin1Char('\'') && at(quote + 2) == QLatin1Char('\'')) {
                        escape = text[quote + 1];
                        i = quote + 3;
                    }
                }
                body = unicodeName(body, escape);
            }
            push(clipped(body), true, i);
        } else if (c == QLatin1Char('$')) {
            qsizetype end = i + 1;
            // A tag starts with a letter or an underscore; "$1" is a parameter.
            const bool tagged = end < n && !text[end].isDigit();
            while (end < n && (text[end].isLetterOrNumber() || text[end] == QLatin1Char('_')))
                ++end;
            if (tagged && end < n && text[end] == QLatin1Char('$')) {
                const QString tag = text.mid(i, end - i + 1);
                const qsizetype close = text.indexOf(tag, end + 1);
                i = close < 0 ? n : close + tag.size();
            } else {
                i = end;
            }
        } else if (isWordChar(c)) {
            const qsizetype start = i;
            while (i < n && isWordChar(text[i]))
                ++i;
            push(text.mid(start, i - start), false, i);
        } else {
            if (c == QLatin1Char('('))
                ++depth;
            else if (c == QLatin1Char(')'))
                --depth;
            ++i;
        }
    }
    return tokens;
}

QStringList wordsOf(const QString &text)
{
    QStringList words;
    for (const Token &token : tokensOf(text)) {
        if (!token.quoted)
            words.append(token.text.toUpper());
    }
    return words;
}

// Bare names fold to lower case, ASCII letters only, as the server folds them.
QString folded(const QString &word)
{
    QString name = word;
    for (QChar &c : name) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    }
    return clipped(name);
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

namespace vorn {

bool PostgreSQLPageQuery::ordersItself(const QString &statement)
{
    const QList<Token> tokens = tokensOf(statement);
    // Parentheses around the whole statement hold its outermost query: that query's words are
    // the shallowest.
    int top = 0;
    for (qsizetype t = 0; t < tokens.size(); ++t)
        top = t == 0 ? tokens[t].depth : std::min(top, tokens[t].depth);
    const auto isWord = [&](qsizetype t, QLatin1String word) {
        return !tokens[t].quoted && tokens[t].depth == top && tokens[t].text.compare(word, Qt::CaseInsensitive) == 0;
    };
    for (qsizetype t = 0; t + 1 < tokens.size(); ++t) {
        if (isWord(t, QLatin1String("ORDER")) && isWord(t + 1, QLatin1String("BY")))
            return true;
    }
    return false;
}

QStringList PostgreSQLPageQuery::calledFunctions(const QString &statement)
{
    QStringList names;
    for (const Token &token : tokensOf(statement)) {
        if (!token.call)
            continue;
        const QString name = token.quoted ? token.text : folded(token.text);
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    return names;
}

bool PostgreSQLPageQuery::isRefusedFamily(const QString &name)
{
    static const QStringList exact = {
        QStringLiteral("pg_terminate_backend"), QStringLiteral("pg_cancel_backend"), QStringLiteral("pg_reload_conf"),
        QStringLiteral("pg_rotate_logfile"),    QStringLiteral("set_config"),        QStringLiteral("pg_notify"),
        QStringLiteral("nextval"),              QStringLiteral("setval"),            QStringLiteral("pg_switch_wal"),
        QStringLiteral("pg_logical_emit_message"), QStringLiteral("pg_promote")};
    static const QStringList prefixes = {QStringLiteral("dblink"),       QStringLiteral("lo_"),
                                         QStringLiteral("pg_file_"),     QStringLiteral("pg_ls_"),
                                         QStringLiteral("pg_advisory_"), QStringLiteral("pg_try_advisory_")};
    const QString lower = name.toLower();
    if (exact.contains(lower))
        return true;
    for (const QString &prefix : prefixes) {
        if (lower.startsWith(prefix))
            return true;
    }
    return (lower.startsWith(QLatin1String("pg_read_")) && lower.endsWith(QLatin1String("file"))) ||
           (lower.startsWith(QLatin1String("pg_create_")) && lower.endsWith(QLatin1String("_slot")));
}

bool PostgreSQLPageQuery::isHarmlessVolatile(const QString &name)
{
    // Volatile only because their answer changes from call to call: chance, the clock, sizes.
    static const QStringList harmless = {
        QStringLiteral("random"),           QStringLiteral("clock_timestamp"),  QStringLiteral("timeofday"),
        QStringLiteral("gen_random_uuid"),  QStringLiteral("pg_sleep"),         QStringLiteral("pg_sleep_for"),
        QStringLiteral("pg_sleep_until"),   QStringLiteral("pg_relation_size"), QStringLiteral("pg_total_relation_size"),
        QStringLiteral("pg_table_size"),    QStringLiteral("pg_indexes_size"),  QStringLiteral("pg_database_size"),
        QStringLiteral("pg_tablespace_size")};
    return harmless.contains(name);
}

DatabaseError PostgreSQLPageQuery::callRefused(const QString &name, const QString &statement)
{
    return RefusedReadCall::error(name, statement);
}

QStringList PostgreSQLPageQuery::checkFamilies(const QStringList &statements)
{
    QStringList names;
    for (const QString &statement : statements) {
        for (const QString &name : calledFunctions(statement)) {
            if (isRefusedFamily(name))
                throw callRefused(name, statement);
            if (!names.contains(name))
                names.append(name);
        }
    }
    return names;
}

} // namespace vorn
