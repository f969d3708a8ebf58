/*
 * Shows a QTextDocument in a plain widget and handles selection, copying and links itself. The
 * setters fill the document and end in contentChanged, which drops the remembered heights and asks
 * for a new layout and repaint. The document has one current layout width, and heightForWidth may
 * leave it at a width other than the widget's, so painting, hit testing and line movement first
 * call layOutAt with the real width. Mouse and keyboard input change cursor_ through setSelection,
 * and painting and copying read it from there.
 */
#include "Views/Agent/Markdown/MarkdownTextField.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrl>

#include <cmath>
#include <utility>

namespace vorn {

MarkdownTextField::MarkdownTextField(QWidget *parent) : QWidget(parent), document_(new QTextDocument(this))
{
    document_->setDocumentMargin(0);
    // Shown text is never edited: no undo steps to keep.
    document_->setUndoRedoEnabled(false);
    document_->setDefaultFont(font());
    QTextOption option = document_->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document_->setDefaultTextOption(option);
    // Must come before any text with code chips is laid out, since the layout needs the handler to
    // know a chip's size.
    InlineCodeAttachmentCell::install(document_);
    // No size yet: the text is laid out once its width is known.
    document_->setPageSize(QSizeF(0, 0));

    setFocusPolicy(Qt::ClickFocus);
    // Without tracking, moves arrive only while a button is held, and the pointer would not change
    // over a link.
    setMouseTracking(true);
#ifndef QT_NO_CURSOR
    setCursor(Qt::IBeamCursor);
#endif
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Replaces the whole text and drops the selection. The block format is set before the text goes
// in, so the single paragraph takes the line spacing.
void MarkdownTextField::setAttributedText(const AttributedText &text)
{
    document_->clear();
    // A null cursor means nothing was selected or clicked since the text was set; the mouse and
    // key handlers test for it and start from a fresh cursor.
    cursor_ = QTextCursor();
    // A document without a page size is not laid out as it is filled: the whole text is laid
    // out once, at the width it is shown at.
    document_->setPageSize(QSizeF(0, 0));
    QTextCursor cursor(document_);
    cursor.beginEditBlock();
    QTextBlockFormat block;
    if (text.lineSpacing > 0)
        block.setLineHeight(text.lineSpacing, QTextBlockFormat::LineDistanceHeight);
    cursor.setBlockFormat(block);
    // Line breaks inside one block stay soft so the text is one paragraph as in the reply.
    AttributedText copy = text;
    // One character replaces one, so the format ranges still point at the same text.
    copy.string.replace(u'\n', QChar::LineSeparator);
    copy.insert(cursor);
    cursor.endEditBlock();
    contentChanged();
}

// Unlike in setAttributedText, a line break here starts a new paragraph, since insertText turns it
// into a block.
void MarkdownTextField::setPlainContent(const QString &text, const QTextCharFormat &format)
{
    document_->clear();
    cursor_ = QTextCursor();
    document_->setPageSize(QSizeF(0, 0));
    QTextCursor cursor(document_);
    cursor.insertText(text, format);
    contentChanged();
}

// The page size and cursor_ are left alone, so text already laid out keeps its width and a
// selection is not reset. Empty text returns early and keeps the remembered heights.
void MarkdownTextField::appendPlainContent(QStringView text, const QTextCharFormat &format)
{
    if (text.isEmpty())
        return;
    // Laid out as it is added: only the new lines are.
    QTextCursor cursor(document_);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text.toString(), format);
    contentChanged();
}

QString MarkdownTextField::toPlainText() const
{
    return document_->toPlainText();
}

QString MarkdownTextField::selectedText() const
{
    if (!cursor_.hasSelection())
        return {};
    // As a text browser copies it: soft line breaks and paragraph ends become new lines.
    QString text = cursor_.selectedText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    text.replace(QChar::Nbsp, u' ');
    return text;
}

void MarkdownTextField::selectAll()
{
    QTextCursor cursor(document_);
    cursor.select(QTextCursor::Document);
    setSelection(cursor);
}

// setTextWidth stores the page size as the width with height -1, which is what the test compares
// with. The (0, 0) set by a content change never matches, so new text is laid out on the next
// call.
void MarkdownTextField::layOutAt(int width) const
{
    if (document_->pageSize() != QSizeF(width, -1))
        document_->setTextWidth(width);
}

// May leave the document laid out at the asked width, while a remembered answer leaves its layout
// untouched. Code that needs the widget's own width must therefore call layOutAt itself.
int MarkdownTextField::heightForWidth(int width) const
{
    // Layouts ask for the same few widths over and over; each new one costs a layout of the text.
    for (const QSize &known : heights_) {
        if (known.width() == width)
            return known.height();
    }
    layOutAt(width);
    // Rounded up so the last line is not cut: 40.2 becomes 41.
    const int height = int(std::ceil(document_->size().height()));
    // Removing the oldest entry when full keeps the array at its inline three and off the heap:
    // after widths 300, 310 and 320, asking for 330 drops 300.
    if (heights_.size() == heights_.capacity())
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
    // The layouts take this field's height from heightForWidth at the width they give it; the
    // hint only tells them what the text needs as it is laid out now, and lays nothing out.
    const qreal laidOutWidth = document_->pageSize().width();
    // A positive width with a negative height is the mark layOutAt leaves. Anything else means no
    // layout since the text was set, so one line's height stands in.
    if (laidOutWidth <= 0 || document_->pageSize().height() >= 0)
        return {0, fontMetrics().height()};
    return {int(std::ceil(document_->idealWidth())), heightForWidth(int(laidOutWidth))};
}

// Lets layouts make the field narrower than its text, which then wraps.
QSize MarkdownTextField::minimumSizeHint() const
{
    return {0, 0};
}

// Accepting the override makes Qt deliver the keys as a normal press, which keyPressEvent handles.
// Copy is claimed only with a selection, so otherwise a window shortcut for it can still run.
bool MarkdownTextField::event(QEvent *event)
{
    // The selection's own keys win over the window's shortcuts while this field has focus.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->matches(QKeySequence::Copy) && cursor_.hasSelection()) || key->matches(QKeySequence::SelectAll)) {
            key->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void MarkdownTextField::paintEvent(QPaintEvent *event)
{
    layOutAt(width());
    QPainter painter(this);
    painter.setClipRect(event->rect());
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(event->rect());
    context.palette = palette();
    // A position of -1 draws no caret.
    context.cursorPosition = -1;
    if (cursor_.hasSelection()) {
        const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = cursor_;
        selection.format.setBackground(palette().brush(group, QPalette::Highlight));
        selection.format.setForeground(palette().brush(group, QPalette::HighlightedText));
        context.selections.append(selection);
    }
    document_->documentLayout()->draw(&painter, context);
}

// Remembered heights were measured with the old font or style, so they are dropped. A font change
// also becomes the document's default font and asks the parent layout for a new height.
void MarkdownTextField::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        document_->setDefaultFont(font());
        forgetHeights();
        updateGeometry();
    } else if (event->type() == QEvent::StyleChange) {
        forgetHeights();
    }
    QWidget::changeEvent(event);
}

