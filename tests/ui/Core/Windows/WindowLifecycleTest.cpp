/*
 * Drives the window shell through its ways of closing: a group's close button, Ctrl+W, Ctrl+Q,
 * disconnecting and editing a connection. A typical test opens a connection, leaves something
 * unsaved in it, triggers a close, finds the resulting message box with shownAlert() and answers
 * it by key or button. The outcome is then read from the window groups and controllers, from the
 * quits counter and from the stored data itself. Closing goes on in the event loop, so checks poll
 * with pumpUntil, or wait a short fixed time where the point is that nothing further happens.
 */
#include "ui/Core/ShellFixture.h"
#include "ui/Views/Documents/FloatingActionBar/BarTestSupport.h"

#include "ui/Views/Documents/SQLEditor/SQLEditorTestSupport.h"

#include "support/UnwritableFiles.h"

#include "core/Drivers/MongoDB/MongoDBTestSupport.h"

#include "CodeEditor/CodeView.h"

#include "Models/DatabaseTab.h"
#include "Models/Notebook.h"
#include "Services/TableDataController.h"
#include "Shared/Keymap.h"
#include "Shared/StyledButton.h"
#include "Views/Documents/TabContent/DocumentView/DocumentList.h"
#include "Views/Documents/TabContent/DocumentView/DocumentRow/DocumentEditView.h"
#include "Views/Documents/TabContent/DocumentView/DocumentRow/DocumentRowView.h"
#include "Views/Documents/TabContent/DocumentView/DocumentRow/HoverActionButtons.h"
#include "Views/Documents/TabContent/FunctionEditor/FunctionEditorView.h"
#include "Views/Sidebar/ConnectionDetailsPopover.h"
#include "Views/Sidebar/ConnectionNameHeaderView.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace vorn;

namespace {

// The helpers here add to the shell fixture, which supplies home, delegate, folder and quits. Each
// test begins with the home window already open, so the counts of groups and controllers below
// include it.
class WindowLifecycleTest : public test::ShellTest {
protected:
    // Uses newTab, so the connection becomes a page in a group that already exists; newWindow,
    // used elsewhere, gives it a group of its own. Which of the two is used decides what closing
    // the group takes with it.
    WindowController *openConnectionTab(const QString &name)
    {
        const auto instance = openChinook(name);
        return WindowController::newTab(TabType::connection(instance->id()), instance);
    }

    // Every shown group, and whether each of its pages still has its controller: a page
    // without one is the empty window (only the menu bar) that must never appear.
    static int shownGroups()
    {
        // Besides counting, each call checks the controllers of the shown pages, so a test that
        // only compares the number also fails when a page has lost its controller.
        int shown = 0;
        for (auto *widget : QApplication::topLevelWidgets()) {
            auto *group = qobject_cast<WindowTabGroup *>(widget);
            // Qt lists hidden top-level widgets too, so a group that has closed but is not yet
            // deleted must be skipped here.
            if (!group || !group->isVisible())
                continue;
            ++shown;
            for (auto *window : group->windows())
                EXPECT_NE(WindowController::getController(window), nullptr) << window->title().toStdString();
        }
        return shown;
    }

    // Ctrl+Q in the front window, which the desktop gives the keyboard.
    static void pressQuit()
    {
        // Needs a key window: the result is dereferenced at once, so this may be called only while
        // some window is still open.
        auto *group = WindowTabGroup::keyWindow()->group();
        group->activateWindow();
        // Qt matches shortcuts against the active window. Setting it directly means the key does
        // not depend on how soon the desktop grants the activation.
        QApplication::setActiveWindow(group);
        // Callers look for the question straight after this returns, without pumping, so the
        // question must be up by then and must not block inside the key event.
        QTest::keyClick(group, Qt::Key_Q, Qt::ControlModifier);
    }

    // A connection window of its own on a Track tab whose first track's name is changed and
    // not committed.
    struct EditedTrack {
        WindowController *window = nullptr;
        std::shared_ptr<ConnectionInstance> instance;
        // Held here as well as by the tab, so the modification tracker can still be read after a
        // close was asked for.
        std::shared_ptr<TableDataController> controller;
        // The SQLite file behind the connection, for reading what was really committed.
        QString path;
    };
    // The name serves twice, as the connection's name and as the file's: "Save" gives Save.sqlite
    // in the test folder. Callers that open several must pass different names to keep their files
    // apart.
    EditedTrack openEditedTrack(const QString &name)
    {
        EditedTrack edited;
        edited.instance = openChinook(name);
        edited.path = folder.filePath(name + QStringLiteral(".sqlite"));
        edited.window = WindowController::newWindow(TabType::connection(edited.instance->id()), edited.instance);
        edited.instance->createNewTab(QStringLiteral("Track"));
        edited.controller = edited.instance->tableDataController(edited.instance->selectedTab());
        // The edit below is recorded against row 0, so the rows must have arrived first. EXPECT is
        // used because ASSERT returns without a value and cannot stand in a function that returns
        // EditedTrack.
        EXPECT_TRUE(test::pumpUntil([&] { return edited.controller->cachedDocuments().has_value(); }));
        // The arguments are row, column, new value, old value and column type. Row 0 is the track
        // with TrackId 1, the one firstTrackName() reads back.
        edited.controller->modificationTracker().updateCell(0, QStringLiteral("Name"), QStringLiteral("Renamed"),
                                                            QStringLiteral("For Those About To Rock (We Salute You)"),
                                                            QStringLiteral("NVARCHAR(200)"));
        EXPECT_TRUE(edited.controller->modificationTracker().hasModifications());
        return edited;
    }
    static QString firstTrackName(const EditedTrack &edited)
    {
        // Reads the database file, not the tab, so a pending edit does not show: the old name
        // comes back until a Save has committed "Renamed".
        return test::sqliteValue(edited.path, "SELECT Name FROM Track WHERE TrackId = 1");
    }

