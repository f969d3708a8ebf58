#pragma once

#include "Views/Agent/Markdown/MarkdownInlineRenderer.h"

#include <QTextBrowser>
#include <QVarLengthArray>

namespace vorn {

// The read-only, selectable text of a markdown block: no frame, no background, wraps at any
// character, never scrolls; its height follows its text at the width it is given. Links with a
// target open through the desktop; other text is inert.
class MarkdownTextField final : public QTextBrowser {
    Q_OBJECT
public:
    explicit MarkdownTextField(QWidget *parent = nullptr);

    void setAttributedText(const AttributedText &text);
    // Plain text, shown in one format (code and table cells).
    void setPlainContent(const QString &text, const QTextCharFormat &format);
    // Adds plain text at the end, in one format.
    void appendPlainContent(QStringView text, const QTextCharFormat &format);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void contentChanged();
    void forgetHeights();

    mutable QVarLengthArray<QSize, 2> heights_;  // height at each of the last widths asked
};

// Sets up a text browser the way every markdown text field is set up.
void configureForMarkdownDisplay(QTextBrowser *field);

} // namespace vorn