// The fuzzy hit takes the nearest position, so a drag beyond the text still selects up to its
// edge; a result of -1 becomes the start.
int MarkdownTextField::positionAt(const QPointF &point) const
{
    layOutAt(width());
    const int position = document_->documentLayout()->hitTest(point, Qt::FuzzyHit);
    return position < 0 ? 0 : position;
}

QString MarkdownTextField::anchorAt(const QPointF &point) const
{
    layOutAt(width());
    return document_->documentLayout()->anchorAt(point);
}

// Line positions are relative to their block, so the block's origin is added: a block at y 40 with
// the line at y 18 and the caret at x 25 gives (25, 58). A cursor with no valid block gives an
// empty rectangle; a block with no line there gives a caret one font height tall at its origin.
QRect MarkdownTextField::cursorRect(const QTextCursor &cursor) const
{
    layOutAt(width());
    const QTextBlock block = cursor.block();
    if (!block.isValid())
        return {};
    const QPointF origin = document_->documentLayout()->blockBoundingRect(block).topLeft();
    const int relative = cursor.position() - block.position();
    const QTextLine line = block.layout()->lineForTextPosition(relative);
    if (!line.isValid())
        return QRectF(origin, QSizeF(1, fontMetrics().height())).toAlignedRect();
    return QRectF(origin.x() + line.cursorToX(relative), origin.y() + line.y(), 1, line.height()).toAlignedRect();
}

void MarkdownTextField::setSelection(const QTextCursor &cursor)
{
    // QTextCursor's equality compares only the position, so the anchor is compared too; otherwise
    // a selection changed only at its other end would be missed.
    if (cursor == cursor_ && cursor.anchor() == cursor_.anchor())
        return;
    cursor_ = cursor;
    QWidget::update();
}

void MarkdownTextField::copySelection(QClipboard::Mode mode) const
{
    if (!cursor_.hasSelection())
        return;
    // The selection clipboard, pasted with the middle button on X11, does not exist on every
    // platform.
    if (mode == QClipboard::Selection && !QApplication::clipboard()->supportsSelection())
        return;
    QApplication::clipboard()->setText(selectedText(), mode);
}

// Remembers the link under the press for the release to compare, and starts a selection. Shift
// keeps the old anchor and extends from it, unless there is no cursor yet.
void MarkdownTextField::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPointF point = event->position();
    pressedAnchor_ = anchorAt(point);
    QTextCursor cursor = cursor_.isNull() ? QTextCursor(document_) : cursor_;
    const int position = positionAt(point);
    if ((event->modifiers() & Qt::ShiftModifier) && !cursor_.isNull())
        cursor.setPosition(position, QTextCursor::KeepAnchor);
    else
        cursor.setPosition(position);
    selectingByMouse_ = true;
    setSelection(cursor);
    event->accept();
}

