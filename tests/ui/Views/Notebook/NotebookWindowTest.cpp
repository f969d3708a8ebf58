/*
 * Drives a notebook's window with key, mouse and notification events against a store on disk, and
 * checks both the state its data controller holds and what the widgets show. The fixture stores
 * one notebook, and its Window helper builds a page around a controller for that notebook's id. A
 * test then changes the data controller or sends keys and reads the result from the split, the
 * main pane, its two lists or the toolbar. Many effects arrive on a later turn of the event loop
 * or after an animation, so they are polled for with pumpUntil, while checks made straight after a
 * call demand an immediate effect. The last case needs no window and reads the pixels of a shadow
 * image.
 */
#include "Views/Notebook/NotebookViewController.h"

#include "Models/Connection.h"
#include "Models/Notebook.h"
#include "Models/NotebookBlock.h"
#include "Platform/ModelContainer.h"
#include "Platform/ModelContext.h"
#include "Platform/NotificationCenter.h"
#include "Models/StoreSchema.h"
#include "Shared/CustomSplitView/HoverDividerSplitView.h"
#include "Shared/CustomSplitView/SidebarSplitViewController.h"
#include "Shared/Palette.h"
#include "Shared/WindowEnvironment.h"
#include "Utilities/NotificationNames.h"
#include "Views/Agent/NotebookAgentController.h"
#include "Views/Notebook/Dashboard/DashboardBaseItem.h"
#include "Views/Notebook/Dashboard/DashboardGridController.h"
#include "Views/Notebook/EmptyState/NotebookEmptyStateController.h"
#include "Views/Notebook/Header/NotebookHeaderViewController.h"
#include "Views/Notebook/Header/NotebookToolbarController.h"
#include "Views/Notebook/Blocks/NotebookActionBarView.h"
#include "Views/Notebook/Blocks/NotebookBaseItem.h"
#include "CodeEditor/CodeView.h"
#include "Views/Notebook/Blocks/NotebookBlocksController.h"
#include "Views/Notebook/Chart/ChartBlockViewModel.h"
#include "Views/Notebook/Content/NotebookContentController.h"
#include "Views/Notebook/Content/NotebookInnerSplitController.h"
#include "Views/Notebook/Content/NotebookMainPaneController.h"
#include "Views/Notebook/NotebookDataController.h"
#include "Views/Notebook/Shared/NonRecyclingCollectionView.h"

#include "support/PerTestSettings.h"
#include "support/TestSupport.h"
#include "support/UnwritableFiles.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <QLabel>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vorn {
namespace {

// A notebook in a real store in a temporary folder, shown in a window page of 1400 by 900.
class NotebookWindowTest : public ::testing::Test {
protected:
    // Only the notebook's id outlives this method. The context that inserted it ends here, so each
    // window has to load the notebook from the store, as it would after a start of the program.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        container = std::make_unique<ModelContainer>(folder.filePath("store.sqlite"), StoreSchema::version(), StoreSchema::models());
        ModelContext context(*container);
        auto notebook = std::make_shared<Notebook>(QStringLiteral("Sales"), QString(), NotebookStatus::exploratory);
        notebookId = notebook->id();
        context.insert(notebook);
        context.save();
    }

    // Stands in for a top-level window. The page is the controller's Qt parent and deletes it, so
    // the raw pointer is valid as long as the Window is. The container is held by reference and
    // must outlive it, which holds for a local in a test because the container belongs to the
    // fixture.
    struct Window {
        QWidget page;
        NotebookViewController *controller;
        Window(QUuid id, ModelContainer &container)
        {
            WindowEnvironment::markAsWindow(&page);
            controller = new NotebookViewController(id, container, &page);
            auto *layout = new QVBoxLayout(&page);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(controller);
            page.resize(1400, 900);
        }
        // Uses EXPECT, so a page that is never exposed is recorded as a failure but the test goes
        // on. Tests that check visibility or focus call this first; one that needs only the data
        // controller can leave it out.
        void show()
        {
            page.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&page));
        }
        NotebookDataController &data() const { return controller->dataController(); }
        NotebookContentController &content() const { return *controller->contentController(); }
        NotebookInnerSplitController &split() const { return *content().innerSplitController(); }
        NotebookMainPaneController &pane() const { return *content().mainPaneController(); }
        // This condition also holds before an animation has begun. After a change that starts one,
        // first wait for a sign that it started or ended, as togglePanel() does, or this may
        // return at once.
        bool settle() const
        {
            return test::pumpUntil([this] { return !split().isAnimating() && !split().splitView()->isHidden(); });
        }
        // Flips the panel's flag and waits for the animation that follows it to end, which is
        // when the panel takes the flag's state; a slow turn may hold the whole animation.
        bool togglePanel() const
        {
            // The direction comes from the flag, not from the panel, so both must agree
            // beforehand. With the flag off, opening is true and the wait ends once
            // isInspectorCollapsed() is false. Were the panel already open at that point, the wait
            // would be over before anything moved.
            const bool opening = !data().isRightSidebarVisible();
            data().setIsRightSidebarVisible(opening);
            return test::pumpUntil([this, opening] { return split().isInspectorCollapsed() != opening; }) && settle();
        }
    };

    test::PerTestSettings settings; // the outer split keeps its width there
    // Declared before the container, so it is destroyed after it: the store's folder is removed
    // only when the container that uses it is gone.
    QTemporaryDir folder;
    std::unique_ptr<ModelContainer> container;
    QUuid notebookId;
};

