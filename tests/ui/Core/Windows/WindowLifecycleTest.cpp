#include "ui/Core/ShellFixture.h"

#include "Models/DatabaseTab.h"
#include "Services/TableDataController.h"
#include "Shared/Keymap.h"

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

    // Return takes the default button, Quit.
    pressQuit();
    alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->defaultButton()->text(), "Quit");
    QTest::keyClick(alert, Qt::Key_Return);
    EXPECT_TRUE(test::pumpUntil([&] { return quits == 1; }));
    EXPECT_EQ(shownGroups(), 0);
}