void MarkdownTextField::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF point = event->position();
    if (selectingByMouse_ && (event->buttons() & Qt::LeftButton)) {
        QTextCursor cursor = cursor_;
        cursor.setPosition(positionAt(point), QTextCursor::KeepAnchor);
        setSelection(cursor);
    }
#ifndef QT_NO_CURSOR
    const Qt::CursorShape shape = anchorAt(point).isEmpty() ? Qt::IBeamCursor : Qt::PointingHandCursor;
    // Sets the pointer only when its shape changes, not on every move.
    if (cursor().shape() != shape)
        setCursor(shape);
#endif
    event->accept();
}

// A drag that selected text never opens a link, even if it ends on one. Without a selection, press
// and release must be on the same target.
void MarkdownTextField::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    selectingByMouse_ = false;
    // Taking the value also clears it, so the second release of a double click finds no link and
    // does not open it again.
    const QString anchor = std::exchange(pressedAnchor_, QString());
    if (cursor_.hasSelection()) {
        copySelection(QClipboard::Selection);
    } else if (!anchor.isEmpty() && anchorAt(event->position()) == anchor) {
        // Only web and mail links leave the app; any other target stays inert text.
        const QUrl url(anchor);
        if (MarkdownInlineRenderer::isOpenableLink(url))
            QDesktopServices::openUrl(url);
    }
    event->accept();
}

void MarkdownTextField::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    QTextCursor cursor(document_);
    cursor.setPosition(positionAt(event->position()));
    cursor.select(QTextCursor::WordUnderCursor);
    // Moving the mouse before the button is released would otherwise replace the word selection
    // with one up to the pointer.
    selectingByMouse_ = false;
    setSelection(cursor);
    copySelection(QClipboard::Selection);
    event->accept();
}

// Copy and select all come first, then the keys that extend a selection; other keys go to the base
// class.
void MarkdownTextField::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        copySelection(QClipboard::Clipboard);
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        event->accept();
        return;
    }
    static constexpr std::pair<QKeySequence::StandardKey, QTextCursor::MoveOperation> moves[] = {
        {QKeySequence::SelectNextChar, QTextCursor::NextCharacter},
        {QKeySequence::SelectPreviousChar, QTextCursor::PreviousCharacter},
        {QKeySequence::SelectNextWord, QTextCursor::NextWord},
        {QKeySequence::SelectPreviousWord, QTextCursor::PreviousWord},
        {QKeySequence::SelectNextLine, QTextCursor::Down},
        {QKeySequence::SelectPreviousLine, QTextCursor::Up},
        {QKeySequence::SelectStartOfLine, QTextCursor::StartOfLine},
        {QKeySequence::SelectEndOfLine, QTextCursor::EndOfLine},
        {QKeySequence::SelectStartOfDocument, QTextCursor::Start},
        {QKeySequence::SelectEndOfDocument, QTextCursor::End},
    };
    for (const auto &[key, move] : moves) {
        if (event->matches(key)) {
            // Up, down and the line start and end depend on where lines break, so the text must be
            // laid out at the shown width first.
            layOutAt(width());
            QTextCursor cursor = cursor_.isNull() ? QTextCursor(document_) : cursor_;
            cursor.movePosition(move, QTextCursor::KeepAnchor);
            setSelection(cursor);
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void MarkdownTextField::focusOutEvent(QFocusEvent *event)
{
    // One selection in a reply at a time: it goes when the reader selects elsewhere, not when
    // the window or a menu takes the focus for a while.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason && cursor_.hasSelection()) {
        // Only the anchor moves, to the cursor's position, so cursor_ stays non-null and a later
        // shift-click extends from there.
        cursor_.clearSelection();
        QWidget::update();
    } else if (cursor_.hasSelection()) {
        QWidget::update();  // drawn in the inactive selection colours
    }
    QWidget::focusOutEvent(event);
}

// A right press goes to the base class and leaves the selection alone, so Copy acts on what was
// selected before. The link item appears only for a target that may be opened, and its address is
// captured by value for when the item is chosen.
void MarkdownTextField::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    QAction *copy = menu.addAction(QStringLiteral("Copy"), this, [this] { copySelection(QClipboard::Clipboard); });
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(cursor_.hasSelection());
    const QString anchor = anchorAt(event->pos());
    if (MarkdownInlineRenderer::isOpenableLink(QUrl(anchor))) {
        menu.addAction(QStringLiteral("Copy Link Address"), this,
                       [anchor] { QApplication::clipboard()->setText(anchor); });
    }
    menu.addSeparator();
    QAction *all = menu.addAction(QStringLiteral("Select All"), this, [this] { selectAll(); });
    all->setShortcut(QKeySequence::SelectAll);
    menu.exec(event->globalPos());
}

// Must follow every change to the document's text: a remembered height would be wrong for the new
// text, and updateGeometry makes the parent layout ask again.
void MarkdownTextField::contentChanged()
{
    forgetHeights();
    updateGeometry();
    QWidget::update();
}

} // namespace vorn
