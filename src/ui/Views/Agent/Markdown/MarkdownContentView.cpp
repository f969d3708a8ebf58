/*
 * Shows a Markdown text that may still be growing as a column of block views, spreading the work
 * over timed frames. New text waits in pending_ until it is taken, then is parsed into
 * currentBlocks_, and views of changed blocks are updated in place or dropped. Missing views are
 * made afterwards, within a frame's time budget, so blockViews_ matches a leading part of
 * currentBlocks_ and may be shorter for a while. Views sit in runs inside the outer layout, and
 * every run but the last is full. Code that reads the blocks, views or height calls settle()
 * first.
 */
#include "Views/Agent/Markdown/MarkdownContentView.h"

#include "Views/Agent/Markdown/MarkdownBlockViews.h"
#include "Views/Agent/Markdown/MarkdownTextField.h"
#include "Views/Agent/Markdown/ThinkingBlockView.h"

#include "Platform/NotificationCenter.h"
#include "Utilities/NotificationNames.h"

#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <utility>

namespace vorn {

using Kind = MarkdownBlock::Kind;

MarkdownContentView::MarkdownContentView(QWidget *parent) : QWidget(parent), stack_(new HeightCachingVBoxLayout(this))
{
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(8);
    stack_->setAlignment(Qt::AlignTop);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Single shot: a timeout that finds nothing pending leaves the timer stopped, so the next
    // update() shows its content at once.
    frame_.setSingleShot(true);
    frame_.setTimerType(Qt::PreciseTimer);
    frame_.setInterval(frameMilliseconds);
    connect(&frame_, &QTimer::timeout, this, [this] {
        if (hasPendingContent())
            showFrame();
    });
    // Rendered text carries its colours: render every block again in the new appearance.
    NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, this, [this](const auto &) {
        // Both sizes bound the loop because a backlog leaves fewer views than blocks.
        for (qsizetype i = 0; i < blockViews_.size() && i < currentBlocks_.size(); ++i)
            updateBlockView(blockViews_[i], currentBlocks_[i]);
    });
}

// Takes the whole text, not an addition to it. Content arriving while the timer runs overwrites
// pending_, so of three updates within one frame only the last is parsed.
void MarkdownContentView::update(const QString &content)
{
    pending_ = content;
    if (!frame_.isActive())
        showFrame();
}

// Drops older waiting content, which would otherwise replace this text at the next timeout, and
// makes every missing view before returning. The timer starts last, so a following update() waits
// a full interval after this work.
void MarkdownContentView::updateNow(const QString &content)
{
    pending_.reset();
    setContent(content);
    showViews(QDeadlineTimer::Forever);
    frame_.start();
}

// Also true without new text, when a frame ran out of time before every block had its view; the
// next timeout then goes on with the backlog.
bool MarkdownContentView::hasPendingContent() const
{
    return pending_.has_value() || blockViews_.size() < currentBlocks_.size();
}

void MarkdownContentView::applyPendingContent()
{
    takePendingContent();
    showViews(QDeadlineTimer::Forever);
}

void MarkdownContentView::showFrame()
{
    // The next frame counts from this one's start: a frame that showed a long backlog is
    // followed at once by the next.
    frame_.start();
    takePendingContent();
    showViews(QDeadlineTimer(frameBudgetMilliseconds, Qt::PreciseTimer));
}

// Empties pending_ before the content is used. The optional tells "no update" from an update to an
// empty string, which still reaches setContent().
void MarkdownContentView::takePendingContent()
{
    if (std::optional<QString> content = std::exchange(pending_, std::nullopt))
        setContent(*content);
}

const QList<MarkdownBlock> &MarkdownContentView::currentBlocks() const
{
    settle();
    return currentBlocks_;
}

const QList<QWidget *> &MarkdownContentView::blockViews() const
{
    settle();
    return blockViews_;
}

// The height comes from the layout, which knows only the views already made, hence settle() first.
int MarkdownContentView::heightForWidth(int width) const
{
    settle();
    return QWidget::heightForWidth(width);
}

