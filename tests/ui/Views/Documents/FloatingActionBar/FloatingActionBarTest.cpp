/*
 * Puts a floating action bar over a chinook tab and checks which row it shows in each state, which
 * keys and notifications it acts on, how its groups follow pending edits, and how its parts move.
 * Most tests share a fixture whose bar reports to counters in hosted->calls, while edits go into
 * the trackers of the tab's controller, which the bar watches. Delays that belong to the bar run
 * on a virtual clock that tests advance by hand; animations run in real time and are waited for
 * with pumpUntil. The motion tests make each change both with and without reduced motion, where
 * the end state must be the same and only the way there differs. Smaller parts such as the
 * debounce, the loader and the springs are also tested alone.
 */
#include "ui/Views/Documents/FloatingActionBar/BarTestSupport.h"

#include "Views/Documents/FloatingActionBar/AISearchView.h"
#include "Views/Documents/FloatingActionBar/CreateEditor.h"
#include "Views/Documents/FloatingActionBar/QueryEditor.h"
#include "Views/Documents/FloatingActionBar/DebouncedLoading.h"
#include "Views/Documents/FloatingActionBar/DefinitionModeActionBar.h"
#include "Views/Documents/FloatingActionBar/SchemaModeActionBar.h"
#include "Views/Documents/FloatingActionBar/TwoPhaseLoader.h"
#include "Views/Documents/FloatingActionBar/ViewModeToggle.h"

#include "Shared/ActionPillButton.h"
#include "Shared/CustomTooltip.h"
#include "Shared/Keymap.h"
#include "Shared/StyledButton.h"
#include "Utilities/NotificationNames.h"
#include "Views/Documents/FloatingActionBar/SpringCurve.h"
#include "ui/Shared/MotionProbe.h"
#include "Shared/Motion.h"

#include <QGraphicsOpacityEffect>

using namespace vorn;
using namespace vorn::test;
using Mode = DatabaseTab::ViewMode;

namespace {

class FloatingActionBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The table has to be open first, because the hosted bar is built from the tab and
        // controller that this call provides.
        tab.open(QStringLiteral("Track"));
        hosted = std::make_unique<HostedBar>(tab.instance, tab.tab, tab.controller, tab.center);
    }
    FloatingActionBar &bar() { return *hosted->bar; }
    // These trackers belong to the controller and are the ones the bar watches, so an edit made
    // through them in a test shows up in the bar as an edit in the grid would.
    TableModificationTracker &rows() { return tab.controller->modificationTracker(); }
    SchemaModificationTracker &schema() { return tab.controller->schemaModificationTracker(); }
    // The row number goes into the value, and each row counts as one change: calls for rows 0 and
    // 1 make a count of 2.
    void editCell(qint64 row)
    {
        rows().updateCell(row, QStringLiteral("Name"), QStringLiteral("changed %1").arg(row), QStringLiteral("x"),
                          QStringLiteral("NVARCHAR(200)"));
    }
    DatabaseSchemaInfo column(const char *name)
    {
        DatabaseSchemaInfo info;
        info.columnName = QString::fromUtf8(name);
        info.formatType = QStringLiteral("text");
        return info;
    }

    IsolatedSettings settings;
    // Declared before hosted, so the bar is destroyed while the tab, controller and center it was
    // built from still exist.
    ChinookTab tab;
    std::unique_ptr<HostedBar> hosted;
};

TEST_F(FloatingActionBarTest, ShowsTheRowsOfItsStateAndMode)
{
    // A fresh bar: the content bar on page 1 of 300 rows a page, the pill reading "Query Editor".
    EXPECT_EQ(bar().action(), ActionBar::main);
    ASSERT_TRUE(hosted->contentBar());
    EXPECT_EQ(bar().currentPage(), 1);
    EXPECT_EQ(bar().totalPages(), 1);
    EXPECT_EQ(bar().totalPerPage(), 300);
    ASSERT_TRUE(bar().queryEditorPill());
    EXPECT_EQ(bar().queryEditorPill()->statusText(), QStringLiteral("Query Editor"));
    EXPECT_FALSE(bar().queryEditorPill()->showsGlow());
    // This width includes the view mode toggle. A MongoDB bar has no toggle and is 308 wide.
    EXPECT_DOUBLE_EQ(bar().containerWidth(), 416);

    // The steps build on each other on one bar, so their order matters: "back to content" has an
    // effect only because definition mode came before it.
    struct Case {
        const char *name;
        std::function<void(FloatingActionBar &, DatabaseTab &)> step;
        const char *row;
        bool pill;
        bool list;
        double cornerRadius;
    };
    const Case cases[] = {
        {"schema mode", [](auto &, auto &t) { t.setViewMode(Mode::schema); }, "vorn::SchemaModeActionBar", false, false, 14},
        {"definition mode", [](auto &, auto &t) { t.setViewMode(Mode::definition); }, "vorn::DefinitionModeActionBar", false, false, 14},
        {"back to content", [](auto &, auto &t) { t.setViewMode(Mode::content); }, "vorn::ContentModeActionBar", true, false, 14},
        {"AI search", [](auto &b, auto &) { b.openAISearch(); }, "vorn::AISearchView", true, false, 20},
        {"quick open", [](auto &b, auto &) { b.setAction(ActionBar::commandPalette); }, "vorn::CommandPalette", false, true, 14},
        {"create shows as main", [](auto &b, auto &) { b.setAction(ActionBar::create); }, "vorn::ContentModeActionBar", true, false, 14},
        {"main", [](auto &b, auto &) { b.setAction(ActionBar::main); }, "vorn::ContentModeActionBar", true, false, 14},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.step(bar(), *tab.tab);
        // The row holds a mode bar, the AI search or quick open, and the first one present is
        // taken. The casts give the branches one common type, which the conditional operator
        // needs.
        QWidget *shown = bar().modeBar() ? static_cast<QWidget *>(bar().modeBar())
                         : bar().aiSearchView() ? static_cast<QWidget *>(bar().aiSearchView())
                                                : static_cast<QWidget *>(bar().commandPalette());
        ASSERT_TRUE(shown);
        EXPECT_STREQ(shown->metaObject()->className(), c.row);
        EXPECT_EQ(bar().queryEditorPill() != nullptr, c.pill);
        EXPECT_EQ(bar().collectionsList() != nullptr, c.list);
        EXPECT_DOUBLE_EQ(bar().actionBarCornerRadius(), c.cornerRadius);
    }
    // The bar sits at the bottom centre of its host, 6 points above the edge.
    const QRect frame = bar().geometry();
    // QRect::bottom() is the last pixel inside the frame, hence the + 1. In a host 500 high with 6
    // points of padding, bottom() is 493, and 493 + 1 + 6 = 500.
    EXPECT_EQ(frame.bottom() + 1 + FloatingActionBar::bottomPadding, hosted->content->height());
    // Halving whole pixels can round either way, so one pixel off centre is accepted.
    EXPECT_LE(std::abs(frame.center().x() - hosted->content->width() / 2), 1);
    // The content is resized by hand together with the window. The bar must then move by itself,
    // with no call made on it.
    hosted->window.resize(800, 500);
    hosted->content->resize(800, 500);
    EXPECT_EQ(bar().geometry().bottom() + 1 + FloatingActionBar::bottomPadding, 500);
}

