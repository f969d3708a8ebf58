#pragma once

#include "Models/NotebookBlockKind.h"
#include "Views/Notebook/Blocks/NotebookBlockController.h"
#include "Views/Notebook/SingleValue/SingleValueDisplayView.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QMouseEvent;
class QTextEdit;

namespace vorn {

class BlockActionBar;
class BlockResizeHandle;
class BlockWidthResizeHandle;
class ChartBlockViewModel;
class ChartPreviewView;
class DashboardDragHandle;
class NotebookBlock;
class QueryBlockViewModel;
class SingleValueBlockViewModel;
class TableCoordinator;

// The chrome of a dashboard item: drag handle, title, action bar (dashboard and run buttons),
// a bordered content container and a height and a width handle. Editing shows the handles and
// the bar while the pointer is over the item or a resize runs; published shows none of them
// and gives the handles no room. Gestures go out through the closures the grid fills.
class DashboardBaseItem : public QWidget {
    Q_OBJECT
public:
    explicit DashboardBaseItem(QWidget *parent = nullptr);
    ~DashboardBaseItem() override;

    std::function<void(NotebookBlock &, double)> onResize;
    std::function<void(NotebookBlock &, double)> onWidthResize;
    std::function<void(const QMouseEvent &)> onDragBegan;
    std::function<void(const QMouseEvent &)> onDragMoved;
    std::function<void(const QMouseEvent &)> onDragEnded;
    std::function<void()> onDragCancelled;
    std::function<void()> onRun;
    std::function<void()> onToggleDashboardVisibility;

    virtual double minimumContentHeight() const { return 80; }
    void configureBase(const std::shared_ptr<NotebookBlock> &block, bool isPublished);
    std::shared_ptr<NotebookBlock> currentBlock() const { return currentBlock_.lock(); }
    bool isPublished() const { return isPublished_; }
    bool isHovered() const { return isHovered_; }
    bool isResizing() const { return isResizing_; }
    // Whether the drag handle, bar and resize handles currently show.
    bool isChromeVisible() const;
    void setHovered(bool hovered);
    void setResizing(bool resizing);

    DashboardDragHandle *dragHandle() const { return dragHandle_; }
    QLabel *titleLabel() const { return titleLabel_; }
    // The block's title as the item names it; the label shows it elided to its room.
    const QString &titleText() const { return titleText_; }
    BlockActionBar *actionBar() const { return actionBar_; }
    QWidget *blockContainer() const { return blockContainer_; }
    BlockResizeHandle *resizeHandle() const { return resizeHandle_; }
    BlockWidthResizeHandle *widthResizeHandle() const { return widthResizeHandle_; }
    int handleWidth() const { return handleWidth_; }
    // Whether the container draws its border now.
    bool showsBorder() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    // Places the kind's content into the container.
    virtual void layoutContent();
    // The kind's content widget, filling the container; none for the base.
    virtual QWidget *contentView() const { return nullptr; }

private:
    void updateChrome(bool animated = true);
    void layoutChrome();

    DashboardDragHandle *dragHandle_;
    QLabel *titleLabel_;
    QString titleText_;
    BlockActionBar *actionBar_;
    QWidget *blockContainer_;
    BlockResizeHandle *resizeHandle_;
    BlockWidthResizeHandle *widthResizeHandle_;
    int handleWidth_ = 12;
    std::weak_ptr<NotebookBlock> currentBlock_;
    bool isPublished_ = false;
    bool isHovered_ = false;
    bool isResizing_ = false;
};

// The chart of a chart block's view model and nothing else: the preview draws the chart, its
// loading state, its error and its empty state; nothing in the item edits the block.
class DashboardChartItem final : public DashboardBaseItem {
    Q_OBJECT
public:
    static constexpr const char *identifier = "DashboardChartItem";
    explicit DashboardChartItem(QWidget *parent = nullptr) : DashboardBaseItem(parent) {}
    double minimumContentHeight() const override;
    void configure(const std::shared_ptr<NotebookBlock> &block, std::shared_ptr<ChartBlockViewModel> viewModel, bool isPublished);
    ChartPreviewView *preview() const;

protected:
    QWidget *contentView() const override;

private:
    QPointer<ChartPreviewView> preview_;
    std::shared_ptr<ChartBlockViewModel> viewModel_;
};

// The read-only result grid of a query block's view model, or a line in its place: the
// error in red, "Running query..." or "No results yet". Follows the view model's changes.
class DashboardQueryItem final : public DashboardBaseItem {
    Q_OBJECT
public:
    static constexpr const char *identifier = "DashboardQueryItem";
    explicit DashboardQueryItem(QWidget *parent = nullptr);
    ~DashboardQueryItem() override;
    double minimumContentHeight() const override { return 200; }
    void configure(const std::shared_ptr<NotebookBlock> &block, std::shared_ptr<QueryBlockViewModel> viewModel, bool isPublished);
    QLabel *emptyLabel() const { return emptyLabel_; }
    TableCoordinator *resultsCoordinator() const { return resultsCoordinator_; }

protected:
    void layoutContent() override;

private:
    void updateContent();

    QWidget *resultsContainer_;
    QLabel *emptyLabel_;
    TableCoordinator *resultsCoordinator_ = nullptr;
    std::shared_ptr<QueryBlockViewModel> viewModel_;
    std::vector<QMetaObject::Connection> observation_;
    QUuid currentBlockId_;
};

// The number of a single-value block's view model, captioned by its label, else the block's
// title; the caption cannot be edited here.
class DashboardSingleValueItem final : public DashboardBaseItem {
    Q_OBJECT
public:
    static constexpr const char *identifier = "DashboardSingleValueItem";
    explicit DashboardSingleValueItem(QWidget *parent = nullptr);
    ~DashboardSingleValueItem() override;
    double minimumContentHeight() const override { return 120; }
    void configure(const std::shared_ptr<NotebookBlock> &block, std::shared_ptr<SingleValueBlockViewModel> viewModel,
                   bool isPublished);
    SingleValueDisplayView *displayView() const { return displayView_; }

protected:
    QWidget *contentView() const override;

private:
    QPointer<SingleValueDisplayView> displayView_;
    QUuid currentBlockId_;
};

// The block's markdown, formatted and read-only; a published text item does not scroll.
class DashboardTextItem final : public DashboardBaseItem {
    Q_OBJECT
public:
    static constexpr const char *identifier = "DashboardTextItem";
    explicit DashboardTextItem(QWidget *parent = nullptr);
    void configure(const std::shared_ptr<NotebookBlock> &block, bool isPublished);
    QTextEdit *textView() const { return textView_; }

protected:
    QWidget *contentView() const override;

private:
    void showText(const QString &text);

    QTextEdit *textView_;
};

} // namespace vorn
