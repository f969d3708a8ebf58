/*
 * Shows and edits one query block: connection chooser and output name on top, then the editor, the
 * toolbar and the results. Edits flow down to the view model, the query text after a pause in
 * typing and the output name when its editing ends. Results, errors and connection changes come
 * back as view-model signals, which are gathered into one deferred refresh. The widgets are built
 * on the first call of view(), and database work runs in detached tasks that hold the view model,
 * not this controller.
 */
#include "Views/Notebook/Query/QueryBlockController.h"

#include "CodeEditor/CodeView.h"
#include "CodeEditor/LanguageDefinition.h"
#include "CodeEditor/Theme.h"
#include "Concurrency/TaskHandle.h"
#include "Models/Connection.h"
#include "Models/DatabaseType.h"
#include "Models/NotebookBlock.h"
#include "Shared/Keymap.h"
#include "Shared/Palette.h"
#include "Shared/TextStyles.h"
#include "Views/Documents/FloatingActionBar/QueryEditor.h"
#include "Views/Documents/TabContent/TableListView/TableCoordinator.h"
#include "Views/Notebook/Chart/SourceDropdownButton.h"
#include "Views/Notebook/NotebookDataController.h"
#include "Views/Notebook/Query/QueryBlockViewModel.h"
#include "Views/Notebook/Query/QueryEmptyStateView.h"
#include "Views/Notebook/Query/QueryErrorStateView.h"
#include "Views/Notebook/Query/QuerySplitterView.h"
#include "Views/Notebook/Query/QueryToolbarView.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace vorn {

// Starting text for a Convex block whose query is still empty; setupBlockContent() puts it in the
// editor.
const QString QueryBlockController::convexTemplate = QStringLiteral(
    "export default query({\n"
    "  handler: async (ctx) => {\n"
    "    console.log(\"Write and test your query function here!\");\n"
    "    return await ctx.db.query(\"table_name\").take(10);\n"
    "  },\n"
    "})");

namespace {

// Prefers the view model the notebook keeps for this block, so that reruns and dependent charts
// work with the same result that is shown here. The cast yields null when the factory made another
// implementation of the interface.
std::shared_ptr<QueryBlockViewModel> viewModelOf(const std::shared_ptr<NotebookBlock> &block,
                                                 NotebookDataController *dataController)
{
    if (dataController) {
        if (auto shared = std::dynamic_pointer_cast<QueryBlockViewModel>(dataController->queryViewModel(block)))
            return shared;
    }
    // A notebook whose factory makes no real view models still gets a working block.
    return std::make_shared<QueryBlockViewModel>(block, dataController);
}

} // namespace

// The block is copied, not moved: the order in which arguments are evaluated is unspecified, and a
// move could leave viewModelOf() with an empty pointer.
QueryBlockController::QueryBlockController(std::shared_ptr<NotebookBlock> block, NotebookDataController *dataController,
                                           QWidget *parent)
    : QueryBlockController(block, viewModelOf(block, dataController), dataController, parent)
{
}

QueryBlockController::QueryBlockController(std::shared_ptr<NotebookBlock> block,
                                           std::shared_ptr<QueryBlockViewModel> viewModel,
                                           NotebookDataController *dataController, QWidget *parent)
    : QWidget(parent), block_(std::move(block)), viewModel_(std::move(viewModel)), dataController_(dataController)
{
    if (const auto config = viewModel_->config())
        queryText_ = config->queryText;
    // A single-shot timer restarted by each edit: with edits at 0, 300 and 600 ms, the text is
    // saved once, at 1100 ms.
    saveDebounce_.setSingleShot(true);
    saveDebounce_.setInterval(500);
    // Both this timer and the flush callback below hand over queryText_. The callback holds a
    // QPointer because the notebook keeps the view model until the block is deleted, which can be
    // long after this controller is gone.
    connect(&saveDebounce_, &QTimer::timeout, this, [this] { viewModel_->setQueryText(queryText_); });
    // A run or a source change first takes the text still waiting here.
    viewModel_->setPendingEditFlush([self = QPointer<QueryBlockController>(this)] {
        if (self)
            self->flushPendingSave();
    });
}

QueryBlockController::~QueryBlockController()
{
    // Closing the window right after typing keeps what was typed.
    flushPendingSave();
    // The editor is a child and is deleted later, by QWidget's destructor; without this it could
    // report a change to a delegate whose members no longer exist.
    if (editor_)
        editor_->setDelegate(nullptr);
}

QWidget *QueryBlockController::view()
{
    loadView();
    return this;
}

