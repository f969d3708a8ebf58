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
}

void MarkdownTextField::setAttributedText(const AttributedText &text)
{
    QTextDocument *doc = document();
    doc->clear();
    QTextCursor cursor(doc);
    QTextBlockFormat block;
    if (text.lineSpacing > 0)
        block.setLineHeight(text.lineSpacing, QTextBlockFormat::LineDistanceHeight);
    cursor.setBlockFormat(block);
    // Line breaks inside one block stay soft so the text is one paragraph as in the reply.
    AttributedText copy = text;
    copy.string.replace(u'\n', QChar::LineSeparator);
    copy.insert(cursor);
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

int MarkdownTextField::heightForWidth(int width) const
{
    QTextDocument *doc = document();
    const qreal previous = doc->textWidth();
    doc->setTextWidth(width);
    const int height = int(std::ceil(doc->size().height()));
    doc->setTextWidth(previous);
    return height;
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

void MarkdownTextField::resizeEvent(QResizeEvent *event)
{
    QTextBrowser::resizeEvent(event);
    // The text rewrapped at the new width: the layout asks for the new height.
    if (event->oldSize().width() != event->size().width())
        updateGeometry();
}

void MarkdownTextField::contentChanged()
{
    updateGeometry();
}

} // namespace vorn