    // The close question now on screen, answered with the button titled `choice`.
    static void answer(const char *choice)
    {
        QMessageBox *alert = nullptr;
        // ASSERT leaves only this helper. The calling test carries on after a missing question and
        // fails again at its own checks.
        ASSERT_TRUE(test::pumpUntil([&] { return (alert = shownAlert()) != nullptr; }));
        EXPECT_EQ(alert->text(), "Close with uncommitted changes?");
        QStringList titles;
        for (auto *button : alert->buttons())
            titles.push_back(button->text());
        EXPECT_TRUE(titles.contains("Close") && titles.contains("Save") && titles.contains("Cancel")) << titles.join(',').toStdString();
        // Closing may delete the box, so it is watched through a QPointer; a box that is hidden
        // and one that is gone both count as answered.
        QPointer<QMessageBox> shown = alert;
        for (auto *button : alert->buttons()) {
            if (button->text() == QLatin1String(choice))
                button->click();
        }
        EXPECT_TRUE(test::pumpUntil([&] { return !shown || !shown->isVisible(); }));
    }

    // Looks once and does not wait, returning null when no box is visible. Callers that expect a
    // question later wrap it in pumpUntil; with two boxes up it would return whichever Qt lists
    // first, so tests wait for one to go before looking for the next.
    static QMessageBox *shownAlert()
    {
        for (auto *widget : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
                return box;
        }
        return nullptr;
    }
};

} // namespace

