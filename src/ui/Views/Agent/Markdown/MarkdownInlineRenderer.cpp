/*
 * Turns a string of inline markdown into an AttributedText, and measures and draws the chips that
 * stand for inline code. render searches the same source string with one pattern after another,
 * claims the span of an accepted match in a shared DisjointSpans, then sorts the matches and joins
 * them with the plain text between. Replacement text is not searched again, so markers inside a
 * match stay as typed. A chip's data is stored in its character format and read back when the
 * document measures or draws it, so install must have run on a document before it lays out such
 * text.
 */
#include "Views/Agent/Markdown/MarkdownInlineRenderer.h"

#include "Shared/Palette.h"
#include "Utilities/DisjointSpans.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace vorn {

// Walks the formats, not the string: characters outside every range would not be inserted, hence
// the rule that the ranges cover the whole string.
void AttributedText::insert(QTextCursor &cursor) const
{
    for (const auto &range : formats)
        cursor.insertText(string.mid(range.start, range.length), range.format);
}

// Ranges are half open: with ranges 0 to 2 and 2 to 3, position 2 gets the second format. The end
// position, or any other outside the ranges, gives a default format.
QTextCharFormat AttributedText::formatAt(qsizetype position) const
{
    for (const auto &range : formats) {
        if (position >= range.start && position < range.start + range.length)
            return range.format;
    }
    return {};
}

namespace MarkdownInlineRenderer {
namespace {

// A match in source positions, markers included, with the text that takes its place.
struct InlineMatch {
    qsizetype start = 0;
    qsizetype length = 0;
    AttributedText replacement;
};

// The index runs from 0 to 5 and is also the precedence: link, three stars, two stars, one star,
// strikethrough, code. The lookarounds of the one-star pattern keep it from using a star of a
// longer run as its marker.
const QRegularExpression &pattern(int index)
{
    // Compiled once for the process; plain options, so "." stops at a line break.
    static const QRegularExpression patterns[] = {
        QRegularExpression(QStringLiteral(R"(\[([^\]]+)\]\(([^)]+)\))")),
        QRegularExpression(QStringLiteral(R"(\*{3}(.+?)\*{3})")),
        QRegularExpression(QStringLiteral(R"(\*{2}(.+?)\*{2})")),
        QRegularExpression(QStringLiteral(R"((?<!\*)\*(?!\*)(.+?)(?<!\*)\*(?!\*))")),
        QRegularExpression(QStringLiteral(R"(~~(.+?)~~)")),
        QRegularExpression(QStringLiteral(R"(`([^`]+)`)")),
    };
    return patterns[index];
}

AttributedText single(const QString &text, const QTextCharFormat &format)
{
    AttributedText result;
    result.string = text;
    result.formats.append({0, int(text.size()), format});
    return result;
}

QFont boldFont(const QFont &base)
{
    QFont font = base;
    font.setWeight(QFont::Bold);
    return font;
}

QFont italicFont(const QFont &base)
{
    QFont font = base;
    font.setItalic(true);
    return font;
}

} // namespace

// A relative address has an empty scheme and is refused as well. The text field asks again before
// it opens or copies a link, so both places share this one rule.
bool isOpenableLink(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https" || scheme == u"mailto";
}

AttributedText render(const QString &text, const QFont &font, const QColor &color)
{
    QTextCharFormat base;
    base.setFont(font);
    base.setForeground(color);

    QList<InlineMatch> matches;
    DisjointSpans taken;
    // The claimed span is the whole match, not just the captured text, so a later pattern cannot
    // reuse the markers.
    const auto accept = [&](const QRegularExpressionMatch &match, AttributedText replacement) {
        taken.take(match.capturedStart(0), match.capturedLength(0));
        matches.append({match.capturedStart(0), match.capturedLength(0), std::move(replacement)});
    };

    // Links need no overlap check: they come first, and matches of one global search never overlap
    // each other.
    for (auto it = pattern(0).globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        QTextCharFormat link = base;
        link.setForeground(Palette::shared().color(NamedColor::controlAccent));
        link.setFontUnderline(true);
        // Strict parsing makes a malformed address invalid; the label then keeps the link colours
        // but has no anchor to click.
        const QUrl url(match.captured(2), QUrl::StrictMode);
        if (isOpenableLink(url)) {
            link.setAnchor(true);
            link.setAnchorHref(url.toString());
        }
        accept(match, single(match.captured(1), link));
    }

    // In "***x***" the first call claims 0 to 7; the two-star pattern then finds "***x**" at 0,
    // which overlaps and is skipped.
    const auto collect = [&](int index, const QTextCharFormat &format) {
        for (auto it = pattern(index).globalMatch(text); it.hasNext();) {
            const auto match = it.next();
            if (taken.overlaps(match.capturedStart(0), match.capturedLength(0)))
                continue;
            accept(match, single(match.captured(1), format));
        }
    };
    QTextCharFormat boldItalic = base;
    boldItalic.setFont(italicFont(boldFont(font)));
    collect(1, boldItalic);
    QTextCharFormat bold = base;
    bold.setFont(boldFont(font));
    collect(2, bold);
    QTextCharFormat italic = base;
    italic.setFont(italicFont(font));
    collect(3, italic);
    QTextCharFormat strike = base;
    strike.setFontStrikeOut(true);
    collect(4, strike);

    QFont codeFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // A font sized in pixels reports a point size of -1, so its pixel size is used as the number
    // instead. The lower bound of 1 keeps the size positive, as setPointSizeF requires.
    const qreal baseSize = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize();
    codeFont.setPointSizeF(std::max<qreal>(1, baseSize - 1));
    codeFont.setWeight(QFont::Normal);
    for (auto it = pattern(5).globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        if (taken.overlaps(match.capturedStart(0), match.capturedLength(0)))
            continue;
        QTextCharFormat chip = InlineCodeAttachmentCell::format(match.captured(1), codeFont, font);
        // In a merge the base wins where both formats set a property, so the object type and
        // alignment are set after it. The chip's own properties survive because the base does not
        // have them.
        chip.merge(base);
        chip.setObjectType(InlineCodeAttachmentCell::objectType);
        chip.setVerticalAlignment(QTextCharFormat::AlignBaseline);
        accept(match, single(QString(QChar::ObjectReplacementCharacter), chip));
    }

    // Matches were gathered pattern by pattern, so they are not yet in text order, which the
    // assembly below relies on.
    std::sort(matches.begin(), matches.end(), [](const InlineMatch &a, const InlineMatch &b) { return a.start < b.start; });

    // Assemble front to back: the matches are disjoint, so the text between them keeps the base.
    AttributedText result;
    result.lineSpacing = 6;
    result.string.reserve(text.size());
    qsizetype position = 0;
    // The range starts at the length reached so far, which keeps the ranges adjoining; empty parts
    // are dropped so no range has zero length.
    const auto append = [&](const QString &part, const QTextCharFormat &format) {
        if (part.isEmpty())
            return;
        result.formats.append({int(result.string.size()), int(part.size()), format});
        result.string += part;
    };
    // For "a **b** c" the match starts at 2 with length 5: "a " is added in the base format, "b"
    // in bold, and position moves to 7. The tail " c" follows after the loop, giving "a b c".
    for (const InlineMatch &match : matches) {
        append(text.mid(position, match.start - position), base);
        for (const auto &range : match.replacement.formats)
            append(match.replacement.string.mid(range.start, range.length), range.format);
        position = match.start + match.length;
    }
    append(text.mid(position), base);
    return result;
}

} // namespace MarkdownInlineRenderer

