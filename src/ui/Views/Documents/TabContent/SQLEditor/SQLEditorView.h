#pragma once

#include "CodeEditor/CodeEditorTypes.h"
#include "CodeEditor/EditorMessage.h"
#include "Database/SQLDialect.h"
#include "Models/DatabaseType.h"
#include "Protocols/DatabaseWrapper.h"
#include "Views/Documents/TabContent/SQLEditor/AICommandPrompt.h"
#include "Views/Documents/TabContent/SQLEditor/SQLEditorAI.h"
#include "Views/Documents/TabContent/SQLEditor/SQLEditorViewState.h"

#include <QPointer>
#include <QTextCursor>

#include <qcoro/qcorotask.h>
#include <QWidget>

#include <exception>
#include <memory>
#include <optional>

class QLabel;
class QScrollArea;
class QStackedWidget;

namespace vorn {

class AICommandPrompt;
class AIErrorSuggestionPopup;
class CodeView;
class ConnectionInstance;
class ResultsPillTabBar;
class SQLAutocompleteLanguageService;
class SplitView;
class StyledButton;
class TableListViewController;
class ToolbarIconButton;

// The content of a query tab (a tab of type sqlEditor of a Convex, PostgreSQL, SQLite or MySQL
// connection): the code editor over its toolbar above the result area, in a vertical split.
// Runs the selection or the whole text, shows one result per statement, formats, asks the AI
// service for a query or for the fix of a failed one. Main thread only.
class SQLEditorView final : public QWidget {
    Q_OBJECT
public:
    explicit SQLEditorView(std::shared_ptr<ConnectionInstance> instance, SQLEditorAI ai = SQLEditorAI::standard(),
                           QWidget *parent = nullptr);
    ~SQLEditorView() override;

    // State.
    QString sqlQuery() const;
    // A programmatic change of the whole text: one undoable edit.
    void setSqlQuery(const QString &text);
    const SQLEditorViewState &viewState() const { return viewState_; }
    int selectedResultIndex() const { return selectedResultIndex_; }
    void setSelectedResultIndex(int index);
    bool isExecuting() const { return isExecuting_; }
    double lastExecutionTime() const { return lastExecutionTime_; }
    qint64 lastRowCount() const { return lastRowCount_; }
    const std::exception_ptr &lastError() const { return lastError_; }
    bool showAICommandPrompt() const { return commandPrompt_ != nullptr; }
    int initialCursorLineNumber() const { return initialCursorLineNumber_; }
    const std::optional<QString> &aiErrorSuggestion() const { return aiErrorSuggestion_; }
    bool isLoadingAISuggestion() const { return isLoadingAISuggestion_; }
    bool showAIErrorSuggestion() const { return showAIErrorSuggestion_; }
    bool showingInlineDiff() const { return showingInlineDiff_; }
    // The formatter is at work on the text as it was when it was asked; the editor stays usable.
    bool isFormatting() const { return isFormatting_; }
    const CodeEditorTypes::Position &executedQueryPosition() const { return executedQueryPosition_; }
    const std::shared_ptr<SQLAutocompleteLanguageService> &sqlLanguageService() const { return sqlLanguageService_; }
    double splitRatio() const { return splitRatio_; }
    const QString &selectedDatabase() const { return selectedDatabase_; }
    void setSelectedDatabase(const QString &name);
    const QList<DatabaseHandle> &availableDatabases() const { return availableDatabases_; }
    CodeEditorTypes::Position position() const;
    void setPosition(const CodeEditorTypes::Position &position);
    const std::vector<LocatedMessage> &messages() const { return messages_; }
    DatabaseType databaseType() const;

    // Derived values.
    QString selectedText() const { return selectedText(sqlQuery(), position()); }
    int cursorLineNumber() const { return cursorLineNumber(sqlQuery(), position()); }
    // The first selection's text, empty when it is empty or reaches past the end (UTF-16 units).
    static QString selectedText(const QString &query, const CodeEditorTypes::Position &position);
    // The caret's 0-based line: every newline character separates on its own (CR LF is two).
    static int cursorLineNumber(const QString &query, const CodeEditorTypes::Position &position);
    QString placeholderIntroText() const;
    QString emptyStateIntroText() const;
    QString aiFixLabel() const;
    bool usesJavaScriptFormatter() const;
    QString formatActionLabel() const;
    std::optional<SQLDialect> dialect() const;
    QString executionSummaryText() const { return executionSummaryText(lastExecutionTime_, lastRowCount_); }
    static QString executionSummaryText(double seconds, qint64 rowCount);

    // Actions.
    // readOnly for the run of a model's accepted fix: through the read-only path.
    void executeQuery(bool readOnly = false);
    // Formats off the GUI thread: the result replaces the text only if the text is still the one
    // it was made from.
    void prettifyCode();
    QString formatQuery(const QString &text) const;
    // In `dialect`, or as JavaScript without one; callable from any thread.
    static QString formatQuery(const QString &text, std::optional<SQLDialect> dialect);
    void openAICommandPrompt();
    void postSwitchDatabaseShortcut();
    void acceptAISuggestion();
    void acceptAISuggestionOnly();
    void rejectAISuggestion();

    // The AI fix's preview.
    QString formatDiffText(const QString &original, const std::optional<QString> &suggested) const;
    // Markers over `editorText` (the merged text): error on each old line that differs, live on
    // the new line below it.
    std::vector<LocatedMessage> diffMarkers(const QString &original, const std::optional<QString> &suggested,
                                            const QString &editorText) const;
    void applyDiffHighlighting(const QString &original, const std::optional<QString> &suggested);
    void applyAISuggestionToEditor(const QString &suggestion);
    void cleanupSuggestionState();

