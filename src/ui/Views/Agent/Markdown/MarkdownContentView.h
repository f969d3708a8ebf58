#pragma once

#include "Views/Agent/Markdown/MarkdownBlock.h"

#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace vorn {

// One markdown text as a vertical stack of block views, one per parsed block. While a reply
// streams the owner calls update() with the whole text so far on every change; views before
// the first changed block are kept and a change confined to the last block updates its view in
// place, so a growing reply does not rebuild the stack on every token. Main thread only.
class MarkdownContentView final : public QWidget {
    Q_OBJECT
public:
    explicit MarkdownContentView(QWidget *parent = nullptr);

    void update(const QString &content);
    // The reply's copy text: each block's text, joined by blank lines; inline markers kept.
    QString plainText() const;

    const QList<MarkdownBlock> &currentBlocks() const { return currentBlocks_; }
    const QList<QWidget *> &blockViews() const { return blockViews_; }

    // A widget's update() stays reachable beside update(content).
    using QWidget::update;

private:
    // Block views sit in runs of this many, each run a plain widget stacked as the blocks are:
    // a change to one block lays out its run and the runs, not every block of a long reply.
    static constexpr qsizetype blocksPerRun = 16;

    void removeAllBlockViews();
    void removeLastBlockView();
    void addBlockView(const MarkdownBlock &block);
    // Shows the views from `firstView` on and the runs from `firstNewRun` on, just added.
    void showAddedViews(qsizetype firstView, qsizetype firstNewRun);
    static bool sameBlockType(const MarkdownBlock &a, const MarkdownBlock &b);
    QWidget *makeBlockView(const MarkdownBlock &block, QWidget *parent);
    void updateBlockView(QWidget *view, const MarkdownBlock &block);

    QVBoxLayout *stack_ = nullptr;
    QList<MarkdownBlock> currentBlocks_;
    QList<QWidget *> blockViews_;
    QList<QWidget *> runs_;
    QString content_;                               // the text currentBlocks_ were parsed from
    MarkdownBlockParser::ResumePoint resume_;       // where a longer text is parsed again from
};

} // namespace vorn