// Two windows show the same notebook, so a key handled by the wrong controller would show in the
// other window's flag. The panel flag belongs to each window's data controller and is not shared
// through the notebook.
TEST_F(NotebookWindowTest, KeysOfItsOwnWindowWithExactlyCtrl)
{
    Window window(notebookId, *container);
    Window other(notebookId, *container);
    window.show();
    other.show();
    ASSERT_TRUE(window.controller->hasKeyMonitor());
    auto *field = new QLineEdit(&window.page); // keys go to a field of the window
    field->show();

    // One key press and whether it should flip the panel's flag. The cases run in order on the
    // same windows, so what `before` sets stays set for the cases after it.
    struct Case {
        QWidget *target;
        Qt::KeyboardModifiers modifiers;
        std::function<void(NotebookDataController &)> before;
        bool toggles;
        const char *what;
    };
    const auto none = [](NotebookDataController &) {};
    // The first two cases turn the flag on and off again. The last one clears the published state
    // before it sets previewing, so previewing alone must block the key there.
    const Case cases[] = {
        {field, Qt::ControlModifier, none, true, "Ctrl+E"},
        {field, Qt::ControlModifier, none, true, "Ctrl+E again"},
        {&other.page, Qt::ControlModifier, none, false, "another window's Ctrl+E"},
        {field, Qt::ControlModifier | Qt::ShiftModifier, none, false, "Ctrl+Shift+E"},
        {field, Qt::ControlModifier | Qt::AltModifier, none, false, "Ctrl+Alt+E"},
        {field, Qt::ControlModifier, [](NotebookDataController &d) { d.setIsViewingPublished(true); }, false, "published"},
        {field, Qt::ControlModifier,
         [](NotebookDataController &d) {
             d.setIsViewingPublished(false);
             d.setIsPublishPreviewing(true);
         },
         false, "previewing"},
    };
    for (const Case &c : cases) {
        c.before(window.data());
        // Read after before() has run, so a change of the flag made by entering the published or
        // preview state would not be mistaken for the key's effect.
        const bool was = window.data().isRightSidebarVisible();
        QTest::keyClick(c.target, Qt::Key_E, c.modifiers);
        EXPECT_EQ(window.data().isRightSidebarVisible(), c.toggles ? !was : was) << c.what;
    }
    // The third case sent one Ctrl+E to the other page. Its flag being on proves that the key was
    // handled there, and not merely ignored by the first window.
    EXPECT_TRUE(other.data().isRightSidebarVisible()) << "the other window's own controller took its key";

    // Ctrl+W: only exactly Ctrl, only in its own window.
    QTest::keyClick(&other.page, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(field, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    // Closing may happen on a later turn, so pending events run before the pages are checked;
    // otherwise a wrongly accepted Ctrl+Shift+W could go unnoticed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.page.isVisible());
    QTest::keyClick(field, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(test::pumpUntil([&] { return !window.page.isVisible(); }));
    EXPECT_TRUE(other.page.isVisible()) << "the other window stays";
}

// The key monitor and the activation observer live only while the controller is shown. Hiding must
// take both away, or each further showing would add another pair.
TEST_F(NotebookWindowTest, ShowingAgainLeavesOneMonitorAndOneObserver)
{
    Window window(notebookId, *container);
    window.show();
    EXPECT_TRUE(window.controller->hasWindowActivationObserver());
    // Hides the controller and not its page, so the test covers the view's own hide and show while
    // the window around it stays open.
    window.controller->hide();
    EXPECT_FALSE(window.controller->hasKeyMonitor());
    EXPECT_FALSE(window.controller->hasWindowActivationObserver());
    window.controller->show();
    window.controller->hide();
    window.controller->show();
    EXPECT_TRUE(window.controller->hasKeyMonitor());
    EXPECT_TRUE(window.controller->hasWindowActivationObserver());
    // Two monitors would toggle twice and leave the flag as it was.
    QTest::keyClick(window.controller, Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(window.data().isRightSidebarVisible());

    // The outer split: an empty sidebar pane, collapsed at start, at least 240 wide.
    SidebarSplitViewController *outer = window.controller->splitViewController();
    EXPECT_TRUE(outer->isCollapsed());
    EXPECT_EQ(outer->configuration().minWidth, 240);
    EXPECT_EQ(outer->configuration().autosaveName, QStringLiteral("NotebookSidebarSplit"));
    outer->expand();
    EXPECT_TRUE(test::pumpUntil([&] { return !outer->isAnimating(); }));
    EXPECT_GE(outer->sidebar()->width(), 240);
}

// Connections are saved outside this window's data controller, so its list stays as loaded until
// the window becomes active again and triggers a refresh.
TEST_F(NotebookWindowTest, BecomingActiveAgainReadsTheSavedConnectionsAgain)
{
    Window window(notebookId, *container);
    window.show();
    const size_t before = window.data().connections().size();
    // Another window saves a connection meanwhile.
    ModelContext elsewhere(*container);
    elsewhere.insert(std::make_shared<Connection>(DatabaseType::sqlite, QStringLiteral("bookmark"), QStringLiteral("Fresh"),
                                                  ConnectionColor::emerald, ConnectionEnvironment::local, std::nullopt));
    elsewhere.save();
    // Sending the event by hand avoids depending on the desktop to switch windows. sendEvent
    // returns after the handlers have run, so the unchanged count on the next check shows that the
    // refresh was put off and not done inside the handler.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&window.page, &activate);
    EXPECT_EQ(window.data().connections().size(), before) << "the refresh runs on a later turn";
    EXPECT_TRUE(test::pumpUntil([&] { return window.data().connections().size() == before + 1; }));
}

// Follows the panel's width through opening, dragging, closing and opening again, together with
// the changes that go with it: the card's radius and position, and the freeze and unfreeze posts
// around each animation.
TEST_F(NotebookWindowTest, AgentPanelOpensAt350KeepsADraggedWidthAndStaysWithinItsBounds)
{
    Window window(notebookId, *container);
    window.show();
    QObject owner;
    // Both names are recorded in one list, so their order can be checked as well as their number.
    // The object is kept only as an address to compare with the page.
    std::vector<std::pair<QString, const void *>> posts;
    for (QStringView name : {NotificationNames::notebookChartFreeze, NotificationNames::notebookChartUnfreeze})
        NotificationCenter::shared().addObserver(name, nullptr, &owner, [&](const NotificationCenter::Notification &n) {
            posts.emplace_back(n.name, n.object);
        });
    QWidget *panel = window.split().inspector();
    EXPECT_FALSE(panel->isVisible()) << "collapsed at start";
    EXPECT_EQ(window.pane().cornerRadius(), 16);
    EXPECT_EQ(window.content().contentContainer()->geometry().top(), 40);

    ASSERT_TRUE(window.togglePanel());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->width(), 350);
    EXPECT_EQ(window.pane().cornerRadius(), 10);
    // The container's new position is polled for, since it may still be on its way when the split
    // itself has settled.
    EXPECT_TRUE(test::pumpUntil([&] { return window.content().contentContainer()->geometry().top() == 46; }));
    EXPECT_EQ(window.content().contentContainer()->geometry().left(), 2);
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].first, NotificationNames::notebookChartFreeze);
    EXPECT_EQ(posts[1].first, NotificationNames::notebookChartUnfreeze);
    // The posts carry the page as their object, which lets a listener tell which window's panel is
    // moving.
    EXPECT_EQ(posts[0].second, &window.page);
    EXPECT_EQ(posts[1].second, &window.page);

    // The user drags the panel to 500: closing and opening again gives 500.
    HoverDividerSplitView *splitter = window.split().splitView();
    // A splitter's sizes leave out the handle, so its width is taken off first. The main pane and
    // the panel then add up to exactly this total, and a request for 500 is not rescaled.
    const int total = splitter->width() - splitter->handleWidth();
    splitter->setSizes({total - 500, 500});
    // setSizes() does not emit splitterMoved, which a drag by the user does. Emitting it by hand
    // is what tells the split of a new width to remember. The position equals the first pane's
    // width, and 1 is the index of the handle between the two panes.
    emit splitter->splitterMoved(total - 500, 1);
    EXPECT_EQ(window.split().lastExpandedWidth(), 500);
    ASSERT_TRUE(window.togglePanel());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(window.pane().cornerRadius(), 16);
    ASSERT_TRUE(window.togglePanel());
    EXPECT_EQ(panel->width(), 500);
    // Three toggles have run by now, open, close and open, with two posts each. The drag in
    // between adds none.
    EXPECT_EQ(posts.size(), 6u) << "each animation is bracketed";

    // Dragging past either bound keeps the panel within 350 to 600 and never collapses it.
    for (const auto &[asked, expected] : std::vector<std::pair<int, int>>{{900, 600}, {100, 350}, {0, 350}}) {
        // Each round asks for a width and then reports it as a drag: 900 comes back as 600, and
        // 100 and 0 come back as 350. The width is checked without pumping, so the correction must
        // happen within these calls. The remembered width must be the corrected one, or the next
        // opening would go past the bounds.
        splitter->setSizes({total - asked, asked});
        emit splitter->splitterMoved(total - asked, 1);
        EXPECT_EQ(panel->width(), expected) << asked;
        EXPECT_TRUE(panel->isVisible()) << asked;
        EXPECT_EQ(window.split().lastExpandedWidth(), expected) << asked;
    }
    EXPECT_FALSE(window.split().canCollapseInspector());
    // The bounds apply to any number given: 200 is raised to 350, 450 lies between them and is
    // kept, and 2000 is lowered to 600.
    EXPECT_EQ(NotebookInnerSplitController::clampInspectorWidth(200), 350);
    EXPECT_EQ(NotebookInnerSplitController::clampInspectorWidth(450), 450);
    EXPECT_EQ(NotebookInnerSplitController::clampInspectorWidth(2000), 600);
}

// The flag and the panel may disagree after a change in mid-animation. This pins down that the
// running animation wins, that nothing corrects the panel by itself afterwards, and that a later
// change makes both agree again.
TEST_F(NotebookWindowTest, AChangeDuringTheAnimationIsIgnoredUntilTheNextOne)
{
    Window window(notebookId, *container);
    window.show();
    // The second change comes as the opening starts, since a slow turn can hold all of its 0.2 s.
    QObject owner;
    bool started = false;
    NotificationCenter::shared().addObserver(NotificationNames::notebookChartFreeze, nullptr, &owner, [&](const auto &) {
        // Only the first freeze may act. The closing at the end of the test posts a freeze too,
        // and it would otherwise run these checks and set the flag a second time.
        if (std::exchange(started, true))
            return;
        // Both lists hold their layout while the panel moves.
        EXPECT_TRUE(window.pane().blocksController()->isLayoutFrozen());
        EXPECT_TRUE(window.pane().dashboardController()->isLayoutFrozen());
        // Called from inside the freeze post, so the opening has begun and cannot have ended yet.
        // A change made from the test body might come too late if one turn of the loop used up the
        // whole animation.
        window.data().setIsRightSidebarVisible(false);
    });
    window.data().setIsRightSidebarVisible(true);
    ASSERT_TRUE(test::pumpUntil([&] { return started; }));
    ASSERT_TRUE(window.settle());
    EXPECT_FALSE(window.pane().blocksController()->isLayoutFrozen());
    EXPECT_FALSE(window.pane().dashboardController()->isLayoutFrozen());
    // Gives a closing that was only queued the chance to start, and the second settle() lets it
    // finish. Without this turn, a panel about to follow the flag would still look as if it had
    // ignored it.
    QCoreApplication::processEvents();
    ASSERT_TRUE(window.settle());
    EXPECT_FALSE(window.split().isInspectorCollapsed()) << "the panel stays in the first change's state";
    EXPECT_FALSE(window.data().isRightSidebarVisible());
    // The flag is already off while the panel is open, so it is raised and lowered again to
    // produce a change. The panel then follows the value that the flag ends on, which is off.
    window.data().setIsRightSidebarVisible(true);
    window.data().setIsRightSidebarVisible(false);
    EXPECT_TRUE(test::pumpUntil([&] { return window.split().isInspectorCollapsed(); })) << "the next change brings them together";
    ASSERT_TRUE(window.settle());
}

// The pane shows one of three things: the prompt while there are no blocks, the list once there
// are some, and the dashboard when the view mode asks for it.
TEST_F(NotebookWindowTest, MainPaneShowsThePromptTheListOrTheDashboardAndReportsScrolling)
{
    Window window(notebookId, *container);
    window.show();
    NotebookMainPaneController &pane = window.pane();
    const int toolbarHeight = pane.toolbarController()->sizeHint().height();
    EXPECT_TRUE(pane.emptyStateController()->isVisible());
    EXPECT_FALSE(pane.blocksController()->isVisible());
    // The prompt is placed below the toolbar, while the list lies under it and starts its content
    // lower by means of an inset. Both offsets equal the toolbar's height.
    EXPECT_EQ(pane.emptyStateController()->mapTo(pane.mainContentView(), QPoint(0, 0)).y(), toolbarHeight);
    EXPECT_EQ(pane.blocksController()->topContentInset(), toolbarHeight);
    EXPECT_EQ(pane.toolbarController()->geometry().top(), 0) << "over the top of the lists";

    for (int i = 0; i < 12; ++i)
        window.data().addTextBlock();
    // The pane shows the list and the list builds its items, each on its own turn.
    ASSERT_TRUE(test::pumpUntil([&] { return pane.blocksController()->isVisible() && pane.blocksController()->itemCount() == 12; }));
    EXPECT_FALSE(pane.emptyStateController()->isVisible());
    // Kept to compare addresses after the move: a list that rebuilt its items would show the right
    // order with different widgets.
    QWidget *firstItem = pane.blocksController()->item(0);

    QScrollBar *bar = pane.blocksController()->scrollView()->verticalScrollBar();
    // The range is only known once the items are laid out. Until then the maximum is 0 and
    // setValue(30) would be cut to 0.
    ASSERT_TRUE(test::pumpUntil([&] { return bar->maximum() > 0; }));
    bar->setValue(30);
    EXPECT_TRUE(window.data().isScrolled());
    bar->setValue(0);
    EXPECT_FALSE(window.data().isScrolled());

    // The target is a place between blocks, counted before the block is taken out. With 12 blocks,
    // 12 means after the last one, so the block from index 0 ends at index 11.
    window.data().moveBlock(0, 12);
    ASSERT_TRUE(test::pumpUntil([&] { return pane.blocksController()->item(11) == firstItem; }))
        << "a move keeps the item's widget";

    window.data().setViewMode(NotebookViewMode::dashboard);
    ASSERT_TRUE(test::pumpUntil([&] { return pane.dashboardContainer()->isVisible(); }));
    EXPECT_FALSE(pane.notebookContainer()->isVisible());
    QWidget *grid = pane.dashboardController()->gridView();
    ASSERT_TRUE(test::pumpUntil([&] { return grid->findChildren<DashboardBaseItem *>(Qt::FindDirectChildrenOnly).size() == 12; }));
}

// The toolbar's compact title stands for the list that is shown: a notebook left scrolled does not
// put it over a dashboard resting at its top, where the full title is in view, nor the reverse.
TEST_F(NotebookWindowTest, SwitchingViewsShowsTheCompactTitleOnlyOverAScrolledList)
{
    Window window(notebookId, *container);
    window.show();
    NotebookMainPaneController &pane = window.pane();
    for (int i = 0; i < 12; ++i)
        window.data().addTextBlock();
    ASSERT_TRUE(test::pumpUntil([&] { return pane.blocksController()->isVisible() && pane.blocksController()->itemCount() == 12; }));
    QScrollBar *list = pane.blocksController()->scrollView()->verticalScrollBar();
    // A scroll bar limits setValue() to its maximum, so the test waits until 200 can be reached.
    // With a shorter range the value would be cut, and the check for 200 on the way back would
    // fail.
    ASSERT_TRUE(test::pumpUntil([&] { return list->maximum() > 200; }));
    list->setValue(200);
    ASSERT_TRUE(test::pumpUntil([&] { return pane.toolbarController()->showsScrolledState(); }));

    window.data().setViewMode(NotebookViewMode::dashboard);
    ASSERT_TRUE(test::pumpUntil([&] { return pane.dashboardContainer()->isVisible(); }));
    QScrollBar *grid = pane.dashboardController()->collectionView()->verticalScrollBar();
    ASSERT_EQ(grid->value(), 0);
    // The flag must be right as soon as the dashboard is visible, whereas the toolbar may take
    // some turns to show it and is polled for.
    EXPECT_FALSE(window.data().isScrolled());
    EXPECT_TRUE(test::pumpUntil([&] { return !pane.toolbarController()->showsScrolledState(); }))
        << "the dashboard rests at its top";

    window.data().setViewMode(NotebookViewMode::notebook);
    ASSERT_TRUE(test::pumpUntil([&] { return pane.notebookContainer()->isVisible(); }));
    // The hidden list has kept its place. Coming back to it involves no scrolling by the user, so
    // the flag has to be set by the switch itself.
    ASSERT_EQ(list->value(), 200);
    EXPECT_TRUE(window.data().isScrolled()) << "back to the list still scrolled down";
    EXPECT_TRUE(test::pumpUntil([&] { return pane.toolbarController()->showsScrolledState(); }));
}

// A notebook that already holds blocks when its window opens: the dashboard's items are built as
// the hidden grid first gets its size, and they paint like any other widget.
TEST_F(NotebookWindowTest, TheDashboardOfAStoredNotebookPaintsItsBlocks)
{
    {
        // The blocks are saved, and this context ends, before the window is built, so the window
        // finds them at loading and not through its own add methods.
        ModelContext context(*container);
        for (int i = 0; i < 2; ++i) {
            auto block = std::make_shared<NotebookBlock>(notebookId, NotebookBlockKind::text, i);
            block->setTitle(QStringLiteral("Note %1").arg(i));
            block->setTextContent(QStringLiteral("# Heading %1").arg(i));
            block->setDashboardSortOrder(i);
            context.insert(block);
        }
        context.save();
    }
    Window window(notebookId, *container);
    window.show();
    NotebookMainPaneController &pane = window.pane();
    // Waits for the list's items while the dashboard is still hidden, so that the switch below
    // happens in a window that has finished loading.
    ASSERT_TRUE(test::pumpUntil([&] { return pane.blocksController()->itemCount() == 2; }));

    window.data().setViewMode(NotebookViewMode::dashboard);
    QWidget *grid = pane.dashboardController()->gridView();
    ASSERT_TRUE(test::pumpUntil([&] {
        return pane.dashboardContainer()->isVisible() && grid->findChildren<DashboardBaseItem *>(Qt::FindDirectChildrenOnly).size() == 2;
    }));
    for (DashboardBaseItem *item : grid->findChildren<DashboardBaseItem *>(Qt::FindDirectChildrenOnly)) {
        auto *title = item->findChild<QLabel *>(QStringLiteral("BlockTitle"));
        ASSERT_NE(title, nullptr);
        EXPECT_TRUE(title->text().startsWith(QStringLiteral("Note "))) << title->text().toStdString();
        // An item that takes no updates never paints: the user sees an empty dashboard.
        EXPECT_TRUE(item->updatesEnabled()) << title->text().toStdString();
        EXPECT_TRUE(title->updatesEnabled()) << title->text().toStdString();
    }
}

// The toolbar floats over both lists: their scroll bars start below it, clear of its buttons,
// while the content still scrolls underneath.
TEST_F(NotebookWindowTest, TheScrollBarsStartBelowTheToolbar)
{
    Window window(notebookId, *container);
    window.show();
    NotebookMainPaneController &pane = window.pane();
    // QRect::bottom() is the last row inside the rectangle, one less than top plus height. Adding
    // 1 gives the first row below the toolbar, where a scroll bar may begin.
    const int toolbarBottom = pane.toolbarController()->geometry().bottom() + 1;
    for (int i = 0; i < 12; ++i)
        window.data().addTextBlock();
    QScrollBar *listBar = pane.blocksController()->scrollView()->verticalScrollBar();
    ASSERT_TRUE(test::pumpUntil([&] { return listBar->isVisible() && listBar->maximum() > 0; }));
    EXPECT_GE(listBar->mapTo(pane.mainContentView(), QPoint(0, 0)).y(), toolbarBottom);
    // The viewport starts at the very top, so the bar alone is moved down. Shortening the whole
    // list would satisfy the previous check but leave nothing scrolling under the toolbar.
    EXPECT_EQ(pane.blocksController()->scrollView()->viewport()->mapTo(pane.mainContentView(), QPoint(0, 0)).y(), 0)
        << "the content scrolls under the toolbar";

    window.data().setViewMode(NotebookViewMode::dashboard);
    QScrollBar *gridBar = pane.dashboardController()->collectionView()->verticalScrollBar();
    ASSERT_TRUE(test::pumpUntil([&] { return gridBar->isVisible() && gridBar->maximum() > 0; }));
    EXPECT_GE(gridBar->mapTo(pane.mainContentView(), QPoint(0, 0)).y(), toolbarBottom);
    EXPECT_EQ(pane.dashboardController()->collectionView()->viewport()->mapTo(pane.mainContentView(), QPoint(0, 0)).y(), 0);
}

TEST_F(NotebookWindowTest, CardFollowsTheAppearanceAndItsRadiusAnimates)
{
    Window window(notebookId, *container);
    window.show();
    NotebookMainPaneController &pane = window.pane();
    // The appearance applies to the whole process, so it is restored below. Only EXPECT checks
    // stand in between, and those do not leave the test, so the restoring line is reached even
    // when one of them fails.
    const std::optional<bool> before = Palette::shared().applicationAppearance();
    Palette::shared().setApplicationAppearance(true);
    EXPECT_EQ(pane.backgroundColor(), Palette::black(0.25));
    Palette::shared().setApplicationAppearance(false);
    EXPECT_EQ(pane.backgroundColor(), QColor(Qt::white));
    Palette::shared().setApplicationAppearance(before);

    pane.updateCornerRadius(10, true);
    // cornerRadius() is the target and changes at once, while presentedCornerRadius() is what is
    // drawn and catches up during the animation. Without animation both change in the same call.
    EXPECT_EQ(pane.cornerRadius(), 10);
    EXPECT_TRUE(pane.isCornerRadiusAnimating());
    EXPECT_TRUE(test::pumpUntil([&] { return pane.presentedCornerRadius() == 10; }));
    pane.updateCornerRadius(16, false);
    EXPECT_EQ(pane.presentedCornerRadius(), 16);
    EXPECT_FALSE(pane.isCornerRadiusAnimating());
}

// What the card holds is cut to its rounded corners, in both appearances and after the radius
// changes: outside the outline the window behind shows, as it does just above or below the card. Shots
// go to the folder VORN_NOTEBOOK_SCREENSHOTS names, if set.
TEST_F(NotebookWindowTest, TheCardCutsWhatItHoldsToItsRoundedCorners)
{
    Window window(notebookId, *container);
    window.show();
    NotebookMainPaneController &pane = window.pane();
    // Content that reaches the card's corners, as a block's fill scrolled under them would.
    auto *content = new QWidget(pane.notebookContainer());
    // A plain child widget paints no background unless this is set, and the colour given below
    // would never appear.
    content->setAutoFillBackground(true);
    QPalette palette = content->palette();
    // A strong blue that neither the card nor the window uses, so a blue pixel can only come from
    // this content.
    palette.setColor(QPalette::Window, QColor(0, 90, 255));
    content->setPalette(palette);
    content->setGeometry(pane.notebookContainer()->rect());
    content->show();
    const std::optional<bool> before = Palette::shared().applicationAppearance();
    const QString shots = qEnvironmentVariable("VORN_NOTEBOOK_SCREENSHOTS");
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Palette::shared().setApplicationAppearance(dark);
        for (const double radius : {16.0, 10.0}) {
            // Changed without animation, so the outline already has its final radius when the
            // shots are taken.
            pane.updateCornerRadius(radius, false);
            QCoreApplication::processEvents();
            // The shots are of the whole page, so the card's top left corner is mapped into the
            // page's coordinates and added to each point that is read.
            const QPoint card = pane.mainContentView()->mapTo(&window.page, QPoint(0, 0));
            const QSize size = pane.mainContentView()->size();
            ASSERT_TRUE(test::pumpUntil([&] {
                const QImage shot = window.page.grab().toImage();
                return shot.pixelColor(card + QPoint(1, 1)) != QColor(0, 90, 255);
            })) << "the corner is cut";
            const QImage shot = window.page.grab().toImage();
            // The two colours come from different places of the window behind, so each channel may
            // differ by up to 3.
            const auto near = [](QColor a, QColor b) {
                return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3;
            };
            // Each point lies 1 in from both edges, which is outside the outline for either
            // radius. With radius 10 the arc's centre is at (10, 10), and the middle of pixel (1,
            // 1) is about 12 away from it.
            for (const QPoint corner : {QPoint(1, 1), QPoint(size.width() - 2, 1), QPoint(1, size.height() - 2),
                                        QPoint(size.width() - 2, size.height() - 2)}) {
                // Same column, but 3 rows off the card. For a card 800 high, y = 1 is compared
                // with row -3 and y = 798 with row 802. The card's shadow reaches 2 points out, so
                // the third row is the first one clear of it.
                const QPoint beside(corner.x(), corner.y() < size.height() / 2 ? -3 : size.height() + 2);
                EXPECT_TRUE(near(shot.pixelColor(card + corner), shot.pixelColor(card + beside)))
                    << corner.x() << ", " << corner.y() << ": " << shot.pixelColor(card + corner).name().toStdString() << " beside "
                    << shot.pixelColor(card + beside).name().toStdString();
            }
            EXPECT_EQ(shot.pixelColor(card + QPoint(size.width() / 2, size.height() / 2)), QColor(0, 90, 255)) << "the content inside";
            // One point in from the left edge at half height: a cut that shaved a whole side, and
            // not just the corners, would pass the corner checks but fail here.
            EXPECT_EQ(shot.pixelColor(card + QPoint(1, size.height() / 2)), QColor(0, 90, 255)) << "the straight edges uncut";
            if (!shots.isEmpty() && radius == 16)
                shot.save(shots + (dark ? QStringLiteral("/notebook-corners-dark.png") : QStringLiteral("/notebook-corners-light.png")));
        }
    }
    Palette::shared().setApplicationAppearance(before);
}

