#include "Views/Notebook/Text/NotebookTextItem.h"

#include "Models/NotebookBlock.h"
#include "Platform/NotificationCenter.h"
#include "Shared/Palette.h"
#include "Utilities/NotificationNames.h"
#include "Views/Notebook/Text/TextBlockController.h"

#include <QLabel>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTextEdit>
#include <QScrollBar>
#include <QTextBlock>

#include <algorithm>

namespace vorn {

namespace {

// The editor with the text container's insets: 16 points beside the text, 12 above and below.
// Pasted rich text arrives as plain text. Undo and redo go through `step`, which takes a
// paragraph format and the edit that called for it as one step.
class InsetTextEdit final : public QTextEdit {
public:
    InsetTextEdit(QWidget *parent, std::function<void(bool undo)> step) : QTextEdit(parent), step_(std::move(step))
    {
        setViewportMargins(16, 12, 16, 12);
        setAcceptRichText(false);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
            step_(event->matches(QKeySequence::Undo));
            event->accept();
            return;
        }
        QTextEdit::keyPressEvent(event);
    }
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
        for (QAction *action : menu->actions()) {
            const bool undo = action->objectName() == u"edit-undo";
            if (!undo && action->objectName() != u"edit-redo")
                continue;
            action->disconnect();
            connect(action, &QAction::triggered, this, [this, undo] { step_(undo); });
        }
        menu->exec(event->globalPos());
    }

private:
    std::function<void(bool)> step_;
};

} // namespace

MarkdownHighlighter::MarkdownHighlighter(QTextDocument *document, QFont defaultFont)
    : QSyntaxHighlighter(document), defaultFont_(std::move(defaultFont))
{
}

// The whole text is styled once per revision (and appearance); blocks read their lines' share.
void MarkdownHighlighter::restyleIfNeeded()
{
    const bool dark = Palette::shared().isDarkMode();
    if (styledRevision_ == document()->revision() && styledDark_ == dark)
        return;
    styledRevision_ = document()->revision();
    styledDark_ = dark;
    const QString text = document()->toPlainText();
    lines_ = MarkdownParser::lines(text);
    tracker_.update(text);
    ranges_ = MarkdownParser::styledRanges(text, defaultFont_);
    rangesByLine_.assign(lines_.size(), {});
    for (const MarkdownStyledRange &range : ranges_) {
        if (range.end() > text.size())
            continue;
        const int line = MarkdownParser::lineIndexForLocation(lines_, range.location);
        if (line < int(lines_.size()) && !tracker_.isInsideCodeBlock(line))
            rangesByLine_[size_t(line)].push_back(&range);
    }
}

MarkdownHighlighter::Paragraph MarkdownHighlighter::paragraphAt(qsizetype position)
{
    restyleIfNeeded();
    Paragraph paragraph;
    const auto line = std::lower_bound(lines_.begin(), lines_.end(), position,
                                       [](const MarkdownLine &line, qsizetype at) { return line.start < at; });
    if (line == lines_.end() || line->start != position)
        return paragraph;
    for (const MarkdownStyledRange *range : rangesByLine_[size_t(line - lines_.begin())]) {
        if (range->isMarker || !range->attributes.paragraphSpacing)
            continue;
        paragraph.lineSpacing = range->attributes.lineSpacing.value_or(paragraph.lineSpacing);
        paragraph.paragraphSpacing = *range->attributes.paragraphSpacing;
    }
    return paragraph;
}

// The look a block was last highlighted with.
struct MarkdownHighlighter::LookData final : QTextBlockUserData {
    explicit LookData(BlockLook look) : look(std::move(look)) {}
    BlockLook look;
};

MarkdownHighlighter::BlockLook MarkdownHighlighter::lookOf(const QTextBlock &block)
{
    restyleIfNeeded();
    BlockLook look;
    look.dark = styledDark_;
    const qsizetype blockStart = block.position();
    const qsizetype blockEnd = blockStart + block.length() - 1;
    // The lines of this block: several when it holds U+2028 breaks.
    const auto first = std::lower_bound(lines_.begin(), lines_.end(), blockStart,
                                        [](const MarkdownLine &line, qsizetype at) { return line.start < at; });
    for (auto line = first; line != lines_.end() && line->start < blockEnd; ++line) {
        const int index = int(line - lines_.begin());
        if (tracker_.isInsideCodeBlock(index)) {
            look.codeLines.emplace_back(line->start - blockStart, line->length);
            continue;
        }
        for (const MarkdownStyledRange *range : rangesByLine_[size_t(index)]) {
            MarkdownStyledRange drawn = *range;
            drawn.location -= blockStart;
            if (range->isMarker && index != activeLine_)
                drawn.attributes = MarkdownParser::hiddenMarkerAttributes();
            look.ranges.push_back(std::move(drawn));
        }
    }
    return look;
}

