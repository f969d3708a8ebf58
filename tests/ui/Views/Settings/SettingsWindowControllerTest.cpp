/*
 * Drives a settings window with clicks, key presses and direct calls, then checks what it shows
 * and what it remembers. The navigation tests build the controller with namedPane, so one string
 * can be compared with the title, the sidebar row and the pane itself; the last two tests use the
 * controller's own panes because they look for widgets inside them. A sidebar click by select
 * leads to a new pane and perhaps a history entry, and expectState compares the whole result in
 * one go. The window frame and the appearance live in QSettings or application-wide state, so the
 * tests clear or restore them around their work.
 */
#include "Views/Settings/SettingsWindowController.h"

#include "Core/AppDelegate.h"
#include "Shared/Palette.h"
#include "Views/Settings/AppearanceOptionView.h"
#include "ui/Views/Settings/SettingsScreenshot.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QScopeGuard>
#include <QSettings>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace vorn;

namespace {

using enum SettingsPane;
using Panes = std::vector<SettingsPane>;

// Each pane's view is a plain widget named after it, so each showing can be told apart.
QWidget *namedPane(SettingsPane pane)
{
    auto *view = new QWidget;
    // expectState compares this name with the window title and the sidebar text too, so the raw
    // value has to be the visible title, such as "General" for general.
    view->setObjectName(SettingsPanes::rawValue(pane));
    return view;
}

class SettingsWindowTest : public ::testing::Test {
protected:
    // A frame stored by an earlier run would replace the default size that the first test expects.
    // Removing it again in TearDown keeps this test's own frame from reaching the next one.
    void SetUp() override { QSettings().remove(QString::fromLatin1(SettingsWindowController::frameKey)); }
    void TearDown() override { QSettings().remove(QString::fromLatin1(SettingsWindowController::frameKey)); }

    // A click on the pane's sidebar row, as the person selects it.
    static void select(SettingsWindowController &controller, SettingsPane pane)
    {
        // The row number is the pane's position in allCases, so the sidebar has to list its panes
        // in that order for the click to land on the right one.
        QListWidget *list = controller.splitViewController()->sidebar();
        const int row = int(std::find(SettingsPanes::allCases.begin(), SettingsPanes::allCases.end(), pane) -
                            SettingsPanes::allCases.begin());
        const QRect rect = list->visualItemRect(list->item(row));
        // visualItemRect is in viewport coordinates, and an item view takes its mouse events on
        // the viewport, so the click goes there and not to the list widget.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // The flags follow from the history and the index: with three entries, index 1 has both
    // buttons enabled, index 0 only forward and index 2 only back.
    static void expectState(SettingsWindowController &controller, const QString &title, const Panes &history, int index,
                            bool back, bool forward)
    {
        EXPECT_EQ(controller.window()->windowTitle(), title);
        EXPECT_EQ(controller.splitViewController()->paneView()->objectName(), title);
        EXPECT_EQ(controller.splitViewController()->sidebar()->currentItem()->text(), title);
        EXPECT_EQ(controller.navigationHistory().history(), history);
        EXPECT_EQ(controller.navigationHistory().currentIndex(), index);
        EXPECT_EQ(controller.backButton()->isEnabled(), back);
        EXPECT_EQ(controller.forwardButton()->isEnabled(), forward);
    }
};

} // namespace

TEST_F(SettingsWindowTest, OpensOnGeneralInAWindowOfTheDesignedSize)
{
    SettingsWindowController controller(namedPane);
    controller.show();
    // Sizes are read after the window is exposed, because the layout has not settled before that.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    expectState(controller, "General", {general}, 0, false, false);
    EXPECT_EQ(controller.window()->size(), QSize(780, 570));
    EXPECT_EQ(controller.window()->minimumSize(), QSize(680, 536));
    EXPECT_EQ(controller.splitViewController()->sidebar()->width(), 180);
    EXPECT_GE(controller.splitViewController()->detail()->width(), 400);
    EXPECT_EQ(controller.backButton()->accessibleName(), "Back");
    EXPECT_EQ(controller.forwardButton()->accessibleName(), "Forward");
    EXPECT_TRUE(controller.backButton()->toolTip().isEmpty());

    // At the smallest size the sidebar keeps its width and the detail area its minimum.
    controller.window()->resize(100, 100);
    // Gives the event loop time to deliver the resize and lay out both sides before they are
    // measured.
    QTest::qWait(20);
    // The request for 100 by 100 is held at the minimum. With 180 of the 680 going to the sidebar,
    // the detail area still has room for its 400.
    EXPECT_EQ(controller.window()->size(), QSize(680, 536));
    EXPECT_EQ(controller.splitViewController()->sidebar()->width(), 180);
    EXPECT_GE(controller.splitViewController()->detail()->width(), 400);
}

TEST_F(SettingsWindowTest, WalksThePanesThePersonChoseBackAndForth)
{
    SettingsWindowController controller(namedPane);
    controller.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    // A QPointer turns null when its object is destroyed, which is how the test sees that leaving
    // General deleted its view.
    QPointer<QWidget> firstGeneral = controller.splitViewController()->paneView();

    select(controller, keymap);
    select(controller, about);
    expectState(controller, "About", {general, keymap, about}, 2, true, false);
    EXPECT_TRUE(firstGeneral.isNull()) << "the pane left keeps no view";

    // The forward button with nothing ahead changes nothing.
    controller.navigateHistory(1);
    expectState(controller, "About", {general, keymap, about}, 2, true, false);

    // Back and forward move the index and leave the three entries alone, so the list stays the
    // same in the next checks while the index goes 2, 1, 0 and then 1.
    QTest::mouseClick(controller.backButton(), Qt::LeftButton);
    expectState(controller, "Keymap", {general, keymap, about}, 1, true, true);
    QTest::mouseClick(controller.backButton(), Qt::LeftButton);
    expectState(controller, "General", {general, keymap, about}, 0, false, true);
    QTest::mouseClick(controller.forwardButton(), Qt::LeftButton);
    expectState(controller, "Keymap", {general, keymap, about}, 1, true, true);
    // The argument is a direction and not an index: 0 steps back as 1 steps forward, so the index
    // goes from 1 to 0 here.
    controller.navigateHistory(0);

    select(controller, account);
    // Choosing a pane from index 0 drops the entries ahead, Keymap and About, before Account is
    // added. Had the step back failed, Keymap would still be in the list.
    expectState(controller, "Account", {general, account}, 1, true, false);

    // The pane shown again adds nothing; one seen before is a new entry.
    select(controller, account);
    select(controller, general);
    expectState(controller, "General", {general, account, general}, 2, true, false);

    // A deselection (Ctrl+click on the selected row) is ignored: a pane always stays selected.
    QListWidget *list = controller.splitViewController()->sidebar();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, list->visualItemRect(list->item(0)).center());
    // Covers a selection cleared from code as well as the Ctrl+click; after both, one row must
    // still be selected and the history must be unchanged.
    list->clearSelection();
    EXPECT_EQ(list->selectedItems().size(), 1);
    expectState(controller, "General", {general, account, general}, 2, true, false);
}

