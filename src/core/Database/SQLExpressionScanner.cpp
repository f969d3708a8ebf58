/*
 * Checks that an SQL fragment stays one expression by walking it from left to right, without
 * building a parse tree. The dialect picks a set of Syntax flags, and scan() uses them to decide
 * which characters open a quote, a bracket or a comment. The skip helpers return the index after a
 * quoted stretch, so nothing inside it is tested as punctuation. The two require methods turn a
 * false result into a DatabaseError.
 */
#include "Database/SQLExpressionScanner.h"

#include "Database/DatabaseError.h"

#include <vector>

namespace vorn {

namespace {

struct Syntax {
    bool backslashEscapes = false; // in '…' and "…"
    bool backticks = false;        // `…` with `` inside
    bool squareQuotes = false;     // SQLite's […]
    bool squareBrackets = false;   // PostgreSQL's array subscripts and types
    bool escapeStrings = false;    // PostgreSQL's E'…'
    bool dollarQuotes = false;     // PostgreSQL's $tag$…$tag$
    bool hashComments = false;     // MySQL's # …
    bool dashNeedsSpace = false;   // MySQL: "--" opens a comment only before a space or control
};

bool isIdentifierChar(QChar c)
{
    // Past ASCII everything counts, surrogate halves included, since the test sees one UTF-16 unit
    // at a time.
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c.unicode() >= 0x80;
}

// The end of the quoted text opened at `start` (the index past its closing quote), or -1.
qsizetype skipQuoted(QStringView text, qsizetype start, bool escapes)
{
    const QChar quote = text[start];
    for (qsizetype i = start + 1; i < text.size(); ++i) {
        if (escapes && text[i] == u'\\') {
            // The escaped character is stepped over, so \' does not close the string; a backslash
            // that ends the text leads to -1.
            ++i;
            continue;
        }
        if (text[i] != quote)
            continue;
        // A doubled quote is a literal one: in 'it''s' the quotes at 3 and 4 are skipped together
        // and the one at 6 closes, giving 7.
        if (i + 1 < text.size() && text[i + 1] == quote) {
            ++i;
            continue;
        }
        return i + 1;
    }
    return -1;
}

// At a '$' that opens a dollar quote: the index past its closing tag, -1 when it never closes,
// or `start` when the '$' opens no quote (a parameter such as $1).
qsizetype skipDollarQuoted(QStringView text, qsizetype start)
{
    qsizetype end = start + 1;
    while (end < text.size() && text[end] != u'$' && isIdentifierChar(text[end]))
        ++end;
    if (end >= text.size() || text[end] != u'$' || (end > start + 1 && text[start + 1].isDigit()))
        return start;
    // The tag includes both dollars: for $a$x$a$ it is $a$, found again at 4, so the result is 7.
    const QStringView tag = text.mid(start, end - start + 1);
    const qsizetype close = text.indexOf(tag, end + 1);
    return close < 0 ? -1 : close + tag.size();
}

bool scan(QStringView text, const Syntax &syntax)
{
    std::vector<QChar> closers;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        if (c == u'\'' || c == u'"' || (c == u'`' && syntax.backticks)) {
            bool escapes = c != u'`' && syntax.backslashEscapes;
            // The E must stand alone: in date'...' the letter before the e makes it part of a
            // word, so the string is read without backslash escapes.
            if (c == u'\'' && syntax.escapeStrings && i > 0 && (text[i - 1] == u'e' || text[i - 1] == u'E')
                && (i < 2 || !isIdentifierChar(text[i - 2])))
                escapes = true;
            i = skipQuoted(text, i, escapes);
            if (i < 0)
                return false;
            continue;
        }
        if (c == u'[' && syntax.squareQuotes) {
            const qsizetype close = text.indexOf(u']', i + 1);
            if (close < 0)
                return false;
            i = close + 1;
            continue;
        }
        // A '$' right after an identifier character belongs to that name, as in a$b$.
        if (c == u'$' && syntax.dollarQuotes && (i == 0 || !isIdentifierChar(text[i - 1]))) {
            const qsizetype end = skipDollarQuoted(text, i);
            if (end < 0)
                return false;
            if (end > i) {
                i = end;
                continue;
            }
        }
        if (c == u'-' && next == u'-') {
            // The end of the text counts as a space, so a trailing "--" is a comment, while 5--3
            // passes for MySQL.
            const QChar after = i + 2 < text.size() ? text[i + 2] : QChar(u' ');
            if (!syntax.dashNeedsSpace || after.isSpace() || after.unicode() < 0x20)
                return false;
        }
        if ((c == u'#' && syntax.hashComments) || (c == u'/' && next == u'*') || c == u';')
            return false;
        // The stack holds the closers still due, and a comma passes only while one is:
        // numeric(10,2) is one fragment, 1, 2 is not.
        if (c == u'(' || (c == u'[' && syntax.squareBrackets)) {
            closers.push_back(c == u'(' ? QChar(u')') : QChar(u']'));
        } else if (c == u')' || (c == u']' && syntax.squareBrackets)) {
            if (closers.empty() || closers.back() != c)
                return false;
            closers.pop_back();
        } else if (c == u',' && closers.empty()) {
            return false;
        }
        ++i;
    }
    return closers.empty();
}

} // namespace

bool SQLExpressionScanner::isSingleExpression(QStringView text, SQLDialect dialect)
{
    switch (dialect) {
    case SQLDialect::sqlite:
        return scan(text, {.backticks = true, .squareQuotes = true});
    case SQLDialect::postgresql:
        return scan(text, {.squareBrackets = true, .escapeStrings = true, .dollarQuotes = true});
    default: {
        Syntax syntax{.backslashEscapes = true, .backticks = true, .hashComments = true, .dashNeedsSpace = true};
        if (!scan(text, syntax))
            return false;
        // The text '\', 1, ' is one string with escapes; without them the string ends at the
        // second quote and a top-level comma follows, so it is rejected.
        syntax.backslashEscapes = false;
        return scan(text, syntax);
    }
    }
}

void SQLExpressionScanner::requireSingleDefault(const std::optional<QString> &defaultText, SQLDialect dialect)
{
    if (defaultText && !isSingleExpression(*defaultText, dialect))
        throw DatabaseError::configurationError(QStringLiteral("The default must be a single value or expression"));
}

void SQLExpressionScanner::requireSingleType(const QString &typeText, SQLDialect dialect)
{
    if (!isSingleExpression(typeText, dialect))
        throw DatabaseError::configurationError(QStringLiteral("The type must be a single type"));
}

} // namespace vorn