TEST_F(WindowLifecycleTest, TheCloseButtonClosesTheWindowShownAndBringsHomeBack)
{
    auto *connection = openConnectionTab(QStringLiteral("Chinook"));
    // Copied before the close, because the controller it is read from goes away with its page
    // while the id is still needed to look up the connection.
    const QUuid id = connection->tabType().id();
    auto *group = groupOf(home);
    ASSERT_EQ(groupOf(connection), group);
    // The new tab must be in front, since the group's close acts on the page shown. If home were
    // in front, the test would close the wrong page.
    ASSERT_EQ(group->currentWindow(), connection->loadedWindow());

    // With two pages in the group this closes only the connection page; the same call further
    // down, with home alone left, ends the group.
    group->close();
    // The connection leaves the service some time after its page closes, so this is polled and not
    // read once.
    EXPECT_TRUE(test::pumpUntil([&] { return !delegate->connectionService().getInstance(id); }));
    // Gives a mistaken second close time to happen, so that the counts below would catch it.
    QTest::qWait(50);
    EXPECT_EQ(shownGroups(), 1);
    EXPECT_EQ(WindowController::windowControllers().size(), 1u);
    EXPECT_EQ(group->currentWindow(), home->loadedWindow());
    EXPECT_TRUE(home->loadedWindow()->isKeyWindow());

    // Ctrl+Shift+K works in what is left.
    QTest::keyClick(group, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(WindowController::getCurrentActiveTabType(), TabType::home());

    // The last page's close button takes the group with it.
    group->close();
    QTest::qWait(50);
    EXPECT_EQ(shownGroups(), 0);
    EXPECT_TRUE(WindowController::windowControllers().empty());
}

TEST_F(WindowLifecycleTest, ClosingAWindowOfItsOwnLeavesTheOtherWindowsAlone)
{
    const auto instance = openChinook();
    auto *separate = WindowController::newWindow(TabType::connection(instance->id()), instance);
    auto *own = groupOf(separate);
    // Confirms that newWindow made a second group; without that, closing it would say nothing
    // about the other windows.
    ASSERT_NE(own, groupOf(home));

    // This group has a single page, so closing it removes the whole group and leaves home's as the
    // only one shown.
    own->close();
    QTest::qWait(50);
    EXPECT_EQ(shownGroups(), 1);
    EXPECT_TRUE(groupOf(home)->isVisible());
    EXPECT_EQ(WindowController::windowControllers().size(), 1u);
}

TEST_F(WindowLifecycleTest, CtrlQClosesEveryWindowAndQuitsInOnePress)
{
    // These three join home's group as tabs, while the notebook below gets a window of its own, so
    // quitting has to deal with both several pages in one group and several groups.
    for (const char *name : {"One", "Two", "Three"})
        openConnectionTab(QString::fromLatin1(name));
    WindowController::newWindow(TabType::notebook(QUuid::createUuid()));
    // Home, three connection tabs and one notebook window make 5.
    ASSERT_EQ(WindowController::windowControllers().size(), 5u);

    pressQuit();
    // Read without pumping: with nothing unsaved, the single key press must have reached the quit
    // by the time it returns.
    EXPECT_EQ(quits, 1);
    QTest::qWait(50);
    EXPECT_EQ(shownGroups(), 0);
    EXPECT_TRUE(WindowController::windowControllers().empty());
    // Connections are taken down after the windows, so the list is given time to empty.
    EXPECT_TRUE(test::pumpUntil([&] { return delegate->connectionService().connectionInstances().isEmpty(); }));
}

TEST_F(WindowLifecycleTest, QuittingWithUncommittedEditsAsksFirst)
{
    auto *connection = openConnectionTab(QStringLiteral("Chinook"));
    const auto instance = connection->connectionInstance();
    instance->createNewTab(QStringLiteral("Track"));
    const auto controller = instance->tableDataController(instance->selectedTab());
    ASSERT_TRUE(test::pumpUntil([&] { return controller->cachedDocuments().has_value(); }));
    // A new record that is never committed is enough to count as an edit; nothing has to be typed
    // into it.
    controller->handleNewRecord();
    // The delegate must see the edit made in the tab's controller, since the quit question depends
    // on the program as a whole and not on the front tab.
    ASSERT_TRUE(delegate->hasUncommittedEdits());

    // Escape keeps the program and its edits.
    pressQuit();
    QMessageBox *alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), "Quit with uncommitted changes?");
    // alert is reused for later questions, so each box gets its own QPointer to follow until it is
    // hidden or deleted.
    QPointer<QMessageBox> first = alert;
    QTest::keyClick(alert, Qt::Key_Escape);
    EXPECT_TRUE(test::pumpUntil([&] { return !first || !first->isVisible(); }));
    // Both halves matter: the quit did not go through, and the window with its edit is still there
    // to go on with.
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(shownGroups(), 1);
    EXPECT_TRUE(controller->modificationTracker().hasModifications());

    // Return keeps them too: the default is Cancel, never the answer that drops the edits.
    pressQuit();
    alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->defaultButton()->text(), "Cancel");
    QPointer<QMessageBox> second = alert;
    QTest::keyClick(alert, Qt::Key_Return);
    EXPECT_TRUE(test::pumpUntil([&] { return !second || !second->isVisible(); }));
    // A quit wrongly set off by Return could arrive late, so events run for a moment before quits
    // is checked for still being 0.
    QTest::qWait(50);
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(shownGroups(), 1);
    EXPECT_TRUE(controller->modificationTracker().hasModifications());

    // Quit quits.
    pressQuit();
    alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    for (auto *button : alert->buttons()) {
        if (button->text() == QLatin1String("Quit"))
            button->click();
    }
    // Only this third press is answered with Quit, so the counter goes from 0 to exactly 1.
    EXPECT_TRUE(test::pumpUntil([&] { return quits == 1; }));
    EXPECT_EQ(shownGroups(), 0);
}

// Changes the store refuses are lost on quitting: Ctrl+Q says so and lets the user stay. Once the
// store takes them again, Ctrl+Q writes them and quits without asking.
TEST_F(WindowLifecycleTest, QuittingWhileTheStoreRefusesChangesAsksFirst)
{
    const QString store = folder.filePath(QStringLiteral("vorn.store"));
    ModelContext context(delegate->sharedModelContainer());
    context.insert(std::make_shared<Notebook>(QStringLiteral("Saved"), QString(), NotebookStatus::exploratory));
    // Saved while the store is still writable, so one notebook is certainly in it before changes
    // start being refused.
    context.save();
    // The write-ahead log is held along with the store file, because SQLite in that mode puts a
    // commit into the log first; blocking the main file alone would let the save succeed.
    test::UnwritableFiles unwritable({store, store + QStringLiteral("-wal")});
    if (!unwritable.held())
        GTEST_SKIP() << "this file system or user cannot make a file unwritable";
    context.insert(std::make_shared<Notebook>(QStringLiteral("Refused"), QString(), NotebookStatus::exploratory));
    // Nothing here calls save() for the second notebook. The context tries by itself while events
    // are pumped, and the wait ends once it reports the failure.
    ASSERT_TRUE(test::pumpUntil([&] { return context.saveFailure().has_value(); }));

    pressQuit();
    QMessageBox *alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), "Quit with unsaved changes?");
    // The question quotes the context's own failure text in brackets, so the expected string is
    // put together from saveFailure() and not written out.
    EXPECT_EQ(alert->informativeText(), QStringLiteral("Some changes could not be saved on this computer (") + *context.saveFailure()
                                            + QStringLiteral("). Your changes will be lost if you quit."));
    QStringList titles;
    for (auto *button : alert->buttons())
        titles.push_back(button->text());
    // The exact count shows there is no third choice: a Save button would offer what the store has
    // just refused.
    EXPECT_EQ(titles.size(), 2);
    EXPECT_TRUE(titles.contains("Quit") && titles.contains("Cancel")) << titles.join(',').toStdString();
    EXPECT_EQ(alert->defaultButton()->text(), "Cancel");
    QPointer<QMessageBox> shown = alert;
    QTest::keyClick(alert, Qt::Key_Return);
    EXPECT_TRUE(test::pumpUntil([&] { return !shown || !shown->isVisible(); }));
    QTest::qWait(50);
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(shownGroups(), 1);
    // Staying must also keep the refused notebook pending, or the second quit would have nothing
    // left to write.
    EXPECT_TRUE(context.hasChanges());

    unwritable.release();
    pressQuit();
    // Since the files can be written again, the quit saves first and has no reason to ask.
    EXPECT_EQ(shownAlert(), nullptr);
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(context.hasChanges());
    // Counted through a fresh context, which does not hold the first one's pending objects:
    // "Saved" and "Refused" make 2.
    EXPECT_EQ(ModelContext(delegate->sharedModelContainer()).fetchCount<Notebook>(), 2);
}

