#include "ui/Core/ShellFixture.h"

#include "Services/SidebarItemRegistry.h"
#include "Services/TableDataController.h"
#include "Shared/FocusRing.h"
#include "Views/NavigationRail/NavigationSidebarViewController.h"
#include "Views/Sidebar/FeedbackForm.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QMimeData>
#include <QTest>
#include <QWheelEvent>

using namespace vorn;
using namespace vorn::test;

namespace {

// Receives the addresses QDesktopServices is asked to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl &url) { urls << url; }
};

class NavigationRailTest : public ShellTest {
protected:
    static NavigationSidebarViewController *railOf(WindowController *controller)
    {
        return controller->window()->findChild<NavigationSidebarViewController *>();
    }
    // What a rail lists: each button's label (or "doc" for a notebook) and whether it is selected.
    static QStringList listing(NavigationSidebarViewController *rail)
    {
        QStringList list;
        list << (rail->homeButton()->isSelected() ? QStringLiteral("[home]") : QStringLiteral("home"));
        for (auto *button : rail->itemButtons()) {
            QString text = button->label().value_or(button->icon().value_or(QString()));
            list << (button->isSelected() ? QLatin1Char('[') + text + QLatin1Char(']') : text);
        }
        return list;
    }
    static void settle() { QTest::qWait(20); }
};

TEST_F(NavigationRailTest, EveryRailListsTheSameItemsAndMarksOnlyItsOwnWindow)
{
    auto *homeRail = railOf(home);
    ASSERT_NE(homeRail, nullptr);
    // An empty registry: only home, no separator.
    EXPECT_EQ(listing(homeRail), QStringList{"[home]"});
    EXPECT_TRUE(homeRail->separator()->isHidden());

    auto first = openChinook(QStringLiteral("alpha"));
    auto second = openChinook(QStringLiteral("Beta"));
    WindowController::switchToTab(TabType::connection(first->id()));
    auto *firstWindow = WindowController::getController(WindowTabGroup::keyWindow());
    WindowController::switchToTab(TabType::connection(second->id()));
    auto *secondWindow = WindowController::getController(WindowTabGroup::keyWindow());
    ASSERT_NE(firstWindow, secondWindow);
    settle();

    EXPECT_FALSE(homeRail->separator()->isHidden());
    EXPECT_EQ(listing(homeRail), (QStringList{"[home]", "A", "B"}));
    EXPECT_EQ(listing(railOf(firstWindow)), (QStringList{"home", "[A]", "B"}));
    EXPECT_EQ(listing(railOf(secondWindow)), (QStringList{"home", "A", "[B]"}));
    // The buttons carry the connection's colour.
    EXPECT_EQ(railOf(firstWindow)->itemButtons()[0]->fillColor(), QColor(QRgb(color(ConnectionColor::emerald))));

    // A notebook joins every rail at the bottom with its symbol.
    const QUuid notebook = QUuid::createUuid();
    SidebarItemRegistry::shared().addNotebook(notebook, QStringLiteral("Notes"));
    settle();
    EXPECT_EQ(listing(railOf(secondWindow)), (QStringList{"home", "A", "[B]", "doc.text"}));
    EXPECT_EQ(listing(homeRail), (QStringList{"[home]", "A", "B", "doc.text"}));
    SidebarItemRegistry::shared().removeNotebook(notebook);

    // A press on an item acts at once and brings that window forward.
    QTest::mousePress(railOf(secondWindow)->itemButtons()[0], Qt::LeftButton);
    EXPECT_EQ(WindowController::getCurrentActiveTabType(), TabType::connection(first->id()));
    // QTest keeps a pressed button down for every later test until it is released.
    QTest::mouseRelease(railOf(secondWindow)->itemButtons()[0], Qt::LeftButton);
    // A right press only opens the menu.
    QTest::mousePress(railOf(firstWindow)->itemButtons()[1], Qt::RightButton);
    EXPECT_EQ(WindowController::getCurrentActiveTabType(), TabType::connection(first->id()));
    auto *menu = railOf(firstWindow)->itemButtons()[1]->menu();
    ASSERT_NE(menu, nullptr);
    menu->close();
    QTest::mouseRelease(railOf(firstWindow)->itemButtons()[1], Qt::RightButton);

    // An item whose instance is gone is a grey "?" that does nothing.
    SidebarItemRegistry::shared().addConnection(QUuid::createUuid());
    settle();
    auto *ghost = homeRail->itemButtons().last();
    EXPECT_EQ(ghost->label(), QStringLiteral("?"));
    EXPECT_FALSE(ghost->sidebarItem().has_value());
    EXPECT_EQ(ghost->menu(), nullptr);
}

