/*
 * Drives a running shell through key presses and checks which window becomes key and which widget
 * ends up with the focus. Each test opens its windows, waits until the expected one is key, then
 * sends keys through one helper that picks the focused widget as target. Window and focus changes
 * settle as events run, so most checks poll until a condition holds, and a step that relies on an
 * earlier one waits for it first. Lambdas look up grids and views afresh on each poll, with null
 * meaning not there yet.
 */
#include "ShellFixture.h"

#include "Core/ViewControllers/DocumentViewController.h"
#include "Core/ViewControllers/TableContentViewController.h"
#include "Models/DatabaseTab.h"
#include "Services/TableDataController.h"
#include "Views/Documents/TabContent/TableListView/Components/CustomTableView.h"
#include "Views/Documents/EmptyState/ClickableRowView.h"
#include "Views/Documents/EmptyState/EmptyStateViewController.h"
#include "Views/Documents/TabContent/TableListView/TableCoordinator.h"
#include "Views/Sidebar/SidebarViewModel.h"
#include "Shared/Keymap.h"
#include "Core/Windows/MainContentViewController.h"
#include "Views/Home/HomeView.h"
#include "Views/Sidebar/ConnectionDetailsSidebarViewController.h"
#include "Views/Sidebar/ConnectionNameHeaderView.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>