// The main pane lies 40 points below the content pane's top with the agent panel closed and 46
// with it open, clear of the window's title band.
TEST_F(NotebookWindowTest, TheMainPaneKeepsTheTitleBandClearClosedAndOpen)
{
    Window window(notebookId, *container);
    window.show();
    // Measured afresh at each call, so it can be polled and can also print the value at the time
    // of a failure.
    const auto top = [&] { return window.pane().mapTo(&window.content(), QPoint(0, 0)).y(); };
    EXPECT_EQ(top(), 40);
    EXPECT_EQ(window.pane().presentedCornerRadius(), 16);
    ASSERT_TRUE(window.togglePanel());
    // togglePanel() returns when the split has settled, but the card's position and drawn radius
    // may arrive later, so both are polled.
    ASSERT_TRUE(test::pumpUntil([&] { return top() == 46; })) << top();
    EXPECT_TRUE(test::pumpUntil([&] { return window.pane().presentedCornerRadius() == 10; }));
    ASSERT_TRUE(window.togglePanel());
    EXPECT_TRUE(test::pumpUntil([&] { return top() == 40; })) << top();
}

// The window's data controller makes the chart blocks' own view models, which read the block.
TEST_F(NotebookWindowTest, ChartBlocksGetTheirOwnViewModel)
{
    // The page is never shown: the view model must be available from the data controller alone,
    // before anything is painted.
    Window window(notebookId, *container);
    window.data().addChartBlock();
    ASSERT_EQ(window.data().blocks().size(), 1u);
    // The cast gives null when the controller hands out another kind of view model. The checks
    // after it compare addresses, so the model must hold this very block and this window's own
    // data controller.
    const auto model = std::dynamic_pointer_cast<ChartBlockViewModel>(window.data().chartViewModel(window.data().blocks().front()));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->block(), window.data().blocks().front());
    EXPECT_EQ(model->dataController(), &window.data());
}