TEST_F(NavigationRailTest, DisconnectClosesTheWindowAndLeavesEveryRail)
{
    auto instance = openChinook(QStringLiteral("gamma"));
    WindowController::switchToTab(TabType::connection(instance->id()));
    auto *window = WindowController::getController(WindowTabGroup::keyWindow());
    settle();
    auto *rail = railOf(window);
    ASSERT_EQ(rail->itemButtons().size(), 1);
    QMenu *menu = rail->itemButtons()[0]->menu();
    QStringList titles;
    for (auto *action : menu->actions())
        titles << action->text();
    EXPECT_EQ(titles, (QStringList{"Disconnect", "", "Copy Connection String"}));

    // Copy reads the string when chosen, marked as a secret for clipboard managers.
    menu->actions()[2]->trigger();
    const QMimeData *copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->text(), instance->connection()->copyableConnectionUri());
    EXPECT_EQ(copied->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));

    menu->actions()[0]->trigger();
    EXPECT_TRUE(pumpUntil([&] { return WindowController::windowControllers().size() == 1u; }));
    settle();
    EXPECT_EQ(WindowController::windowControllers().size(), 1u);
    EXPECT_TRUE(railOf(home)->itemButtons().isEmpty());
    EXPECT_TRUE(railOf(home)->separator()->isHidden());
}

// The rail's Disconnect closes the window and its tables, as the sidebar's does: edits nobody
// committed are asked about first.
TEST_F(NavigationRailTest, DisconnectWithUncommittedEditsAsksFirst)
{
    auto instance = openChinook(QStringLiteral("delta"));
    WindowController::switchToTab(TabType::connection(instance->id()));
    auto *window = WindowController::getController(WindowTabGroup::keyWindow());
    instance->createNewTab(QStringLiteral("Track"));
    const auto controller = instance->tableDataController(instance->selectedTab());
    ASSERT_TRUE(pumpUntil([&] { return controller->cachedDocuments().has_value(); }));
    controller->handleNewRecord();
    settle();
    QPointer<TabGroupPage> page = window->loadedWindow();
    ASSERT_NE(page, nullptr);
    const auto shownAlert = []() -> QMessageBox * {
        for (auto *widget : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
                return box;
        }
        return nullptr;
    };
    const auto answer = [&](const char *choice) {
        QMessageBox *question = nullptr;
        ASSERT_TRUE(pumpUntil([&] { return (question = shownAlert()) != nullptr; }));
        EXPECT_EQ(question->text(), "Disconnect with uncommitted changes?");
        QPointer<QMessageBox> asked(question);
        for (auto *button : question->buttons()) {
            if (button->text() == choice)
                button->click();
        }
        ASSERT_TRUE(pumpUntil([&] { return !asked || !asked->isVisible(); }));
    };
    // From the home window's rail, the connection's window being elsewhere.
    QMenu *menu = railOf(home)->itemButtons()[0]->menu();
    ASSERT_NE(menu, nullptr);

    menu->actions()[0]->trigger();
    answer("Cancel");
    QTest::qWait(50);
    ASSERT_NE(page, nullptr);
    EXPECT_NE(delegate->connectionService().getInstance(instance->id()), nullptr);
    EXPECT_TRUE(controller->modificationTracker().hasModifications());

    menu->actions()[0]->trigger();
    answer("Disconnect");
    EXPECT_TRUE(pumpUntil([&] { return !page && WindowController::windowControllers().size() == 1u; }));
    settle();
    EXPECT_TRUE(railOf(home)->itemButtons().isEmpty());
}

TEST_F(NavigationRailTest, FeedbackButtonTogglesItsPopoverAndRowsOpenTheirAddresses)
{
    auto *rail = railOf(home);
    QTest::mouseClick(rail->feedbackButton(), Qt::LeftButton);
    ASSERT_NE(rail->feedbackPopover(), nullptr);
    EXPECT_TRUE(rail->feedbackPopover()->isVisible());
    EXPECT_EQ(rail->feedbackPopover()->width(), 400);
    EXPECT_GE(rail->feedbackPopover()->height(), 320);
    auto *form = rail->feedbackPopover()->findChild<FeedbackForm *>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->width(), 400);

    QSettings().setValue(QLatin1String(FeedbackForm::issueTrackerKey), QStringLiteral("https://tracker.example/issues/new"));
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    QTest::mouseClick(form->row(QStringLiteral("question")), Qt::LeftButton);
    QTest::mouseClick(form->row(QStringLiteral("bug")), Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QSettings().remove(QLatin1String(FeedbackForm::issueTrackerKey));
    EXPECT_EQ(recorder.urls, (QList<QUrl>{QUrl("https://tracker.example/issues/new?template=question.md"),
                                          QUrl("https://tracker.example/issues/new?template=bug_report.md")}));

    // A second press while it shows closes it.
    QTest::mousePress(rail->feedbackButton(), Qt::LeftButton);
    QTest::qWait(20);
    EXPECT_TRUE(!rail->feedbackPopover() || !rail->feedbackPopover()->isVisible());
    QTest::mouseRelease(rail->feedbackButton(), Qt::LeftButton);
}

