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
class MarkdownHighlighter final : public QSyntaxHighlighter {
    Q_OBJECT
public:
    MarkdownHighlighter(QTextDocument *document, QFont defaultFont);

    int activeLine() const { return activeLine_; }
    void setActiveLine(int line) { activeLine_ = line; }
    const MarkdownCodeBlockTracker &codeBlockTracker() const { return tracker_; }

    // The paragraph style of the paragraph that starts at `position`: the text's line spacing,
    // and a heading's paragraph spacing when the paragraph's first line is a heading.
    struct Paragraph {
        double lineSpacing = 6;
        double paragraphSpacing = 0;
        bool operator==(const Paragraph &) const = default;
    };
    Paragraph paragraphAt(qsizetype position);
    // The next read styles the text again.
    void invalidate() { styledRevision_ = -1; }
    // Highlights again only the blocks whose look the current styling changes: laying a block
    // out again is what a restyle costs, and an edit or a caret move changes a few blocks' look.
    void rehighlightChanged();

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
    BlockLook lookOf(const QTextBlock &block);
    // The display formats of a block's text with `look`, as runs of equal formats.
    QList<QTextLayout::FormatRange> formatRuns(const QString &text, const BlockLook &look) const;
    void restyleIfNeeded();

    QFont defaultFont_;
    int activeLine_ = -1;
    MarkdownCodeBlockTracker tracker_;
    int styledRevision_ = -1;
    bool styledDark_ = false;
    std::vector<MarkdownLine> lines_;
    // The ranges of each line, each with whether it is drawn hidden.
    std::vector<std::vector<const MarkdownStyledRange *>> rangesByLine_;
    std::vector<MarkdownStyledRange> ranges_;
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
    // Gives each paragraph its block format where it differs, as part of the edit that made the
    // difference, so that undoing the edit undoes its format as well.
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
