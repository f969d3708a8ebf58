#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

class QTextDocument;

namespace vorn {

class Theme;

// Recognising, laying out, minifying and colouring the JSON texts of Quick Look. Pure
// functions; whatever does not parse stays exactly as it was. The layout and the minified form
// keep every string and number token as written (escapes, digits, exponents), so a value the
// user did not touch comes back unchanged and a big integer or a decimal keeps its digits.
namespace QuickLookJSON {

bool looksLikeJSON(const QString &text);
bool shouldHighlightAsJSON(const QString &text);
// Two spaces a level, `"key" : value`, the keys of every object sorted.
QString prettyJSON(const QString &text);
// Insignificant white space removed; members in the order written.
QString compactJSON(const QString &text);

enum class TokenKind { keyString, valueString, number, literal, colon, symbol };
struct TokenSpan {
    // In UTF-16 units of the text.
    int start = 0;
    int length = 0;
    TokenKind kind = TokenKind::symbol;
    friend bool operator==(const TokenSpan &, const TokenSpan &) = default;
};

// The colouring scan over user-perceived characters, as spans of the text's UTF-16 units.
QList<TokenSpan> tokenSpans(const QString &text);

QColor keyStringColour(bool dark);
QColor valueStringColour(bool dark);

// Colours `document` (which holds `text`) by the spans, in one edit block, over the base colour
// already set.
void applyJSONSyntaxHighlighting(QTextDocument *document, const QString &text, const Theme &theme, const QColor &keyString,
                                 const QColor &valueString);

} // namespace QuickLookJSON

} // namespace vorn