TEST_F(FloatingActionBarTest, OpeningAISearchTwiceWarmsUpTwiceAndAClickOutsideLeavesItOpen)
{
    bar().openAISearch();
    // The second call changes no state, yet it warms up again and raises the focus request. The
    // request is a counter and not a flag, so asking again is still a visible change.
    bar().openAISearch();
    EXPECT_EQ(hosted->calls.warmUps, 2);
    EXPECT_EQ(bar().searchFocusRequest(), 2);
    EXPECT_EQ(bar().action(), ActionBar::search);
    // Sent to the native window, so it travels the route of a real click. The point lies in the
    // top left corner, far from the bar at the bottom centre.
    QTest::mouseClick(hosted->window.windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(bar().action(), ActionBar::search);
    // The same click closes quick open, which shows that the clicks do arrive and that AI search
    // stays open by choice.
    bar().setAction(ActionBar::commandPalette);
    QTest::mouseClick(hosted->window.windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(bar().action(), ActionBar::main);
}

TEST_F(FloatingActionBarTest, ActsOnlyOnNotificationsForItsOwnTab)
{
    // Events are processed after each post, so a handler that was queued has run before the calls
    // are counted.
    const auto post = [&](QStringView name, QVariantMap info) {
        tab.center.post(name, nullptr, info);
        QCoreApplication::processEvents();
    };
    const QString table = tab.tab->name();
    // A matching table name is not enough, as two tabs can show the same table. These three posts
    // carry a name alone or a foreign id, and none may act.
    post(NotificationNames::tableRefresh, {{QStringLiteral("tableName"), table}});
    post(NotificationNames::tableRefresh, {{QStringLiteral("tabID"), QVariant::fromValue(QUuid::createUuid())}});
    post(NotificationNames::addNewRecord, {{QStringLiteral("tableName"), table}});
    EXPECT_TRUE(hosted->calls.refreshes.isEmpty());
    EXPECT_EQ(hosted->calls.newRecords, 0);

    post(NotificationNames::tableRefresh, {{QStringLiteral("tabID"), QVariant::fromValue(tab.tab->id())}});
    ASSERT_EQ(hosted->calls.refreshes.size(), 1);
    // Page 1, 300 rows a page, with force: the bar fills in its own paging, since the notification
    // carries only the tab's id.
    EXPECT_EQ(hosted->calls.refreshes.first(), (BarCalls::Refresh{1, 300, true}));
    // The id is accepted as text here and as a QUuid above, so a poster may use either form.
    post(NotificationNames::addNewRecord, {{QStringLiteral("tabID"), tab.tab->id().toString()}});
    EXPECT_EQ(hosted->calls.newRecords, 1);
}

TEST_F(FloatingActionBarTest, KeyDispatcherActsForItsTabWithExactModifiers)
{
    Posts filterToggles(NotificationNames::toggleFilterBuilder);
    Q_UNUSED(filterToggles);
    // consumed is what handleKeyDown returns: true swallows the key, false lets it go on to
    // others. acted looks at counts that add up over all the cases, so "Ctrl+Alt+R is not Ctrl+R"
    // expects the 1 refresh left by the case before it.
    struct Case {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        std::function<bool(const BarCalls &, FloatingActionBar &)> acted;
        bool consumed;
    };
    // Order matters: Ctrl+P comes before Escape and Ctrl+L before Shift+Escape, so each Escape has
    // a state to return from. Ctrl+S with nothing pending is consumed although it commits nothing,
    // while Escape acts and still passes.
    const Case cases[] = {
        {"Ctrl+R refreshes the page with force", Qt::Key_R, Qt::ControlModifier,
         [](auto &c, auto &) { return c.refreshes.size() == 1 && c.refreshes.first() == BarCalls::Refresh{1, 300, true}; }, true},
        {"Ctrl+Alt+R is not Ctrl+R", Qt::Key_R, Qt::ControlModifier | Qt::AltModifier, [](auto &c, auto &) { return c.refreshes.size() == 1; }, false},
        {"Ctrl+S with nothing pending is swallowed", Qt::Key_S, Qt::ControlModifier, [](auto &c, auto &) { return c.commits == 0; }, true},
        {"Ctrl+I adds a row", Qt::Key_I, Qt::ControlModifier, [](auto &c, auto &) { return c.newRecords == 1; }, true},
        {"Ctrl+Shift+I in content mode passes", Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier,
         [](auto &c, auto &) { return c.newFields == 0 && c.newRecords == 1; }, false},
        {"Ctrl+Shift+N is New Connection's, never the bar's", Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier,
         [](auto &c, auto &) { return c.newFields == 0; }, false},
        {"Ctrl+Shift+Backspace with no filter passes", Qt::Key_Backspace, Qt::ControlModifier | Qt::ShiftModifier,
         [](auto &c, auto &) { return c.loads.isEmpty(); }, false},
        {"Ctrl+P opens quick open", Qt::Key_P, Qt::ControlModifier, [](auto &, auto &b) { return b.action() == ActionBar::commandPalette; }, true},
        {"Escape returns to main and passes", Qt::Key_Escape, Qt::NoModifier, [](auto &, auto &b) { return b.action() == ActionBar::main; }, false},
        {"Ctrl+L opens AI search", Qt::Key_L, Qt::ControlModifier, [](auto &c, auto &b) { return b.action() == ActionBar::search && c.warmUps == 1; }, true},
        {"Shift+Escape also returns to main", Qt::Key_Escape, Qt::ShiftModifier, [](auto &, auto &b) { return b.action() == ActionBar::main; }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The event is built here and handed straight to the bar, because the return value is part
        // of what is checked and a posted key would not give it back.
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
        EXPECT_EQ(bar().handleKeyDown(press, hosted->content), c.consumed);
        EXPECT_TRUE(c.acted(hosted->calls, bar()));
    }

    // With a filter, Ctrl+Shift+Backspace clears it, loads "" and is swallowed.
    bar().setFilter(QStringLiteral("SELECT 1"));
    QKeyEvent clear(QEvent::KeyPress, Qt::Key_Backspace, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(bar().handleKeyDown(clear, hosted->content));
    EXPECT_TRUE(bar().filter().isEmpty());
    ASSERT_EQ(hosted->calls.loads.size(), 1);
    // Clearing loads an empty string in an engaged optional, not nullopt.
    EXPECT_EQ(hosted->calls.loads.first(), std::optional(QString()));

    // Ctrl+F posts the filter-builder toggle for this tab, with the window as sender.
    QKeyEvent toggle(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(bar().handleKeyDown(toggle, hosted->content));
}

TEST_F(FloatingActionBarTest, KeysPassWhileAnotherTabIsSelectedOrTheWindowIsInactive)
{
    // Caps Lock is no modifier here: a real key press reaches the monitor and commits.
    editCell(0);
    hosted->key(Qt::Key_S, Qt::ControlModifier);
    // Waits for the commit to finish as well as to be counted, so that no update is still running
    // when the window and tab change below.
    EXPECT_TRUE(pumpUntil([&] { return hosted->calls.commits == 1 && !tab.controller->isProcessingUpdates(); }));

    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    // The same refresh event is refused while another window is active and accepted once the bar's
    // window is active again, so only the active window can make the difference.
    QApplication::setActiveWindow(&other);
    QKeyEvent refresh(QEvent::KeyPress, Qt::Key_R, Qt::ControlModifier);
    EXPECT_FALSE(bar().handleKeyDown(refresh, hosted->content));
    QApplication::setActiveWindow(&hosted->window);
    EXPECT_TRUE(bar().handleKeyDown(refresh, hosted->content));

    // Creating a tab also selects it, and the bar belongs to the Track tab, which is now in the
    // background. The ASSERT makes sure the selection did move.
    tab.instance->createNewTab(QStringLiteral("Album"));
    ASSERT_NE(tab.instance->selectedTab()->id(), tab.tab->id());
    EXPECT_FALSE(bar().handleKeyDown(refresh, hosted->content));
    // Three presses, one refresh: only the press with both the window active and the tab selected
    // got through.
    EXPECT_EQ(hosted->calls.refreshes.size(), 1);
}

TEST_F(FloatingActionBarTest, CtrlSInSchemaModeCommitsOnlyTheSchemaEdits)
{
    editCell(0);
    schema().trackColumnAddition(column("bar_note"));
    // Both trackers now hold edits. The view mode alone decides which of them Ctrl+S commits.
    tab.tab->setViewMode(Mode::schema);
    QKeyEvent save(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(bar().handleKeyDown(save, hosted->content));
    EXPECT_EQ(hosted->calls.schemaCommits, 1);
    EXPECT_EQ(hosted->calls.commits, 0);
    // The schema commit finishes later and empties its tracker when it succeeds. Waiting for both
    // makes the next check, that the row edit is still pending, a check after the commit and not
    // during it.
    ASSERT_TRUE(pumpUntil([&] { return !tab.controller->isProcessingSchemaUpdates() && !schema().hasModifications(); }));
    EXPECT_TRUE(rows().hasModifications());
    // Ctrl+Shift+I adds a column in schema mode; Ctrl+Shift+N stays New Connection's.
    QKeyEvent field(QEvent::KeyPress, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(bar().handleKeyDown(field, hosted->content));
    EXPECT_EQ(hosted->calls.newFields, 1);
    QKeyEvent connection(QEvent::KeyPress, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(bar().handleKeyDown(connection, hosted->content));
    EXPECT_EQ(hosted->calls.newFields, 1);
}

TEST_F(FloatingActionBarTest, ContentGroupsFollowTheRowTracker)
{
    auto *content = hosted->contentBar();
    ASSERT_TRUE(content);
    EXPECT_FALSE(content->deletionsGroup());
    EXPECT_FALSE(content->changesGroup());
    // The two groups appear independently: three deletions show the first alone, then edits to two
    // rows add the second. The counts are rows, 3 and 2.
    rows().markAsDeleted(3);
    rows().markAsDeleted(4);
    rows().markAsDeleted(5);
    EXPECT_TRUE(content->deletionsGroup());
    EXPECT_FALSE(content->changesGroup());
    editCell(0);
    editCell(1);
    ASSERT_TRUE(content->changesGroup());
    EXPECT_EQ(content->deletePill()->count(), 3);
    EXPECT_EQ(content->savePill()->count(), 2);

    // Discarding the deletions keeps the changes and asks this table's grid to reload.
    Posts reloads(NotificationNames::tableReloadData);
    Q_UNUSED(reloads);
    int reloadsSeen = 0;
    QString reloadTable;
    // Counts the reload posts and keeps the table they name. Rows marked as deleted are drawn by
    // the grid, so dropping the marks has to reach it, once and for this table.
    tab.center.addObserver(NotificationNames::tableReloadData, nullptr, content, [&](const auto &n) {
        ++reloadsSeen;
        reloadTable = n.userInfo.value(QStringLiteral("tableName")).toString();
    });
    content->discardDeletionsButton()->click();
    EXPECT_FALSE(content->deletionsGroup());
    ASSERT_TRUE(content->changesGroup());
    EXPECT_EQ(reloadsSeen, 1);
    EXPECT_EQ(reloadTable, QStringLiteral("Track"));

    // While a commit runs the pill is busy and takes no clicks; Discard still works.
    content->setIsProcessingUpdates(true);
    // A real mouse click, since the busy pill must refuse the pointer; the commit count staying at
    // 0 shows that it did.
    QTest::mouseClick(content->savePill(), Qt::LeftButton);
    EXPECT_EQ(hosted->calls.commits, 0);
    content->discardChangesButton()->click();
    // Discarding goes out through the host's callback as well as emptying the group.
    EXPECT_EQ(hosted->calls.discards, 1);
    EXPECT_FALSE(content->changesGroup());
}

TEST_F(FloatingActionBarTest, SchemaBarCountsDeletionsAndChangesAndShowsARenameAlone)
{
    tab.tab->setViewMode(Mode::schema);
    // Changing the mode swaps the mode bar, so it is fetched after setViewMode. The cast gives
    // null if any other kind of bar is there.
    auto *bar = qobject_cast<SchemaModeActionBar *>(hosted->bar->modeBar());
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->columnsCountLabel()->text(), QStringLiteral("%1 Columns").arg(tab.controller->cachedSchema()->columns.size()));
    bar->setColumnCount(1);
    // The label keeps the plural even for one column, unlike the query editor's "1 row".
    EXPECT_EQ(bar->columnsCountLabel()->text(), QStringLiteral("1 Columns"));

    schema().trackTableRename(QStringLiteral("Track"), QStringLiteral("Tracks"));
    // A rename is a change that can be discarded, so the group shows, but it is not counted, so
    // neither pill appears for it.
    ASSERT_TRUE(bar->changesGroup());
    EXPECT_FALSE(bar->deletePill());
    EXPECT_FALSE(bar->savePill());

    schema().trackColumnAddition(column("added"));
    const auto &columns = tab.controller->cachedSchema()->columns;
    // A copy, because the tracker is given the column as it was and as it should become; the
    // cached schema must keep the original.
    auto changed = columns.at(1);
    changed.columnName = QStringLiteral("Renamed");
    schema().trackColumnModification(columns.at(1), changed);
    DatabaseIndexInfo first;
    first.name = QStringLiteral("IFK_TrackAlbumId");
    DatabaseIndexInfo second;
    second.name = QStringLiteral("IFK_TrackGenreId");
    schema().trackIndexDeletion(first);
    schema().trackIndexDeletion(second);
    ASSERT_TRUE(bar->deletePill());
    ASSERT_TRUE(bar->savePill());
    // Two index deletions make 2. The added column and the renamed column make the other 2, and
    // the table rename still adds nothing.
    EXPECT_EQ(bar->deletePill()->count(), 2);
    EXPECT_EQ(bar->savePill()->count(), 2);

    // The delete pill commits the schema edits just as Ctrl+S does in this mode.
    bar->deletePill()->click();
    EXPECT_EQ(hosted->calls.schemaCommits, 1);
    hosted->calls.schemaCommits = 0;
    // The tracker is cleared only after the commit has ended, so that the two don't change it at
    // the same time.
    ASSERT_TRUE(pumpUntil([&] { return !tab.controller->isProcessingSchemaUpdates(); }));
    schema().clearAll();
    schema().trackColumnAddition(column("again"));
    // Fetched again, as the bar from before the commit may no longer be the current one.
    bar = qobject_cast<SchemaModeActionBar *>(hosted->bar->modeBar());
    ASSERT_TRUE(bar && bar->discardButton());
    bar->discardButton()->click();
    EXPECT_FALSE(schema().hasModifications());
    EXPECT_FALSE(bar->changesGroup());
    ASSERT_FALSE(hosted->calls.refreshes.isEmpty());
    // Discarding schema edits also asks for a forced reload of the page.
    EXPECT_EQ(hosted->calls.refreshes.back(), (BarCalls::Refresh{1, 300, true}));
}

TEST_F(FloatingActionBarTest, NewRecordOpensTheCreateEditorOnlyOnMongoDB)
{
    // On SQLite the request goes to the host, which adds a row in the grid, and no editor opens.
    bar().newRecordAction();
    EXPECT_EQ(hosted->calls.newRecords, 1);
    EXPECT_FALSE(bar().showCreateDocumentSheet());

    // A second bar over the same SQLite tab, told that its database is MongoDB. That is enough to
    // switch its behaviour, so no server is needed.
    HostedBar mongo(tab.instance, tab.tab, tab.controller, tab.center, DatabaseType::mongodb);
    EXPECT_DOUBLE_EQ(mongo.bar->containerWidth(), 308);
    mongo.bar->setFilter(QStringLiteral("{\"Name\": \"x\"}"));
    // Opened first, so that the create editor has something to hide and to bring back.
    mongo.bar->openQueryEditor();
    ASSERT_TRUE(mongo.bar->queryEditor());
    EXPECT_FALSE(mongo.bar->queryEditorPill());
    mongo.bar->newRecordAction();
    EXPECT_TRUE(mongo.bar->showCreateDocumentSheet());
    EXPECT_EQ(mongo.calls.newRecords, 0);
    // The create editor hides the query editor, which comes back with the same text.
    ASSERT_TRUE(mongo.bar->createEditor());
    EXPECT_FALSE(mongo.bar->queryEditor());
    // The width is cut to a whole pixel: on a screen 1920 wide, 0.6 gives 1152.
    EXPECT_EQ(mongo.bar->createEditor()->width(), int(0.6 * QGuiApplication::primaryScreen()->geometry().width()));
    mongo.bar->createEditor()->closeWithAnimation();
    // This bar has a clock of its own; advancing the fixture's clock would not finish the close.
    mongo.clock.advance(EditorPanel::closeMilliseconds);
    EXPECT_FALSE(mongo.bar->showCreateDocumentSheet());
    ASSERT_TRUE(mongo.bar->queryEditor());
    // The text is held by the bar, so it outlives the query editor, which was taken away and made
    // again.
    EXPECT_EQ(mongo.bar->filter(), QStringLiteral("{\"Name\": \"x\"}"));
    EXPECT_FALSE(mongo.contentBar()->viewModeToggle());
    EXPECT_TRUE(hosted->contentBar()->viewModeToggle());
}

TEST_F(FloatingActionBarTest, TheCreateEditorAndItsSaveStayInsideAHostNarrowerThanItsWidth)
{
    // A document area narrower than 0.6 of the screen, as in a window smaller than the screen:
    // the panel is narrowed to the area, so its Save button is on screen; it follows a resize.
    const int screenShare = int(0.6 * QGuiApplication::primaryScreen()->geometry().width());
    // Starts 100 pixels short of the wanted width, so the panel has to be narrowed when it opens
    // and not only on a later resize.
    HostedBar mongo(tab.instance, tab.tab, tab.controller, tab.center, DatabaseType::mongodb, nullptr,
                    QSize(screenShare - 100, 600));
    mongo.bar->newRecordAction();
    CreateEditor *editor = mongo.bar->createEditor();
    ASSERT_TRUE(editor);
    // Maps the widget into the content's coordinates after pending layout has run. right() is the
    // last pixel inside, so "less than the width" still accepts a widget flush with the edge.
    const auto inside = [&](QWidget *widget) {
        QCoreApplication::processEvents();
        const QRect frame(widget->mapTo(mongo.content, QPoint(0, 0)), widget->size());
        return frame.left() >= 0 && frame.right() < mongo.content->width();
    };
    // Narrow, narrower, then wide. On a screen 1920 wide these are 1052, 952 and 1352. The wide
    // one must come last, because the check after the loop needs room for the full width.
    for (const int width : {screenShare - 100, screenShare - 200, screenShare + 200}) {
        SCOPED_TRACE(width);
        mongo.window.resize(width, 600);
        mongo.content->resize(width, 600);
        EXPECT_TRUE(inside(editor));
        EXPECT_TRUE(inside(editor->saveButton()));
    }
    // With room to spare it keeps its width of 0.6 of the screen.
    EXPECT_EQ(editor->width(), screenShare);
}

TEST(DebouncedLoadingTest, IsBusyAtOnceAndIdle400msAfterTheLastLoad)
{
    VirtualBarClock clock;
    BarClock *clockPointer = &clock;
    QList<bool> reports;
    DebouncedLoading debounce(&clockPointer, [&](bool busy) { reports << busy; });
    debounce.setLoading(true); // the value when shown is no change
    EXPECT_TRUE(reports.isEmpty());
    debounce.setLoading(false);
    // The wait is exactly 400 ms: nothing at 399, the report at 400.
    clock.advance(399);
    EXPECT_TRUE(reports.isEmpty());
    clock.advance(1);
    EXPECT_EQ(reports, QList<bool>{false});

    // A load of 0.1 s shows the busy look for 0.5 s; a load starting within the trailing 0.4 s
    // keeps it without a break.
    reports.clear();
    // Times from here: busy at 0, first load over at 100, second load at 400, which is 300 ms into
    // the wait and cancels the idle report. It ends at 450, so idle is due at 850. The second true
    // is reported, but no false comes between the two.
    debounce.setLoading(true);
    clock.advance(100);
    debounce.setLoading(false);
    clock.advance(300);
    debounce.setLoading(true);
    clock.advance(50);
    debounce.setLoading(false);
    clock.advance(399);
    EXPECT_EQ(reports, (QList<bool>{true, true}));
    clock.advance(1);
    EXPECT_EQ(reports, (QList<bool>{true, true, false}));

    // Refresh in the trailing time drops the report: busy stays until loading changes again.
    reports.clear();
    debounce.setLoading(true);
    debounce.setLoading(false);
    // Drops the idle report that was due 400 ms after the load. Even 1000 ms later only the first
    // true has been reported.
    debounce.cancel();
    clock.advance(1000);
    EXPECT_EQ(reports, QList<bool>{true});
}

TEST_F(FloatingActionBarTest, RefreshShowsTheBusyLookAndReloadsWithForce)
{
    auto *content = hosted->contentBar();
    // Puts the loading state on the bar directly, with no load behind it, so the busy look can be
    // checked for as long as needed.
    bar().setViewState(TableListViewState::loading());
    EXPECT_FALSE(content->refreshButton()->isEnabled());
    EXPECT_TRUE(bar().debouncedIsLoading());
    EXPECT_EQ(content->refreshButton()->symbol(), Symbol("xmark"));
    bar().setViewState(tab.controller->viewState());
    // The load is over, but 200 ms is inside the 400 ms wait, so the button still looks busy. It
    // must already take clicks, as the next step shows.
    hosted->clock.advance(200);
    EXPECT_EQ(content->refreshButton()->symbol(), Symbol("xmark"));
    content->refreshButton()->click();
    EXPECT_EQ(hosted->calls.refreshes.back(), (BarCalls::Refresh{1, 300, true}));
    // Waits in real time for the reload to finish. The virtual clock stands still meanwhile, so
    // the 400 ms before the idle look have to be advanced afterwards.
    ASSERT_TRUE(hosted->settled());
    hosted->clock.advance(400);
    EXPECT_FALSE(bar().debouncedIsLoading());
    EXPECT_EQ(content->refreshButton()->symbol(), Symbol("arrow.clockwise"));
}

TEST_F(FloatingActionBarTest, ViewModeToggleWritesTheModeAndSelectsNothingInDefinition)
{
    ViewModeToggle *toggle = hosted->contentBar()->viewModeToggle();
    ASSERT_TRUE(toggle);
    EXPECT_TRUE(toggle->button(Mode::content)->isSelected());
    EXPECT_FALSE(toggle->plateRect().isEmpty());
    // One click does two things: it reports the mode to the host and writes it to the tab.
    QTest::mouseClick(toggle->button(Mode::schema), Qt::LeftButton);
    EXPECT_EQ(hosted->calls.viewModes, QList<Mode>{Mode::schema});
    EXPECT_EQ(tab.tab->viewMode(), Mode::schema);

    // The toggle has no button for definition mode, so neither is selected, the plate is empty and
    // the symbols are gray.
    ViewModeToggle definition(Mode::definition, {});
    EXPECT_FALSE(definition.button(Mode::content)->isSelected());
    EXPECT_FALSE(definition.button(Mode::schema)->isSelected());
    EXPECT_TRUE(definition.plateRect().isEmpty());
    EXPECT_EQ(definition.button(Mode::schema)->symbolColor(), Palette::shared().color(NamedColor::systemGray));
    definition.setTabViewMode(Mode::schema);
    // Once a mode with a button is set, the plate takes that button's exact frame and the symbol
    // its mode's colour.
    EXPECT_EQ(definition.plateRect(), QRectF(definition.button(Mode::schema)->geometry()));
    EXPECT_EQ(definition.button(Mode::schema)->symbolColor(), ViewModeToggle::color(Mode::schema, Palette::shared().isDarkMode()));
}

TEST(TwoPhaseLoaderTest, JumpsTo15PercentRunsToTheEndAndFades)
{
    TwoPhaseLoader loader;
    // Setting false on an idle loader is no finish: the line must not run to the end for a load
    // that never began.
    loader.setLoading(false);
    EXPECT_EQ(loader.progress(), 0);
    loader.setLoading(true);
    // progress() and opacity() are targets and change at once. shownProgress() and shownOpacity()
    // are what is drawn and may lag behind, as the check after 300 ms shows: target 0, still drawn
    // at 1.
    EXPECT_EQ(loader.progress(), 0.15);
    EXPECT_EQ(loader.opacity(), 1);
    loader.setLoading(false);
    EXPECT_EQ(loader.progress(), 1);
    EXPECT_EQ(loader.opacity(), 0);
    QTest::qWait(300);
    EXPECT_EQ(loader.shownOpacity(), 1) << "the line stays 0.7 s";
    // A load that starts again before the fade shows the line at once.
    loader.setLoading(true);
    // The new load starts from 0.15 right away; the drawn line does not run backwards from the
    // end.
    EXPECT_EQ(loader.shownProgress(), 0.15);
    EXPECT_EQ(loader.shownOpacity(), 1);

    TwoPhaseLoader shownLoading;
    shownLoading.setLoading(true);
    EXPECT_EQ(shownLoading.progress(), 0.15);
}

} // namespace

TEST_F(FloatingActionBarTest, ThePillEnlargesUnderThePointerOnAQuickSpringUnlessMotionIsReduced)
{
    ASSERT_TRUE(bar().queryEditorPill());
    QueryEditorPill *pill = bar().queryEditorPill();
    // The widget keeps room on each side, so the enlarged pill is never cut off.
    const QRectF shape = pill->shapeRect();
    // The pill grows about its centre, so each side needs half of the added width. At a scale of
    // 1.1, a shape 200 wide would need 10 on each side.
    EXPECT_GE(shape.left(), shape.width() * (QueryEditorPill::hoveredScale - 1) / 2);
    EXPECT_LE(shape.right() + shape.width() * (QueryEditorPill::hoveredScale - 1) / 2, pill->width());
    for (const bool reduced : {false, true}) {
        // Lives for one pass of the loop, so the setting ends with it. The motion tests below use
        // it the same way.
        test::ReducedMotion motion(reduced);
        // Enter and leave are sent as events, so the test does not depend on where the real
        // pointer is.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(pill, &enter);
        // Looks for a running animation by the property it drives. None under reduced motion means
        // that the value was set directly.
        QPropertyAnimation *grow = test::runningAnimation(pill, "hoverScale");
        if (reduced) {
            EXPECT_EQ(grow, nullptr);
            EXPECT_EQ(pill->hoverScale(), QueryEditorPill::hoveredScale);
        } else {
            ASSERT_NE(grow, nullptr);
            EXPECT_EQ(grow->duration(), springDuration(0.15, 1));
            EXPECT_LT(pill->hoverScale(), QueryEditorPill::hoveredScale);
        }
        // An exact comparison works because an animation ends on its end value, and under reduced
        // motion the value is there already.
        ASSERT_TRUE(pumpUntil([&] { return pill->hoverScale() == QueryEditorPill::hoveredScale; }));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(pill, &leave);
        ASSERT_TRUE(pumpUntil([&] { return pill->hoverScale() == 1; })) << "back to its size when the pointer leaves";
    }
}

// The springs follow the spring's own equation, integrated here in small steps, settle where
// they say, and hand animations a curve that traces that motion.
TEST(SpringTest, FollowsTheSpringEquationAndSettlesWhereItSays)
{
    // The first number of a spring is its response in seconds, the second its damping fraction.
    // Below 1 it swings past the target; at 1 or above it approaches from one side.
    struct Case {
        const char *name;
        Spring spring;
        bool overshoots;
    };
    const Case cases[] = {
        {"state switch", {0.3, 0.825}, true},
        {"chrome", {0.3, 0.7}, true},
        {"pill hover", {0.15, 1}, false},
        {"Clear", {0.2, 1}, false},
        {"stage push", Spring::interpolating(1, 50, 10), true},
        {"overdamped", {0.3, 1.5}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The angular frequency without damping: a response of 0.3 s gives about 20.9 per second.
        const double w0 = 2 * M_PI / c.spring.response;
        const double zeta = c.spring.dampingFraction;
        double x = 0, v = 0;
        const double dt = 1e-5;
        double t = 0;
        for (const double at : {0.02, 0.05, 0.1, 0.2, 0.4}) {
            // Steps from rest at 0 towards 1, updating the velocity first and then moving by the
            // new velocity. x, v and t carry on from one checkpoint to the next. Stopping half a
            // step early keeps rounding in t from adding a step.
            for (; t < at - dt / 2; t += dt) {
                v += (-w0 * w0 * (x - 1) - 2 * zeta * w0 * v) * dt;
                x += v * dt;
            }
            EXPECT_NEAR(c.spring.value(at), x, 1e-3) << "at " << at;
            // Speeds grow with the frequency, so the tolerance does too: for a response of 0.3 s
            // it is about 0.42.
            EXPECT_NEAR(c.spring.velocity(at), v, 2e-2 * w0) << "at " << at;
        }
        const int settle = c.spring.settlingMs();
        // Checks each millisecond up to three times the settling time, since a swinging spring can
        // come within the limit and leave it again. ASSERT stops at the first miss.
        for (int ms = settle; ms < 3 * settle; ++ms)
            ASSERT_LE(std::abs(1 - c.spring.value(ms / 1000.0)), 0.002) << ms << " ms";
        // The other side of the rule: 3 ms earlier the spring is still outside the limit, so the
        // settling time is not merely a generous guess.
        EXPECT_GT(std::abs(1 - c.spring.value((settle - 3) / 1000.0)), 0.002) << "settled no earlier than it says";
        const QEasingCurve curve = c.spring.curve();
        // Both ends must be exact, or an animation would jump at its start or stop beside its end
        // value.
        EXPECT_EQ(curve.valueForProgress(0), 0);
        EXPECT_EQ(curve.valueForProgress(1), 1);
        double highest = 0;
        for (int i = 0; i <= 100; ++i) {
            const double progress = i / 100.0;
            // Progress is a share of the settling time: for a spring that settles in 600 ms, 0.5
            // stands for its value at 0.3 s.
            EXPECT_NEAR(curve.valueForProgress(progress), c.spring.value(progress * settle / 1000.0), 0.01) << progress;
            highest = std::max(highest, curve.valueForProgress(progress));
        }
        // The margin above 1 keeps rounding in the curve from counting as an overshoot.
        EXPECT_EQ(highest > 1.001, c.overshoots);
    }
    // Mass 1, stiffness 50, damping 10: the frequency is the root of 50, 7.071. The damping
    // fraction is 10 / (2 * 7.071) = 0.7071 and the response 2 * pi / 7.071 = 0.8886.
    EXPECT_NEAR(Spring::interpolating(1, 50, 10).dampingFraction, 0.7071, 1e-4);
    EXPECT_NEAR(Spring::interpolating(1, 50, 10).response, 0.8886, 1e-4);
}

TEST_F(FloatingActionBarTest, ClearSlidesInFromTheTrailingEdgeAndOutAgainUnlessMotionIsReduced)
{
    QueryEditorPill *pill = bar().queryEditorPill();
    ASSERT_TRUE(pill);
    auto *clear = qobject_cast<StyledButton *>(pill->clearButton());
    ASSERT_TRUE(clear);
    EXPECT_FALSE(clear->isVisible());
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "motion");
        test::ReducedMotion motion(reduced);
        bar().setFilter(QStringLiteral("Name = 'AC/DC'"));
        // Where the button comes to rest, 10 in from the shape's right edge: with that edge at 300
        // and a button 20 wide, 300 - 10 - 20 + 1 = 271.
        const int restX = int(pill->shapeRect().right()) - 10 - clear->width() + 1;
        EXPECT_TRUE(clear->isVisible());
        QPropertyAnimation *in = test::runningAnimation(pill, "clearReveal");
        if (reduced) {
            EXPECT_EQ(in, nullptr);
        } else {
            ASSERT_NE(in, nullptr);
            EXPECT_EQ(in->duration(), springDuration(0.2, 1));
            EXPECT_GT(clear->x(), restX) << "still coming in from the trailing edge";
            EXPECT_LT(clear->opacity(), 1);
        }
        ASSERT_TRUE(pumpUntil([&] { return pill->clearReveal() == 1; }));
        EXPECT_NEAR(clear->x(), restX, 1);
        EXPECT_EQ(clear->opacity(), 1);
        // The leaving state lets clicks through, so a button that has come in must have that
        // attribute off again or it could not be pressed.
        EXPECT_FALSE(clear->testAttribute(Qt::WA_TransparentForMouseEvents));

        bar().setFilter(QString());
        QPropertyAnimation *out = test::runningAnimation(pill, "clearReveal");
        if (reduced) {
            EXPECT_EQ(out, nullptr);
            EXPECT_FALSE(clear->isVisible()) << "gone at once";
        } else {
            ASSERT_NE(out, nullptr);
            // The filter is already empty here, but the button has to stay visible to slide out.
            // It is hidden once the slide ends.
            EXPECT_TRUE(clear->isVisible()) << "still going";
            EXPECT_TRUE(clear->testAttribute(Qt::WA_TransparentForMouseEvents)) << "a leaving button takes no clicks";
        }
        ASSERT_TRUE(pumpUntil([&] { return !clear->isVisible(); }));
        // Holds under reduced motion too, so the next slide in starts from outside the pill.
        EXPECT_GE(clear->x(), int(pill->shapeRect().right())) << "past the trailing edge";
    }
}

TEST_F(FloatingActionBarTest, AStageChangePushesTheStatusLineOnItsSpringUnlessMotionIsReduced)
{
    QueryEditorPill *pill = bar().queryEditorPill();
    ASSERT_TRUE(pill);
    const Spring push = Spring::interpolating(1, 50, 10);
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "motion");
        test::ReducedMotion motion(reduced);
        // leaving is the text the step replaces, so each entry names the line the step before it
        // put up. Reordering the steps would break the pairs.
        struct Step {
            ProcessingStage stage;
            QString leaving;
        };
        const Step steps[] = {
            {ProcessingStage::writingQuery, QStringLiteral("Query Editor")},
            {ProcessingStage::fetchingData, QStringLiteral("Writing query.")},
            {ProcessingStage::idle, QStringLiteral("Fetching data.")},
        };
        for (const Step &step : steps) {
            bar().setProcessingStage(step.stage);
            QPropertyAnimation *going = test::runningAnimation(pill, "stageTransition");
            if (reduced) {
                EXPECT_EQ(going, nullptr);
                EXPECT_EQ(pill->outgoingText(), QString()) << "the new line at once";
                EXPECT_EQ(pill->stageTransition(), 1);
                continue;
            }
            ASSERT_NE(going, nullptr);
            EXPECT_EQ(going->duration(), push.settlingMs());
            EXPECT_LT(pill->stageTransition(), 1);
            EXPECT_EQ(pill->outgoingText(), step.leaving);
            // The old text is kept only while the push runs. Waiting for the end also lets the
            // next step start from a single line.
            ASSERT_TRUE(pumpUntil([&] { return !test::runningAnimation(pill, "stageTransition"); }));
            EXPECT_EQ(pill->outgoingText(), QString()) << "the old line goes once the new is in";
            EXPECT_EQ(pill->stageTransition(), 1);
        }
        EXPECT_EQ(pill->statusText(), QStringLiteral("Query Editor"));
    }
}

TEST_F(FloatingActionBarTest, AnActionChangeCarriesTheRowOverOnTheChromeSpringUnlessMotionIsReduced)
{
    QWidget *row = bar().barRow();
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "motion");
        test::ReducedMotion motion(reduced);
        // Comes back to main after each of the others, so both passes start from the content bar
        // and each change really swaps the content.
        for (const ActionBar action : {ActionBar::search, ActionBar::main, ActionBar::commandPalette, ActionBar::main}) {
            const int from = row->width();
            bar().setAction(action);
            QWidget *child = action == ActionBar::search ? static_cast<QWidget *>(bar().aiSearchView())
                             : action == ActionBar::commandPalette ? static_cast<QWidget *>(bar().commandPalette())
                                                                   : static_cast<QWidget *>(bar().modeBar());
            ASSERT_TRUE(child);
            // The width the row should end at, taken from the new content and not from the row,
            // which is still on its way.
            const int to = child->sizeHint().width();
            auto *outgoing = row->findChild<QWidget *>(QStringLiteral("BarRowOutgoingContent"));
            QPropertyAnimation *going = test::runningAnimation(&bar(), "rowTransition");
            if (reduced) {
                EXPECT_EQ(going, nullptr);
                EXPECT_TRUE(!outgoing || outgoing->isHidden());
            } else {
                ASSERT_NE(going, nullptr);
                EXPECT_EQ(going->duration(), springDuration(0.3, 0.7));
                EXPECT_LT(bar().rowTransition(), 1);
                // Going from a row 416 wide to one of 300, the minimum stays at 416 until the
                // change is over, so neither content is cut off. It must then drop to 0, or the
                // row could not shrink.
                EXPECT_EQ(row->minimumWidth(), std::max(from, to)) << "room for the wider of the two while it goes over";
                ASSERT_TRUE(outgoing);
                EXPECT_TRUE(outgoing->isVisible()) << "the old content fades out over the new";
            }
            // The end of the animation alone is not enough: layout has to give the row its final
            // width as well.
            ASSERT_TRUE(pumpUntil([&] { return !test::runningAnimation(&bar(), "rowTransition") && row->width() == to; }));
            EXPECT_EQ(bar().rowTransition(), 1);
            EXPECT_EQ(row->minimumWidth(), 0);
            EXPECT_TRUE(child->mask().isEmpty()) << "the whole content shows once over";
            EXPECT_TRUE(!outgoing || outgoing->isHidden());
        }
    }
}

TEST_F(FloatingActionBarTest, ThePillFollowsTheRowsWidthAndPaddingOnTheChromeSpringUnlessMotionIsReduced)
{
    QWidget *row = bar().barRow();
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "motion");
        test::ReducedMotion motion(reduced);
        // AI search is narrower or wider than the mode bar and pads the pill 16 a side, not 10.
        for (const ActionBar action : {ActionBar::search, ActionBar::main}) {
            QueryEditorPill *pill = bar().queryEditorPill();
            ASSERT_TRUE(pill);
            // Read before the action changes, to show afterwards that the pill really took another
            // width.
            const double from = pill->shapeWidth();
            bar().setAction(action);
            const int padding = action == ActionBar::main ? 10 : 16;
            bool sawSpring = false;
            // The pill's spring may start after setAction returns, so each turn of the event loop
            // looks for it and notes it. The wait ends when both animations are over and the shape
            // fits: on main, a row 416 wide gives 416 - 2 * 10 = 396.
            ASSERT_TRUE(pumpUntil([&] {
                if (QPropertyAnimation *going = test::runningAnimation(pill, "shapeWidth")) {
                    sawSpring = true;
                    EXPECT_EQ(going->duration(), springDuration(0.3, 0.7));
                }
                return !test::runningAnimation(&bar(), "rowTransition") && !test::runningAnimation(pill, "shapeWidth")
                       && pill->shapeRect().width() == row->width() - 2 * padding;
            }));
            EXPECT_NE(from, pill->shapeWidth());
            EXPECT_EQ(sawSpring, !reduced);
            // The left margin counted twice fills up the widget, so the shape sits in the middle
            // with equal room to enlarge on hover.
            EXPECT_EQ(pill->width(), pill->shapeRect().width() + 2 * (pill->shapeRect().left())) << "hover room on both sides";
        }
    }
}