TEST_F(SettingsWindowTest, AProgrammaticChoiceShowsThePaneWithoutAnEntry)
{
    SettingsWindowController controller(namedPane);
    controller.show(account);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    // The pane shown and the history differ on purpose: Account is on screen while the single
    // entry is still General, so neither button is enabled.
    expectState(controller, "Account", {general}, 0, false, false);

    // General equals the entry shown, so it adds none; Keymap then does.
    select(controller, general);
    expectState(controller, "General", {general}, 0, false, false);
    select(controller, keymap);
    expectState(controller, "Keymap", {general, keymap}, 1, true, false);
}

TEST_F(SettingsWindowTest, ClosingHidesTheWindowResetsItToGeneralAndKeepsItsFrame)
{
    // Declared outside the inner block, so the frame outlives the first controller, which has to
    // be gone before the second one is built.
    QRect frame;
    {
        SettingsWindowController controller(namedPane);
        controller.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
        select(controller, keymap);
        select(controller, about);
        controller.window()->resize(900, 640);
        controller.window()->move(controller.window()->pos() + QPoint(12, 8));
        QTest::qWait(20);
        // Read after the wait, so that it holds the geometry the window really took, and before
        // closing, which is when the window still shows it.
        frame = controller.window()->geometry();
        // Tells hiding from deleting: the pointer would turn null if closing destroyed the window.
        QPointer<QMainWindow> window = controller.window();
        controller.window()->close();
        QTest::qWait(10);
        ASSERT_FALSE(window.isNull());
        EXPECT_FALSE(window->isVisible());
        // Closing drops the three entries to the single General, and this is checked while the
        // window is still hidden.
        expectState(controller, "General", {general}, 0, false, false);

        controller.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
        EXPECT_EQ(controller.window(), window.data());
        expectState(controller, "General", {general}, 0, false, false);
        EXPECT_EQ(controller.window()->size(), QSize(900, 640));
    }
    // A new start takes the saved frame.
    SettingsWindowController next(namedPane);
    // The size is already in place before the new window is shown, so it comes from the stored
    // frame and not from a resize on showing.
    EXPECT_EQ(next.window()->size(), frame.size());
}

