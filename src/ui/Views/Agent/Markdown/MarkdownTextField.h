#pragma once

#include "Views/Agent/Markdown/MarkdownInlineRenderer.h"

#include <QClipboard>
#include <QTextCursor>
#include <QVarLengthArray>
#include <QWidget>

class QTextDocument;

namespace vorn {

// The read-only, selectable text of a markdown block: no frame, no background, wraps at any
// character, never scrolls; its height follows its text at the width it is given. Links with a
// target open through the desktop; other text is inert.
//
// One plain widget painting its own document: a reply holds hundreds of these, and a text
// browser per block (a scroll area with a viewport, two scroll bars and a text control, laying
// its document out again on every resize) made rendering a long reply cost seconds. The
// document is laid out at the width last asked and painted at it (not on resize: the layouts
// know the height at the new width, and a block off screen is never painted), so a block whose
// width stays is laid out once.
class MarkdownTextField final : public QWidget {
    Q_OBJECT
public:
    explicit MarkdownTextField(QWidget *parent = nullptr);

    void setAttributedText(const AttributedText &text);
    // Plain text, shown in one format (code and table cells).
    void setPlainContent(const QString &text, const QTextCharFormat &format);
    // Adds plain text at the end, in one format.
    void appendPlainContent(QStringView text, const QTextCharFormat &format);

    QTextDocument *document() const { return document_; }
    QString toPlainText() const;
    // The selection (an empty cursor when nothing is selected) and its text.
    QTextCursor textCursor() const { return cursor_; }
    QString selectedText() const;
    void selectAll();
    // Where the caret would stand at the cursor's position, in this widget.
    QRect cursorRect(const QTextCursor &cursor) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void contentChanged();
    void forgetHeights();
    void layOutAt(int width) const;
    int positionAt(const QPointF &point) const;
    QString anchorAt(const QPointF &point) const;
    void setSelection(const QTextCursor &cursor);
    void copySelection(QClipboard::Mode mode) const;

    QTextDocument *document_;
    QTextCursor cursor_;                         // the selection, kept as the text changes
    QString pressedAnchor_;                      // the link a press began on
    bool selectingByMouse_ = false;
    mutable QVarLengthArray<QSize, 3> heights_;  // height at each of the last widths asked
};

} // namespace vorn
