#include "Drivers/MySQL/MySQLStatementSplitter.h"

#include <algorithm>
#include <array>

namespace vorn {

namespace {

// One past the quoted stretch opening at `at` (the text's end when it never closes): a doubled
// quote stays inside, and with `backslashes` a backslash keeps the next character.
qsizetype quotedEnd(const QString &text, qsizetype at, bool backslashes)
{
    const QChar quote = text[at];
    const qsizetype size = text.size();
    qsizetype j = at + 1;
    while (j < size) {
        if (backslashes && text[j] == u'\\') {
            j += 2;
            continue;
        }
        if (text[j] == quote) {
            if (j + 1 < size && text[j + 1] == quote) {
                j += 2;
                continue;
            }
            break;
        }
        ++j;
    }
    return std::min(j + 1, size);
}

// "-- " (the dashes followed by a blank, a control character or the end) or "#".
bool opensLineComment(const QString &text, qsizetype at)
{
    if (text[at] == u'#')
        return true;
    const qsizetype size = text.size();
    return text[at] == u'-' && at + 1 < size && text[at + 1] == u'-'
           && (at + 2 >= size || text[at + 2].isSpace() || text[at + 2].category() == QChar::Other_Control);
}

// The length of the executable comment's opening at `at`: "/*!" or "/*M!" and the version
// digits after it; 0 when none opens there.
qsizetype executableOpening(const QString &text, qsizetype at)
{
    const QStringView rest = QStringView(text).sliced(at);
    qsizetype length = rest.startsWith(u"/*!") ? 3 : rest.startsWith(u"/*M!") ? 4 : 0;
    if (length == 0)
        return 0;
    while (length < rest.size() && rest[length].isDigit())
        ++length;
    return length;
}

// One past the quoted stretch, name or comment opening at `at`; `at` itself when none opens there.
qsizetype pastQuotedOrComment(const QString &text, qsizetype at)
{
    const QChar c = text[at];
    const qsizetype size = text.size();
    if (c == u'\'' || c == u'"' || c == u'`')
        return quotedEnd(text, at, c != u'`');
    if (opensLineComment(text, at)) {
        const qsizetype end = text.indexOf(u'\n', at);
        return end < 0 ? size : end;
    }
    if (c == u'/' && at + 1 < size && text[at + 1] == u'*') {
        const qsizetype end = text.indexOf(QLatin1String("*/"), at + 2);
        return end < 0 ? size : end + 2;
    }
    return at;
}

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c.unicode() >= 0x80;
}

// The name a quoted stretch holds when it is a plain word ("`LOAD_FILE`" calls the built-in as
// the bare word does); empty otherwise.
QString quotedWord(const QString &text, qsizetype at, qsizetype end)
{
    // A doubled quote inside is no word character either.
    if (end - at < 3 || text[end - 1] != text[at])
        return QString();
    const QString name = text.mid(at + 1, end - at - 2);
    return std::all_of(name.cbegin(), name.cend(), isWordCharacter) ? name : QString();
}

// The code of `text` as the server would read it under one way of quoting: every string
// becomes one placeholder word, a name quoted as a plain word that word, every comment a blank,
// an executable comment's markers blanks.
QString codeOf(const QString &text, bool backslashInSingleQuotes, bool backslashInDoubleQuotes)
{
    QString code;
    code.reserve(text.size());
    const qsizetype size = text.size();
    bool executable = false;
    qsizetype i = 0;
    while (i < size) {
        const QChar c = text[i];
        if (c == u'\'' || c == u'"' || c == u'`') {
            const bool backslashes = c == u'\'' ? backslashInSingleQuotes : c == u'"' && backslashInDoubleQuotes;
            const qsizetype end = quotedEnd(text, i, backslashes);
            // Without backslashes a double-quoted stretch may be a name (ANSI_QUOTES).
            const bool name = c == u'`' || (c == u'"' && !backslashInDoubleQuotes);
            const QString word = name ? quotedWord(text, i, end) : QString();
            code += u' ' + (word.isEmpty() ? QStringLiteral("0") : word) + u' ';
            i = end;
            continue;
        }
        if (opensLineComment(text, i)) {
            const qsizetype end = text.indexOf(u'\n', i);
            i = end < 0 ? size : end;
            code += u' ';
            continue;
        }
        if (c == u'/' && i + 1 < size && text[i + 1] == u'*') {
            if (const qsizetype opening = executableOpening(text, i)) {
                executable = true;
                i += opening;
            } else {
                const qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
                i = end < 0 ? size : end + 2;
            }
            code += u' ';
            continue;
        }
        if (executable && c == u'*' && i + 1 < size && text[i + 1] == u'/') {
            executable = false;
            i += 2;
            code += u' ';
            continue;
        }
        code += c;
        ++i;
    }
    return code;
}

qsizetype pastBlanks(const QString &code, qsizetype at)
{
    while (at < code.size() && code[at].isSpace())
        ++at;
    return at;
}

// The first call in `code` for which `judge` (the upper-cased name and the place of its
// opening parenthesis) has an answer: a word followed by "(", whatever stands before it, so
// that a qualified name ("mariadb_schema.LOAD_FILE") counts as well.
template<typename Judge>
std::optional<QString> firstCall(const QString &code, Judge judge)
{
    const qsizetype size = code.size();
    for (qsizetype i = 0; i < size;) {
        if (!isWordCharacter(code[i])) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < size && isWordCharacter(code[end]))
            ++end;
        const QString word = code.mid(i, end - i).toUpper();
        i = end;
        const qsizetype open = pastBlanks(code, end);
        if (open >= size || code[open] != u'(')
            continue;
        if (auto answer = judge(word, open))
            return answer;
    }
    return std::nullopt;
}