// Brings currentBlocks_ up to date and keeps the views of unchanged leading blocks. It creates no
// views, so callers run showViews() afterwards.
void MarkdownContentView::setContent(const QString &content)
{
    // A reply that grew is parsed again only from where its last open block began; the blocks
    // before it are final.
    QList<MarkdownBlock> blocks;
    MarkdownBlockParser::ResumePoint resume;
    qsizetype common = 0;
    if (!content_.isEmpty() && content.startsWith(content_) && resume_.blockCount <= currentBlocks_.size()) {
        blocks = currentBlocks_.first(resume_.blockCount);
        blocks += MarkdownBlockParser::parse(QStringView(content).mid(resume_.offset), &resume);
        // The parser counted from the start of the tail, so the old point is added. With resume_
        // at offset 120 after 3 blocks and a tail result of offset 40 and 1 block, the new point
        // is offset 160 after 4 blocks.
        resume.offset += resume_.offset;
        resume.blockCount += resume_.blockCount;
        // These blocks were copied from currentBlocks_, so comparing them again would be wasted.
        common = resume_.blockCount;
    } else {
        blocks = MarkdownBlockParser::parse(content, &resume);
    }
    content_ = content;
    resume_ = resume;
    if (blocks.isEmpty()) {
        removeAllBlockViews();
        currentBlocks_.clear();
        updateGeometry();
        return;
    }

    while (common < currentBlocks_.size() && common < blocks.size() && currentBlocks_[common] == blocks[common])
        ++common;

    // Updates in place only when the last block alone differs, its kind is the same and every view
    // exists: with 5 blocks before and after and common at 4, view 4 is updated. If a sixth block
    // came too, view 4 is removed and made anew with the sixth. The size checks come first because
    // they keep the index common within both lists.
    if (blocks.size() == common + 1 && currentBlocks_.size() == blocks.size() && blockViews_.size() == blocks.size()
        && sameBlockType(currentBlocks_[common], blocks[common])) {
        updateBlockView(blockViews_[common], blocks[common]);
    } else {
        while (blockViews_.size() > common)
            removeLastBlockView();
    }
    currentBlocks_ = std::move(blocks);
    updateGeometry();
}

void MarkdownContentView::showViews(QDeadlineTimer deadline)
{
    if (blockViews_.size() >= currentBlocks_.size())
        return;
    // Taken before anything is added, so that showAddedViews() can tell new views and runs from
    // old ones.
    const qsizetype first = blockViews_.size();
    const qsizetype runsBefore = runs_.size();
    // The deadline is tested after a view is made, so even an expired one yields one view and a
    // backlog always shrinks.
    do
        addBlockView(currentBlocks_[blockViews_.size()]);
    while (blockViews_.size() < currentBlocks_.size() && !deadline.hasExpired());
    showAddedViews(first, runsBefore);
    updateGeometry();
}

// Joins the blocks with a blank line between them. List items give their text alone, without
// marker or number.
QString MarkdownContentView::plainText() const
{
    settle();
    QStringList parts;
    parts.reserve(currentBlocks_.size());
    for (const MarkdownBlock &block : currentBlocks_) {
        switch (block.kind) {
        case Kind::paragraph:
        case Kind::heading:
        case Kind::codeBlock:
        case Kind::blockquote:
        case Kind::thinkingBlock:
            parts.append(block.text);
            break;
        case Kind::unorderedList:
        case Kind::orderedList: {
            QStringList texts;
            for (const ListItem &item : block.items)
                texts.append(item.text);
            parts.append(texts.join(u'\n'));
            break;
        }
        // Cells are joined by tabs and rows by line breaks: headers A, B with one row 1, 2 give
        // "A\tB\n1\t2".
        case Kind::table: {
            QStringList rows;
            for (const QStringList &row : block.rows)
                rows.append(row.join(u'\t'));
            parts.append(block.headers.join(u'\t') + u'\n' + rows.join(u'\n'));
            break;
        }
        case Kind::toolCallGroup: {
            QStringList texts;
            for (const ToolCallInfo &call : block.toolCalls)
                texts.append(call.displayText);
            parts.append(texts.join(u'\n'));
            break;
        }
        case Kind::horizontalRule:
            parts.append(QStringLiteral("---"));
            break;
        }
    }
    return parts.join(QStringLiteral("\n\n"));
}

// Each view is a child of its run, so deleting the runs deletes the views as well.
void MarkdownContentView::removeAllBlockViews()
{
    for (QWidget *run : std::as_const(runs_)) {
        stack_->removeWidget(run);
        delete run;
    }
    runs_.clear();
    blockViews_.clear();
}

// Needs at least one view. A run left empty is deleted at once, so runs_.last() is always the run
// holding the last view.
void MarkdownContentView::removeLastBlockView()
{
    QWidget *view = blockViews_.takeLast();
    QWidget *run = runs_.last();
    run->layout()->removeWidget(view);
    delete view;
    if (run->layout()->isEmpty()) {
        stack_->removeWidget(run);
        delete run;
        runs_.removeLast();
    }
}

