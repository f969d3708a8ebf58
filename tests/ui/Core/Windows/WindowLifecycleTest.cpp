#include "ui/Core/ShellFixture.h"
#include "ui/Views/Documents/FloatingActionBar/BarTestSupport.h"

#include "ui/Views/Documents/SQLEditor/SQLEditorTestSupport.h"

#include "support/UnwritableFiles.h"

#include "Models/DatabaseTab.h"
#include "Models/Notebook.h"
#include "Services/TableDataController.h"
#include "Shared/Keymap.h"
#include "Views/Documents/TabContent/FunctionEditor/FunctionEditorView.h"
#include "Views/Sidebar/ConnectionDetailsPopover.h"
#include "Views/Sidebar/ConnectionNameHeaderView.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace vorn;

namespace {

class WindowLifecycleTest : public test::ShellTest {
protected:
    WindowController *openConnectionTab(const QString &name)
    {
        const auto instance = openChinook(name);
        return WindowController::newTab(TabType::connection(instance->id()), instance);
    }

    // Every shown group, and whether each of its pages still has its controller: a page
    // without one is the empty window (only the menu bar) that must never appear.
    static int shownGroups()
    {
        int shown = 0;
        for (auto *widget : QApplication::topLevelWidgets()) {
            auto *group = qobject_cast<WindowTabGroup *>(widget);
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
        auto *group = WindowTabGroup::keyWindow()->group();
        group->activateWindow();
        QApplication::setActiveWindow(group);
        QTest::keyClick(group, Qt::Key_Q, Qt::ControlModifier);
    }

    // A connection window of its own on a Track tab whose first track's name is changed and
    // not committed.
    struct EditedTrack {
        WindowController *window = nullptr;
        std::shared_ptr<ConnectionInstance> instance;
        std::shared_ptr<TableDataController> controller;
        QString path;
    };
    EditedTrack openEditedTrack(const QString &name)
    {
        EditedTrack edited;
        edited.instance = openChinook(name);
        edited.path = folder.filePath(name + QStringLiteral(".sqlite"));
        edited.window = WindowController::newWindow(TabType::connection(edited.instance->id()), edited.instance);
        edited.instance->createNewTab(QStringLiteral("Track"));
        edited.controller = edited.instance->tableDataController(edited.instance->selectedTab());
        EXPECT_TRUE(test::pumpUntil([&] { return edited.controller->cachedDocuments().has_value(); }));
        edited.controller->modificationTracker().updateCell(0, QStringLiteral("Name"), QStringLiteral("Renamed"),
                                                            QStringLiteral("For Those About To Rock (We Salute You)"),
                                                            QStringLiteral("NVARCHAR(200)"));
        EXPECT_TRUE(edited.controller->modificationTracker().hasModifications());
        return edited;
    }
    static QString firstTrackName(const EditedTrack &edited)
    {
        return test::sqliteValue(edited.path, "SELECT Name FROM Track WHERE TrackId = 1");
    }

    // The close question now on screen, answered with the button titled `choice`.
    static void answer(const char *choice)
    {
        QMessageBox *alert = nullptr;
        ASSERT_TRUE(test::pumpUntil([&] { return (alert = shownAlert()) != nullptr; }));
        EXPECT_EQ(alert->text(), "Close with uncommitted changes?");
        QStringList titles;
        for (auto *button : alert->buttons())
            titles.push_back(button->text());
        EXPECT_TRUE(titles.contains("Close") && titles.contains("Save") && titles.contains("Cancel")) << titles.join(',').toStdString();
        QPointer<QMessageBox> shown = alert;
        for (auto *button : alert->buttons()) {
            if (button->text() == QLatin1String(choice))
                button->click();
        }
        EXPECT_TRUE(test::pumpUntil([&] { return !shown || !shown->isVisible(); }));
    }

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
    const QUuid id = connection->tabType().id();
    auto *group = groupOf(home);
    ASSERT_EQ(groupOf(connection), group);
    ASSERT_EQ(group->currentWindow(), connection->loadedWindow());

    group->close();
    EXPECT_TRUE(test::pumpUntil([&] { return !delegate->connectionService().getInstance(id); }));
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
    ASSERT_NE(own, groupOf(home));

    own->close();
    QTest::qWait(50);
    EXPECT_EQ(shownGroups(), 1);
    EXPECT_TRUE(groupOf(home)->isVisible());
    EXPECT_EQ(WindowController::windowControllers().size(), 1u);
}

TEST_F(WindowLifecycleTest, CtrlQClosesEveryWindowAndQuitsInOnePress)
{
    for (const char *name : {"One", "Two", "Three"})
        openConnectionTab(QString::fromLatin1(name));
    WindowController::newWindow(TabType::notebook(QUuid::createUuid()));
    ASSERT_EQ(WindowController::windowControllers().size(), 5u);

    pressQuit();
    EXPECT_EQ(quits, 1);
    QTest::qWait(50);
    EXPECT_EQ(shownGroups(), 0);
    EXPECT_TRUE(WindowController::windowControllers().empty());
    EXPECT_TRUE(test::pumpUntil([&] { return delegate->connectionService().connectionInstances().isEmpty(); }));
}

TEST_F(WindowLifecycleTest, QuittingWithUncommittedEditsAsksFirst)
{
    auto *connection = openConnectionTab(QStringLiteral("Chinook"));
    const auto instance = connection->connectionInstance();
    instance->createNewTab(QStringLiteral("Track"));
    const auto controller = instance->tableDataController(instance->selectedTab());
    ASSERT_TRUE(test::pumpUntil([&] { return controller->cachedDocuments().has_value(); }));
    controller->handleNewRecord();
    ASSERT_TRUE(delegate->hasUncommittedEdits());

    // Escape keeps the program and its edits.
    pressQuit();
    QMessageBox *alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), "Quit with uncommitted changes?");
    QPointer<QMessageBox> first = alert;
    QTest::keyClick(alert, Qt::Key_Escape);
    EXPECT_TRUE(test::pumpUntil([&] { return !first || !first->isVisible(); }));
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
    context.save();
    test::UnwritableFiles unwritable({store, store + QStringLiteral("-wal")});
    if (!unwritable.held())
        GTEST_SKIP() << "this file system or user cannot make a file unwritable";
    context.insert(std::make_shared<Notebook>(QStringLiteral("Refused"), QString(), NotebookStatus::exploratory));
    ASSERT_TRUE(test::pumpUntil([&] { return context.saveFailure().has_value(); }));