QTextCharFormat InlineCodeAttachmentCell::format(const QString &text, const QFont &codeFont, const QFont &lineFont)
{
    QTextCharFormat format;
    format.setObjectType(objectType);
    format.setProperty(textProperty, text);
    format.setProperty(codeFontProperty, codeFont);
    format.setProperty(lineFontProperty, lineFont);
    return format;
}

// The document is the handler's parent and deletes it, so callers keep no pointer.
void InlineCodeAttachmentCell::install(QTextDocument *document)
{
    auto *handler = new InlineCodeAttachmentCell(document);
    document->documentLayout()->registerHandler(objectType, handler);
}

// A code width of 41.3 gives 42 + 10 = 52. The 10 is the 5 pixel inset that drawObject leaves on
// the left and the same on the right, so change both together.
QSizeF InlineCodeAttachmentCell::cellSize(const QString &text, const QFont &codeFont, const QFont &lineFont)
{
    const QFontMetricsF code(codeFont);
    const QFontMetricsF line(lineFont);
    return {std::ceil(code.horizontalAdvance(text)) + 10, std::ceil(line.ascent() + line.descent() + 3)};
}

QSizeF InlineCodeAttachmentCell::intrinsicSize(QTextDocument *, int, const QTextFormat &format)
{
    return cellSize(format.property(textProperty).toString(), format.property(codeFontProperty).value<QFont>(),
                    format.property(lineFontProperty).value<QFont>());
}

// The palette is read at every draw, so a switch between light and dark needs only a repaint. The
// painter is shared with the rest of the document, hence the save and restore around the pen, font
// and render hint.
void InlineCodeAttachmentCell::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *, int,
                                          const QTextFormat &format)
{
    const bool dark = Palette::shared().isDarkMode();
    const QString text = format.property(textProperty).toString();
    const QFont codeFont = format.property(codeFontProperty).value<QFont>();

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The layout sets the chip on the baseline by the font's descent; the chip hangs 1.5 lower.
    const QRectF frame = rect.translated(0, 1.5);
    QPainterPath path;
    // The half pixel inset keeps the outline inside the frame instead of straddling its edge.
    path.addRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    painter->fillPath(path, dark ? Palette::white(0.06) : QColor(Qt::white));
    painter->setPen(QPen(dark ? Palette::white(0.12) : Palette::black(0.1), 0.5));
    painter->drawPath(path);

    const QFontMetricsF metrics(codeFont);
    const QSizeF size(metrics.horizontalAdvance(text), metrics.height());
    // Centres the code vertically: in a frame 18 high, text 14 high starts 2 below the top. The
    // extra pixel of width leaves room for rounding.
    const QRectF textRect(frame.left() + 5, frame.top() + (frame.height() - size.height()) * 0.5, size.width() + 1, size.height());
    painter->setFont(codeFont);
    painter->setPen(Palette::shared().color(NamedColor::secondaryLabel));
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter->restore();
}

} // namespace vorn