// More items than a short window's rail holds: each button keeps its size and its 40-point
// step, the column scrolls (to the selected item, and on the wheel) and the feedback button
// stays clear of every button.
TEST_F(NavigationRailTest, ManyItemsScrollInsteadOfOverlapping)
{
    auto &registry = SidebarItemRegistry::shared();
    for (int i = 0; i < 20; ++i)
        registry.addNotebook(QUuid::createUuid(), QStringLiteral("Notes"));
    auto newest = openChinook(QStringLiteral("zulu"));
    WindowController::switchToTab(TabType::connection(newest->id()));
    auto *window = WindowController::getController(WindowTabGroup::keyWindow());
    ASSERT_NE(window, home);
    groupOf(window)->resize(800, 600);
    settle();
    auto *rail = railOf(window);
    const QList<SidebarItemButton *> buttons = rail->itemButtons();
    ASSERT_EQ(buttons.size(), 21);
    ASSERT_TRUE(buttons.last()->isSelected());

    // The part of `widget` its ancestors up to the rail leave in view, in the rail's coordinates.
    const auto shownRect = [rail](QWidget *widget) {
        QRect shown(widget->mapTo(rail, QPoint(0, 0)), widget->size());
        for (QWidget *ancestor = widget->parentWidget(); ancestor && ancestor != rail; ancestor = ancestor->parentWidget())
            shown &= QRect(ancestor->mapTo(rail, QPoint(0, 0)), ancestor->size());
        return shown & rail->rect();
    };
    const QRect feedback = rail->feedbackButton()->geometry();
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(buttons[i]->size(), QSize(50, 40));
        if (i > 0)
            EXPECT_EQ(buttons[i]->mapTo(rail, QPoint(0, 0)).y() - buttons[i - 1]->mapTo(rail, QPoint(0, 0)).y(), 40);
        EXPECT_FALSE(shownRect(buttons[i]).intersects(feedback));
    }
    // The selected newest item is scrolled fully into view.
    EXPECT_EQ(shownRect(buttons.last()).size(), QSize(50, 40));
    EXPECT_TRUE(shownRect(buttons.first()).isEmpty());

    // The wheel over the buttons scrolls back up to the first (sent where it lands once the
    // buttons pass it on).
    QAbstractScrollArea *area = nullptr;
    for (QWidget *ancestor = buttons.last()->parentWidget(); ancestor && ancestor != rail && !area;
         ancestor = ancestor->parentWidget())
        area = qobject_cast<QAbstractScrollArea *>(ancestor);
    ASSERT_NE(area, nullptr);
    for (int notch = 0; notch < 20 && shownRect(buttons.first()).height() < 40; ++notch) {
        const QPointF at(25, 100);
        QWheelEvent wheel(at, area->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(area->viewport(), &wheel);
    }
    EXPECT_EQ(shownRect(buttons.first()).size(), QSize(50, 40));
    EXPECT_EQ(buttons.first()->mapTo(rail, QPoint(0, 0)).y(), rail->separator()->geometry().bottom() + 1 + 4);
}

// Back home by a press on the rail, nothing was typed: the page the keyboard lands on shows no
// ring; a Tab then shows where it is.
TEST_F(NavigationRailTest, GoingHomeWithTheMouseShowsNoFocusRing)
{
    FocusRing::install();
    const auto uninstall = qScopeGuard([] { FocusRing::uninstall(); });
    auto instance = openChinook(QStringLiteral("echo"));
    WindowController::switchToTab(TabType::connection(instance->id()));
    auto *window = WindowController::getController(WindowTabGroup::keyWindow());
    ASSERT_NE(window, home);
    QApplication::setActiveWindow(groupOf(window));
    ASSERT_TRUE(QTest::qWaitForWindowActive(groupOf(window)));
    settle();
    // The keyboard is in the connection's window, put there by a click.
    QAbstractItemView *list = nullptr;
    for (auto *view : window->window()->findChildren<QAbstractItemView *>())
        if (view->isVisible() && view->focusPolicy() & Qt::ClickFocus)
            list = view;
    ASSERT_NE(list, nullptr);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(pumpUntil([&] { return window->window()->isAncestorOf(QApplication::focusWidget()); }));

    QTest::mousePress(railOf(window)->homeButton(), Qt::LeftButton);
    QTest::mouseRelease(railOf(window)->homeButton(), Qt::LeftButton);
    ASSERT_EQ(WindowController::getCurrentActiveTabType(), TabType::home());
    settle();
    QWidget *focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE(home->window()->isAncestorOf(focused));
    EXPECT_EQ(FocusRing::ringOver(focused), nullptr) << qPrintable(focused->objectName());
    QTest::keyClick(focused, Qt::Key_Tab);
    EXPECT_NE(FocusRing::ringOver(QApplication::focusWidget()), nullptr);
}

} // namespace

#include "NavigationRailTest.moc"
