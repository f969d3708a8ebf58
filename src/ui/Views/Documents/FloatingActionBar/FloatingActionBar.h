#pragma once

#include "Views/Documents/FloatingActionBar/ActionBar.h"
#include "Views/Documents/FloatingActionBar/BarClock.h"
#include "Views/Documents/FloatingActionBar/CommandPalette.h"

#include "CodeEditor/Binding.h"
#include "Core/KeyDownMonitor.h"
#include "Database/DatabaseSchemaResult.h"
#include "Database/QueryResult.h"
#include "Models/DatabaseTab.h"
#include "Models/DatabaseType.h"
#include "Models/TableListViewState.h"
#include "Platform/NotificationCenter.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace vorn {

class AISearchView;
class BedrockGLMService;
class CreateEditor;
class QueryEditor;
class ConnectionInstance;
class ModeBar;
class QueryEditorPill;
class SchemaModificationTracker;
class TableModificationTracker;
class TwoPhaseLoader;

// The bar at the bottom of a table or collection tab: a child overlay of the host's content
// area that places itself at the bottom centre, 6 points above the edge, on every resize; only
// its own rectangle takes the mouse. It keeps the tab's filter text, the overlay state and the
// panel flags, shows the mode bar of the tab's view mode (or AI search, or quick open) with the
// query editor pill and the quick-open matches above it, and serves the tab's shortcuts while
// its window is active and its tab is the selected one. It never holds pending edits: it reads
// the tab's trackers and commits and discards through the host's actions.
//
// The host keeps the inputs current through the setters and binds the callbacks to the tab's
// data controller (or, for a document list, to its own loader).
class FloatingActionBar final : public QWidget {
    Q_OBJECT
    // How far the bar row has gone over from the last action's row to this one's: 0 the old
    // row's width, corners and content, 1 the new one's.
    Q_PROPERTY(double rowTransition READ rowTransition WRITE setRowTransition)
public:
    struct Inputs {
        QUuid tabID;
        QString tableName;
        std::optional<DatabaseType> databaseType;
        std::shared_ptr<ConnectionInstance> instance;
        TableModificationTracker *modificationTracker = nullptr;
        // Absent for hosts without schema editing.
        SchemaModificationTracker *schemaModificationTracker = nullptr;
        // Writes the tab's view mode; the host answers with setTabViewMode.
        std::function<void(DatabaseTab::ViewMode)> setTabViewMode;
        std::function<void(qint64 page, qint64 perPage, bool force)> onRefresh;
        std::function<void(std::optional<QString> filter)> onLoadDocuments;
        // Awaited: paging on after "Save" waits for the commit.
        std::function<QCoro::Task<>()> onCommitModifications;
        std::function<void()> onNewRecord;
        std::function<void()> onDiscardChanges;
        std::function<void()> onCommitSchemaModifications;
        std::function<void()> onNewField;
        // The shared centre when null.
        NotificationCenter *notificationCenter = nullptr;
        // BedrockGLMService::shared() when null.
        BedrockGLMService *chatService = nullptr;
        // Fetches cloud credentials ahead of AI search; BedrockService's warm-up when unset.
        std::function<void()> warmUpCredentials;
    };

    static constexpr int bottomPadding = 6;
    // Room kept between the record create editor and the sides of a narrow document area.
    static constexpr int createEditorMargin = 10;
    static constexpr double initialContainerWidth = 416;

    // `host`: the content area the bar floats over; it becomes the bar's parent.
    FloatingActionBar(Inputs inputs, QWidget *host);
    ~FloatingActionBar() override;

    // What the host keeps current.
    void setViewState(const TableListViewState &state);
    void setTabViewMode(DatabaseTab::ViewMode mode);
    void setIsProcessingUpdates(bool processing);
    void setCurrentQueryResult(const std::optional<QueryResult> &result);
    void setSchema(const std::optional<DatabaseSchemaResult> &schema);
    // The timers' clock; the system clock unless a test sets another.
    void setClock(BarClock *clock) { clock_ = clock; }

