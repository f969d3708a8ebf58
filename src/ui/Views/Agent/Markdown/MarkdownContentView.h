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
    void removeAllBlockViews();
    void addBlockView(QWidget *view);
    static bool sameBlockType(const MarkdownBlock &a, const MarkdownBlock &b);
    QWidget *makeBlockView(const MarkdownBlock &block);
    void updateBlockView(QWidget *view, const MarkdownBlock &block);

    QVBoxLayout *stack_ = nullptr;
    QList<MarkdownBlock> currentBlocks_;
    QList<QWidget *> blockViews_;
};

} // namespace vorn
