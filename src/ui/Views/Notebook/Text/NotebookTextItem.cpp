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
#include <set>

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

// Calls `visit` with each block that holds a position of [from, to), and with the block at
// `from` when the range is empty; stops when it answers false.
template <typename Visit>
void eachBlock(const QTextDocument *document, std::pair<qsizetype, qsizetype> range, Visit &&visit)
{
    const auto [from, to] = range;
    if (from < 0 || to < from)
        return;
    const int first = int(std::min<qsizetype>(from, document->characterCount() - 1));
    for (QTextBlock block = document->findBlock(first); block.isValid(); block = block.next()) {
        if (!visit(block) || block.position() + block.length() >= to)
            return;
    }
}

} // namespace

MarkdownHighlighter::MarkdownHighlighter(QTextDocument *document, QFont defaultFont)
    : QSyntaxHighlighter(static_cast<QObject *>(document)), defaultFont_(std::move(defaultFont)), styler_(defaultFont_)
{
    // The styling follows each change before the highlighter's own reformatting reads it, so
    // this connection comes first.
    connect(document, &QTextDocument::contentsChange, this, &MarkdownHighlighter::textChanged);
    setDocument(document);
}

void MarkdownHighlighter::Span::add(qsizetype from, qsizetype to)
{
    if (last < first) {
        first = from;
        last = to;
        return;
    }
    first = std::min(first, from);
    last = std::max(last, to);
}

void MarkdownHighlighter::Span::move(qsizetype position, qsizetype removed, qsizetype added)
{
    if (last < first)
        return;
    const auto moved = [&](qsizetype at, bool end) {
        if (at < position)
            return at;
        if (at >= position + removed)
            return at + added - removed;
        return end ? position + added : position;
    };
    first = moved(first, false);
    last = moved(last, true);
}

void MarkdownHighlighter::setActiveLine(int line)
{
    if (line == activeLine_)
        return;
    for (const int changed : {activeLine_, line})
        if (changed >= 0 && changed < int(lines_.size()))
            lineLookChanged(changed, changed + 1, false);
    activeLine_ = line;
}

void MarkdownHighlighter::lineLookChanged(int first, int last, bool paragraph)
{
    const qsizetype from = lines_[size_t(first)].start;
    const qsizetype to = lines_[size_t(last - 1)].next;
    highlightsToCheck_.add(from, to);
    if (paragraph)
        paragraphsToCheck_.add(from, to);
}

QString MarkdownHighlighter::plainText(qsizetype from, qsizetype to) const
{
    QTextCursor cursor(document());
    cursor.setPosition(int(from));
    cursor.setPosition(int(to), QTextCursor::KeepAnchor);
    QString text = cursor.selectedText();
    // As toPlainText() reads the document's own separators.
    for (QChar &c : text) {
        switch (c.unicode()) {
        case 0xfdd0: // a frame's start
        case 0xfdd1: // a frame's end
        case QChar::ParagraphSeparator:
        case QChar::LineSeparator: c = u'\n'; break;
        case QChar::Nbsp: c = u' '; break;
        default: break;
        }
    }
    return text;
}

void MarkdownHighlighter::restyleAll()
{
    const QString text = document()->toPlainText();
    lines_ = MarkdownParser::lines(text);
    tracker_.update(text);
    rangesByLine_.assign(lines_.size(), {});
    for (size_t i = 0; i < lines_.size(); ++i)
        styler_.style(QStringView(text).mid(lines_[i].start, lines_[i].length), 0, rangesByLine_[i]);
    styledSize_ = text.size();
    styled_ = true;
    highlightsToCheck_ = {0, styledSize_ + 1};
    paragraphsToCheck_ = {0, styledSize_ + 1};
}

void MarkdownHighlighter::restyleIfNeeded()
{
    if (!styled_)
        restyleAll();
    if (const bool dark = Palette::shared().isDarkMode(); dark != styledDark_) {
        styledDark_ = dark;
        highlightsToCheck_ = {0, styledSize_ + 1};
    }
}