    pressQuit();
    QMessageBox *alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), "Quit with unsaved changes?");
    EXPECT_EQ(alert->informativeText(), QStringLiteral("Some changes could not be saved on this computer (") + *context.saveFailure()
                                            + QStringLiteral("). Your changes will be lost if you quit."));
    QStringList titles;
    for (auto *button : alert->buttons())
        titles.push_back(button->text());
    EXPECT_EQ(titles.size(), 2);
    EXPECT_TRUE(titles.contains("Quit") && titles.contains("Cancel")) << titles.join(',').toStdString();
    EXPECT_EQ(alert->defaultButton()->text(), "Cancel");
    QPointer<QMessageBox> shown = alert;
    QTest::keyClick(alert, Qt::Key_Return);
    EXPECT_TRUE(test::pumpUntil([&] { return !shown || !shown->isVisible(); }));
    QTest::qWait(50);
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(shownGroups(), 1);
    EXPECT_TRUE(context.hasChanges());

    unwritable.release();
    pressQuit();
    EXPECT_EQ(shownAlert(), nullptr);
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(context.hasChanges());
    EXPECT_EQ(ModelContext(delegate->sharedModelContainer()).fetchCount<Notebook>(), 2);
}

TEST_F(WindowLifecycleTest, ClosingATableTabWithUncommittedEditsAsksFirst)
{
    EditedTrack edited = openEditedTrack(QStringLiteral("Chinook"));
    auto *group = groupOf(edited.window);
    const auto ctrlW = [&] {
        group->activateWindow();
        QApplication::setActiveWindow(group);
        QTest::keyClick(group, Qt::Key_W, Qt::ControlModifier);
    };

    // Cancel keeps the tab and its edit.
    ctrlW();
    answer("Cancel");
    EXPECT_EQ(edited.instance->tabs().size(), 1);
    EXPECT_TRUE(edited.controller->modificationTracker().hasModifications());

    // Close drops the edit with the tab; the table is as it was.
    ctrlW();
    answer("Close");
    EXPECT_TRUE(test::pumpUntil([&] { return edited.instance->tabs().isEmpty(); }));
    EXPECT_EQ(firstTrackName(edited), "For Those About To Rock (We Salute You)");

    // Return takes Save, the default: it commits, then closes.
    edited.instance->createNewTab(QStringLiteral("Track"));
    edited.controller = edited.instance->tableDataController(edited.instance->selectedTab());
    ASSERT_TRUE(test::pumpUntil([&] { return edited.controller->cachedDocuments().has_value(); }));
    edited.controller->modificationTracker().updateCell(0, QStringLiteral("Name"), QStringLiteral("Renamed"),
                                                        QStringLiteral("For Those About To Rock (We Salute You)"),
                                                        QStringLiteral("NVARCHAR(200)"));
    ctrlW();
    QMessageBox *alert = nullptr;
    ASSERT_TRUE(test::pumpUntil([&] { return (alert = shownAlert()) != nullptr; }));
    EXPECT_EQ(alert->defaultButton()->text(), "Save");
    QTest::keyClick(alert, Qt::Key_Return);
    EXPECT_TRUE(test::pumpUntil([&] { return edited.instance->tabs().isEmpty(); }));
    EXPECT_EQ(firstTrackName(edited), "Renamed");

    // A tab without edits closes at once, once it shows.
    edited.instance->createNewTab(QStringLiteral("Album"));
    const auto album = edited.instance->tableDataController(edited.instance->selectedTab());
    ASSERT_TRUE(test::pumpUntil([&] { return album->cachedDocuments().has_value(); }));
    ctrlW();
    EXPECT_TRUE(test::pumpUntil([&] { return edited.instance->tabs().isEmpty(); }));
    EXPECT_EQ(shownAlert(), nullptr);
}