TEST_F(WindowLifecycleTest, ClosingATableTabWithUncommittedEditsAsksFirst)
{
    EditedTrack edited = openEditedTrack(QStringLiteral("Chinook"));
    auto *group = groupOf(edited.window);
    // The group is activated again on each press, because the question answered before it had
    // taken the activation.
    const auto ctrlW = [&] {
        group->activateWindow();
        QApplication::setActiveWindow(group);
        QTest::keyClick(group, Qt::Key_W, Qt::ControlModifier);
    };

    // Cancel keeps the tab and its edit.
    ctrlW();
    answer("Cancel");
    // The tab count comes from the connection instance, so this shows that the tab itself survived
    // and not just the window around it.
    EXPECT_EQ(edited.instance->tabs().size(), 1);
    EXPECT_TRUE(edited.controller->modificationTracker().hasModifications());

    // Close drops the edit with the tab; the table is as it was.
    ctrlW();
    answer("Close");
    EXPECT_TRUE(test::pumpUntil([&] { return edited.instance->tabs().isEmpty(); }));
    EXPECT_EQ(firstTrackName(edited), "For Those About To Rock (We Salute You)");

    // Return takes Save, the default: it commits, then closes.
    edited.instance->createNewTab(QStringLiteral("Track"));
    // The closed tab's controller went with its edit, so the new Track tab's controller is
    // fetched, its rows awaited and the same edit made once more.
    edited.controller = edited.instance->tableDataController(edited.instance->selectedTab());
    ASSERT_TRUE(test::pumpUntil([&] { return edited.controller->cachedDocuments().has_value(); }));
    edited.controller->modificationTracker().updateCell(0, QStringLiteral("Name"), QStringLiteral("Renamed"),
                                                        QStringLiteral("For Those About To Rock (We Salute You)"),
                                                        QStringLiteral("NVARCHAR(200)"));
    ctrlW();
    QMessageBox *alert = nullptr;
    ASSERT_TRUE(test::pumpUntil([&] { return (alert = shownAlert()) != nullptr; }));
    // Closing a table offers Save as the default, whereas the quit questions default to Cancel.
    // Return therefore commits here and does nothing there.
    EXPECT_EQ(alert->defaultButton()->text(), "Save");
    QTest::keyClick(alert, Qt::Key_Return);
    EXPECT_TRUE(test::pumpUntil([&] { return edited.instance->tabs().isEmpty(); }));
    // The tab closes only after the commit, so once the tab is gone the file must already hold the
    // new name.
    EXPECT_EQ(firstTrackName(edited), "Renamed");

    // A tab without edits closes at once, once it shows.
    edited.instance->createNewTab(QStringLiteral("Album"));
    const auto album = edited.instance->tableDataController(edited.instance->selectedTab());
    ASSERT_TRUE(test::pumpUntil([&] { return album->cachedDocuments().has_value(); }));
    ctrlW();
    EXPECT_TRUE(test::pumpUntil([&] { return edited.instance->tabs().isEmpty(); }));
    // Checked after the tab has gone, so a question that came up on the way and stayed open would
    // be found.
    EXPECT_EQ(shownAlert(), nullptr);
}

