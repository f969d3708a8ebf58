/*
 * Turns array text into a list of optional strings and back, where an empty optional stands for
 * SQL NULL. Reading strips one outer pair of brackets, then scans character by character, one pass
 * of the outer loop per comma-separated element. Writing quotes each non-null element and escapes
 * quotes and backslashes, which the reader undoes, so a written list parses back to the same
 * elements. Neither direction keeps state between calls.
 */
#include "Drivers/PostgreSQL/PostgreSQLArrayLiteral.h"

namespace vorn {

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') ||
           c == QLatin1Char('\f') || c == QLatin1Char('\v');
}

} // namespace

std::optional<PostgreSQLArrayLiteral::Elements> PostgreSQLArrayLiteral::parse(QStringView text)
{
    QStringView body = text.trimmed();
    if ((body.startsWith(QLatin1Char('[')) && body.endsWith(QLatin1Char(']'))) ||
        (body.startsWith(QLatin1Char('{')) && body.endsWith(QLatin1Char('}'))))
        body = body.mid(1, body.size() - 2).trimmed();
    Elements elements;
    if (body.isEmpty())
        return elements;

    qsizetype i = 0;
    const qsizetype n = body.size();
    // The bound includes n so that text ending in a comma gets one more pass, which finds an empty
    // element and drops it: "1," gives just "1".
    while (i <= n) {
        // One element, up to the next comma outside quotes.
        QString element;
        bool quoted = false;
        bool sawQuote = false;
        bool escapedAny = false;
        qsizetype lastKept = -1; // length of `element` up to its last character that was quoted or escaped
        while (i < n) {
            const QChar c = body[i];
            if (quoted) {
                if (c == QLatin1Char('\\') && i + 1 < n) {
                    element += body[i + 1];
                    i += 2;
                } else if (c == QLatin1Char('"')) {
                    quoted = false;
                    ++i;
                } else {
                    element += c;
                    ++i;
                }
                // Also runs for the closing quote, so blanks inside quotes survive the trimming
                // below: in "a " followed by a blank, the mark stays at 2 and only the third
                // character goes.
                lastKept = element.size();
                continue;
            }
            if (c == QLatin1Char(','))
                break;
            if (c == QLatin1Char('{') || c == QLatin1Char('}'))
                return std::nullopt;
            if (c == QLatin1Char('"')) {
                quoted = true;
                sawQuote = true;
                lastKept = element.size();
                ++i;
                continue;
            }
            if (c == QLatin1Char('\\') && i + 1 < n) {
                element += body[i + 1];
                escapedAny = true;
                lastKept = element.size();
                i += 2;
                continue;
            }
            // Leading blanks are skipped only before any content; later ones are kept for now,
            // since "a b" needs its inner blank.
            if (isBlank(c) && element.isEmpty() && !sawQuote) {
                ++i;
                continue;
            }
            element += c;
            ++i;
        }
        if (quoted)
            return std::nullopt;
        // Blanks after the last quoted or escaped character are not part of the element.
        qsizetype end = element.size();
        while (end > lastKept && end > 0 && isBlank(element[end - 1]))
            --end;
        element.truncate(std::max(end, lastKept));
        // Quoting or escaping makes an element literal: NULL, "NULL", , "" gives a null, the text
        // NULL and an empty string, while the bare gap adds nothing.
        if (sawQuote || escapedAny)
            elements.append(element);
        else if (element.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
            elements.append(std::nullopt);
        else if (!element.isEmpty())
            elements.append(element);
        ++i; // past the comma (or the end)
    }
    return elements;
}

QString PostgreSQLArrayLiteral::write(const Elements &elements)
{
    QString text = QStringLiteral("{");
    for (qsizetype i = 0; i < elements.size(); ++i) {
        if (i > 0)
            text += QLatin1Char(',');
        if (!elements[i]) {
            text += QLatin1String("NULL");
            continue;
        }
        // Quotes keep the text NULL apart from a null and an empty string from a gap; a"b is
        // written as "a\"b".
        text += QLatin1Char('"');
        for (const QChar c : *elements[i]) {
            if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
                text += QLatin1Char('\\');
            text += c;
        }
        text += QLatin1Char('"');
    }
    return text + QLatin1Char('}');
}

} // namespace vorn
