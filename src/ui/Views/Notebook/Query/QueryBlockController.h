#pragma once

#include "CodeEditor/CodeEditorViewController.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

class QBoxLayout;
class QLabel;
class QLineEdit;

namespace vorn {

class NotebookBlock;
class NotebookDataController;
class QueryBlockViewModel;
class QueryEmptyStateView;
class QueryErrorStateView;
class QuerySplitterView;
class SourceDropdownButton;
class QueryToolbarView;
class TableCoordinator;

// The view of one query block: the connection chooser and the output name, the code editor
// with the block's query, the toolbar, the splitter and the results (a read-only grid, the
// empty state or the error state). It keeps none of the block's data: what it shows comes
// from the view model and what the user changes goes back to it. Edits of the query reach the
// view model 0.5 s after the last keystroke, and at once before a run, a source change and the
// controller's end. Every block starts collapsed; only the toolbar's toggle expands it.
class QueryBlockController final : public QWidget, private CodeEditorViewControllerDelegate {
    Q_OBJECT
public:
    // The view model is the data controller's for the block (one per block id).
    QueryBlockController(std::shared_ptr<NotebookBlock> block, NotebookDataController *dataController,
                         QWidget *parent = nullptr);
    QueryBlockController(std::shared_ptr<NotebookBlock> block, std::shared_ptr<QueryBlockViewModel> viewModel,
                         NotebookDataController *dataController, QWidget *parent = nullptr);
    ~QueryBlockController() override;

    // Builds the content on first use.
    QWidget *view();
    void loadView();
    bool isViewLoaded() const { return blockContainer_ != nullptr; }

    const std::shared_ptr<QueryBlockViewModel> &viewModel() const { return viewModel_; }
    // The block has left the notebook: its session disconnects in a task that keeps this
    // controller alive until it ends.
    void cleanupSession();

    // The query text as last edited, and whether its save is still waiting.
    const QString &queryText() const { return queryText_; }
    bool hasPendingSave() const { return saveDebounce_.isActive(); }
    // Hands a waiting edit to the view model now.
    void flushPendingSave();

    bool isResultsCollapsed() const { return isResultsCollapsed_; }
    void toggleResultsCollapse();
    double expandedBlockHeight() const { return expandedBlockHeight_; }
    double editorHeight() const { return editorHeight_; }
    // Upward movement is positive: dragging down makes the editor taller, within 60 and the
    // expanded height less 100.
    void handleSplitterDrag(double delta);

    // Parts, for the hosts and tests.
    CodeEditorViewController *editor() const { return editor_; }
    QueryToolbarView *toolbar() const { return toolbar_; }
    QuerySplitterView *splitter() const { return splitter_; }
    TableCoordinator *resultsCoordinator() const { return resultsCoordinator_; }
    QWidget *resultsContainerView() const { return resultsContainer_; }
    QueryEmptyStateView *emptyState() const { return emptyState_; }
    QueryErrorStateView *errorState() const { return errorState_; }
    SourceDropdownButton *connectionButton() const { return connectionButton_; }
    QLineEdit *outputNameField() const { return outputNameField_; }

    static const QString convexTemplate;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void codeEditorDidChangeText(CodeEditorViewController *, const QString &text) override;
    // What the Run button and Ctrl+Return in the editor do.
    void runTapped();
    void setupBlockContent();
    void applyCollapsedState();
    void updateToolbarCollapsedState();
    void updateResultsVisibility();
    void updateResultsTable();
    void updateConnectionButton();
    void scheduleRefresh();
    void outputNameEditingFinished();

    std::shared_ptr<NotebookBlock> block_;
    std::shared_ptr<QueryBlockViewModel> viewModel_;
    QPointer<NotebookDataController> dataController_;

    QWidget *blockContainer_ = nullptr;
    QBoxLayout *contentLayout_ = nullptr;
    SourceDropdownButton *connectionButton_ = nullptr;
    CodeEditorViewController *editor_ = nullptr;
    QueryToolbarView *toolbar_ = nullptr;
    QuerySplitterView *splitter_ = nullptr;
    QWidget *resultsArea_ = nullptr;
    TableCoordinator *resultsCoordinator_ = nullptr;
    QWidget *resultsContainer_ = nullptr;
    QueryEmptyStateView *emptyState_ = nullptr;
    QueryErrorStateView *errorState_ = nullptr;
    QLineEdit *outputNameField_ = nullptr;

    QString queryText_;
    QTimer saveDebounce_;
    bool isResultsCollapsed_ = true;
    double expandedBlockHeight_ = 0;
    double editorHeight_ = 100;
    bool refreshPending_ = false;
};

} // namespace vorn