TEST_F(WindowLifecycleTest, ClosingAConnectionWindowWithUncommittedEditsAsksFirst)
{
    // closes says whether the window should go, and storedName is what track 1 should be called in
    // the file afterwards; only Save changes it.
    struct Case {
        const char *choice;
        bool closes;
        const char *storedName;
    };
    for (const Case &c : {Case{"Cancel", false, "For Those About To Rock (We Salute You)"},
                          Case{"Close", true, "For Those About To Rock (We Salute You)"}, Case{"Save", true, "Renamed"}}) {
        SCOPED_TRACE(c.choice);
        // The choice doubles as the connection name, so each case works on its own database file
        // and a Save in one cannot change what another reads.
        EditedTrack edited = openEditedTrack(QString::fromLatin1(c.choice));
        const QUuid id = edited.instance->id();
        // The group can be deleted by its own close, so it is held by a QPointer and tested for
        // null before use.
        QPointer<WindowTabGroup> group = groupOf(edited.window);
        ASSERT_NE(group, groupOf(home));
        group->close();
        answer(c.choice);
        if (c.closes) {
            EXPECT_TRUE(test::pumpUntil([&] { return !group || !group->isVisible(); }));
            EXPECT_TRUE(test::pumpUntil([&] { return !delegate->connectionService().getInstance(id); }));
        } else {
            // There is no event to wait for when a close is cancelled, so events run briefly
            // before the window is checked for still being there.
            QTest::qWait(50);
            ASSERT_TRUE(group);
            EXPECT_TRUE(group->isVisible());
            EXPECT_TRUE(edited.controller->modificationTracker().hasModifications());
        }
        EXPECT_EQ(firstTrackName(edited), c.storedName);
    }
    // Quitting after Cancel asks the quit question only, once.
    pressQuit();
    // The Cancel case left its window open with the edit in it, and that edit is what this
    // question is about; the other two windows have closed.
    QMessageBox *alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), "Quit with uncommitted changes?");
    for (auto *button : alert->buttons()) {
        if (button->text() == QLatin1String("Quit"))
            button->click();
    }
    EXPECT_TRUE(test::pumpUntil([&] { return quits == 1; }));
    // Once quitting is agreed to, closing that window must not ask its own question on top.
    EXPECT_EQ(shownAlert(), nullptr);
}