    // State.
    const Inputs &inputs() const { return inputs_; }
    ActionBar action() const { return action_; }
    void setAction(ActionBar action);
    DatabaseTab::ViewMode tabViewMode() const { return tabViewMode_; }
    bool isLoading() const { return isLoading_; }
    qint64 totalCount() const { return totalCount_; }
    qint64 columnCount() const { return columnCount_; }
    qint64 currentPage() const { return currentPage_; }
    void setCurrentPage(qint64 page);
    qint64 totalPages() const { return 1; }
    qint64 totalPerPage() const { return 300; }
    const QString &filter() const { return filter_; }
    void setFilter(const QString &filter);
    const QString &commandFilter() const { return commandFilter_; }
    void setCommandFilter(const QString &text);
    int searchFocusRequest() const { return searchFocusRequest_; }
    bool isSubmitAnimating() const { return isSubmitAnimating_; }
    ProcessingStage processingStage() const { return processingStage_; }
    void setProcessingStage(ProcessingStage stage);
    const QString &animationDots() const { return animationDots_; }
    bool debouncedIsLoading() const { return debouncedIsLoading_; }
    double containerWidth() const { return containerWidth_; }
    bool showQueryEditor() const { return showQueryEditor_; }
    bool showCreateDocumentSheet() const { return showCreateDocumentSheet_; }
    double loaderCornerRadius() const;
    double actionBarCornerRadius() const;
    double rowTransition() const { return rowTransition_; }
    void setRowTransition(double progress);

    // Operations.
    void openAISearch();
    void toggleFilterBuilder();
    // Command-I, the Insert Row button and addNewRecord: the create editor on MongoDB.
    void newRecordAction();
    void openQueryEditor();
    // The tab's key dispatcher; true when the event is consumed.
    bool handleKeyDown(const QKeyEvent &event, QObject *target);
    bool isKeyboardEventForHostingWindow(const QKeyEvent &event, QObject *target) const;
    bool isMonitoring() const { return eventMonitor_ != nullptr; }