// A running timer is the sign of unsaved text, so without a pending edit nothing is written.
// Stopping it first prevents a second save of the same text.
void QueryBlockController::flushPendingSave()
{
    if (!saveDebounce_.isActive())
        return;
    saveDebounce_.stop();
    viewModel_->setQueryText(queryText_);
}

void QueryBlockController::cleanupSession()
{
    // The view model, not this controller, is what the disconnect needs alive.
    detach([viewModel = viewModel_]() -> QCoro::Task<> { co_await viewModel->cleanup(); });
}

// Runs once; blockContainer_ marks the view as built. Content comes first because
// applyCollapsedState() uses the editor, splitter and results area, and the signals come last
// because a refresh uses those widgets unchecked.
void QueryBlockController::loadView()
{
    if (blockContainer_)
        return;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    blockContainer_ = new QWidget(this);
    outer->addWidget(blockContainer_);
    setupBlockContent();
    applyCollapsedState();
    // Each of these changes leads to the same refresh, so a new view-model property shown here
    // needs only its signal added to the list.
    for (auto signal : {&QueryBlockViewModel::queryResultChanged, &QueryBlockViewModel::isExecutingQueryChanged,
                        &QueryBlockViewModel::queryErrorChanged, &QueryBlockViewModel::executionTimeChanged,
                        &QueryBlockViewModel::configChanged, &QueryBlockViewModel::isConnectingChanged,
                        &QueryBlockViewModel::connectionErrorChanged})
        connect(viewModel_.get(), signal, this, &QueryBlockController::scheduleRefresh);
}

void QueryBlockController::setupBlockContent()
{
    const auto config = viewModel_->config();
    // Stays empty without a configuration or when the stored type is not recognised; the editor
    // then falls back to SQL.
    const auto engine = config ? databaseTypeFromRawValue(config->databaseType) : std::nullopt;

    // The connection chooser lists the connections the notebook knows now.
    connectionButton_ = new SourceDropdownButton(
        dataController_ ? dataController_->connections() : std::vector<std::shared_ptr<Connection>>{}, {},
        [self = QPointer<QueryBlockController>(this)](std::shared_ptr<Connection> connection) {
            if (!self)
                return;
            detach([viewModel = self->viewModel_, connection]() -> QCoro::Task<> {
                co_await viewModel->connectToSource(connection);
            });
        },
        {}, blockContainer_);
    connectionButton_->setFixedHeight(24);
    updateConnectionButton();

    // The editor's language and starting text follow the engine at this moment.
    const LanguageDefinition language = engine ? QueryEditor::editorLanguage(*engine) : LanguageDefinition::sql();
    // Only an empty query gets the template, so text the user has stored is never replaced.
    if (engine == DatabaseType::convex && queryText_.isEmpty())
        queryText_ = convexTemplate;
    Theme theme = Palette::shared().isDarkMode() ? Theme::defaultDark() : Theme::defaultLight();
    theme.setBackgroundColour(Qt::transparent);
    editor_ = new CodeEditorViewController(language, theme, CodeEditorTypes::LayoutConfiguration{true, false},
                                           CodeEditorTypes::IndentationConfiguration::standard(), this);
    editor_->setDelegate(this);
    editor_->setText(queryText_);
    // The filter sits on the code view itself, because that is the widget that gets the typed
    // keys.
    editor_->codeView()->installEventFilter(this);

    toolbar_ = new QueryToolbarView(
        viewModel_.get(),
        [self = QPointer<QueryBlockController>(this)] {
            if (self)
                self->runTapped();
        },
        isResultsCollapsed_,
        [self = QPointer<QueryBlockController>(this)] {
            if (self)
                self->toggleResultsCollapse();
        },
        blockContainer_);

    splitter_ = new QuerySplitterView(
        [self = QPointer<QueryBlockController>(this)](double delta) {
            if (self)
                self->handleSplitterDrag(delta);
        },
        blockContainer_);
    splitter_->setFixedHeight(6);

    // The results: grid, empty state and error state share one place.
    resultsArea_ = new QWidget(blockContainer_);
    auto *stack = new QGridLayout(resultsArea_);
    stack->setContentsMargins(0, 0, 0, 0);
    TableCoordinator::Options options;
    // Takes over a result the view model already holds, so a view built after a run shows its rows
    // without waiting for a signal.
    options.queryResult = viewModel_->queryResult();
    options.showPaddingRows = false;
    options.isReadOnly = true;
    // Looked up at each call, so the grid follows a block that has since been connected to another
    // engine.
    options.databaseType = [this]() -> std::optional<DatabaseType> {
        const auto config = viewModel_ ? viewModel_->config() : std::nullopt;
        return config ? databaseTypeFromRawValue(config->databaseType) : std::nullopt;
    };
    resultsCoordinator_ = new TableCoordinator(std::move(options), this);
    resultsCoordinator_->setupUI();
    resultsCoordinator_->setupTable();
    resultsContainer_ = resultsCoordinator_->containerView();
    resultsContainer_->setParent(resultsArea_);
    // All three views go into cell 0,0 and overlap; updateResultsVisibility() leaves at most one
    // of them visible.
    stack->addWidget(resultsContainer_, 0, 0);
    emptyState_ = new QueryEmptyStateView(engine, resultsArea_);
    stack->addWidget(emptyState_, 0, 0);
    errorState_ = new QueryErrorStateView(QString(), resultsArea_);
    errorState_->hide();
    stack->addWidget(errorState_, 0, 0);

    auto *outputLabel = new QLabel(tr("Output:"), blockContainer_);
    outputLabel->setFont(TextStyles::systemFont(11));
    outputNameField_ = new QLineEdit(config ? config->outputName : QString(), blockContainer_);
    outputNameField_->setPlaceholderText(QStringLiteral("output_name"));
    outputNameField_->setFont(TextStyles::monospacedFont(11));
    outputNameField_->setFixedSize(120, 22);
    const auto styleOutput = [outputLabel, field = outputNameField_] {
        QPalette labelPalette = outputLabel->palette();
        labelPalette.setColor(QPalette::WindowText, Palette::shared().color(NamedColor::tertiaryLabel));
        outputLabel->setPalette(labelPalette);
        field->setStyleSheet(
            QStringLiteral("QLineEdit { background: transparent; border: 1px solid %1; border-radius: 6px; padding: 0 6px; }")
                .arg(Palette::shared().color(NamedColor::separator).name(QColor::HexArgb)));
    };
    Palette::styleForAppearance(outputNameField_, styleOutput);
    // editingFinished comes on Return and on loss of focus, not on each keystroke, so the name
    // needs no delay timer like the query text.
    connect(outputNameField_, &QLineEdit::editingFinished, this, &QueryBlockController::outputNameEditingFinished);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(10, 8, 10, 0);
    top->addWidget(connectionButton_);
    top->addStretch(1);
    top->addWidget(outputLabel);
    top->addSpacing(4);
    top->addWidget(outputNameField_);

    contentLayout_ = new QVBoxLayout(blockContainer_);
    contentLayout_->setContentsMargins(0, 0, 0, 0);
    contentLayout_->setSpacing(0);
    contentLayout_->addLayout(top);
    contentLayout_->addSpacing(6);
    contentLayout_->addWidget(editor_->view());
    contentLayout_->addWidget(toolbar_);
    contentLayout_->addWidget(splitter_);
    contentLayout_->addWidget(resultsArea_);
    // The fresh widgets do not yet match the view model's state, and no signal is connected at
    // this point.
    updateResultsVisibility();
}

