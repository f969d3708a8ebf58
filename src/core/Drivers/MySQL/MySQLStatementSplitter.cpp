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

// The code of `text` as the server would read it under one way of quoting: every quoted stretch
// becomes one placeholder word, every comment a blank, an executable comment's markers blanks.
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
            i = quotedEnd(text, i, backslashes);
            code += QLatin1String(" 0 ");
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

std::optional<QString> sessionChangeInCode(const QString &code)
{
    if (code.contains(QLatin1String(":=")))
        return QStringLiteral("it assigns a user variable");
    const qsizetype size = code.size();
    const auto pastBlanks = [&](qsizetype at) {
        while (at < size && code[at].isSpace())
            ++at;
        return at;
    };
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
        const qsizetype open = pastBlanks(end);
        if (open >= size || code[open] != u'(')
            continue;
        for (const char *lock : {"GET_LOCK", "RELEASE_LOCK", "RELEASE_ALL_LOCKS"})
            if (word == QLatin1String(lock))
                return QStringLiteral("it calls ") + word;
        // Without an argument it only reads.
        if (word == QLatin1String("LAST_INSERT_ID")) {
            const qsizetype argument = pastBlanks(open + 1);
            if (argument < size && code[argument] != u')')
                return QStringLiteral("it sets LAST_INSERT_ID");
        }
    }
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
    // The session's sql_mode decides whether a backslash escapes inside quotes (not under
    // NO_BACKSLASH_ESCAPES, nor in ANSI_QUOTES names), and a text can change it for itself (SET
    // STATEMENT ... FOR): every reading is scanned, and a change under any of them counts.
    static constexpr std::array<std::pair<bool, bool>, 3> readings{{{true, true}, {true, false}, {false, false}}};
    for (const auto &[inSingleQuotes, inDoubleQuotes] : readings)
        if (auto change = sessionChangeInCode(codeOf(text, inSingleQuotes, inDoubleQuotes)))
            return change;
    return std::nullopt;
}

} // namespace vorn
