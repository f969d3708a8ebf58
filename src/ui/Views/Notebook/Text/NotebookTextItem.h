#pragma once

#include "Views/Notebook/Blocks/NotebookBaseItem.h"
#include "Views/Notebook/Text/MarkdownParser.h"

#include <QPointer>
#include <QSyntaxHighlighter>
#include <QTextLayout>

class QLabel;
class QTextEdit;

namespace vorn {

class PassthroughScrollView;
class TextBlockController;

// Lays the markdown styler's ranges over a plain-text document as display formats, so that
// the text and its undo history stay plain: markers are hidden except on the active line, and
// lines inside a fenced block show as code, markdown and all. Paragraph styles are block
// formats, which a highlighter cannot set: the item lays them from paragraphAt().
//
// Each line is styled alone, so an edit restyles only the lines it touched, and fences moved
// by it bring the lines whose place in a code block changed: the work of a key is that of its
// lines, whatever the length of the text.
class MarkdownHighlighter final : public QSyntaxHighlighter {
    Q_OBJECT
public:
    MarkdownHighlighter(QTextDocument *document, QFont defaultFont);

    int activeLine() const { return activeLine_; }
    void setActiveLine(int line);
    const MarkdownCodeBlockTracker &codeBlockTracker() const { return tracker_; }
    // The line holding `position`, as the styler counts lines; past the last line, the last.
    int lineAt(qsizetype position);

    // The paragraph style of the paragraph that starts at `position`: the text's line spacing,
    // and a heading's paragraph spacing when the paragraph's first line is a heading.
    struct Paragraph {
        double lineSpacing = 6;
        double paragraphSpacing = 0;
        bool operator==(const Paragraph &) const = default;
    };
    Paragraph paragraphAt(qsizetype position);
    // Highlights again the blocks whose look the styling changed since the last call (those
    // an edit, the active line or the appearance reached), as far as their look differs: laying
    // a block out again is what a restyle costs.
    void rehighlightChanged();
    // The blocks whose paragraph style may have changed since the last paragraphsChecked(),
    // as a range of text positions [first, last).
    std::pair<qsizetype, qsizetype> paragraphsToCheck();
    void paragraphsChecked() { paragraphsToCheck_ = {}; }

protected:
    void highlightBlock(const QString &text) override;

private:
    // What highlighting lays over a block: its code lines and its ranges, as offsets from the
    // block's start, markers with the attributes they are drawn with.
    struct BlockLook {
        bool dark = false;
        std::vector<std::pair<qsizetype, qsizetype>> codeLines;
        std::vector<MarkdownStyledRange> ranges;
        bool operator==(const BlockLook &) const = default;
    };
    struct LookData;
    // Text positions [first, last) that edits move along with them (with first == last, the
    // block at first); none when last < first.
    struct Span {
        qsizetype first = 0;
        qsizetype last = -1;
        void add(qsizetype from, qsizetype to);
        void move(qsizetype position, qsizetype removed, qsizetype added);
    };

    BlockLook lookOf(const QTextBlock &block);
    // The display formats of a block's text with `look`, as runs of equal formats.
    QList<QTextLayout::FormatRange> formatRuns(const QString &text, const BlockLook &look) const;
    // Styles the whole text when asked to or when the appearance changed.
    void restyleIfNeeded();
    void restyleAll();
    void textChanged(int position, int removed, int added);
    // The text of [from, to) as QTextDocument::toPlainText() gives it.
    QString plainText(qsizetype from, qsizetype to) const;
    void lineLookChanged(int first, int last, bool paragraph);

    QFont defaultFont_;
    MarkdownLineStyler styler_;
    int activeLine_ = -1;
    MarkdownCodeBlockTracker tracker_;
    bool styled_ = false;
    bool styledDark_ = false;
    qsizetype styledSize_ = 0;
    std::vector<MarkdownLine> lines_;
    // The ranges of each line, located from the line's start.
    std::vector<std::vector<MarkdownStyledRange>> rangesByLine_;
    Span highlightsToCheck_;
    Span paragraphsToCheck_;
};

// The item of a text block: a plain-text editor inside the block container that shows the
// markdown styled as the user types, with "Write something..." while empty. Every edit goes to
// the block's TextBlockController; loading a block's text sends nothing.
class NotebookTextItem final : public NotebookBaseItem {
    Q_OBJECT
public:
    explicit NotebookTextItem(QWidget *parent = nullptr);

    void configure(const std::shared_ptr<NotebookBlock> &block, TextBlockController *controller);
    void prepareForReuse();
    void focusEditor();

    QTextEdit *textView() const { return textView_; }
    QLabel *placeholderField() const { return placeholderField_; }
    MarkdownHighlighter *highlighter() const { return highlighter_; }
    int activeLine() const { return highlighter_->activeLine(); }
    TextBlockController *hostedController() const { return hostedController_; }

    static QFont defaultFont();
    // The editor's lines end as QTextDocument's do: CR LF, CR and U+0085 become LF; U+2028 and
    // U+2029 are already its own breaks.
    static QString editorText(const QString &markdown);

protected:
    void layoutContent() override;

private:
    void textDidChange();
    void selectionDidChange();
    void updatePlaceholder();
    int currentCursorLine() const;
    void setText(const QString &text);
    void restyle();
    // Gives each paragraph an edit reached its block format where it differs, as part of the
    // edit that made the difference, so that undoing the edit undoes its format as well.
    void applyParagraphFormats();
    bool paragraphFormatsMatch();
    // One undo (or redo) step of the editor, with the paragraph format step next to it.
    void step(bool undo);

    QPointer<TextBlockController> hostedController_;
    QTextEdit *textView_;
    QLabel *placeholderField_;
    MarkdownHighlighter *highlighter_;
    bool isUpdatingText_ = false;
    bool isRestyling_ = false;
    bool isStepping_ = false;
};

} // namespace vorn