// A function tab's unsaved text counts as unsaved work when its window closes, its connection
// disconnects or the program quits: the question says so and offers no Save, since a function
// saves in its tab.
TEST_F(WindowLifecycleTest, UnsavedFunctionTextAsksBeforeTheWindowClosesDisconnectsOrQuits)
{
    VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
    namespace pg = vorn::test::postgres;
    const QString database = pg::chinookDatabase();
    pg::Connection admin = pg::connect(database);
    // Dropping the schema first clears what an interrupted run may have left, which would make
    // CREATE SCHEMA fail.
    pg::exec(admin.get(), test::keyed("DROP SCHEMA IF EXISTS ed_fnwin CASCADE; CREATE SCHEMA ed_fnwin;"
                                      " CREATE FUNCTION ed_fnwin.ed_half(x int) RETURNS int LANGUAGE plpgsql"
                                      " AS $$ BEGIN RETURN x / 2; END $$;"));
    // The cast to regprocedure finds the function by its signature, and the cast to oid turns it
    // into the number the editor tab is opened with.
    const QString oid = pg::exec(admin.get(), test::keyed("SELECT 'ed_fnwin.ed_half(int)'::regprocedure::oid::text"));
    // Asks the server over the test's own connection, so it shows what is stored and not what the
    // editor displays.
    const auto stored = [&] { return pg::exec(admin.get(), QStringLiteral("SELECT pg_get_functiondef(%1)").arg(oid)); };

    const auto instance = openSaved(DatabaseType::postgres, pg::uri(database), QStringLiteral("Functions"));
    const QUuid id = instance->id();
    auto *window = WindowController::newWindow(TabType::connection(id), instance);
    // A real server has to be reached, so the wait is given ten seconds.
    ASSERT_TRUE(test::pumpUntil([&] { return instance->isReady(); }, std::chrono::seconds(10)));
    const QString definition = test::wait(instance->databaseService()->getFunctionDefinition(oid));
    instance->createFunctionEditorTab(test::keyed("ed_half"), definition, oid, test::keyed("ed_fnwin"));
    QPointer<WindowTabGroup> group = groupOf(window);
    FunctionEditorView *editor = nullptr;
    // The view exists before its text has arrived. Waiting for hasLoaded() makes sure the change
    // below is made to loaded text and counts as a modification.
    ASSERT_TRUE(test::pumpUntil([&] {
        const auto editors = group->findChildren<FunctionEditorView *>();
        editor = editors.isEmpty() || !editors.first()->hasLoaded() ? nullptr : editors.first();
        return editor != nullptr;
    }));
    // Only the divisor changes, so finding "x / 2" on the server at the end proves the edited body
    // was never stored.
    editor->setFunctionBody(QString(definition).replace(QStringLiteral("x / 2"), QStringLiteral("x / 4")));

    // Checks what all these questions share, no Save and Cancel as default, and returns the box
    // for the caller to answer. It returns null when none appears, so callers assert on the result
    // before using it.
    const auto question = [&](const char *title, const char *message) {
        QMessageBox *alert = nullptr;
        EXPECT_TRUE(test::pumpUntil([&] { return (alert = shownAlert()) != nullptr; }));
        if (!alert)
            return alert;
        EXPECT_EQ(alert->text(), title);
        EXPECT_EQ(alert->informativeText(), message);
        QStringList titles;
        for (auto *button : alert->buttons())
            titles.push_back(button->text());
        EXPECT_FALSE(titles.contains("Save")) << titles.join(',').toStdString();
        EXPECT_EQ(alert->defaultButton()->text(), "Cancel");
        return alert;
    };
    // After this the box may be deleted, so alert must not be touched until it is assigned again.
    const auto dismiss = [](QMessageBox *alert, int key) {
        QPointer<QMessageBox> shown = alert;
        QTest::keyClick(alert, Qt::Key(key));
        EXPECT_TRUE(test::pumpUntil([&] { return !shown || !shown->isVisible(); }));
    };

    // Return keeps the window and the text.
    group->close();
    QMessageBox *alert = question("Close with unsaved changes?",
                                  "Some tabs have changes that are not saved. Your changes will be lost if you close the window.");
    ASSERT_NE(alert, nullptr);
    dismiss(alert, Qt::Key_Return);
    QTest::qWait(50);
    ASSERT_TRUE(group);
    EXPECT_TRUE(group->isVisible());
    // Keeping the window is not enough: the typed body must still be in the editor and still count
    // as unsaved for the later questions to be asked.
    EXPECT_TRUE(editor->isModified());

    // Escape keeps the program.
    pressQuit();
    alert = question("Quit with unsaved changes?", "Some tabs have changes that are not saved. Your changes will be lost if you quit.");
    ASSERT_NE(alert, nullptr);
    dismiss(alert, Qt::Key_Escape);
    EXPECT_EQ(quits, 0);

    // Disconnecting, or editing the connection (whose save disconnects), closes the tab too.
    auto *header = group->findChild<ConnectionNameHeaderView *>();
    ASSERT_NE(header, nullptr);
    // Opens the popover by clicking the header, as a user would, and looks the view up afresh each
    // time. It is called again for the second action, so no pointer from before the first question
    // is reused.
    const auto details = [&]() -> ConnectionDetailsPopover * {
        QTest::mouseClick(header, Qt::LeftButton);
        return header->connectionDetailsPopover() ? header->connectionDetailsPopover()->findChild<ConnectionDetailsPopover *>()
                                                  : nullptr;
    };
    auto *popover = details();
    ASSERT_NE(popover, nullptr);
    popover->disconnectButton()->click();
    alert = question("Disconnect with unsaved changes?",
                     "Some tabs have changes that are not saved. Your changes will be lost if you disconnect.");
    ASSERT_NE(alert, nullptr);
    dismiss(alert, Qt::Key_Return);
    popover = details();
    ASSERT_NE(popover, nullptr);
    popover->editButton()->click();
    ASSERT_TRUE(test::pumpUntil([&] { return (alert = shownAlert()) != nullptr; }));
    // Editing a live connection has a confirmation of its own that comes first; the question about
    // unsaved changes follows only after Continue.
    ASSERT_EQ(alert->text(), "Edit Connection");
    QPointer<QMessageBox> confirm = alert;
    for (auto *button : alert->buttons()) {
        if (button->text() == QLatin1String("Continue"))
            button->click();
    }
    // The confirmation has to be gone first, or question() would find it through shownAlert() and
    // compare the wrong texts.
    ASSERT_TRUE(test::pumpUntil([&] { return !confirm || !confirm->isVisible(); }));
    alert = question("Edit with unsaved changes?", "Some tabs have changes that are not saved. Your changes will be "
                                                   "lost when the edited connection is saved.");
    ASSERT_NE(alert, nullptr);
    dismiss(alert, Qt::Key_Escape);
    QTest::qWait(50);
    // Both ways of disconnecting were turned down, so the connection must still be up and the text
    // untouched.
    EXPECT_EQ(instance->connectionStatus(), ConnectionStatus::connected);
    EXPECT_TRUE(editor->isModified());

    // Close closes, and the function is as it was.
    group->close();
    alert = question("Close with unsaved changes?",
                     "Some tabs have changes that are not saved. Your changes will be lost if you close the window.");
    ASSERT_NE(alert, nullptr);
    for (auto *button : alert->buttons()) {
        if (button->text() == QLatin1String("Close"))
            button->click();
    }
    EXPECT_TRUE(test::pumpUntil([&] { return !group || !group->isVisible(); }));
    EXPECT_TRUE(test::pumpUntil([&] { return !delegate->connectionService().getInstance(id); }));
    EXPECT_TRUE(stored().contains(QLatin1String("x / 2")));
    pg::exec(admin.get(), test::keyed("DROP SCHEMA ed_fnwin CASCADE;"));
}