    // What is shown, for the host and for tests.
    ModeBar *modeBar() const { return modeBar_; }
    AISearchView *aiSearchView() const { return aiSearch_; }
    CommandPalette *commandPalette() const { return palette_; }
    CommandPalette::CollectionsList *collectionsList() const { return list_; }
    QueryEditorPill *queryEditorPill() const { return pill_; }
    QueryEditor *queryEditor() const { return queryEditor_; }
    CreateEditor *createEditor() const { return createEditor_; }
    QWidget *barRow() const;
    TwoPhaseLoader *loader() const { return loader_; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void actionChanged();
    void filterChanged();
    void showQueryEditorChanged();
    void showCreateDocumentSheetChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool event(QEvent *event) override;

private:
    class BarRow;
    void rebuildRow();
    void rebuildAbove();
    void place();
    int createEditorWidth() const;
    ModeBar *makeModeBar();
    void setupEventMonitor();
    void removeEventMonitor();
    void observeNotifications();
    bool isForThisTab(const NotificationCenter::Notification &notification) const;
    void setDebouncedIsLoading(bool busy);
    void setShowQueryEditor(bool show);
    void setShowCreateDocumentSheet(bool show);
    void handleProcessingStageChange();
    void stepProcessingAnimation();
    NotificationCenter &center() const;

    Inputs inputs_;
    BarClock *clock_ = &BarClock::system();
    QPointer<QWidget> host_;

    ActionBar action_ = ActionBar::main;
    // What had the focus before the bar's row took it (the palette or AI search field).
    QPointer<QWidget> focusBeforeRow_;
    bool showQueryEditor_ = false;
    bool showCreateDocumentSheet_ = false;
    QString filter_;
    QString commandFilter_;
    // The filter as the query editor edits it; told of every other change.
    Binding<QString> filterBinding_{[this] { return filter_; }, [this](const QString &text) { setFilter(text); }};
    int searchFocusRequest_ = 0;
    bool isSubmitAnimating_ = false;
    ProcessingStage processingStage_ = ProcessingStage::idle;
    QString animationDots_;
    BarTimerSlot animationTask_{&clock_};
    double containerWidth_ = initialContainerWidth;
    bool measuredRowWidth_ = false;
    bool rebuildingAbove_ = false;
    // Whether the query editor or the create sheet was open at the last rebuild.
    bool pillEditorShown_ = false;
    qint64 currentPage_ = 1;
    bool debouncedIsLoading_ = false;
    DatabaseTab::ViewMode tabViewMode_ = DatabaseTab::ViewMode::content;
    bool isLoading_ = true;
    bool isProcessingUpdates_ = false;
    qint64 totalCount_ = 0;
    qint64 columnCount_ = 0;
    double screenWidth_ = 200;
    double rowTransition_ = 1;

    QVBoxLayout *stack_;
    QueryEditorPill *pill_ = nullptr;
    CommandPalette::CollectionsList *list_ = nullptr;
    QueryEditor *queryEditor_ = nullptr;
    CreateEditor *createEditor_ = nullptr;
    BarRow *row_;
    TwoPhaseLoader *loader_;
    ModeBar *modeBar_ = nullptr;
    AISearchView *aiSearch_ = nullptr;
    CommandPalette *palette_ = nullptr;
    std::unique_ptr<KeyDownMonitor> eventMonitor_;
    NotificationCenter::Token refreshObserver_;
    NotificationCenter::Token newRecordObserver_;
};

// The strip on top of a content bar: what the table is filtered by (or "Query Editor"), the
// progress of an AI search, a button that clears the filter; a click opens the query editor.
class QueryEditorPill final : public QWidget {
    Q_OBJECT
    // 1 at rest, `hoveredScale` under the pointer, about the pill's centre.
    Q_PROPERTY(double hoverScale READ hoverScale WRITE setHoverScale)
    // How far "Clear" has come in from the trailing edge: 0 out of sight, 1 in place.
    Q_PROPERTY(double clearReveal READ clearReveal WRITE setClearReveal)
    // How far the status line has gone over from the last stage's line to this one's: 0 the old
    // line in place, 1 the new one.
    Q_PROPERTY(double stageTransition READ stageTransition WRITE setStageTransition)
    // The pill's own width as drawn; a new width goes over to its target on the chrome's spring.
    Q_PROPERTY(double shapeWidth READ shapeWidth WRITE applyShapeWidth)
public:
    static constexpr double hoveredScale = 1.02;
    explicit QueryEditorPill(FloatingActionBar *bar);

    // The pill's own width; the widget adds the room its hover enlargement takes. A shown pill
    // goes over to a new width on a spring, a hidden one takes it at once.
    void setShapeWidth(int width);
    double shapeWidth() const { return shapeWidth_; }
    void applyShapeWidth(double width);
    QRectF shapeRect() const;
    double hoverScale() const { return hoverScale_; }
    void setHoverScale(double scale);

    // "Query Editor", the filter, or the stage with its dots.
    QString statusText() const;
    bool showsGlow() const;
    QWidget *clearButton() const { return clear_; }
    bool isHovering() const { return hovering_; }
    void refresh();
    double clearReveal() const { return clearReveal_; }
    void setClearReveal(double reveal);
    double stageTransition() const { return stageTransition_; }
    void setStageTransition(double progress);
    // The line leaving while a stage change goes over; empty once it has gone.
    const QString &outgoingText() const { return outgoing_.text; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    // One status line as drawn: a stage's progress line pushes in and out, the others fade.
    struct Line {
        QString text;
        bool processing = false;
        bool glow = false;
    };
    Line currentLine() const;
    void drawLine(QPainter &painter, const Line &line, const QRectF &area, double offset, double opacity, bool dark) const;
    void placeClear();

    FloatingActionBar *bar_;
    QWidget *clear_;
    bool hovering_ = false;
    int hoverRoom_ = 0;
    double shapeWidth_ = -1;
    double hoverScale_ = 1;
    bool clearShown_ = false;
    double clearReveal_ = 0;
    ProcessingStage shownStage_ = ProcessingStage::idle;
    QString lastDots_;
    Line outgoing_;
    double stageTransition_ = 1;
};

} // namespace vorn