void MarkdownHighlighter::rehighlightChanged()
{
    std::vector<std::pair<QTextBlock, BlockLook>> changed;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const auto *shown = dynamic_cast<const LookData *>(block.userData());
        if (BlockLook look = lookOf(block); !shown || shown->look != look)
            changed.emplace_back(block, std::move(look));
    }
    // A block highlighted alone has the text after it laid out again at once: past a few
    // blocks (a fence typed, a new appearance) their formats are set first and the text is laid
    // out once for all of them.
    constexpr size_t fewBlocks = 8;
    if (changed.size() <= fewBlocks) {
        for (const auto &entry : changed)
            rehighlightBlock(entry.first);
        return;
    }
    for (auto &[block, look] : changed) {
        block.layout()->setFormats(formatRuns(block.text(), look));
        block.setUserData(new LookData(std::move(look)));
    }
    const QTextBlock &first = changed.front().first;
    const QTextBlock &last = changed.back().first;
    document()->markContentsDirty(first.position(), last.position() + last.length() - first.position());
}

QList<QTextLayout::FormatRange> MarkdownHighlighter::formatRuns(const QString &text, const BlockLook &look) const
{
    QList<QTextLayout::FormatRange> runs;
    if (text.isEmpty())
        return runs;
    const bool dark = look.dark;
    std::vector<QTextCharFormat> formats(size_t(text.size()));
    QTextCharFormat base;
    base.setForeground(Palette::color(NamedColor::label, dark));
    std::fill(formats.begin(), formats.end(), base);
    const auto span = [&](qsizetype from, qsizetype to) {
        return std::pair(std::clamp<qsizetype>(from, 0, text.size()), std::clamp<qsizetype>(to, 0, text.size()));
    };
    if (!look.codeLines.empty()) {
        QTextCharFormat code;
        code.setFont(MarkdownParser::monospacedFont(defaultFont_.pointSizeF() - 1), QTextCharFormat::FontPropertiesAll);
        code.setForeground(Palette::color(NamedColor::secondaryLabel, dark));
        for (const auto &[offset, length] : look.codeLines) {
            const auto [from, to] = span(offset, offset + length);
            for (qsizetype i = from; i < to; ++i)
                formats[size_t(i)].merge(code);
        }
    }
    for (const MarkdownStyledRange &range : look.ranges) {
        QTextCharFormat over;
        range.attributes.mergeInto(over, dark);
        const auto [from, to] = span(range.location, range.end());
        for (qsizetype i = from; i < to; ++i)
            formats[size_t(i)].merge(over);
    }
    int start = 0;
    for (int i = 1; i <= int(text.size()); ++i) {
        if (i == int(text.size()) || formats[size_t(i)] != formats[size_t(start)]) {
            runs.append({start, i - start, formats[size_t(start)]});
            start = i;
        }
    }
    return runs;
}

void MarkdownHighlighter::highlightBlock(const QString &text)
{
    BlockLook look = lookOf(currentBlock());
    for (const QTextLayout::FormatRange &run : formatRuns(text, look))
        setFormat(run.start, run.length, run.format);
    setCurrentBlockUserData(new LookData(std::move(look)));
}

QFont NotebookTextItem::defaultFont()
{
    return MarkdownParser::systemFont(14);
}

QString NotebookTextItem::editorText(const QString &markdown)
{
    QString text = markdown;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar(u'\r'), QChar(u'\n'));
    text.replace(QChar(0x0085), QChar(u'\n'));
    return text;
}

NotebookTextItem::NotebookTextItem(QWidget *parent) : NotebookBaseItem(parent)
{
    textView_ = new InsetTextEdit(blockContainer(), [this](bool undo) { step(undo); });
    textView_->setObjectName(QStringLiteral("TextBlockEditor"));
    // Tab moves on to the next block, as everywhere in the notebook.
    textView_->setTabChangesFocus(true);
    textView_->setFrameShape(QFrame::NoFrame);
    textView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textView_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    textView_->setUndoRedoEnabled(true);
    textView_->setFont(defaultFont());
    textView_->document()->setDocumentMargin(0);
    textView_->setAutoFillBackground(false);
    textView_->viewport()->setAutoFillBackground(false);
    const auto applyColors = [this] {
        QPalette palette = textView_->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::Text, Palette::shared().color(NamedColor::label));
        textView_->setPalette(palette);
        restyle();
    };
    highlighter_ = new MarkdownHighlighter(textView_->document(), defaultFont());

    placeholderField_ = new QLabel(QStringLiteral("Write something..."), blockContainer());
    placeholderField_->setObjectName(QStringLiteral("TextBlockPlaceholder"));
    placeholderField_->setFont(defaultFont());
    placeholderField_->setAttribute(Qt::WA_TransparentForMouseEvents);
    const auto applyPlaceholderColor = [this] {
        QPalette palette = placeholderField_->palette();
        palette.setColor(QPalette::WindowText, Palette::shared().color(NamedColor::tertiaryLabel));
        placeholderField_->setPalette(palette);
    };
    applyColors();
    applyPlaceholderColor();
    NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, this,
                                             [applyColors, applyPlaceholderColor](const NotificationCenter::Notification &) {
                                                 applyColors();
                                                 applyPlaceholderColor();
                                             });
    connect(textView_, &QTextEdit::textChanged, this, &NotebookTextItem::textDidChange);
    connect(textView_, &QTextEdit::cursorPositionChanged, this, &NotebookTextItem::selectionDidChange);
    updatePlaceholder();
}

