#include "Views/Agent/Markdown/MarkdownTextField.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QResizeEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

namespace vorn {

void configureForMarkdownDisplay(QTextBrowser *field)
{
    field->setReadOnly(true);
    field->setOpenLinks(false);
    field->setOpenExternalLinks(false);
    field->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByMouse);
    field->setFrameShape(QFrame::NoFrame);
    field->setAutoFillBackground(false);
    field->viewport()->setAutoFillBackground(false);
    // A palette rather than a style sheet: a reply makes hundreds of these, and style sheets are slow.
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(palette);
    field->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    field->setLineWrapMode(QTextEdit::WidgetWidth);
    field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field->document()->setDocumentMargin(0);
    // Shown text is never edited: no undo steps to keep.
    field->document()->setUndoRedoEnabled(false);
    field->setContentsMargins(0, 0, 0, 0);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    field->setSizePolicy(policy);
    InlineCodeAttachmentCell::install(field->document());
}

MarkdownTextField::MarkdownTextField(QWidget *parent) : QTextBrowser(parent)
{
    configureForMarkdownDisplay(this);
    connect(this, &QTextBrowser::anchorClicked, this, [](const QUrl &url) {
        if (MarkdownInlineRenderer::isOpenableLink(url))
            QDesktopServices::openUrl(url);
    });
    // Any change to the text or its formats can change its height.
    connect(document(), &QTextDocument::contentsChanged, this, [this] { forgetHeights(); });
}

void MarkdownTextField::setAttributedText(const AttributedText &text)
{
    QTextDocument *doc = document();
    doc->clear();
    QTextCursor cursor(doc);
    // One edit: the document is laid out once for the whole text, not once per run.
    cursor.beginEditBlock();
    QTextBlockFormat block;
    if (text.lineSpacing > 0)
        block.setLineHeight(text.lineSpacing, QTextBlockFormat::LineDistanceHeight);
    cursor.setBlockFormat(block);
    // Line breaks inside one block stay soft so the text is one paragraph as in the reply.
    AttributedText copy = text;
    copy.string.replace(u'\n', QChar::LineSeparator);
    copy.insert(cursor);
    cursor.endEditBlock();
    contentChanged();
}

void MarkdownTextField::setPlainContent(const QString &text, const QTextCharFormat &format)
{
    QTextDocument *doc = document();
    doc->clear();
    QTextCursor cursor(doc);
    cursor.insertText(text, format);
    contentChanged();
}

void MarkdownTextField::appendPlainContent(QStringView text, const QTextCharFormat &format)
{
    if (text.isEmpty())
        return;
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text.toString(), format);
    contentChanged();
}

int MarkdownTextField::heightForWidth(int width) const
{
    // Layouts ask for the same widths over and over; each answer costs a layout of the text.
    for (const QSize &known : heights_) {
        if (known.width() == width)
            return known.height();
    }
    QTextDocument *doc = document();
    const qreal previous = doc->textWidth();
    int height = 0;
    if (previous == width) {
        height = int(std::ceil(doc->size().height()));
    } else {
        doc->setTextWidth(width);
        height = int(std::ceil(doc->size().height()));
        doc->setTextWidth(previous);
    }
    if (heights_.size() == 2)
        heights_.remove(0);
    heights_.append({width, height});
    return height;
}

void MarkdownTextField::forgetHeights()
{
    heights_.clear();
}

QSize MarkdownTextField::sizeHint() const
{
    const int width = this->width() > 0 ? this->width() : 400;
    return {int(std::ceil(document()->idealWidth())), heightForWidth(width)};
}

QSize MarkdownTextField::minimumSizeHint() const
{
    return {0, 0};
}

void MarkdownTextField::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        forgetHeights();
    QTextBrowser::changeEvent(event);
}

void MarkdownTextField::resizeEvent(QResizeEvent *event)
{
    QTextBrowser::resizeEvent(event);
    // The text rewrapped at the new width: the layout asks for the new height.
    if (event->oldSize().width() != event->size().width())
        updateGeometry();
}

void MarkdownTextField::contentChanged()
{
    forgetHeights();
    updateGeometry();
}

} // namespace vorn
