#pragma once

#include "Views/Agent/Markdown/MarkdownBlock.h"

#include <QDeadlineTimer>
#include <QList>
#include <QTimer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace vorn {

// One markdown text as a vertical stack of block views, one per parsed block. While a reply
// streams the owner calls update() with the whole text so far on every change; views before
// the first changed block are kept and a change confined to the last block updates its view in
// place, so a growing reply does not rebuild the stack on every token. Main thread only.
//
// A stream's deltas come far faster than the screen shows them, and each shown change costs a
// parse, a layout and a repaint of what is visible. So update() keeps the newest text and shows
// it at most once a frame: the first change after an idle frame at once (a short reply shows
// without delay), later ones when the frame ends. A frame makes new block views for a bounded
// time; a longer backlog (a long text given at once, or a stream faster than the views are made)
// shows over the next frames, top down, so the window keeps answering input. Everything that
// reads the view's content (blocks, views, copy text, heightForWidth) first shows all that is
// pending, so callers always see the newest text. sizeHint does not: layouts ask it on every
// pass, and showing the whole backlog there would undo the frame's bound.
class MarkdownContentView final : public QWidget {
    Q_OBJECT
public:
    explicit MarkdownContentView(QWidget *parent = nullptr);

    void update(const QString &content);
    // Shows `content` at once, whatever is pending: the finished reply.
    void updateNow(const QString &content);
    // True while a newer text, or views of blocks already parsed, wait for a later frame.
    bool hasPendingContent() const;
    // Shows all that is pending now.
    void applyPendingContent();

    // The reply's copy text: each block's text, joined by blank lines; inline markers kept.
    QString plainText() const;

    const QList<MarkdownBlock> &currentBlocks() const;
    const QList<QWidget *> &blockViews() const;

    int heightForWidth(int width) const override;

    // A widget's update() stays reachable beside update(content).
    using QWidget::update;

private:
    // Block views sit in runs of this many, each run a plain widget stacked as the blocks are:
    // a change to one block lays out its run and the runs, not every block of a long reply.
    static constexpr qsizetype blocksPerRun = 16;
    // About one frame of a 60 Hz screen, and how long one frame spends making views.
    static constexpr int frameMilliseconds = 16;
    static constexpr int frameBudgetMilliseconds = 8;

    void showFrame();
    // Takes the pending text, if any, as the text shown (its new views wait for showViews).
    void takePendingContent();
    // Takes `content` as the text shown: parses it and drops or updates the views that changed.
    void setContent(const QString &content);
    // Makes views for the blocks that have none yet, in order, until `deadline` (at least one).
    void showViews(QDeadlineTimer deadline);
    // Reading the content shows what is pending first; the view is never made const.
    void settle() const { const_cast<MarkdownContentView *>(this)->applyPendingContent(); }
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
    std::optional<QString> pending_;                // the newest text, not yet shown
    QTimer frame_;                                  // runs for a frame after each frame shown
};

} // namespace vorn