void NotebookTextItem::layoutContent()
{
    textView_->setGeometry(blockContainer()->rect().adjusted(1, 1, -1, -1));
    placeholderField_->move(16 + 1, 12 + 1);
    placeholderField_->adjustSize();
}

void NotebookTextItem::setText(const QString &text)
{
    isUpdatingText_ = true;
    textView_->setPlainText(text);
    highlighter_->setActiveLine(-1);
    restyle();
    // A loaded text starts a history of its own: its formats are nothing to undo.
    textView_->document()->clearUndoRedoStacks();
    isUpdatingText_ = false;
}

void NotebookTextItem::configure(const std::shared_ptr<NotebookBlock> &block, TextBlockController *controller)
{
    configureBase(block);
    hostedController_ = controller;
    setText(editorText(block->textContent()));
    updatePlaceholder();
}

void NotebookTextItem::prepareForReuse()
{
    hostedController_ = nullptr;
    setText(QString());
    updatePlaceholder();
}

void NotebookTextItem::focusEditor()
{
    if (textView_->window() && textView_->isVisible())
        textView_->setFocus(Qt::OtherFocusReason);
}

void NotebookTextItem::updatePlaceholder()
{
    placeholderField_->setVisible(textView_->document()->isEmpty());
}

void NotebookTextItem::restyle()
{
    const bool was = isRestyling_;
    isRestyling_ = true;
    // A replaced text can come back to a revision number styled before: style it afresh.
    highlighter_->invalidate();
    applyParagraphFormats();
    highlighter_->rehighlightChanged();
    isRestyling_ = was;
}

bool NotebookTextItem::paragraphFormatsMatch()
{
    const QTextDocument *document = textView_->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const auto paragraph = highlighter_->paragraphAt(block.position());
        const QTextBlockFormat format = block.blockFormat();
        if (format.lineHeightType() != QTextBlockFormat::LineDistanceHeight || format.lineHeight() != paragraph.lineSpacing
            || format.bottomMargin() != paragraph.paragraphSpacing)
            return false;
    }
    return true;
}

void NotebookTextItem::step(bool undo)
{
    // A format step stands apart from the typing it follows: the two go back and forth together.
    isStepping_ = true;
    do {
        if (undo)
            textView_->undo();
        else
            textView_->redo();
    } while (!paragraphFormatsMatch()
             && (undo ? textView_->document()->isUndoAvailable() : textView_->document()->isRedoAvailable()));
    isStepping_ = false;
}

void NotebookTextItem::applyParagraphFormats()
{
    if (isStepping_)
        return;
    QTextDocument *document = textView_->document();
    QTextCursor cursor(document);
    bool editing = false;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const auto paragraph = highlighter_->paragraphAt(block.position());
        QTextBlockFormat format = block.blockFormat();
        if (format.lineHeightType() == QTextBlockFormat::LineDistanceHeight && format.lineHeight() == paragraph.lineSpacing
            && format.bottomMargin() == paragraph.paragraphSpacing)
            continue;
        // Only the user's edit makes a difference here, so this joins the step it made.
        format.setLineHeight(paragraph.lineSpacing, QTextBlockFormat::LineDistanceHeight);
        format.setBottomMargin(paragraph.paragraphSpacing);
        if (!editing) {
            cursor.joinPreviousEditBlock();
            editing = true;
        }
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
    if (editing)
        cursor.endEditBlock();
}

void NotebookTextItem::textDidChange()
{
    if (isUpdatingText_ || isRestyling_)
        return;
    restyle();
    updatePlaceholder();
    if (hostedController_)
        hostedController_->handleTextChange(textView_->toPlainText());
}

int NotebookTextItem::currentCursorLine() const
{
    const QString text = textView_->toPlainText();
    if (text.isEmpty())
        return 0;
    const auto lines = MarkdownParser::lines(text);
    const int location = textView_->textCursor().position();
    for (int i = 0; i < int(lines.size()); ++i) {
        if (lines[size_t(i)].start <= location && location < lines[size_t(i)].next)
            return i;
    }
    return std::max(0, int(lines.size()) - 1);
}

void NotebookTextItem::selectionDidChange()
{
    if (isUpdatingText_ || isRestyling_)
        return;
    const int line = currentCursorLine();
    if (line == highlighter_->activeLine())
        return;
    highlighter_->setActiveLine(line);
    restyle();
}

} // namespace vorn
