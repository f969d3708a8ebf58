#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

#include <optional>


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

// Colours a document by the spans of its whole text. Colours are layout formats, so they take no
// part in the text's undo history and only the blocks whose colours changed are laid out again.
class Highlighter final : public QSyntaxHighlighter {
public:
    explicit Highlighter(QTextDocument *document);

    // Scans `text` (the document's whole text) again, or clears the colours when it is not JSON.
    void apply(const QString &text, bool asJSON, const Theme &theme, const QColor &keyString, const QColor &valueString);
    const QList<TokenSpan> &spans() const { return spans_; }

protected:
    void highlightBlock(const QString &text) override;

private:
    QList<TokenSpan> spans_;
    QTextCharFormat formats_[6];
};

} // namespace QuickLookJSON

} // namespace vorn