// The lines the change touched, from the start of the one holding its start to the end of the
// one holding its end, are split and styled again; the lines after them move along.
void MarkdownHighlighter::textChanged(int position, int removed, int added)
{
    const qsizetype size = document()->characterCount() - 1;
    // A change of the last block's format reaches over the document's final separator, which
    // is no text.
    const qsizetype gone = std::min<qsizetype>(removed, styledSize_ - position);
    const qsizetype come = std::min<qsizetype>(added, size - position);
    // A text replaced whole (a block loaded) is styled whole, as is one the change does not add
    // up with.
    if (!styled_ || position < 0 || gone < 0 || come < 0 || styledSize_ - gone + come != size || (position == 0 && gone == styledSize_)) {
        restyleAll();
        return;
    }
    // The line holding a location; one past the last line that ends in a terminator holds its end.
    const auto holding = [this](qsizetype location) {
        const int line = MarkdownParser::lineIndexForLocation(lines_, location);
        if (line == int(lines_.size()) && line > 0 && lines_.back().next == lines_.back().start + lines_.back().length)
            return line - 1;
        return line;
    };
    const int first = holding(position);
    const int last = std::min(holding(position + gone) + 1, int(lines_.size()));
    const qsizetype from = first < int(lines_.size()) ? lines_[size_t(first)].start : styledSize_;
    const qsizetype delta = come - gone;
    const qsizetype to = (last > first ? lines_[size_t(last - 1)].next : from) + delta;

    const QString text = plainText(from, to);
    std::vector<MarkdownLine> lines = MarkdownParser::lines(text);
    std::vector<std::vector<MarkdownStyledRange>> ranges(lines.size());
    std::vector<int> fences;
    for (size_t i = 0; i < lines.size(); ++i) {
        const QStringView line = QStringView(text).mid(lines[i].start, lines[i].length);
        styler_.style(line, 0, ranges[i]);
        if (MarkdownParser::isFence(line))
            fences.push_back(int(i));
        lines[i].start += from;
        lines[i].next += from;
    }
    const int count = int(lines.size());
    lines_.erase(lines_.begin() + first, lines_.begin() + last);
    lines_.insert(lines_.begin() + first, lines.begin(), lines.end());
    for (auto later = lines_.begin() + first + count; later != lines_.end(); ++later) {
        later->start += delta;
        later->next += delta;
    }
    rangesByLine_.erase(rangesByLine_.begin() + first, rangesByLine_.begin() + last);
    rangesByLine_.insert(rangesByLine_.begin() + first, std::make_move_iterator(ranges.begin()), std::make_move_iterator(ranges.end()));
    const auto moved = tracker_.replaceLines(first, last - first, count, fences);
    // The active line stays the line it was, wherever the edit moved it.
    if (activeLine_ >= last)
        activeLine_ += count - (last - first);
    styledSize_ = size;

    highlightsToCheck_.move(position, gone, come);
    paragraphsToCheck_.move(position, gone, come);
    // With the block after them: at the end, the empty one a final line break opens.
    highlightsToCheck_.add(from, to + 1);
    paragraphsToCheck_.add(from, to + 1);
    for (const auto &[begin, end] : moved)
        lineLookChanged(begin, end, true);
}

int MarkdownHighlighter::lineAt(qsizetype position)
{
    restyleIfNeeded();
    if (lines_.empty())
        return 0;
    return std::min(MarkdownParser::lineIndexForLocation(lines_, position), int(lines_.size()) - 1);
}

std::pair<qsizetype, qsizetype> MarkdownHighlighter::paragraphsToCheck()
{
    restyleIfNeeded();
    return {paragraphsToCheck_.first, paragraphsToCheck_.last};
}

MarkdownHighlighter::Paragraph MarkdownHighlighter::paragraphAt(qsizetype position)
{
    restyleIfNeeded();
    Paragraph paragraph;
    const auto line = std::lower_bound(lines_.begin(), lines_.end(), position,
                                       [](const MarkdownLine &line, qsizetype at) { return line.start < at; });
    const int index = int(line - lines_.begin());
    if (line == lines_.end() || line->start != position || tracker_.isInsideCodeBlock(index))
        return paragraph;
    for (const MarkdownStyledRange &range : rangesByLine_[size_t(index)]) {
        if (range.isMarker || !range.attributes.paragraphSpacing)
            continue;
        paragraph.lineSpacing = range.attributes.lineSpacing.value_or(paragraph.lineSpacing);
        paragraph.paragraphSpacing = *range.attributes.paragraphSpacing;
    }
    return paragraph;
}

// The look a block was last highlighted with, and the formats it gave the block's text (of
// `length`), which the same look on a text of the same length gives again.
struct MarkdownHighlighter::LookData final : QTextBlockUserData {
    LookData(BlockLook look, qsizetype length, QList<QTextLayout::FormatRange> runs)
        : look(std::move(look)), length(length), runs(std::move(runs))
    {
    }
    BlockLook look;
    qsizetype length;
    QList<QTextLayout::FormatRange> runs;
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
        for (const MarkdownStyledRange &range : rangesByLine_[size_t(index)]) {
            MarkdownStyledRange drawn = range;
            drawn.location += line->start - blockStart;
            if (range.isMarker && index != activeLine_)
                drawn.attributes = MarkdownParser::hiddenMarkerAttributes();
            look.ranges.push_back(std::move(drawn));
        }
    }
    return look;
}