TEST_F(FloatingActionBarTest, ThePillFadesBackInAsTheQueryEditorClosesUnlessMotionIsReduced)
{
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "motion");
        test::ReducedMotion motion(reduced);
        bar().openQueryEditor();
        ASSERT_TRUE(bar().queryEditor());
        EXPECT_FALSE(bar().queryEditorPill()) << "the editor opens in the pill's place";
        bar().queryEditor()->closeWithAnimation();
        hosted->clock.advance(EditorPanel::closeMilliseconds);
        // Opening the editor removed the pill, so a pointer from before would not be the one that
        // comes back. It is fetched after the close.
        ASSERT_TRUE(pumpUntil([&] { return bar().queryEditorPill() && bar().queryEditorPill()->isVisible(); }));
        QueryEditorPill *pill = bar().queryEditorPill();
        // The fade runs on the pill's opacity effect, so the animation is looked up there and not
        // on the pill. With no effect there is no fade.
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(pill->graphicsEffect());
        QPropertyAnimation *in = effect ? test::runningAnimation(effect, "opacity") : nullptr;
        if (reduced) {
            EXPECT_EQ(in, nullptr);
        } else {
            ASSERT_NE(in, nullptr);
            EXPECT_EQ(in->duration(), springDuration(0.5, 1));
            EXPECT_LT(Motion::opacityOf(pill), 1);
        }
        ASSERT_TRUE(pumpUntil([&] { return Motion::opacityOf(pill) == 1; }));
    }
}