std::optional<QString> sessionChangeInCode(const QString &code)
{
    if (code.contains(QLatin1String(":=")))
        return QStringLiteral("it assigns a user variable");
    // Named locks, and the locking service's, are held until the session releases them.
    static const QStringList locks{QStringLiteral("GET_LOCK"), QStringLiteral("RELEASE_LOCK"),
                                   QStringLiteral("RELEASE_ALL_LOCKS"), QStringLiteral("SERVICE_GET_READ_LOCKS"),
                                   QStringLiteral("SERVICE_GET_WRITE_LOCKS"), QStringLiteral("SERVICE_RELEASE_LOCKS")};
    return firstCall(code, [&](const QString &word, qsizetype open) -> std::optional<QString> {
        if (locks.contains(word))
            return QStringLiteral("it calls ") + word;
        // Without an argument it only reads.
        if (word == QLatin1String("LAST_INSERT_ID")) {
            const qsizetype argument = pastBlanks(code, open + 1);
            if (argument < code.size() && code[argument] != u')')
                return QStringLiteral("it sets LAST_INSERT_ID");
        }
        return std::nullopt;
    });
}

std::optional<QString> outsideCallInCode(const QString &code)
{
    // LOAD_FILE reads a file of the server's host. The rest are MySQL's families that change
    // replication, server-wide tokens or the keyring, or read and set the audit log.
    static const QStringList families{QStringLiteral("GROUP_REPLICATION_"), QStringLiteral("ASYNCHRONOUS_CONNECTION_FAILOVER_"),
                                      QStringLiteral("VERSION_TOKENS_"), QStringLiteral("KEYRING_KEY_"),
                                      QStringLiteral("AUDIT_LOG_")};
    return firstCall(code, [&](const QString &word, qsizetype) -> std::optional<QString> {
        if (word == QLatin1String("LOAD_FILE")
            || std::any_of(families.cbegin(), families.cend(), [&](const QString &family) { return word.startsWith(family); }))
            return word;
        return std::nullopt;
    });
}

// The first answer of `inCode` under any reading of `text`'s quotes: the session's sql_mode
// decides whether a backslash escapes inside quotes (not under NO_BACKSLASH_ESCAPES, nor in
// ANSI_QUOTES names), and a text can change it for itself (SET STATEMENT ... FOR).
std::optional<QString> inAnyReading(const QString &text, std::optional<QString> (*inCode)(const QString &))
{
    static constexpr std::array<std::pair<bool, bool>, 3> readings{{{true, true}, {true, false}, {false, false}}};
    for (const auto &[inSingleQuotes, inDoubleQuotes] : readings)
        if (auto answer = inCode(codeOf(text, inSingleQuotes, inDoubleQuotes)))
            return answer;
    return std::nullopt;
}

} // namespace

QStringList splitMySQLStatements(const QString &text)
{
    QStringList statements;
    QString buffer;
    bool hasCode = false;
    const auto finish = [&] {
        const QString piece = buffer.trimmed();
        if (hasCode && !piece.isEmpty())
            statements.append(piece);
        buffer.clear();
        hasCode = false;
    };
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        const QChar c = text[i];
        if (const qsizetype end = pastQuotedOrComment(text, i); end != i) {
            buffer += QStringView(text).mid(i, end - i);
            // A quote or name is code; so is an executable comment ("/*! ... */", "/*M! ... */").
            if (c == u'\'' || c == u'"' || c == u'`' || executableOpening(text, i) > 0)
                hasCode = true;
            i = end;
            continue;
        }
        if (c == u';') {
            finish();
            ++i;
            continue;
        }
        buffer += c;
        if (!c.isSpace())
            hasCode = true;
        ++i;
    }
    finish();
    return statements;
}

QList<qsizetype> mysqlStatementEnds(const QString &text)
{
    QList<qsizetype> ends;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size;) {
        if (const qsizetype end = pastQuotedOrComment(text, i); end != i) {
            i = end;
            continue;
        }
        if (text[i] == u';')
            ends.append(i);
        ++i;
    }
    return ends;
}

std::optional<QString> mysqlSessionChange(const QString &text)
{
    return inAnyReading(text, sessionChangeInCode);
}

std::optional<QString> mysqlOutsideCall(const QString &text)
{
    return inAnyReading(text, outsideCallInCode);
}

} // namespace vorn