// Collapsed, the editor takes the whole block; expanded, it has a fixed height and the results
// take the rest. The expanded branch also writes the block's height and saves the notebook, and it
// runs on the first load as well.
void QueryBlockController::applyCollapsedState()
{
    QWidget *editorView = editor_->view();
    if (isResultsCollapsed_) {
        splitter_->hide();
        resultsArea_->hide();
        // These two calls undo the earlier setFixedHeight(), which would otherwise keep the editor
        // from growing. editorHeight_ is left alone so that expanding can bring the height back.
        editorView->setMinimumHeight(0);
        editorView->setMaximumHeight(QWIDGETSIZE_MAX);
        contentLayout_->setStretchFactor(editorView, 1);
        contentLayout_->setStretchFactor(resultsArea_, 0);
        return;
    }
    // The block's current height, at least 200, so a resize made meanwhile is kept.
    expandedBlockHeight_ = std::max(block_->blockHeight(), 200.0);
    // Leaves at least 100 for everything below the editor's share: in a block 300 high, an editor
    // height of 250 becomes 200, and one of 40 becomes 60.
    editorHeight_ = std::clamp(editorHeight_, 60.0, std::max(60.0, expandedBlockHeight_ - 100));
    editorView->setFixedHeight(int(editorHeight_));
    contentLayout_->setStretchFactor(editorView, 0);
    contentLayout_->setStretchFactor(resultsArea_, 1);
    block_->setBlockHeight(expandedBlockHeight_);
    if (dataController_)
        dataController_->updateBlock(*block_);
    splitter_->show();
    resultsArea_->show();
    updateResultsVisibility();
}

void QueryBlockController::toggleResultsCollapse()
{
    isResultsCollapsed_ = !isResultsCollapsed_;
    applyCollapsedState();
    updateToolbarCollapsedState();
}