TEST_F(WindowLifecycleTest, ClosingAConnectionWindowWithUncommittedEditsAsksFirst)
{
    struct Case {
        const char *choice;
        bool closes;
        const char *storedName;
    };
    for (const Case &c : {Case{"Cancel", false, "For Those About To Rock (We Salute You)"},
                          Case{"Close", true, "For Those About To Rock (We Salute You)"}, Case{"Save", true, "Renamed"}}) {
        SCOPED_TRACE(c.choice);
        EditedTrack edited = openEditedTrack(QString::fromLatin1(c.choice));
        const QUuid id = edited.instance->id();
        QPointer<WindowTabGroup> group = groupOf(edited.window);
        ASSERT_NE(group, groupOf(home));
        group->close();
        answer(c.choice);
        if (c.closes) {
            EXPECT_TRUE(test::pumpUntil([&] { return !group || !group->isVisible(); }));
            EXPECT_TRUE(test::pumpUntil([&] { return !delegate->connectionService().getInstance(id); }));
        } else {
            QTest::qWait(50);
            ASSERT_TRUE(group);
            EXPECT_TRUE(group->isVisible());
            EXPECT_TRUE(edited.controller->modificationTracker().hasModifications());
        }
        EXPECT_EQ(firstTrackName(edited), c.storedName);
    }
    // Quitting after Cancel asks the quit question only, once.
    pressQuit();
    QMessageBox *alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), "Quit with uncommitted changes?");
    for (auto *button : alert->buttons()) {
        if (button->text() == QLatin1String("Quit"))
            button->click();
    }
    EXPECT_TRUE(test::pumpUntil([&] { return quits == 1; }));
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
    pg::exec(admin.get(), test::keyed("DROP SCHEMA IF EXISTS ed_fnwin CASCADE; CREATE SCHEMA ed_fnwin;"
                                      " CREATE FUNCTION ed_fnwin.ed_half(x int) RETURNS int LANGUAGE plpgsql"
                                      " AS $$ BEGIN RETURN x / 2; END $$;"));
    const QString oid = pg::exec(admin.get(), test::keyed("SELECT 'ed_fnwin.ed_half(int)'::regprocedure::oid::text"));
    const auto stored = [&] { return pg::exec(admin.get(), QStringLiteral("SELECT pg_get_functiondef(%1)").arg(oid)); };

    auto connection = std::make_shared<Connection>(DatabaseType::postgres, pg::uri(database), QStringLiteral("Functions"),
                                                   ConnectionColor::blue, ConnectionEnvironment::local, std::nullopt);
    ModelContext context(delegate->sharedModelContainer());
    context.insert(connection);
    context.save();
    const QUuid id = delegate->connectionService().createNewConnectionInstance(connection);
    const auto instance = delegate->connectionService().getInstance(id);
    auto *window = WindowController::newWindow(TabType::connection(id), instance);
    ASSERT_TRUE(test::pumpUntil([&] { return instance->isReady(); }, std::chrono::seconds(10)));
    const QString definition = test::wait(instance->databaseService()->getFunctionDefinition(oid));
    instance->createFunctionEditorTab(test::keyed("ed_half"), definition, oid, test::keyed("ed_fnwin"));
    QPointer<WindowTabGroup> group = groupOf(window);
    FunctionEditorView *editor = nullptr;
    ASSERT_TRUE(test::pumpUntil([&] {
        const auto editors = group->findChildren<FunctionEditorView *>();
        editor = editors.isEmpty() || !editors.first()->hasLoaded() ? nullptr : editors.first();
        return editor != nullptr;
    }));
    editor->setFunctionBody(QString(definition).replace(QStringLiteral("x / 2"), QStringLiteral("x / 4")));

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
    ASSERT_EQ(alert->text(), "Edit Connection");
    QPointer<QMessageBox> confirm = alert;
    for (auto *button : alert->buttons()) {
        if (button->text() == QLatin1String("Continue"))
            button->click();
    }
    ASSERT_TRUE(test::pumpUntil([&] { return !confirm || !confirm->isVisible(); }));
    alert = question("Edit with unsaved changes?", "Some tabs have changes that are not saved. Your changes will be "
                                                   "lost when the edited connection is saved.");
    ASSERT_NE(alert, nullptr);
    dismiss(alert, Qt::Key_Escape);
    QTest::qWait(50);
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