// Fills the last run before starting another. A change in one block then leaves the cached heights
// of the other runs valid. The view stays unshown until showAddedViews().
void MarkdownContentView::addBlockView(const MarkdownBlock &block)
{
    if (runs_.isEmpty() || runs_.last()->layout()->count() == blocksPerRun) {
        // A plain, unpainted widget: the run adds nothing to what is shown but its blocks.
        auto *run = new QWidget(this);
        auto *layout = new HeightCachingVBoxLayout(run);
        layout->setContentsMargins(0, 0, 0, 0);
        // The same spacing as between runs, so the border between two runs can't be seen.
        layout->setSpacing(stack_->spacing());
        run->resize(width(), run->height());
        stack_->addWidget(run);
        runs_.append(run);
    }
    QWidget *view = makeBlockView(block, runs_.last());
    // A view's layout is activated as it is shown, at the view's size then: at a new widget's
    // default width every text in it would be laid out once for nothing.
    view->resize(width(), view->height());
    runs_.last()->layout()->addWidget(view);
    blockViews_.append(view);
}

void MarkdownContentView::showAddedViews(qsizetype firstView, qsizetype firstNewRun)
{
    // Views added to a run that was already there; new runs show their views with themselves.
    const qsizetype inOldRuns = std::min(blockViews_.size(), firstNewRun * blocksPerRun);
    if (firstView < inOldRuns)
        vorn::showAddedViews(runs_.at(firstNewRun - 1)->layout(), blockViews_.mid(firstView, inOldRuns - firstView));
    vorn::showAddedViews(stack_, runs_.mid(firstNewRun));
}

// Compares the kind alone, as updateBlockView() passes on details such as a heading's level. A
// bullet list turning into a numbered one counts as a new type, though both use MarkdownListView.
bool MarkdownContentView::sameBlockType(const MarkdownBlock &a, const MarkdownBlock &b)
{
    return a.kind == b.kind;
}

namespace {

MarkdownTextBlockView::Style textStyle(const MarkdownBlock &block)
{
    return block.kind == Kind::heading ? MarkdownTextBlockView::Style::heading(block.level)
                                       : MarkdownTextBlockView::Style::paragraph();
}

// The ids come from the position, "persisted-0", "persisted-1" and so on, so they are unique only
// within one view.
void addPersistedCalls(ThinkingBlockView *view, const QList<ToolCallInfo> &calls)
{
    for (qsizetype i = 0; i < calls.size(); ++i)
        view->addToolCall(QStringLiteral("persisted-") + QString::number(i), calls[i].name, calls[i].displayText, true);
}

} // namespace

QWidget *MarkdownContentView::makeBlockView(const MarkdownBlock &block, QWidget *parent)
{
    switch (block.kind) {
    case Kind::paragraph:
    case Kind::heading:
        return new MarkdownTextBlockView(block.text, textStyle(block), parent);
    case Kind::codeBlock:
        return new CodeBlockView(block.text, block.language, parent);
    case Kind::unorderedList:
        return new MarkdownListView(block.items, false, parent);
    case Kind::orderedList:
        return new MarkdownListView(block.items, true, parent);
    case Kind::blockquote:
        return new BlockquoteView(block.text, parent);
    case Kind::table:
        return new MarkdownTableView(block.headers, block.rows, parent);
    case Kind::thinkingBlock: {
        auto *view = new ThinkingBlockView(block.text, block.duration.value_or(0), parent);
        addPersistedCalls(view, block.toolCalls);
        return view;
    }
    case Kind::toolCallGroup: {
        auto *view = new ThinkingBlockView(QString(), 0, parent);
        addPersistedCalls(view, block.toolCalls);
        return view;
    }
    case Kind::horizontalRule:
        break;
    }
    return new HorizontalRuleView(parent);
}

// The view must be the one made for this block's kind; if the cast fails, nothing is updated.
void MarkdownContentView::updateBlockView(QWidget *view, const MarkdownBlock &block)
{
    switch (block.kind) {
    case Kind::paragraph:
    case Kind::heading:
        if (auto *text = qobject_cast<MarkdownTextBlockView *>(view))
            text->update(block.text, textStyle(block));
        break;
    case Kind::codeBlock:
        if (auto *code = qobject_cast<CodeBlockView *>(view))
            code->update(block.text, block.language);
        break;
    case Kind::unorderedList:
    case Kind::orderedList:
        if (auto *list = qobject_cast<MarkdownListView *>(view))
            list->update(block.items, block.kind == Kind::orderedList);
        break;
    case Kind::blockquote:
        if (auto *quote = qobject_cast<BlockquoteView *>(view))
            quote->update(block.text);
        break;
    case Kind::table:
        if (auto *table = qobject_cast<MarkdownTableView *>(view))
            table->update(block.headers, block.rows);
        break;
    case Kind::thinkingBlock:
        if (auto *thinking = qobject_cast<ThinkingBlockView *>(view))
            thinking->update(block.text);
        break;
    case Kind::toolCallGroup:
    case Kind::horizontalRule:
        break;
    }
}

} // namespace vorn