// A store whose files stop taking writes: the edit stays in the window, the window says once
// that changes are not being saved and why, and once the store takes writes again the next
// save writes the edit and the notice goes.
TEST_F(NotebookWindowTest, AStoreThatRefusesWritesIsToldInTheWindowAndTheEditsWaitInMemory)
{
    Window window(notebookId, *container);
    window.show();
    QWidget *banner = window.controller->saveFailureBanner();
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isHidden());

    const QString store = folder.filePath("store.sqlite");
    // SQLite in write-ahead mode puts new writes in the file ending in -wal, so blocking the main
    // file alone would let saves succeed. That file must already exist for its permissions to be
    // taken away, which is checked next.
    const QStringList files{store, store + QStringLiteral("-wal")};
    ASSERT_TRUE(QFile::exists(files[1]));
    test::UnwritableFiles unwritable(files);
    if (!unwritable.held())
        GTEST_SKIP() << "this file system or user cannot make a file unwritable";

    QSignalSpy told(&window.data(), &NotebookDataController::saveFailureChanged);
    window.data().setTitle(QStringLiteral("Revenue"));
    // The failure is known as soon as the setter returns. ASSERT is needed because the reason is
    // dereferenced below to build the expected message.
    ASSERT_TRUE(window.data().saveFailure());
    EXPECT_EQ(told.count(), 1);
    ASSERT_TRUE(test::pumpUntil([&] { return banner->isVisible(); }));
    const auto *message = banner->findChild<QLabel *>(QStringLiteral("saveFailureMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), QStringLiteral("Changes are not being saved: ") + *window.data().saveFailure());
    EXPECT_EQ(window.data().title(), QStringLiteral("Revenue"));

    // Failing saves tell nothing new once the reason stays: the next one opens the store afresh
    // first, which may find it read-only rather than failing to write.
    window.data().setTitle(QStringLiteral("Revenue 1"));
    // One signal for the first failure, and at most one more if the reason changed with the
    // second. From here on the reason stays the same, so the third edit must add no signal.
    const qsizetype toldBefore = told.count();
    EXPECT_LE(toldBefore, 2);
    window.data().setTitle(QStringLiteral("Revenue 2"));
    EXPECT_EQ(told.count(), toldBefore);
    EXPECT_EQ(message->text(), QStringLiteral("Changes are not being saved: ") + *window.data().saveFailure());

    unwritable.release();
    // No new edit is made: the save alone has to write what was kept in memory since the first
    // refusal.
    window.data().saveContext();
    EXPECT_FALSE(window.data().saveFailure());
    ASSERT_TRUE(test::pumpUntil([&] { return banner->isHidden(); }));
    // A fresh context reads from the store and not from the window's memory, so it shows what was
    // really written. The last of the three titles is expected.
    ModelContext reader(*container);
    const auto notebooks = reader.fetch<Notebook>({.predicate = Predicate::equal(QStringLiteral("id"), notebookId)});
    ASSERT_EQ(notebooks.size(), 1u);
    EXPECT_EQ(notebooks.front()->title(), QStringLiteral("Revenue 2"));
}

// The block (or header) a widget of the notebook belongs to.
QWidget *blockOf(QWidget *widget)
{
    // Starts at the widget itself and climbs through its parents, returning the nearest match. A
    // null widget, or one outside the header, blocks and add buttons, gives null, so the result of
    // QApplication::focusWidget() can be passed in directly.
    for (QWidget *w = widget; w; w = w->parentWidget())
        if (qobject_cast<NotebookBaseItem *>(w) || w->objectName() == u"NotebookHeader" || qobject_cast<NotebookActionButtonView *>(w))
            return w;
    return nullptr;
}

// Tab leaves the prompt and the description without typing into them, and runs from the header
// through each block's controls, in the blocks' order, to the "Add new" bar.
TEST_F(NotebookWindowTest, TabRunsFromTheHeaderThroughEachBlockToTheAddBar)
{
    Window window(notebookId, *container);
    window.show();
    window.page.activateWindow();
    auto *prompt = window.page.findChild<QTextEdit *>(QStringLiteral("EmptyStateInput"));
    ASSERT_NE(prompt, nullptr);
    prompt->setFocus();
    ASSERT_TRUE(test::pumpUntil([&] { return prompt->hasFocus(); }));
    // A text edit normally takes Tab as a character. Both effects are checked, because focus could
    // move on and still leave a tab in the text.
    QTest::keyClick(prompt, Qt::Key_Tab);
    EXPECT_FALSE(prompt->hasFocus());
    EXPECT_EQ(prompt->toPlainText(), QString());

    window.data().addQueryBlock();
    window.data().addTextBlock();
    NotebookBlocksController *blocks = window.pane().blocksController();
    // The code editor is waited for as well, since it is one of the query block's stops and the
    // walk would come up short without it.
    ASSERT_TRUE(test::pumpUntil([&] { return blocks->isVisible() && blocks->itemCount() == 2 && window.page.findChild<CodeView *>(); }));
    QTest::qWait(20);
    auto *description = window.page.findChild<QWidget *>(QStringLiteral("DescriptionTextView"))->findChild<QTextEdit *>();
    ASSERT_NE(description, nullptr);
    description->setFocus();
    ASSERT_TRUE(test::pumpUntil([&] { return description->hasFocus(); }));

    std::vector<QWidget *> visited;
    // Presses Tab until the focus reaches an add button. The limit of 20 makes a chain that
    // circles without getting there end in a failed check instead of an endless loop.
    for (int i = 0; i < 20 && !qobject_cast<NotebookActionButtonView *>(blockOf(QApplication::focusWidget())); ++i) {
        QWidget *focus = QApplication::focusWidget();
        // In the code editor Tab indents; Ctrl+Tab moves on.
        QTest::keyClick(focus, Qt::Key_Tab, qobject_cast<CodeView *>(focus) ? Qt::ControlModifier : Qt::NoModifier);
        // Noted after the key, so the list starts with where the first Tab leads and leaves out
        // the description it came from.
        visited.push_back(blockOf(QApplication::focusWidget()));
    }
    EXPECT_EQ(description->toPlainText(), QString()) << "Tab typed into the description";
    std::vector<QWidget *> order;
    // Folds neighbouring repeats: query, query, text, text, add becomes query, text, add. A return
    // to an earlier block would appear as a further entry, so the size of 3 also proves that each
    // block is passed through just once.
    for (QWidget *block : visited)
        if (order.empty() || order.back() != block)
            order.push_back(block);
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], blocks->item(0));
    EXPECT_EQ(order[1], blocks->item(1));
    EXPECT_NE(qobject_cast<NotebookActionButtonView *>(order[2]), nullptr);
    const auto stops = [&](QWidget *block) { return std::count(visited.begin(), visited.end(), block); };
    EXPECT_GE(stops(blocks->item(0)), 4) << "title, Output, editor and Run of the query block";
    EXPECT_GE(stops(blocks->item(1)), 2) << "title and text of the text block";
}

