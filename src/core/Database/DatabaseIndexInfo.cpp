/*
 * Joins index keys into a comma-separated text and splits such a text back into keys. Splitting
 * cannot simply cut at commas, because a key may be an expression that contains some, so known
 * keys are tried before a scan that tracks brackets and quotes.
 */
#include "Database/DatabaseIndexInfo.h"

#include <algorithm>

namespace vorn {

QString DatabaseIndexInfo::columnsDisplay() const
{
    return columns.join(QLatin1String(", "));
}

QStringList DatabaseIndexInfo::columnsFromDisplay(QStringView text, const QStringList &known)
{
    // Longest first, so that a key that begins another does not cut it short.
    QStringList candidates = known;
    std::sort(candidates.begin(), candidates.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    // Returns the position of the comma or text end that follows the key, or -1 when other text
    // follows. With the known key "name", the text "name_full" stops at "_" and is no match.
    const auto endsKey = [&text](qsizetype at) {
        while (at < text.size() && text[at].isSpace())
            ++at;
        return at == text.size() || text[at] == u',' ? at : qsizetype(-1);
    };
    QStringList keys;
    qsizetype at = 0;
    while (at < text.size()) {
        if (text[at].isSpace() || text[at] == u',') {
            ++at;
            continue;
        }
        qsizetype end = -1;
        for (const QString &key : std::as_const(candidates)) {
            if (!key.isEmpty() && text.mid(at).startsWith(key) && (end = endsKey(at + key.size())) >= 0) {
                keys.append(key);
                break;
            }
        }
        // No known key fits here. An unclosed quote or bracket makes this key run to the end of
        // the text.
        if (end < 0) {
            int depth = 0;
            QChar quote;
            end = at;
            for (; end < text.size(); ++end) {
                const QChar c = text[end];
                if (!quote.isNull()) {
                    if (c == quote) // a doubled quote closes and opens again
                        quote = QChar();
                } else if (c == u'\'' || c == u'"' || c == u'`') {
                    quote = c;
                } else if (c == u'(' || c == u'[') {
                    ++depth;
                } else if ((c == u')' || c == u']') && depth > 0) {
                    --depth;
                } else if (c == u',' && depth == 0) {
                    break;
                }
            }
            keys.append(text.mid(at, end - at).trimmed().toString());
        }
        // Steps over the comma; empty pieces are skipped above, so "a,,b" gives two keys.
        at = end + 1;
    }
    return keys;
}

std::optional<QString> DatabaseIndexInfo::includeColumnsDisplay() const
{
    if (!includeColumns || includeColumns->isEmpty())
        return std::nullopt;
    return includeColumns->join(QLatin1String(", "));
}

} // namespace vorn