namespace vorn {
namespace {

// Adds no state of its own: both helpers are static and read the application's current key window,
// while `home`, `delegate` and `openChinook` come from the base fixture.
class WindowKeysTest : public test::ShellTest {
protected:
    // Presses the keys in the key window, as a person would.
    static void press(int key, Qt::KeyboardModifiers modifiers)
    {
        // The parameter `key` hides the static `key()` in here, hence the direct call. A failed
        // ASSERT below returns from this helper alone; the calling test runs on.
        TabGroupPage *window = WindowTabGroup::keyWindow();
        ASSERT_NE(window, nullptr);
        // The test platform activates no window by itself when a sheet closes.
        if (QApplication::activeWindow() != window->group()) {
            QApplication::setActiveWindow(window->group());
            // QApplication::focusWidget() answers for the active window, so reading it before
            // activation is done could give null or a widget elsewhere.
            ASSERT_TRUE(QTest::qWaitForWindowActive(window->group()));
        }
        QWidget *focus = QApplication::focusWidget();
        // Keys go to the focused widget so that it sees them first, as with real typing. With no
        // focus, or with the focus in another top-level window, the key window's page gets them
        // instead.
        QWidget *target = focus && focus->window() == window->group() ? focus : window;
        QTest::keyClick(target, Qt::Key(key), modifiers);
    }
    static TabGroupPage *key() { return WindowTabGroup::keyWindow(); }
};

TEST_F(WindowKeysTest, NextAndPreviousWindowWalkTheWindowsInTheOrderTheyWereMadeAndGoRound)
{
    auto *homeWindow = home->loadedWindow();
    // One window: the keys pass on.
    const QKeyEvent next(QEvent::KeyPress, Qt::Key_QuoteLeft, Qt::ControlModifier);
    // Calling the handler directly exposes its return value, which a key click would hide. This
    // must come before more windows are made, as with two of them there is somewhere to go.
    EXPECT_FALSE(delegate->handleWindowShortcut(next));

    auto *first = WindowController::newWindow(TabType::notebook(QUuid::createUuid()))->loadedWindow();
    auto *second = WindowController::newWindow(TabType::notebook(QUuid::createUuid()))->loadedWindow();
    // The steps below are relative to the window that is key, so the walk has to start from the
    // last one made.
    ASSERT_TRUE(test::pumpUntil([&] { return key() == second; }));
    // The order is home, first, second, starting at second. Forward wraps to home, then reaches
    // first; back gives home, then wraps to second, then first. Shift may arrive as a tilde or
    // still as the backquote, and both have to mean back.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        TabGroupPage *expected;
    } steps[] = {
        {Qt::Key_QuoteLeft, Qt::ControlModifier, homeWindow},
        {Qt::Key_QuoteLeft, Qt::ControlModifier, first},
        {Qt::Key_AsciiTilde, Qt::ControlModifier | Qt::ShiftModifier, homeWindow},
        {Qt::Key_AsciiTilde, Qt::ControlModifier | Qt::ShiftModifier, second},
        {Qt::Key_QuoteLeft, Qt::ControlModifier | Qt::ShiftModifier, first},
    };
    for (const auto &step : steps) {
        press(step.key, step.modifiers);
        // Each step starts where the last one ended, so the wait also keeps the next press from
        // leaving the wrong window.
        EXPECT_TRUE(test::pumpUntil([&] { return key() == step.expected; }))
            << QKeySequence(step.key | step.modifiers).toString().toStdString();
    }
}

TEST_F(WindowKeysTest, NewConnectionPresentsTheHomeSheetFromEveryWindowAndFullScreenToggles)
{
    const auto instance = openChinook();
    auto *connection = WindowController::newWindow(TabType::connection(instance->id()), instance);
    auto *notebook = WindowController::newWindow(TabType::notebook(QUuid::createUuid()));
    auto *homeView = home->loadedWindow()->findChild<HomeView *>();
    ASSERT_NE(homeView, nullptr);

    // Home comes last, so the shortcut is tried from the window that presents the sheet as well as
    // from two that must first hand over to it.
    for (WindowController *from : {notebook, connection, home}) {
        from->loadedWindow()->makeKeyAndOrderFront();
        ASSERT_TRUE(test::pumpUntil([&] { return key() == from->loadedWindow(); }));
        press(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        // The sheet pointer can be null until the first request, hence the test before
        // isVisible().
        ASSERT_TRUE(test::pumpUntil([&] { return homeView->createSheet() && homeView->createSheet()->isVisible(); }));
        EXPECT_EQ(key(), home->loadedWindow());
        // A second press while the sheet is up makes no second sheet.
        QDialog *sheet = homeView->createSheet();
        press(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(homeView->createSheet(), sheet);
        sheet->close();
        // Were the old sheet still visible, the next pass would meet its wait for a sheet at once,
        // without its own key press having done anything.
        ASSERT_TRUE(test::pumpUntil([&] { return !sheet->isVisible(); }));
    }

    // In the connection window Ctrl+Shift+F finds tables and Ctrl+Alt+N opens the create-table
    // popover: neither is New Connection.
    connection->loadedWindow()->makeKeyAndOrderFront();
    ASSERT_TRUE(test::pumpUntil([&] { return key() == connection->loadedWindow(); }));
    auto *sidebar = connection->loadedWindow()->findChild<ConnectionDetailsSidebarViewController *>();
    ASSERT_NE(sidebar, nullptr);
    SidebarViewModel &viewModel = connection->contentViewController()->sidebarViewModel();
    // Without a hidden search at the start, the wait after the key press would pass even if the
    // press did nothing.
    ASSERT_FALSE(viewModel.isSearchVisible());
    press(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(test::pumpUntil([&] { return viewModel.isSearchVisible(); }));
    press(Qt::Key_N, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(test::pumpUntil([&] {
        return sidebar->nameHeaderView()->createTablePopover() && sidebar->nameHeaderView()->createTablePopover()->isVisible();
    }));
    // New Connection would have made the home window key, as in the loop above; the key window
    // staying put shows that neither shortcut was taken for it.
    EXPECT_EQ(key(), connection->loadedWindow());
    sidebar->nameHeaderView()->createTablePopover()->close();

    // F11 takes the key window's group to full screen and back.
    WindowTabGroup *group = connection->loadedWindow()->group();
    press(Qt::Key_F11, Qt::NoModifier);
    // The same key toggles both ways, so the second press has to wait until the first has taken
    // effect.
    EXPECT_TRUE(test::pumpUntil([&] { return group->isFullScreen(); }));
    press(Qt::Key_F11, Qt::NoModifier);
    EXPECT_TRUE(test::pumpUntil([&] { return !group->isFullScreen(); }));
}

// Whatever closes under the focus (the palette, the create-table popover, a tab) leaves it in
// the tab on screen, where it was, rather than in the sidebar's table list next in Qt's chain.
TEST_F(WindowKeysTest, TheFocusStaysInTheTabOnScreenWhenAPopupOrATabCloses)
{
    const auto instance = openChinook();
    auto *connection = WindowController::newWindow(TabType::connection(instance->id()), instance);
    ASSERT_TRUE(test::pumpUntil([&] { return key() == connection->loadedWindow(); }));
    auto *documents = connection->loadedWindow()->findChild<DocumentViewController *>();
    auto *sidebar = connection->loadedWindow()->findChild<ConnectionDetailsSidebarViewController *>();
    ASSERT_TRUE(documents && sidebar);
    // The grid of the selected tab once it shows its first page.
    const auto shownGrid = [&](const QString &table) -> QWidget * {
        const auto &tab = instance->selectedTab();
        // Right after a tab is asked for, the selection may still be empty or on another table;
        // the name keeps a poll from accepting the wrong tab's grid.
        if (!tab || tab->name() != table)
            return nullptr;
        TableContentViewController *host = documents->tableContentController(tab->id());
        QWidget *grid = host && host->coordinator() ? host->coordinator()->tableView() : nullptr;
        // A visible grid is not enough here: the cached documents show that the page has arrived,
        // so later focus checks do not run in the middle of the first load.
        return grid && grid->isVisible() && host->dataController()->cachedDocuments() ? grid : nullptr;
    };
    // The null test matters: with a destroyed grid and no focus anywhere, a bare comparison of two
    // nulls would count as a match.
    const auto focusIn = [](QWidget *widget) { return widget && QApplication::focusWidget() == widget; };
    const auto focusDescribed = [] {
        QWidget *focus = QApplication::focusWidget();
        // Streamed after an expectation, this is evaluated on failure, so it names the widget that
        // holds the focus at that moment.
        return focus ? QStringLiteral("%1 %2").arg(focus->metaObject()->className(), focus->objectName()).toStdString() : "none";
    };

    instance->createNewTab(QStringLiteral("Artist"));
    QWidget *artists = nullptr;
    ASSERT_TRUE(test::pumpUntil([&] { return (artists = shownGrid(QStringLiteral("Artist"))) != nullptr; }));
    // Becomes null if the grid is destroyed, so the checks after each popup fail rather than
    // compare against a dangling pointer.
    QPointer<QWidget> artistGrid = artists;
    artistGrid->setFocus();
    ASSERT_TRUE(test::pumpUntil([&] { return focusIn(artistGrid); }));

    // Escape on the command palette.
    press(Qt::Key_P, Qt::ControlModifier);
    // The palette's input is recognised by its type alone. The grid had the focus before, so a
    // line edit holding it means the palette has taken over.
    ASSERT_TRUE(test::pumpUntil([] { return qobject_cast<QLineEdit *>(QApplication::focusWidget()) != nullptr; }));
    press(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_TRUE(test::pumpUntil([&] { return focusIn(artistGrid); })) << focusDescribed();

    // Escape on the create-table popover.
    artistGrid->setFocus();
    press(Qt::Key_N, Qt::ControlModifier | Qt::AltModifier);
    QPointer<QWidget> popover;
    ASSERT_TRUE(test::pumpUntil([&] { return (popover = sidebar->nameHeaderView()->createTablePopover()) && popover->isVisible(); }));
    // Being visible does not mean having the focus yet; Escape has to be pressed with the focus
    // inside the popover for the return to the grid to be tested.
    ASSERT_TRUE(test::pumpUntil([&] { return popover->isAncestorOf(QApplication::focusWidget()); }));
    press(Qt::Key_Escape, Qt::NoModifier);
    // Closing may delete the popover or just hide it, and the QPointer lets either count as gone.
    ASSERT_TRUE(test::pumpUntil([&] { return !popover || !popover->isVisible(); }));
    // Checked once, with no further polling: the focus must already be back when the popover is
    // seen to be gone.
    EXPECT_TRUE(focusIn(artistGrid)) << focusDescribed();

    // A table opened from the palette takes the focus in its new tab.
    artistGrid->setFocus();
    press(Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(test::pumpUntil([] { return qobject_cast<QLineEdit *>(QApplication::focusWidget()) != nullptr; }));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Album"));
    press(Qt::Key_Return, Qt::NoModifier);
    QWidget *albums = nullptr;
    ASSERT_TRUE(test::pumpUntil([&] { return (albums = shownGrid(QStringLiteral("Album"))) != nullptr; }));
    EXPECT_TRUE(test::pumpUntil([&] { return focusIn(albums); })) << focusDescribed();

    // Ctrl+W on that tab: the tab shown in its place has the focus.
    press(Qt::Key_W, Qt::ControlModifier);
    // Artist and Album were open, so one tab left means Album has closed. The grid is then looked
    // up again rather than taken from the earlier pointer.
    ASSERT_TRUE(test::pumpUntil([&] { return instance->tabs().size() == 1 && shownGrid(QStringLiteral("Artist")) != nullptr; }));
    EXPECT_TRUE(test::pumpUntil([&] { return focusIn(shownGrid(QStringLiteral("Artist"))); })) << focusDescribed();
}

// The empty state's search has the keys; the table opened from it, by Open Quickly or from the
// recent tables, takes them in its new tab rather than the sidebar's toggle next in the chain.
TEST_F(WindowKeysTest, ATableOpenedFromTheEmptyStateTakesTheFocusInItsNewTab)
{
    const auto instance = openChinook();
    auto *connection = WindowController::newWindow(TabType::connection(instance->id()), instance);
    ASSERT_TRUE(test::pumpUntil([&] { return key() == connection->loadedWindow(); }));
    auto *documents = connection->loadedWindow()->findChild<DocumentViewController *>();
    ASSERT_NE(documents, nullptr);
    const auto emptyState = [&]() -> EmptyStateViewController * {
        // Looked up on each call, since opening and closing a tab swaps the empty state out and
        // back; a kept pointer might not survive that.
        return documents->emptyStateView() ? documents->emptyStateView()->findChild<EmptyStateViewController *>() : nullptr;
    };
    const auto shownGrid = [&](const QString &table) -> QWidget * {
        const auto &tab = instance->selectedTab();
        if (!tab || tab->name() != table)
            return nullptr;
        TableContentViewController *host = documents->tableContentController(tab->id());
        QWidget *grid = host && host->coordinator() ? host->coordinator()->tableView() : nullptr;
        // Visibility is enough in this test, which follows the focus and not the rows, so there is
        // no wait for the first page.
        return grid && grid->isVisible() ? grid : nullptr;
    };
    const auto focusDescribed = [] {
        QWidget *focus = QApplication::focusWidget();
        return focus ? QStringLiteral("%1 %2").arg(focus->metaObject()->className(), focus->objectName()).toStdString() : "none";
    };
    // Waits in two stages, so a failure tells a grid that never appeared from one that appeared
    // without the focus. The second stage checks the very grid the first one found.
    const auto openedWithTheFocus = [&](const QString &table) {
        QWidget *grid = nullptr;
        EXPECT_TRUE(test::pumpUntil([&] { return (grid = shownGrid(table)) != nullptr; }));
        EXPECT_TRUE(test::pumpUntil([&] { return grid && QApplication::focusWidget() == grid; }))
            << table.toStdString() << ": " << focusDescribed();
    };

    // The window connects and lists the tables Open Quickly searches.
    ASSERT_TRUE(test::pumpUntil([&] { return instance->isReady() && !instance->collections().isEmpty(); }));
    ASSERT_TRUE(test::pumpUntil([&] { return emptyState() && QApplication::focusWidget() == emptyState()->searchField(); }));
    QTest::keyClicks(emptyState()->searchField(), QStringLiteral("Album"));
    // Read straight after typing, with no polling: the matches must follow the text at once, and
    // Return needs a row to open.
    ASSERT_FALSE(emptyState()->matchRows().isEmpty());
    press(Qt::Key_Return, Qt::NoModifier);
    openedWithTheFocus(QStringLiteral("Album"));

    // Closed again, the empty state lists it as recent; a click on that row opens it the same way.
    press(Qt::Key_W, Qt::ControlModifier);
    // Album was the sole tab, so closing it brings the empty state back. The recent rows are part
    // of the wait because the next lines read the first of them.
    ASSERT_TRUE(test::pumpUntil([&] {
        return emptyState() && QApplication::focusWidget() == emptyState()->searchField() && !emptyState()->recentRows().isEmpty();
    }));
    ASSERT_EQ(emptyState()->recentRows().first()->name(), u"Album");
    QTest::mouseClick(emptyState()->recentRows().first(), Qt::LeftButton);
    openedWithTheFocus(QStringLiteral("Album"));
}

} // namespace
} // namespace vorn