// Ctrl+W and Escape close it, from whichever of its controls has the keyboard.
TEST_F(SettingsWindowTest, CtrlWAndEscapeCloseTheWindow)
{
    SettingsWindowController controller(namedPane);
    // Both passes share one controller, so the second also shows that a window closed by a key can
    // be opened again.
    for (const auto &[key, modifiers] : {std::pair{Qt::Key_W, Qt::KeyboardModifiers(Qt::ControlModifier)},
                                         std::pair{Qt::Key_Escape, Qt::KeyboardModifiers()}}) {
        controller.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
        // A widget has keyboard focus only in the active window, so the window is activated before
        // the sidebar asks for focus.
        QApplication::setActiveWindow(controller.window());
        QListWidget *sidebar = controller.splitViewController()->sidebar();
        sidebar->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return sidebar->hasFocus(); }));
        // The key goes to the focused list and not to the window, so the test fails if the list
        // keeps the key for itself.
        QTest::keyClick(sidebar, key, modifiers);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !controller.window()->isVisible(); })) << QKeySequence(key | modifiers).toString().toStdString();
    }
}

TEST_F(SettingsWindowTest, ChoosingDarkTurnsEveryWindowDarkAtOnce)
{
    // The guard also runs when an ASSERT leaves the test early; without it the appearance would
    // carry over into later tests.
    const auto restore = qScopeGuard([] {
        QSettings().remove("appearance");
        AppDelegate::applyApplicationAppearance(std::nullopt);
    });
    // Set before the controller is built. With 1 stored the window is expected to be light, and
    // clicking Dark below has to change the value to 2.
    QSettings().setValue("appearance", 1);
    SettingsWindowController controller;
    // A plain window with no tie to the settings, which shows that the choice reaches the whole
    // application.
    QWidget other;
    other.resize(200, 100);
    other.show();
    controller.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    // Lightness runs from 0 to 255, so 128 splits dark backgrounds from light ones.
    const auto isDark = [](QWidget &widget) { return widget.palette().color(QPalette::Window).lightness() < 128; };
    EXPECT_FALSE(isDark(*controller.window()));
    settingsScreenshot(controller.window(), QStringLiteral("settings-general-light"));

    auto *dark = controller.window()->findChild<AppearanceOptionView *>("Dark");
    ASSERT_NE(dark, nullptr);
    QTest::mouseClick(dark, Qt::LeftButton);
    EXPECT_TRUE(Palette::shared().isDarkMode());
    // Qt hands the new palette to the widgets in the same turn of the event loop.
    QCoreApplication::processEvents();
    EXPECT_TRUE(isDark(*controller.window()));
    EXPECT_TRUE(isDark(other));
    EXPECT_EQ(QSettings().value("appearance").toInt(), 2);
    settingsScreenshot(controller.window(), QStringLiteral("settings-general-dark"));

    // The other panes are drawn in the same appearance.
    select(controller, keymap);
    settingsScreenshot(controller.window(), QStringLiteral("settings-keymap-dark"));
    select(controller, about);
    settingsScreenshot(controller.window(), QStringLiteral("settings-about-dark"));
    select(controller, general);
    QTest::mouseClick(controller.window()->findChild<AppearanceOptionView *>("Light"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(isDark(other));
}

TEST_F(SettingsWindowTest, TheAboutAndAccountPanesShowTheApplicationsOwnIcon)
{
    const QIcon before = QApplication::windowIcon();
    const auto restore = qScopeGuard([&] {
        QApplication::setWindowIcon(before);
        AppDelegate::applyApplicationAppearance(std::nullopt);
    });
    QApplication::setWindowIcon(AppDelegate::applicationIcon());
    SettingsWindowController controller;
    controller.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    // The drawing's tile fills the middle of the picture; its corners are rounded off.
    const auto expectTheMark = [](QLabel *icon, int side) {
        // An ASSERT in a lambda leaves the lambda and not the test, so the remaining panes are
        // still checked after a failure.
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->size(), QSize(side, side));
        const QImage image = icon->pixmap().toImage();
        ASSERT_FALSE(image.isNull());
        // Samples half way across and a quarter of the way down, at (32, 16) in a picture of 64 by
        // 64 pixels. The coordinates come from the image, so they also hold when it has more
        // pixels than the label.
        const QColor middle = image.pixelColor(image.width() / 2, image.height() / 4);
        EXPECT_EQ(middle.alpha(), 255);
        EXPECT_GT(middle.blue(), middle.red()) << "the indigo tile, not a stand-in";
        // A limit of 40 instead of 0 leaves room for a smoothed edge at the rounded corner.
        EXPECT_LT(image.pixelColor(0, 0).alpha(), 40);
    };
    for (const bool dark : {false, true}) {
        AppDelegate::applyApplicationAppearance(dark);
        QCoreApplication::processEvents();
        const QString suffix = dark ? QStringLiteral("dark") : QStringLiteral("light");
        select(controller, about);
        // Both panes name their label appIcon, so the expected side also shows which pane was
        // found: 64 here and 96 for Account.
        expectTheMark(controller.window()->findChild<QLabel *>("appIcon"), 64);
        settingsScreenshot(controller.window(), QStringLiteral("settings-about-icon-") + suffix);
        select(controller, account);
        expectTheMark(controller.window()->findChild<QLabel *>("appIcon"), 96);
        settingsScreenshot(controller.window(), QStringLiteral("settings-account-icon-") + suffix);
    }
}