// A document opened with its pencil and typed in is an edit nobody saved, as a table's cells are:
// Ctrl+W, the window's close and Ctrl+Q ask the tables' question first. Cancel keeps the typed
// text in its editor; Close and Quit go without it; Save saves it into its own collection, also
// when another tab is in front, and then closes, or says why it could not and stays.
TEST_F(WindowLifecycleTest, AnOpenDocumentEditAsksBeforeItsTabItsWindowOrTheProgramCloses)
{
    VORN_REQUIRE_SERVER("VORN_TEST_MONGODB_URI");
    const QString database = test::uniqueDatabase("docedit");
    // Reads the document through pymongo, outside the program, so an edit that exists only in the
    // editor cannot be mistaken for a saved one.
    const auto storedName = [&](const char *collection) {
        return test::pymongo(database, QStringLiteral("print(db.%1.find_one({'_id': 1})['name'])").arg(QLatin1String(collection)))
            .toStdString();
    };
    enum class Way { ctrlW, closeButton, quit };
    // A null typed opens the editor without changing it, and a null choice means that no question
    // may appear. The Quit case stands last because it raises quits to 1, and a Cancel case after
    // it would fail its check for 0.
    const struct Case {
        const char *name;
        Way way;
        const char *typed; // typed before the closing quote of "Ada", or after it when it starts with ','
        // Puts the others tab in front before closing, so Save has to reach an editor in a tab
        // that is not shown.
        bool otherTabInFront;
        const char *choice;
        const char *stored;
    } cases[] = {
        {"Ctrl+W, nothing typed", Way::ctrlW, nullptr, false, nullptr, "Ada"},
        {"Ctrl+W, Cancel", Way::ctrlW, " Lovelace", false, "Cancel", "Ada"},
        {"Ctrl+W, Close", Way::ctrlW, " Lovelace", false, "Close", "Ada"},
        {"Ctrl+W, Save", Way::ctrlW, " Lovelace", false, "Save", "Ada Lovelace"},
        {"Ctrl+W, Save of text that is no document", Way::ctrlW, ",", false, "Save", "Ada"},
        {"close button, Cancel", Way::closeButton, " Lovelace", false, "Cancel", "Ada"},
        {"close button, Close", Way::closeButton, " Lovelace", false, "Close", "Ada"},
        {"close button, Save with another tab in front", Way::closeButton, " Lovelace", true, "Save", "Ada Lovelace"},
        {"Ctrl+Q, Cancel", Way::quit, " Lovelace", false, "Cancel", "Ada"},
        {"Ctrl+Q, Quit", Way::quit, " Lovelace", false, "Quit", "Ada"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the same data. Both collections hold a document with _id 1, so a
        // save sent to the wrong collection would overwrite "Other" and be noticed.
        test::pymongo(database, "db.people.delete_many({}); db.people.insert_one({'_id': 1, 'name': 'Ada'});"
                                " db.others.delete_many({}); db.others.insert_one({'_id': 1, 'name': 'Other'})");
        const auto instance = openSaved(DatabaseType::mongodb, test::mongoURI(database), QString::fromUtf8(c.name));
        const QUuid id = instance->id();
        QPointer<WindowTabGroup> group = groupOf(WindowController::newWindow(TabType::connection(id), instance));
        ASSERT_TRUE(test::pumpUntil([&] { return instance->isReady(); }, std::chrono::seconds(10)));
        instance->createNewTab(QStringLiteral("others"));
        const auto others = instance->selectedTab();
        // Opened last, so people is the selected tab; each case starts with two tabs.
        instance->createNewTab(QStringLiteral("people"));

        // The pencil of the people tab's one document, and the case's text typed after "Ada".
        DocumentList *list = nullptr;
        // The others tab may have a list of its own, so only a visible list that already has cards
        // is taken.
        ASSERT_TRUE(test::pumpUntil([&] {
            for (auto *candidate : group->findChildren<DocumentList *>())
                if (candidate->isVisible() && candidate->scrollView() && !candidate->scrollView()->cards().isEmpty())
                    list = candidate;
            return list != nullptr;
        }));
        QPointer<DocumentRowView> card = list->scrollView()->cards().first();
        // Makes sure the card belongs to people, since the list was chosen by visibility alone.
        ASSERT_TRUE(card->getDocumentJSON().contains(QLatin1String("Ada")));
        StyledButton *pencil = card->actionButtons()->button(QStringLiteral("pencil.line"));
        ASSERT_NE(pencil, nullptr);
        pencil->click();
        ASSERT_NE(card->editView(), nullptr);
        CodeView *editor = card->editView()->editor();
        group->activateWindow();
        QApplication::setActiveWindow(group);
        editor->setFocus();
        // Keeps the text expected in the editor, which the kept-open cases compare with at the
        // end.
        QString typed = editor->text();
        if (c.typed) {
            const QString text = QString::fromUtf8(c.typed);
            // "Ada" with its quotes is five characters. An offset of 4 lands before the closing
            // quote, so " Lovelace" gives "Ada Lovelace"; an offset of 5 lands after it, where the
            // extra comma leaves text that is not valid JSON.
            const int at = int(typed.indexOf(QLatin1String("\"Ada\""))) + (text.startsWith(u',') ? 5 : 4);
            QTextCursor cursor = editor->textCursor();
            cursor.setPosition(at);
            editor->setTextCursor(cursor);
            QTest::keyClicks(editor, text);
            typed.insert(at, text);
            // Also shows that the editor added nothing of its own, such as a completed bracket, to
            // the keys typed.
            ASSERT_EQ(editor->text(), typed);
        }
        if (c.otherTabInFront)
            instance->selectTab(others);

        // Sends the key to the focused widget when it is in this group, so the code editor sees
        // the shortcut first as it would in real use. Without such a focus, the group gets it.
        const auto press = [&](Qt::Key key) {
            group->activateWindow();
            QApplication::setActiveWindow(group);
            QWidget *focus = QApplication::focusWidget();
            QTest::keyClick(focus && group->isAncestorOf(focus) ? focus : group.data(), key, Qt::ControlModifier);
        };
        switch (c.way) {
        case Way::ctrlW: press(Qt::Key_W); break;
        case Way::closeButton: group->close(); break;
        case Way::quit: press(Qt::Key_Q); break;
        }
        // The result of the wait is dropped on purpose: on a timeout alert is still null, and the
        // caller reports that.
        const auto asked = [] {
            QMessageBox *alert = nullptr;
            test::pumpUntil([&] { return (alert = shownAlert()) != nullptr; });
            return alert;
        };
        if (!c.choice) {
            // Opening the editor without typing is no edit, so the people tab goes at once and
            // only others is left.
            EXPECT_TRUE(test::pumpUntil([&] { return instance->tabs().size() == 1; }));
            EXPECT_EQ(shownAlert(), nullptr);
        } else if (QMessageBox *alert = asked(); !alert) {
            // A non-fatal failure, so the clean-up at the end of the loop still runs and the next
            // case starts without this one's window.
            ADD_FAILURE() << "no question was asked";
        } else {
            const bool quitting = c.way == Way::quit;
            EXPECT_EQ(alert->text(), quitting ? "Quit with uncommitted changes?" : "Close with uncommitted changes?");
            EXPECT_EQ(alert->informativeText(),
                      c.way == Way::ctrlW ? "This table has changes that are not committed. Your changes will be lost if you close it."
                      : quitting          ? "Some tables have changes that are not committed. Your changes will be lost if you quit."
                                          : "Some tables have changes that are not committed. Your changes will be lost if you "
                                            "close the window.");
            QStringList titles;
            for (auto *button : alert->buttons())
                titles.push_back(button->text());
            // Sorted so that the comparison does not depend on the order in which the box lists
            // its buttons.
            titles.sort();
            EXPECT_EQ(titles, quitting ? QStringList({"Cancel", "Quit"}) : QStringList({"Cancel", "Close", "Save"}));
            QPointer<QMessageBox> shown = alert;
            for (auto *button : alert->buttons())
                if (button->text() == QLatin1String(c.choice))
                    button->click();
            EXPECT_TRUE(test::pumpUntil([&] { return !shown || !shown->isVisible(); }));
            // A Save that leaves "Ada" in the database is one expected to fail. Of the cases
            // above, that is the lone comma; " Lovelace" with Save expects "Ada Lovelace" and is
            // not counted.
            const bool saveFails = QLatin1String(c.choice) == QLatin1String("Save") && QLatin1String(c.stored) == QLatin1String("Ada");
            if (saveFails) {
                // The question has already gone, so the failure is reported by the card itself,
                // and the tab must stay open behind that message.
                ASSERT_TRUE(test::pumpUntil([&] { return card && card->errorAlert() && card->errorAlert()->isVisible(); }));
                EXPECT_TRUE(card->errorMessage().value_or(QString()).startsWith(QLatin1String("Failed to save document: ")));
                card->errorAlert()->close();
            }
            if (QLatin1String(c.choice) == QLatin1String("Cancel") || saveFails) {
                QTest::qWait(50);
                EXPECT_EQ(quits, 0);
                // card is a QPointer, so this also catches a row that was rebuilt and had taken
                // the open editor with it.
                ASSERT_TRUE(group && card && card->editView());
                EXPECT_TRUE(group->isVisible());
                EXPECT_EQ(instance->tabs().size(), 2);
                EXPECT_EQ(card->editView()->editor()->text(), typed);
            } else if (c.way == Way::ctrlW) {
                EXPECT_TRUE(test::pumpUntil([&] { return instance->tabs().size() == 1; }));
                // Counting alone would not show which tab closed, so the one left is compared with
                // others.
                EXPECT_EQ(instance->tabs().first(), others);
            } else if (c.way == Way::closeButton) {
                EXPECT_TRUE(test::pumpUntil([&] { return !group || !group->isVisible(); }));
            } else {
                EXPECT_TRUE(test::pumpUntil([&] { return quits == 1; }));
            }
        }
        // Read after the close has finished or been refused, whichever the case expects, so a late
        // save has had its chance to show.
        EXPECT_EQ(storedName("people"), c.stored);
        EXPECT_EQ(storedName("others"), "Other");
        // What the case left open goes without its edit.
        if (card)
            card->handleCancel();
        // The edit was cancelled just above, so this close has nothing to ask about and the window
        // goes without an answer.
        if (group && group->isVisible())
            group->close();
        // Waits for the connection to be gone before the next case opens its own, also after Quit,
        // where the windows were closed by quitting.
        EXPECT_TRUE(test::pumpUntil([&] { return !delegate->connectionService().getInstance(id); }));
        EXPECT_EQ(shownAlert(), nullptr);
    }
}
