#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QString>
#include <QTextCharFormat>
#include <QTextLayout>
#include <QTextObjectInterface>

class QTextCursor;
class QTextDocument;

namespace vorn {

// Rendered inline markdown: the visible text and the character format of every part of it.
// A code chip is one object-replacement character whose format carries the chip's values.
struct AttributedText {
    QString string;
    QList<QTextLayout::FormatRange> formats;  // in text order, covering the whole string
    qreal lineSpacing = 0;                     // extra pixels between lines

    // Inserts the text at the cursor, each run in its format.
    void insert(QTextCursor &cursor) const;
    // The format at a UTF-16 position of `string`.
    QTextCharFormat formatAt(qsizetype position) const;
};

// Inline markdown (links, emphasis, strikethrough, inline code) as styled text. Six patterns in
// a fixed precedence; a later pattern only takes matches that overlap no earlier one. Links get
// a target only for http, https and mailto URLs: any other scheme (file:, the app's own URLs)
// would let model output reach local files or app callbacks, so those stay styled text.
namespace MarkdownInlineRenderer {
AttributedText render(const QString &text, const QFont &font, const QColor &color);
// Whether a link may be opened: http, https and mailto only.
bool isOpenableLink(const QUrl &url);
} // namespace MarkdownInlineRenderer

// The small rounded chip inline code is drawn as: a custom object of a QTextDocument.
// The chip's text, code font and the surrounding line's font travel in its character format.
class InlineCodeAttachmentCell final : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    static constexpr int objectType = QTextFormat::UserObject + 41;
    enum Property { textProperty = QTextFormat::UserProperty + 41, codeFontProperty, lineFontProperty };

    // The character format of one chip.
    static QTextCharFormat format(const QString &text, const QFont &codeFont, const QFont &lineFont);
    // Registers the chip's drawing on a document (once per document).
    static void install(QTextDocument *document);

    // Width: the code's width rounded up, plus 10; height: the line font's height plus 3.
    static QSizeF cellSize(const QString &text, const QFont &codeFont, const QFont &lineFont);

    QSizeF intrinsicSize(QTextDocument *doc, int posInDocument, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int posInDocument,
                    const QTextFormat &format) override;

private:
    using QObject::QObject;
};

} // namespace vorn