    // The error card's position indicator: up to five lines around the failing one, and the
    // caret line under them.
    static std::pair<QString, QString> buildPositionIndicatorParts(qint64 position, const QString &query);
    // The first character upper-cased; the rest exactly as given.
    static QString sentenceCase(const QString &text);
    // Splits at every newline character, each one a separator on its own.
    static QStringList splitLines(const QString &text);

    // The parts, for hosts and tests.
    CodeView *editor() const { return editor_; }
    SplitView *splitView() const { return split_; }
    StyledButton *runButton() const { return runButton_; }
    ToolbarIconButton *formatButton() const { return formatButton_; }
    StyledButton *databasePicker() const { return databasePicker_; }
    QLabel *summaryLabel() const { return summary_; }
    QWidget *placeholder() const { return placeholder_; }
    QStackedWidget *resultPane() const { return resultPane_; }
    ResultsPillTabBar *pillBar() const { return pillBar_; }
    TableListViewController *resultGrid() const { return grid_.get(); }
    QWidget *successNotice() const { return successNotice_; }
    QWidget *errorCard() const { return errorCard_; }
    QLabel *errorMessageLabel() const { return errorMessage_; }
    QLabel *errorContextLabel() const { return errorContext_; }
    QLabel *errorCaretLabel() const { return errorCaret_; }
    QLabel *errorHintLabel() const { return errorHint_; }
    AICommandPrompt *commandPrompt() const { return commandPrompt_; }
    AIErrorSuggestionPopup *suggestionPopup() const { return popup_; }
    QColor dividerColor() const;

    enum ResultPage { emptyPage, blankPage, resultsPage, errorPage };

Q_SIGNALS:
    // After every change of the tab's state.
    void stateChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildLayout();
    QWidget *buildToolbar();
    QWidget *buildEmptyState();
    QWidget *buildResults();
    QWidget *buildErrorCard();
    void configureSQLLanguageServiceIfNeeded();
    void loadAvailableDatabases();
    void loadInitialQueryFromTab();
    void refresh();
    void refreshResults();
    void refreshError();
    void showErrorMessage();
    void copyErrorMessageSelection();
    void showResult(int index);
    void placeOverlays();
    QPoint commandPromptOrigin() const;
    bool handleKey(QKeyEvent *event);
    static QCoro::Task<> getAIErrorSuggestion(QPointer<SQLEditorView> self, QString query, std::exception_ptr error);
    QString engineName() const;
    void setMessages(std::vector<LocatedMessage> messages);
    void closeCommandPrompt();
    // Writes a prompt's answer so far over the range it was opened for, as one undoable edit.
    void writeGeneratedQuery(const QString &answer);

    std::shared_ptr<ConnectionInstance> instance_;
    SQLEditorAI ai_;

    SQLEditorViewState viewState_ = SQLEditorViewState::idle();
    int selectedResultIndex_ = 0;
    bool isExecuting_ = false;
    double lastExecutionTime_ = 0;
    qint64 lastRowCount_ = 0;
    std::exception_ptr lastError_;
    int initialCursorLineNumber_ = 0;
    std::optional<QString> aiErrorSuggestion_;
    bool isLoadingAISuggestion_ = false;
    bool showAIErrorSuggestion_ = false;
    QString originalQueryBeforeSuggestion_;
    QString originalFullEditorContent_;
    CodeEditorTypes::Position executedQueryPosition_;
    bool showingInlineDiff_ = false;
    bool isFormatting_ = false;
    std::shared_ptr<SQLAutocompleteLanguageService> sqlLanguageService_;
    double splitRatio_ = 0.4;
    QString selectedDatabase_;
    QList<DatabaseHandle> availableDatabases_;
    std::vector<LocatedMessage> messages_;

    // Where a prompt's answer goes: the range it replaces and what it has written there so far.
    struct Generation {
        int start = 0;
        int length = 0;
        int revision = -1;
        bool stopped = false;
    };
    std::optional<Generation> generation_;
    // The latest run; with the index, what the grid shows.
    quint64 runGeneration_ = 0;
    std::pair<quint64, int> shownResult_{0, -1};

    CodeView *editor_ = nullptr;
    SplitView *split_ = nullptr;
    QWidget *editorPane_ = nullptr;
    QWidget *editorArea_ = nullptr;
    QWidget *placeholder_ = nullptr;
    QLabel *summary_ = nullptr;
    ToolbarIconButton *formatButton_ = nullptr;
    StyledButton *databasePicker_ = nullptr;
    StyledButton *runButton_ = nullptr;
    QWidget *runSpinner_ = nullptr;
    QStackedWidget *resultPane_ = nullptr;
    QWidget *pillRow_ = nullptr;
    QScrollArea *pillScroller_ = nullptr;
    ResultsPillTabBar *pillBar_ = nullptr;
    QWidget *resultHost_ = nullptr;
    std::unique_ptr<TableListViewController> grid_;
    QPointer<QWidget> gridView_;
    QWidget *successNotice_ = nullptr;
    QWidget *errorCard_ = nullptr;
    QLabel *errorMessage_ = nullptr;
    // The whole message; the label shows as much of it as two lines hold.
    QString errorMessageText_;
    QLabel *errorTitle_ = nullptr;
    QScrollArea *errorIndicator_ = nullptr;
    QLabel *errorContext_ = nullptr;
    QLabel *errorCaret_ = nullptr;
    QLabel *errorHint_ = nullptr;
    QPointer<AICommandPrompt> commandPrompt_;
    // Where the caret was when the prompt opened; the document keeps it in place through edits.
    QTextCursor promptAnchor_;
    AIErrorSuggestionPopup *popup_ = nullptr;
};

} // namespace vorn