// An untitled block's kind is a placeholder: a typed title is the whole title.
TEST_F(NotebookWindowTest, AnUntitledBlocksTitleIsAPlaceholder)
{
    Window window(notebookId, *container);
    window.show();
    window.page.activateWindow();
    window.data().addQueryBlock();
    NotebookBlocksController *blocks = window.pane().blocksController();
    ASSERT_TRUE(test::pumpUntil([&] { return blocks->isVisible() && blocks->itemCount() == 1; }));
    auto *title = blocks->item(0)->findChild<QLineEdit *>(QStringLiteral("BlockTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QString());
    EXPECT_EQ(title->placeholderText(), QStringLiteral("Untitled Query"));

    title->setFocus();
    ASSERT_TRUE(test::pumpUntil([&] { return title->hasFocus(); }));
    // Moves behind whatever text is there. If the kind were real text and not a placeholder, the
    // typed title would become "Untitled QuerySales by country".
    QTest::keyClick(title, Qt::Key_End);
    QTest::keyClicks(title, QStringLiteral("Sales by country"));
    QTest::keyClick(title, Qt::Key_Return);
    EXPECT_EQ(title->text(), QStringLiteral("Sales by country"));
    EXPECT_EQ(window.data().blocks().front()->title(), QStringLiteral("Sales by country"));
}

// Return ends a title's edit: the field gives up the keys, so a later Ctrl+Z in the window leaves
// the title as shown and stored; a title wider than its field shows from its first letter.
TEST_F(NotebookWindowTest, ReturnEndsATitlesEditAndALongTitleShowsFromItsStart)
{
    const QString longTitle = QStringLiteral("Total invoices of every customer in every country over all the years");
    {
        // Stored before the window opens, so the field is first filled by loading and not by
        // typing, which would leave its caret at the end.
        ModelContext context(*container);
        auto block = std::make_shared<NotebookBlock>(notebookId, NotebookBlockKind::singleValue, 0);
        block->setTitle(longTitle);
        context.insert(block);
        context.save();
    }
    Window window(notebookId, *container);
    window.show();
    window.page.activateWindow();
    NotebookBlocksController *blocks = window.pane().blocksController();
    ASSERT_TRUE(test::pumpUntil([&] { return blocks->isVisible() && blocks->itemCount() == 1; }));
    auto *title = blocks->item(0)->findChild<QLineEdit *>(QStringLiteral("BlockTitle"));
    ASSERT_NE(title, nullptr);
    ASSERT_EQ(title->text(), longTitle);
    // Guards the test itself: if the title fitted its field, it would show from its first letter
    // wherever the caret was.
    ASSERT_GT(title->fontMetrics().horizontalAdvance(longTitle), title->width()) << "the title is wider than its field";
    EXPECT_EQ(title->cursorPosition(), 0);

    title->setFocus();
    ASSERT_TRUE(test::pumpUntil([&] { return title->hasFocus(); }));
    // Puts the caret, and with it the visible part, at the end of the long title, so finding it at
    // 0 after Return shows that it was moved back.
    QTest::keyClick(title, Qt::Key_End);
    QTest::keyClicks(title, QStringLiteral(" too"));
    QTest::keyClick(title, Qt::Key_Return);
    EXPECT_FALSE(title->hasFocus());
    EXPECT_EQ(title->cursorPosition(), 0) << "shown from its start again";
    EXPECT_EQ(window.data().blocks().front()->title(), longTitle + QStringLiteral(" too"));
    // With no focus widget the key goes to the window, as it would for a user. If the field had
    // kept the keyboard, Ctrl+Z would undo the typed " too" in it.
    QWidget *keys = QApplication::focusWidget() ? QApplication::focusWidget() : window.page.window();
    QTest::keyClick(keys, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(title->text(), longTitle + QStringLiteral(" too"));
    EXPECT_EQ(window.data().blocks().front()->title(), longTitle + QStringLiteral(" too"));
}

// Edit on the published dashboard brings the notebook back as it was before publishing: no
// field holds the keyboard (a key typed next must not replace the title) and the header keeps
// its status row above the title.
TEST_F(NotebookWindowTest, EditOnThePublishedDashboardFocusesNoFieldAndKeepsTheHeadersLayout)
{
    int gapBefore = 0;
    int heightBefore = 0;
    // Distance from the bottom of the status row to the top of the title. It turns negative if the
    // title rises above the row, so comparing it with the earlier value catches a changed order as
    // well as changed spacing.
    const auto gap = [](NotebookHeaderViewController *header) {
        return header->titleField()->y() - header->statusButton()->geometry().bottom();
    };
    {
        // As it is laid out before it is published.
        Window window(notebookId, *container);
        window.show();
        // Without a block the pane shows the prompt in place of the list, and there would be no
        // visible header to measure.
        window.data().addTextBlock(); // the notebook view shows its list, under the header
        auto *header = window.page.findChild<NotebookHeaderViewController *>();
        ASSERT_NE(header, nullptr);
        ASSERT_TRUE(test::pumpUntil([&] { return header->isVisible() && header->titleField()->isVisible(); }));
        gapBefore = gap(header);
        heightBefore = header->height();
        // Set last, after the measurements. This window then ends with its scope, and the next one
        // has to find the published state in the store.
        window.data().setIsPublished(true);
    }
    // Published, it opens on its published dashboard.
    Window window(notebookId, *container);
    window.show();
    window.page.activateWindow();
    // Qt reports a focus widget only while one of its windows is active. In an inactive window the
    // null expected below would prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window.page));
    auto *header = window.page.findChild<NotebookHeaderViewController *>();
    ASSERT_NE(header, nullptr);
    auto *toolbar = window.page.findChild<NotebookToolbarController *>();
    ASSERT_NE(toolbar, nullptr);
    ASSERT_TRUE(test::pumpUntil([&] { return toolbar->visibleFace() == NotebookToolbarController::Face::published; }));
    QTest::qWait(50);
    QTest::mouseClick(toolbar->editButton(), Qt::LeftButton);
    ASSERT_TRUE(test::pumpUntil([&] {
        return toolbar->visibleFace() == NotebookToolbarController::Face::normal && header->isVisible();
    }));
    // A focus change may come shortly after the header appears, so the test leaves time for it
    // before it checks that no widget has the keyboard.
    QTest::qWait(50);
    // The dashboard that held the keyboard went: Qt hands it to the next widget of the window's
    // chain, which in a full window is the title field, all selected. Nothing takes it.
    QWidget *focus = QApplication::focusWidget();
    // The message is evaluated only when the check fails, which means focus is not null there, so
    // the dereference is never reached with a null pointer.
    EXPECT_EQ(focus, nullptr) << focus->metaObject()->className();
    // If the title were focused with its text selected, Q would replace "Sales" and Return would
    // store it. The text and the stored title are therefore both compared afterwards.
    QTest::keyClick(focus ? focus : &window.page, Qt::Key_Q);
    QTest::keyClick(focus ? focus : &window.page, Qt::Key_Return);
    EXPECT_EQ(header->titleField()->text(), QStringLiteral("Sales"));
    EXPECT_EQ(window.data().title(), QStringLiteral("Sales"));
    EXPECT_EQ(gap(header), gapBefore);
    EXPECT_EQ(header->height(), heightBefore);
}

} // namespace
} // namespace vorn

// Checks the shadow image by itself, through a static function given a card size, a corner radius
// of 16 and a blur of 1.
TEST(NotebookMainPaneShadowTest, TheCardCastsAOnePointBlurOfBlackAtATenthAllRound)
{
    // A 100 × 60 card: its image reaches 2 points beyond each side.
    const QImage shadow = vorn::NotebookMainPaneController::shadowImage(QSizeF(100, 60), 16, 1);
    // 100 + 2 × 2 = 104 and 60 + 2 × 2 = 64. The card therefore covers columns 2 to 101 and rows 2
    // to 61 of the image.
    ASSERT_EQ(shadow.size(), QSize(104, 64));
    const auto alpha = [&](int x, int y) { return qAlpha(shadow.pixel(x, y)); };
    // A tenth of 255 is 25.5, so with the tolerance of 2 an alpha from 24 to 27 passes.
    EXPECT_NEAR(alpha(52, 32), 0.1 * 255, 2) << "under the card: black at 10 %";
    EXPECT_GT(alpha(1, 32), 0) << "one point outside the edge: the blur";
    EXPECT_LT(alpha(1, 32), alpha(52, 32));
    EXPECT_EQ(alpha(0, 0), 0) << "nothing beyond the blur, nor outside the rounded corner";
    // Opposite points have the same distance to the edge: column 1 mirrors 103 - 1 = 102, and row
    // 1 mirrors 63 - 1 = 62. A shadow shifted to one side would give different alphas.
    EXPECT_EQ(alpha(1, 32), alpha(102, 32)) << "no offset";
    EXPECT_EQ(alpha(52, 1), alpha(52, 62));
}
