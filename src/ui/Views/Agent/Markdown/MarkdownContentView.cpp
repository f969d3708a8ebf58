#include "Views/Agent/Markdown/MarkdownContentView.h"

#include "Views/Agent/Markdown/MarkdownBlockViews.h"
#include "Views/Agent/Markdown/MarkdownTextField.h"
#include "Views/Agent/Markdown/ThinkingBlockView.h"

#include "Platform/NotificationCenter.h"
#include "Utilities/NotificationNames.h"

#include <QVBoxLayout>

namespace vorn {

using Kind = MarkdownBlock::Kind;

MarkdownContentView::MarkdownContentView(QWidget *parent) : QWidget(parent), stack_(new QVBoxLayout(this))
{
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(8);
    stack_->setAlignment(Qt::AlignTop);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Rendered text carries its colours: render every block again in the new appearance.
    NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, this, [this](const auto &) {
        for (qsizetype i = 0; i < blockViews_.size() && i < currentBlocks_.size(); ++i)
            updateBlockView(blockViews_[i], currentBlocks_[i]);
    });
}

void MarkdownContentView::update(const QString &content)
{
    QList<MarkdownBlock> blocks = MarkdownBlockParser::parse(content);
    if (blocks.isEmpty()) {
        removeAllBlockViews();
        currentBlocks_.clear();
        updateGeometry();
        return;
    }

    qsizetype common = 0;
    while (common < currentBlocks_.size() && common < blocks.size() && currentBlocks_[common] == blocks[common])
        ++common;

    if (blocks.size() == common + 1 && currentBlocks_.size() == blocks.size() && blockViews_.size() > common
        && sameBlockType(currentBlocks_[common], blocks[common])) {
        updateBlockView(blockViews_[common], blocks[common]);
    } else if (common == currentBlocks_.size() && blocks.size() > common) {
        for (qsizetype i = common; i < blocks.size(); ++i)
            addBlockView(makeBlockView(blocks[i]));
    } else {
        while (blockViews_.size() > common) {
            QWidget *view = blockViews_.takeLast();
            stack_->removeWidget(view);
            delete view;
        }
        for (qsizetype i = common; i < blocks.size(); ++i)
            addBlockView(makeBlockView(blocks[i]));
    }
    currentBlocks_ = std::move(blocks);
    updateGeometry();
}

QString MarkdownContentView::plainText() const
{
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

void MarkdownContentView::removeAllBlockViews()
{
    for (QWidget *view : std::as_const(blockViews_)) {
        stack_->removeWidget(view);
        delete view;
    }
    blockViews_.clear();
}

void MarkdownContentView::addBlockView(QWidget *view)
{
    stack_->addWidget(view);
    blockViews_.append(view);
}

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

void addPersistedCalls(ThinkingBlockView *view, const QList<ToolCallInfo> &calls)
{
    for (qsizetype i = 0; i < calls.size(); ++i)
        view->addToolCall(QStringLiteral("persisted-") + QString::number(i), calls[i].name, calls[i].displayText, true);
}

} // namespace

QWidget *MarkdownContentView::makeBlockView(const MarkdownBlock &block)
{
    switch (block.kind) {
    case Kind::paragraph:
    case Kind::heading:
        return new MarkdownTextBlockView(block.text, textStyle(block), this);
    case Kind::codeBlock:
        return new CodeBlockView(block.text, block.language, this);
    case Kind::unorderedList:
        return new MarkdownListView(block.items, false, this);
    case Kind::orderedList:
        return new MarkdownListView(block.items, true, this);
    case Kind::blockquote:
        return new BlockquoteView(block.text, this);
    case Kind::table:
        return new MarkdownTableView(block.headers, block.rows, this);
    case Kind::thinkingBlock: {
        auto *view = new ThinkingBlockView(block.text, block.duration.value_or(0), this);
        addPersistedCalls(view, block.toolCalls);
        return view;
    }
    case Kind::toolCallGroup: {
        auto *view = new ThinkingBlockView(QString(), 0, this);
        addPersistedCalls(view, block.toolCalls);
        return view;
    }
    case Kind::horizontalRule:
        break;
    }
    return new HorizontalRuleView(this);
}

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