// The toolbar gets its collapsed state through the constructor, so a change of state means
// building a new one and putting it in the old one's place.
void QueryBlockController::updateToolbarCollapsedState()
{
    if (!toolbar_)
        return;
    auto *replacement = new QueryToolbarView(
        viewModel_.get(),
        [self = QPointer<QueryBlockController>(this)] {
            if (self)
                self->runTapped();
        },
        isResultsCollapsed_,
        [self = QPointer<QueryBlockController>(this)] {
            if (self)
                self->toggleResultsCollapse();
        },
        blockContainer_);
    contentLayout_->replaceWidget(toolbar_, replacement);
    // Deleted later: the old toolbar's own click handler may still be on the stack.
    toolbar_->hide();
    // The toolbar must outlive this call, which its own collapse callback may have started.
    toolbar_->deleteLater();
    toolbar_ = replacement;
}

// A positive delta shrinks the editor: from 150, a delta of 20 gives 130. In a block 300 high the
// result stays between 60 and 200.
void QueryBlockController::handleSplitterDrag(double delta)
{
    editorHeight_ = std::min(expandedBlockHeight_ - 100, std::max(editorHeight_ - delta, 60.0));
    // While collapsed only the number changes, since a fixed height would stop the editor from
    // filling the block.
    if (!isResultsCollapsed_)
        editor_->view()->setFixedHeight(int(editorHeight_));
}

// An error wins over a result, so a failed run hides the rows of an earlier one. During a run an
// existing result stays visible; with neither result nor error, all three views are hidden until
// the run ends.
void QueryBlockController::updateResultsVisibility()
{
    const auto &result = viewModel_->queryResult();
    const auto &error = viewModel_->queryError();
    const bool showError = error.has_value();
    const bool showGrid = !showError && result.has_value();
    const bool showEmpty = !showError && !result && !viewModel_->isExecutingQuery();
    if (showError)
        errorState_->setMessage(*error);
    resultsContainer_->setVisible(showGrid);
    emptyState_->setVisible(showEmpty);
    errorState_->setVisible(showError);
}

// Without a result the old rows stay in the grid, which updateResultsVisibility() hides in that
// case.
void QueryBlockController::updateResultsTable()
{
    if (const auto &result = viewModel_->queryResult(); result && resultsCoordinator_)
        resultsCoordinator_->updateRows(*result, std::nullopt);
}

void QueryBlockController::updateConnectionButton()
{
    const auto config = viewModel_->config();
    if (!config || !connectionButton_)
        return;
    // An unrecognised type still shows the connection's name, only without an icon.
    const auto engine = databaseTypeFromRawValue(config->databaseType);
    connectionButton_->updateLabel(config->connectionName, engine ? std::optional<QString>(icon(*engine)) : std::nullopt);
}

void QueryBlockController::scheduleRefresh()
{
    // Several changes in one turn are shown by one refresh, never inside the change itself.
    if (refreshPending_)
        return;
    refreshPending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the updates, so a change they cause can schedule another refresh and is
        // not lost.
        refreshPending_ = false;
        updateResultsTable();
        updateResultsVisibility();
        updateConnectionButton();
    });
}

// The task holds its own reference to the view model, so a run that is still going does not depend
// on this controller.
void QueryBlockController::runTapped()
{
    detach([viewModel = viewModel_]() -> QCoro::Task<> { co_await viewModel->executeQuery(); });
}

// The event type is tested before the cast, since only key events may be treated as QKeyEvent.
bool QueryBlockController::eventFilter(QObject *watched, QEvent *event)
{
    // Ctrl+Return, which the Run button shows, runs the block instead of typing a line break.
    if (editor_ && watched == editor_->codeView() &&
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
        Keymap::matches(static_cast<QKeyEvent *>(event), KeyCommand::runQuery)) {
        // Accepting the ShortcutOverride makes Qt deliver the keys as an ordinary KeyPress to the
        // editor and not trigger a shortcut; the run then starts on that KeyPress.
        event->accept();
        if (event->type() == QEvent::KeyPress && !viewModel_->isExecutingQuery())
            runTapped();
        // The KeyPress is consumed even while a query is running, so no line break lands in the
        // text; the override itself goes on to the editor.
        return event->type() == QEvent::KeyPress;
    }
    return QWidget::eventFilter(watched, event);
}

// Keeps the newest text at once and delays only the save, so a flush at any moment hands over what
// the editor shows.
void QueryBlockController::codeEditorDidChangeText(CodeEditorViewController *, const QString &text)
{
    queryText_ = text;
    saveDebounce_.start();
}

void QueryBlockController::outputNameEditingFinished()
{
    viewModel_->setOutputName(outputNameField_->text());
}

} // namespace vorn