void MarkdownHighlighter::rehighlightChanged()
{
    restyleIfNeeded();
    std::vector<std::pair<QTextBlock, BlockLook>> changed;
    eachBlock(document(), {highlightsToCheck_.first, highlightsToCheck_.last}, [&](const QTextBlock &block) {
        const auto *shown = dynamic_cast<const LookData *>(block.userData());
        if (BlockLook look = lookOf(block); !shown || shown->look != look)
            changed.emplace_back(block, std::move(look));
        return true;
    });
    highlightsToCheck_ = {};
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
        const QString text = block.text();
        auto runs = formatRuns(text, look);
        block.layout()->setFormats(runs);
        block.setUserData(new LookData(std::move(look), text.size(), std::move(runs)));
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
    const qsizetype size = text.size();
    // What is laid over the text, in order, later layers winning: code lines, then the ranges.
    struct Layer {
        qsizetype from, to;
        QTextCharFormat format;
    };
    std::vector<Layer> layers;
    const auto lay = [&](qsizetype from, qsizetype to, QTextCharFormat format) {
        from = std::clamp<qsizetype>(from, 0, size);
        to = std::clamp<qsizetype>(to, 0, size);
        if (from < to)
            layers.push_back({from, to, std::move(format)});
    };
    if (!look.codeLines.empty()) {
        QTextCharFormat code;
        code.setFont(MarkdownParser::monospacedFont(defaultFont_.pointSizeF() - 1), QTextCharFormat::FontPropertiesAll);
        code.setForeground(Palette::color(NamedColor::secondaryLabel, dark));
        for (const auto &[offset, length] : look.codeLines)
            lay(offset, offset + length, code);
    }
    for (const MarkdownStyledRange &range : look.ranges) {
        QTextCharFormat over;
        range.attributes.mergeInto(over, dark);
        lay(range.location, range.end(), std::move(over));
    }
    // Between two consecutive bounds the same layers lie over every character: one format for
    // the stretch, its layers merged in order over the text's base, runs of equal ones joined.
    std::vector<std::pair<qsizetype, int>> bounds; // (position, layer + 1 starting or -(layer + 1) ending)
    bounds.reserve(layers.size() * 2 + 1);
    for (int i = 0; i < int(layers.size()); ++i) {
        bounds.emplace_back(layers[size_t(i)].from, i + 1);
        bounds.emplace_back(layers[size_t(i)].to, -(i + 1));
    }
    bounds.emplace_back(size, 0);
    std::sort(bounds.begin(), bounds.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QTextCharFormat base;
    base.setForeground(Palette::color(NamedColor::label, dark));
    std::set<int> over;
    qsizetype at = 0;
    for (size_t i = 0; i < bounds.size();) {
        const qsizetype next = bounds[i].first;
        if (next > at) {
            QTextCharFormat format = base;
            for (const int layer : over)
                format.merge(layers[size_t(layer)].format);
            if (!runs.isEmpty() && runs.back().format == format)
                runs.back().length += int(next - at);
            else
                runs.append({int(at), int(next - at), std::move(format)});
            at = next;
        }
        for (; i < bounds.size() && bounds[i].first == next; ++i) {
            if (const int layer = bounds[i].second; layer > 0)
                over.insert(layer - 1);
            else if (layer < 0)
                over.erase(-layer - 1);
        }
    }
    return runs;
}

void MarkdownHighlighter::highlightBlock(const QString &text)
{
    BlockLook look = lookOf(currentBlock());
    // Highlighted again with the look it has (a paragraph format set, a line beside it edited):
    // the formats it was given.
    const auto *shown = dynamic_cast<const LookData *>(currentBlockUserData());
    auto runs = shown && shown->length == text.size() && shown->look == look ? shown->runs : formatRuns(text, look);
    for (const QTextLayout::FormatRange &run : runs)
        setFormat(run.start, run.length, run.format);
    setCurrentBlockUserData(new LookData(std::move(look), text.size(), std::move(runs)));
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
    applyParagraphFormats();
    highlighter_->rehighlightChanged();
    isRestyling_ = was;
}

bool NotebookTextItem::paragraphFormatsMatch()
{
    // Elsewhere the formats matched when they were last laid.
    bool match = true;
    eachBlock(textView_->document(), highlighter_->paragraphsToCheck(), [&](const QTextBlock &block) {
        const auto paragraph = highlighter_->paragraphAt(block.position());
        const QTextBlockFormat format = block.blockFormat();
        match = format.lineHeightType() == QTextBlockFormat::LineDistanceHeight && format.lineHeight() == paragraph.lineSpacing
                && format.bottomMargin() == paragraph.paragraphSpacing;
        return match;
    });
    return match;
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
    // Only the paragraphs an edit reached can differ from their formats.
    eachBlock(document, highlighter_->paragraphsToCheck(), [&](const QTextBlock &block) {
        const auto paragraph = highlighter_->paragraphAt(block.position());
        QTextBlockFormat format = block.blockFormat();
        if (format.lineHeightType() == QTextBlockFormat::LineDistanceHeight && format.lineHeight() == paragraph.lineSpacing
            && format.bottomMargin() == paragraph.paragraphSpacing)
            return true;
        // Only the user's edit makes a difference here, so this joins the step it made.
        format.setLineHeight(paragraph.lineSpacing, QTextBlockFormat::LineDistanceHeight);
        format.setBottomMargin(paragraph.paragraphSpacing);
        if (!editing) {
            cursor.joinPreviousEditBlock();
            editing = true;
        }
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
        return true;
    });
    if (editing)
        cursor.endEditBlock();
    highlighter_->paragraphsChecked();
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
    return highlighter_->lineAt(textView_->textCursor().position());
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
