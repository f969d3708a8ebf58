/*
 * Splits SQL text in one pass over its characters, with a mode that says which quotation or
 * comment the current character is in. A semicolon ends a piece only in plain mode; other
 * characters are copied to the current piece as they are read, so its wording is kept. The finish
 * step stores or discards a piece, at each such semicolon and once more at the end of the text.
 * firstWord is a separate scan over a single statement and skips comments by the same nesting
 * rule.
 */
#include "Drivers/PostgreSQL/PostgreSQLStatementSplitter.h"

namespace vorn {

namespace {
// `escaped` differs from `single` only in that a backslash takes the next character with it.
enum class Mode { plain, single, escaped, doubleQuoted, dollar, lineComment, blockComment };

bool isIdentifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}
} // namespace

QStringList PostgreSQLStatementSplitter::split(const QString &text)
{
    QStringList statements;
    QString current;
    // Set by the first character that is neither white space nor part of a comment. In "a; -- x"
    // the second piece never sets it, so only "a" is returned.
    bool hasCode = false;
    Mode mode = Mode::plain;
    QString tag;
    int depth = 0;
    const qsizetype n = text.size();
    // Gives a null character past the end, so looking one character ahead needs no bounds check.
    auto at = [&](qsizetype i) { return i < n ? text[i] : QChar(); };
    auto finish = [&] {
        const QString statement = current.trimmed();
        if (hasCode && !statement.isEmpty())
            statements.append(statement);
        current.clear();
        hasCode = false;
    };

    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        switch (mode) {
        case Mode::dollar:
            current += c;
            // The tag is kept with both dollar signs, so $b$ does not close a quotation opened by
            // $a$. The first dollar sign is already copied, hence mid(1); for a tag of 3
            // characters i moves on by 2 and the loop adds the last step.
            if (c == QLatin1Char('$') && QStringView(text).mid(i).startsWith(tag)) {
                current += QStringView(tag).mid(1);
                i += tag.size() - 1;
                mode = Mode::plain;
            }
            continue;
        case Mode::single:
        case Mode::escaped:
            current += c;
            // The next character is copied without being looked at, so the quote in \' does not
            // end the string.
            if (mode == Mode::escaped && c == QLatin1Char('\\') && i + 1 < n) {
                current += text[++i];
            } else if (c == QLatin1Char('\'')) {
                // Two quotes in a row are one quote inside the string, so both are copied and the
                // mode stays.
                if (at(i + 1) == QLatin1Char('\''))
                    current += text[++i];
                else
                    mode = Mode::plain;
            }
            continue;
        case Mode::doubleQuoted:
            current += c;
            // A doubled quote needs no case of its own: the first one closes the name and the
            // second reopens it at once, with nothing between them to misread.
            if (c == QLatin1Char('"'))
                mode = Mode::plain;
            continue;
        case Mode::lineComment:
            current += c;
            // The server ends a line comment at either line break.
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
                mode = Mode::plain;
            continue;
        case Mode::blockComment:
            current += c;
            if (c == QLatin1Char('/') && at(i + 1) == QLatin1Char('*')) {
                current += text[++i];
                ++depth;
            } else if (c == QLatin1Char('*') && at(i + 1) == QLatin1Char('/')) {
                current += text[++i];
                if (--depth == 0)
                    mode = Mode::plain;
            }
            continue;
        case Mode::plain:
            break;
        }

        if (c == QLatin1Char(';')) {
            finish();
            continue;
        }
        if (c == QLatin1Char('-') && at(i + 1) == QLatin1Char('-')) {
            current += c;
            current += text[++i];
            mode = Mode::lineComment;
            continue;
        }
        if (c == QLatin1Char('/') && at(i + 1) == QLatin1Char('*')) {
            current += c;
            current += text[++i];
            mode = Mode::blockComment;
            depth = 1;
            continue;
        }
        // Comment openers and semicolons have left the loop body by now, so they never count as
        // code.
        if (!c.isSpace())
            hasCode = true;
        current += c;
        if (c == QLatin1Char('\'')) {
            // The E must stand alone as a prefix. In LIKE'a' the quote also follows an E, but the
            // K before it shows that the E ends a longer word, so the string is an ordinary one.
            const bool escapePrefix = i >= 1 && (text[i - 1] == QLatin1Char('E') || text[i - 1] == QLatin1Char('e')) &&
                                      (i < 2 || !isIdentifierChar(text[i - 2]));
            mode = escapePrefix ? Mode::escaped : Mode::single;
        } else if (c == QLatin1Char('"')) {
            mode = Mode::doubleQuoted;
        } else if (c == QLatin1Char('$')) {
            // Looks for the second dollar sign of an opening tag. $$ gives an empty tag name; a
            // parameter such as "$1 " meets a blank instead and stays plain text.
            qsizetype end = i + 1;
            while (end < n && (text[end].isLetterOrNumber() || text[end] == QLatin1Char('_')))
                ++end;
            if (end < n && text[end] == QLatin1Char('$')) {
                tag = text.mid(i, end - i + 1);
                current += QStringView(tag).mid(1);
                i = end;
                mode = Mode::dollar;
            }
        }
    }
    // The last statement needs no semicolon, and an unclosed quotation or comment is also stored
    // from here if it holds code.
    finish();
    return statements;
}

QString PostgreSQLStatementSplitter::firstWord(const QString &statement)
{
    const qsizetype n = statement.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = statement[i];
        if (c.isSpace() || c == QLatin1Char('(')) {
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && statement[i + 1] == QLatin1Char('-')) {
            // The server ends a line comment at either line break.
            while (i < n && statement[i] != QLatin1Char('\n') && statement[i] != QLatin1Char('\r'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && statement[i + 1] == QLatin1Char('*')) {
            // Starts at 0 because the loop reads the opening marker again and raises it to 1. A
            // comment that never closes runs to the end and leaves an empty word.
            int depth = 0;
            while (i < n) {
                if (statement[i] == QLatin1Char('/') && i + 1 < n && statement[i + 1] == QLatin1Char('*')) {
                    ++depth;
                    i += 2;
                } else if (statement[i] == QLatin1Char('*') && i + 1 < n && statement[i + 1] == QLatin1Char('/')) {
                    i += 2;
                    if (--depth == 0)
                        break;
                } else {
                    ++i;
                }
            }
        } else {
            break;
        }
    }
    qsizetype end = i;
    while (end < n && isIdentifierChar(statement[end]))
        ++end;
    return statement.mid(i, end - i).toUpper();
}

} // namespace vorn