TEST_F(FloatingActionBarTest, EveryTooltipNamesTheKeyThatDoesItsAction)
{
    // The caps a tooltip shows, as one text; arrows are drawn as glyphs.
    const auto caps = [](const KeyboardShortcut &shortcut) {
        // Joins modifiers and key with plus signs. Both sides of the comparison below go through
        // this, so it only has to be consistent.
        QStringList parts;
        for (const KeyboardModifier &modifier : shortcut.modifiers)
            parts << modifier.symbol;
        QString key = shortcut.key;
        key.replace(QStringLiteral("\u2190"), QStringLiteral("Left")).replace(QStringLiteral("\u2192"), QStringLiteral("Right"));
        return (parts << key.toUpper()).join(u'+');
    };
    // What each button does, as the table tab's keys name it.
    const std::map<QString, KeyCommand> actions = {
        {QStringLiteral("Add Column"), KeyCommand::newField},
        {QStringLiteral("Clear filter"), KeyCommand::clearFilter},
        {QStringLiteral("Save Changes"), KeyCommand::commit},
        {QStringLiteral("Refresh"), KeyCommand::refresh},
        {QStringLiteral("Insert Row"), KeyCommand::newRecord},
        {QStringLiteral("Filter"), KeyCommand::toggleFilter},
        {QStringLiteral("Ask AI"), KeyCommand::aiSearch},
        {QStringLiteral("Go to previous page"), KeyCommand::previousPage},
        {QStringLiteral("Go to next page"), KeyCommand::nextPage},
        {QStringLiteral("Content"), KeyCommand::switchViewMode},
        {QStringLiteral("Schema"), KeyCommand::switchViewMode},
    };
    // The Clear button needs a filter to show, and its tooltip is among those that must be seen.
    bar().setFilter(QStringLiteral("Name = 'AC/DC'"));
    QStringList seen;
    for (const Mode mode : {Mode::content, Mode::schema}) {
        tab.tab->setViewMode(mode);
        for (const QWidget *widget : bar().findChildren<QWidget *>()) {
            const TooltipHoverTracker *tracker = TooltipHoverTracker::of(widget);
            // Widgets without a tooltip, and tooltips that name no key, have nothing to compare.
            if (!tracker || !tracker->values().shortcut)
                continue;
            const QString text = tracker->values().text;
            seen << text;
            const auto action = actions.find(text);
            // A new tooltip with a shortcut fails here until its command is added to the map. The
            // ASSERT also guards the use of action->second just below.
            ASSERT_NE(action, actions.end()) << "a tooltip this test does not know: " << text.toStdString();
            // The expected caps come from the keymap itself, so rebinding a command without its
            // tooltip following fails the test.
            EXPECT_EQ(caps(*tracker->values().shortcut).toStdString(),
                      caps(KeyboardShortcut::from(Keymap::sequence(action->second))).toStdString())
                << text.toStdString();
        }
    }
    // Without this the loop would also pass if it found no tooltips. These two stand for schema
    // mode and for the filter set above.
    EXPECT_TRUE(seen.contains(QStringLiteral("Add Column")) && seen.contains(QStringLiteral("Clear filter"))) << seen.join(", ").toStdString();
}
