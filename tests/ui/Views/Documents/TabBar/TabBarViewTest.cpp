/*
 * Drives the tab strip through real widgets with synthetic Qt events, then checks the strip and
 * the connection's tab list against each other. In the strip tests, a strip is built over an
 * offline instance and placed in a window, and tabs are changed through the instance or by mouse
 * and keys. A settle between a change and a check lets queued work reach the views. Landing
 * places, icon names and the tab shape are plain functions, tested without a window. The closing
 * tests run a document controller over a live PostgreSQL server and answer its message boxes while
 * pumping events.
 */
#include "Views/Documents/TabBar/DraggableTabWidget.h"
#include "Views/Documents/TabBar/NonDraggingScrollView.h"
#include "Views/Documents/TabBar/TabBarButton.h"
#include "Views/Documents/TabBar/TabBarView.h"
#include "Views/Documents/TabBar/TabButtonView.h"
#include "Views/Documents/TabBar/TabIconName.h"

#include "Views/Documents/TabContent/FunctionEditor/FunctionEditorView.h"
#include "Views/Sidebar/SidebarViewModel.h"

#include "ui/Views/Documents/DocumentAreaTestSupport.h"
#include "ui/Views/Documents/GridTestSupport.h"
#include "ui/Views/Documents/SQLEditor/SQLEditorTestSupport.h"

#include "Core/ViewControllers/DocumentViewController.h"
#include "Models/TabType.h"
#include "Platform/NotificationCenter.h"
#include "Services/TabManager.h"
#include "Utilities/NotificationNames.h"

#include <QMessageBox>
#include <QPushButton>

#include <QMouseEvent>
#include <QScrollBar>


using namespace vorn;
using namespace vorn::test;

namespace {

// Every test gets a fresh instance and a strip that is not yet in a window. Call show() before
// checking geometry, keys or hovering, as those depend on a shown window.
class TabBarViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        instance = offlineInstance();
        strip = new TabBarView(instance, &appViewModel);
    }
    void show(QSize size = QSize(900, 300)) { window = std::make_unique<TestWindow>(strip, size); }
    // Tabs are created in one go and settled once at the end, so the strip can be read as soon as
    // this returns.
    void addTabs(int n)
    {
        for (int i = 0; i < n; ++i)
            instance->createSQLEditorTab(std::nullopt);
        settle();
    }
    // Finds the selected tab by identity, not by id or name. The result is -1 when nothing is
    // selected, which no row of the key table expects.
    int selectedIndex() const
    {
        const auto &tabs = instance->tabs();
        for (int i = 0; i < tabs.size(); ++i)
            if (tabs.at(i) == instance->selectedTab())
                return i;
        return -1;
    }
    // Presses, moves and releases the mouse on a tab as the platform delivers it to the grabber.
    void drag(DraggableTabWidget *view, QPoint from, QList<QPoint> moves)
    {
        // Points are local to the dragged view and are turned into global ones at the moment of
        // sending, so a view that has moved between two events gives a different global point for
        // the same local one.
        const auto send = [&](QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
            const QPointF global = view->mapToGlobal(QPointF(local));
            QMouseEvent event(type, QPointF(local), global, Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(view, &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        for (QPoint to : moves)
            send(QEvent::MouseMove, to, Qt::LeftButton);
        // The release happens at the last point moved to, or at the press point when there are no
        // moves, which makes a plain click. No button is reported as held, because the left one
        // has just gone up.
        send(QEvent::MouseButtonRelease, moves.isEmpty() ? from : moves.last(), Qt::NoButton);
    }

    // Members are destroyed in reverse order, so the window goes first, while the instance and the
    // view model that the strip was given still exist. Keep the window declared last.
    AppViewModel appViewModel;
    std::shared_ptr<ConnectionInstance> instance;
    TabBarView *strip = nullptr;
    std::unique_ptr<TestWindow> window;
};

// Compares widget pointers before and after each change: a strip that rebuilt its views would show
// the same tabs but fail here, and would lose state held in them.
TEST_F(TabBarViewTest, SynchronisationKeepsEachTabsViewsThroughAddCloseAndRename)
{
    show();
    addTabs(3);
    ASSERT_EQ(strip->tabViewCount(), 3);
    const auto first = instance->tabs().at(0), second = instance->tabs().at(1), third = instance->tabs().at(2);
    DraggableTabWidget *firstView = strip->tabView(first->id());
    DraggableTabWidget *thirdView = strip->tabView(third->id());
    TabButtonView *firstFace = strip->tabButton(first->id());
    // Baseline for the rename further down; the count must have grown by then.
    const int refreshes = firstFace->visualsRefreshCount();

    addTabs(1);
    EXPECT_EQ(strip->tabView(first->id()), firstView);
    EXPECT_EQ(strip->tabViewCount(), 4);

    // The close button of the second tab, hovered first as the pointer does.
    TabButtonView *secondFace = strip->tabButton(second->id());
    // Tests have no real pointer, so the enter event is sent by hand. The close button appears on
    // hovering, and the click needs it visible.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), secondFace->mapToGlobal(QPointF(10, 10)));
    QApplication::sendEvent(secondFace, &enter);
    ASSERT_TRUE(secondFace->closeButton()->isVisible());
    QTest::mouseClick(secondFace->closeButton(), Qt::LeftButton);
    // There is no settle after the click, so the strip must have dropped the view by the time the
    // click returns. The third tab then moves from index 2 to 1 and keeps its widget.
    EXPECT_EQ(strip->tabView(second->id()), nullptr);
    EXPECT_EQ(strip->tabView(third->id()), thirdView);
    EXPECT_EQ(thirdView->tabIndex, 1);

    first->setName(QStringLiteral("renamed"));
    first->setHasSchemaDeviation(true);
    settle();
    EXPECT_EQ(strip->tabButton(first->id()), firstFace);
    EXPECT_EQ(firstFace->shownTitle(), u"renamed");
    EXPECT_TRUE(firstFace->isDeviationShown());
    // Only the renamed face redrew from its tab; the others kept theirs.
    EXPECT_GT(firstFace->visualsRefreshCount(), refreshes);
    // This baseline is read after the rename has settled. A sync that finds nothing changed must
    // leave the count as it is.
    const int thirdRefreshes = strip->tabButton(third->id())->visualsRefreshCount();
    strip->syncTabs();
    EXPECT_EQ(strip->tabButton(third->id())->visualsRefreshCount(), thirdRefreshes);
}

// The rows of the table run as one sequence: each starts from the selection the row before it
// left. From index 0 the selection goes 0, 1, 2, 1, 2, 1, 2, 1 and so on, so adding, removing or
// moving a row changes what the later ones must expect.
TEST_F(TabBarViewTest, KeysOfTheStripActOnTheConnectionsTabs)
{
    show();
    addTabs(3);
    // Puts the sequence at index 0, whichever tab the additions left selected.
    instance->selectTabByIndex(0);
    settle();
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        int expectedSelection;
        // A key can be consumed without moving the selection, as at the first tab or for a missing
        // ninth tab, so this is checked apart from the index.
        bool consumed;
    } cases[] = {
        {Qt::Key_Left, Qt::ControlModifier | Qt::AltModifier, 0, true},   // no wrap at the first tab
        {Qt::Key_Right, Qt::ControlModifier | Qt::AltModifier, 1, true},
        {Qt::Key_BraceRight, Qt::ControlModifier | Qt::ShiftModifier, 2, true},
        {Qt::Key_BraceLeft, Qt::ControlModifier | Qt::ShiftModifier, 1, true},
        // This desktop's tab keys walk the same way.
        {Qt::Key_Tab, Qt::ControlModifier, 2, true},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 1, true},
        {Qt::Key_PageDown, Qt::ControlModifier, 2, true},
        {Qt::Key_PageUp, Qt::ControlModifier, 1, true},
        {Qt::Key_PageUp, Qt::NoModifier, 1, false},
        {Qt::Key_3, Qt::ControlModifier, 2, true},
        {Qt::Key_9, Qt::ControlModifier, 2, true},                        // no ninth tab: consumed, nothing selected
        {Qt::Key_0, Qt::ControlModifier, 2, false},
        {Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier, 2, false},   // modifiers must match exactly
        {Qt::Key_Right, Qt::AltModifier, 2, false},
    };
    for (const auto &c : cases) {
        // A failure prints the key code without its modifiers; the two PageUp rows print the same
        // number.
        EXPECT_EQ(window->consumes(c.key, c.modifiers), c.consumed) << c.key;
        EXPECT_EQ(selectedIndex(), c.expectedSelection) << c.key;
    }

    // Ctrl+W closes the selected tab; with none selected it passes on.
    EXPECT_TRUE(window->consumes(Qt::Key_W, Qt::ControlModifier));
    // Three tabs less the closed one. Ctrl+T below brings the count back to three, with the new
    // tab at index 2.
    EXPECT_EQ(instance->tabs().size(), 2);
    EXPECT_EQ(strip->tabViewCount(), 2);
    instance->selectTab(nullptr);
    EXPECT_FALSE(window->consumes(Qt::Key_W, Qt::ControlModifier));
    // Ctrl+T opens a query tab and selects it.
    EXPECT_TRUE(window->consumes(Qt::Key_T, Qt::ControlModifier));
    ASSERT_EQ(instance->tabs().size(), 3);
    EXPECT_EQ(instance->selectedTab(), instance->tabs().last());
    EXPECT_EQ(instance->tabs().last()->name(), u"Query Editor");

    // Keys of an inactive window pass on.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    (void)QTest::qWaitForWindowActive(&other);
    // The platform may refuse to activate the other window. The check runs only if the strip's
    // window really became inactive, since otherwise the key would rightly be handled.
    if (!window->isActiveWindow()) {
        const int before = window->probe->received;
        QTest::keyClick(window->probe, Qt::Key_1, Qt::ControlModifier);
        // The probe receives the key because the strip let it through. Ctrl+1 would have selected
        // index 0 if handled, so an index still at 2 shows that it was not.
        EXPECT_EQ(window->probe->received, before + 1);
        EXPECT_EQ(selectedIndex(), 2);
    }
}

TEST_F(TabBarViewTest, NewTabButtonFollowsTheLastTabUntilTheRowOverflows)
{
    show(QSize(900, 200));
    addTabs(2);
    EXPECT_FALSE(strip->isNewTabPinned());
    const auto lastView = strip->tabView(instance->tabs().last()->id());
    // QRect's right edge is left + width - 1, hence the + 1 to get the first free pixel after the
    // tab. The point is mapped through the scroll view into the strip's coordinates, where the
    // button's x is measured.
    const int lastRight = strip->scrollView()->mapTo(strip, lastView->geometry().topRight()).x() + 1;
    EXPECT_EQ(strip->newTabButton()->x(), lastRight + 6);
    EXPECT_EQ(strip->scrollViewTrailingInset(), 4);

    // Six tabs no longer fit in a width of 900, so the row scrolls and the button leaves the last
    // tab for a fixed place beside the sidebar toggle.
    addTabs(4);
    EXPECT_TRUE(strip->isScrollable());
    EXPECT_TRUE(strip->isNewTabPinned());
    EXPECT_EQ(strip->newTabButton()->geometry().right() + 1, strip->sidebarToggleButton()->x() - 4);
    // The scroller ends 42 before the toggle and the button ends 4 before it, which leaves 38
    // between the two right edges for the pinned button.
    EXPECT_EQ(strip->scrollView()->geometry().right() + 1, strip->sidebarToggleButton()->x() - 42);
    // The selected (last) tab was scrolled into view.
    settle(300);
    // The tab's geometry is in the coordinates of the scrolled container, and the scroll bar's
    // value is the left edge of the visible part, so the two can be compared directly. The longer
    // settle gives the scrolling time to end.
    const QRect selected = strip->tabView(instance->selectedTab()->id())->geometry();
    const int left = strip->scrollView()->horizontalScrollBar()->value();
    EXPECT_GE(selected.left(), left);
    EXPECT_LE(selected.right(), left + strip->scrollView()->viewport()->width());

    // The list is read again on each pass, because removing a tab changes it. One tab is left, so
    // first() below has something to return.
    while (instance->tabs().size() > 1)
        instance->removeTab(instance->tabs().last());
    settle();
    EXPECT_FALSE(strip->isNewTabPinned());
    // Once overflowed, the scroller keeps its inset.
    EXPECT_EQ(strip->scrollViewTrailingInset(), 42);

    // No tabs: the container is empty and previous/next are off without a selection.
    instance->removeTab(instance->tabs().first());
    settle();
    EXPECT_EQ(strip->tabsContainer()->width(), 0);
    EXPECT_FALSE(strip->prevButton()->isEnabled());
    EXPECT_FALSE(strip->nextButton()->isEnabled());
}

// A strip made in one appearance draws its buttons in the other's colours once it changes:
// "+" made in dark would otherwise stay white on the light strip, and unseen.
TEST_F(TabBarViewTest, TheButtonsFollowAChangeOfAppearance)
{
    // The fixture's strip was made before the appearance is set and is not in a window yet, so it
    // is deleted here and each pass makes its own.
    delete strip;
    strip = nullptr;
    for (const bool startDark : {true, false}) {
        SCOPED_TRACE(startDark ? "made in dark" : "made in light");
        Palette::shared().setApplicationAppearance(startDark);
        auto *made = new TabBarView(instance, &appViewModel);
        TestWindow shown(made, QSize(900, 200));
        // Both passes share the instance, so the second strip starts with the tab of the first
        // pass and ends up with two.
        addTabs(1);
        Palette::shared().setApplicationAppearance(!startDark);
        settle();
        const Palette &palette = Palette::shared();
        const QRgb secondary = palette.color(NamedColor::secondaryLabel).rgba();
        // Guards the checks below: if the colour were the same in both appearances, a button that
        // never updated its tint would pass them.
        ASSERT_NE(secondary, Palette::color(NamedColor::secondaryLabel, startDark).rgba());
        EXPECT_EQ(made->newTabButton()->tint().rgba(), secondary);
        EXPECT_EQ(made->sidebarToggleButton()->tint().rgba(), secondary);
    }
    // The palette is shared by the whole process, so the forced appearance is dropped here rather
    // than carried into the tests that follow.
    Palette::shared().setApplicationAppearance(std::nullopt);
}

TEST_F(TabBarViewTest, RowDetailsToggleKeepsItsHighlightWhileTheSidebarShows)
{
    show();
    Posts posts(NotificationNames::toggleRightSidebar);
    QTest::mouseClick(strip->sidebarToggleButton(), Qt::LeftButton);
    EXPECT_EQ(posts.received.size(), 1);
    // The click posts a request and leaves the view model alone. The highlight follows the model's
    // state, which the test now sets itself.
    EXPECT_FALSE(appViewModel.isRightSidebarVisible());
    appViewModel.setRightSidebarVisible(true);
    settle();
    EXPECT_TRUE(strip->sidebarToggleButton()->isHighlightShown());
    // Leaving would end a highlight that came from hovering; one that stands for a visible sidebar
    // has to stay.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(strip->sidebarToggleButton(), &leave);
    EXPECT_TRUE(strip->sidebarToggleButton()->isHighlightShown());
    appViewModel.setRightSidebarVisible(false);
    settle();
    EXPECT_FALSE(strip->sidebarToggleButton()->isHighlightShown());
}

TEST_F(TabBarViewTest, DraggingTheFirstOfThreePastTheMiddleOfTheThirdMovesItToTheEnd)
{
    show(QSize(1000, 200));
    addTabs(3);
    const auto first = instance->tabs().at(0), second = instance->tabs().at(1), third = instance->tabs().at(2);
    DraggableTabWidget *view = strip->tabView(first->id());
    // The middle of a tab 182 wide and 38 high, the size also used by the landing and shape tests
    // below.
    const QPoint start(91, 19);
    // A press moved 2 points is a click: it selects.
    instance->selectTab(third);
    // The third tab was selected beforehand, so that the click has a selection to change.
    drag(view, start, {start + QPoint(2, 0)});
    EXPECT_EQ(instance->selectedTab(), first);

    // 13 points right lands on its own place: no reorder.
    drag(view, start, {start + QPoint(5, 0), start + QPoint(13, 0)});
    EXPECT_EQ(instance->tabs().at(0), first);
    EXPECT_FALSE(strip->isDragActive());

    // Past the middle of the third tab.
    const int pastThird = strip->tabView(third->id())->geometry().center().x() - view->geometry().left() + 20;
    // Moves are local to the first tab, so its left edge is subtracted from the third tab's
    // centre. With frames at 6 and 378 of width 182, the centre is 468, less 6 is 462, and 20 more
    // gives 482, well past the middle.
    drag(view, start, {start + QPoint(5, 0), start + QPoint(100, 0), start + QPoint(200, 0), QPoint(pastThird, 19)});
    ASSERT_EQ(instance->tabs().size(), 3);
    EXPECT_EQ(instance->tabs().at(0), second);
    EXPECT_EQ(instance->tabs().at(1), third);
    EXPECT_EQ(instance->tabs().at(2), first);
    EXPECT_FALSE(strip->isDragActive());
    EXPECT_EQ(strip->tabView(first->id())->tabIndex, 2);
    // The tab in the strip has to be fully opaque again and its floating window gone, or the drop
    // would leave it faded or drawn twice.
    EXPECT_EQ(strip->tabView(first->id())->alpha(), 1);
    EXPECT_EQ(view->dragWindow(), nullptr);
    // The strip's table holds exactly its own three tabs again.
    EXPECT_EQ(strip->tabFrames().size(), 3u);
}

// A drag whose left-button release never reaches the tab (another button let go elsewhere, a
// popup, the window losing focus) still ends: the strip leaves its drag state, the tab is back
// in its place, and tabs added afterwards are laid out side by side.
TEST_F(TabBarViewTest, ADragEndsOnAnyReleaseAndOnFocusLoss)
{
    show(QSize(1000, 200));
    addTabs(3);
    const auto first = instance->tabs().at(0);
    DraggableTabWidget *view = strip->tabView(first->id());
    const QPoint start(91, 19);
    // Presses and moves without a release, so each case below can end the drag in its own way. The
    // assertions return from this lambda and not from the test.
    const auto pullOut = [&] {
        for (auto [type, at, buttons] : {std::tuple{QEvent::MouseButtonPress, start, Qt::MouseButtons(Qt::LeftButton)},
                                         std::tuple{QEvent::MouseMove, start + QPoint(5, 0), Qt::MouseButtons(Qt::LeftButton)},
                                         std::tuple{QEvent::MouseMove, start + QPoint(150, 0), Qt::MouseButtons(Qt::LeftButton)}}) {
            QMouseEvent event(type, QPointF(at), view->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(view, &event);
        }
        ASSERT_TRUE(strip->isDragActive());
        ASSERT_NE(view->dragWindow(), nullptr);
    };
    // For drags that end without a drop: besides leaving the drag state, the first tab must still
    // be at index 0.
    const auto expectEnded = [&](const char *how) {
        SCOPED_TRACE(how);
        EXPECT_FALSE(view->isDragging());
        EXPECT_FALSE(strip->isDragActive());
        EXPECT_EQ(view->dragWindow(), nullptr);
        EXPECT_EQ(view->alpha(), 1);
        EXPECT_EQ(instance->tabs().at(0), first);
    };

    pullOut();
    // The event goes to the window and not to the tab. It names the right button but reports no
    // button as held, which tells the strip that the left one is up as well.
    QMouseEvent right(QEvent::MouseButtonRelease, QPointF(5, 5), window->mapToGlobal(QPointF(5, 5)), Qt::RightButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &right);
    // A release of the left button elsewhere lands the tab where the pointer is.
    EXPECT_FALSE(strip->isDragActive());
    EXPECT_EQ(view->dragWindow(), nullptr);
    // That release may have dropped the tab somewhere else, so the order is not checked. The tab
    // is put back at index 0, because the next two cases start from there and expect it there
    // afterwards.
    instance->moveTab(instance->tabs().indexOf(first), 0);
    settle();

    pullOut();
    // Here the left button is still reported as held, so it is the second press itself that ends
    // the drag, with no reorder.
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 5), window->mapToGlobal(QPointF(5, 5)), Qt::RightButton,
                      Qt::LeftButton | Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &click);
    expectEnded("another click");

    pullOut();
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    settle();
    expectEnded("focus loss");
    // The first window becomes active again before a tab is added, so that the layout check is
    // made under ordinary conditions.
    other.hide();
    QApplication::setActiveWindow(window.get());

    instance->createSQLEditorTab(std::nullopt);
    settle();
    QList<QRect> frames;
    for (const auto &tab : instance->tabs()) {
        DraggableTabWidget *shown = strip->tabView(tab->id());
        ASSERT_NE(shown, nullptr);
        frames << shown->geometry();
    }
    // Compares neighbours by their left edges: each must be at least 1 further right than the one
    // before, so a tab laid out on top of another fails.
    for (int i = 1; i < frames.size(); ++i)
        EXPECT_LE(frames[i - 1].left(), frames[i].left() - 1) << i;
    // Three tabs plus the added one; an entry left over from a drag would make the count larger.
    EXPECT_EQ(strip->tabFrames().size(), 4u);
}

TEST(DraggableTabWidgetTest, LandingPlacesAndReorders)
{
    // The middles are 6 + 91 = 97, 192 + 91 = 283 and 378 + 91 = 469. A point before a middle
    // lands in front of that tab and a point on it lands behind, so 96 gives 0 and 97 gives 1.
    // From 469 on the result is 3, the place after the last tab.
    const TabFrames frames{{0, QRectF(6, 6, 182, 38)}, {1, QRectF(192, 6, 182, 38)}, {2, QRectF(378, 6, 182, 38)}};
    const struct {
        double x;
        std::optional<int> insertion;
    } landings[] = {{0, 0}, {96, 0}, {97, 1}, {282, 1}, {283, 2}, {468, 2}, {469, 3}, {5000, 3}};
    for (const auto &c : landings)
        EXPECT_EQ(DraggableTabWidget::calculateInsertionIndex(frames, c.x), c.insertion) << c.x;
    // Without frames there is no place to land, which is told apart from index 0 by an empty
    // optional.
    EXPECT_EQ(DraggableTabWidget::calculateInsertionIndex({}, 10), std::nullopt);

    // Insertion places are counted with the dragged tab still in the row. Tab 0 dropped at 0 or at
    // 1 therefore stays where it is, as does tab 2 dropped at 3, while tab 0 dropped at 2 goes
    // behind tab 1. No landing place means no reorder.
    const struct {
        std::optional<int> dragged, insertion;
        bool reorders;
    } drops[] = {{0, 0, false}, {0, 1, false}, {0, 2, true}, {0, 3, true}, {2, 0, true}, {2, 3, false}, {0, std::nullopt, false}};
    for (const auto &c : drops)
        EXPECT_EQ(DraggableTabWidget::willReorder(c.dragged, c.insertion), c.reorders);
}

TEST(TabIconNameTest, IconPerTabTypeViewModeAndEngine)
{
    using Type = DatabaseTab::TabType;
    using Mode = DatabaseTab::ViewMode;
    // Some rows pair a type with a mode that might suggest another icon: a function editor in
    // schema mode still gets its own, and so does an aggregate tab.
    const struct {
        Type type;
        Mode mode;
        DatabaseType engine;
        const char *icon;
    } cases[] = {
        {Type::functionEditor, Mode::schema, DatabaseType::postgres, "f.cursive"},
        {Type::sqlEditor, Mode::definition, DatabaseType::mongodb, "terminal"},
        {Type::canvas, Mode::content, DatabaseType::sqlite, "rectangle.connected.to.line.below"},
        {Type::browse, Mode::content, DatabaseType::mongodb, "text.document"},
        {Type::indexes, Mode::content, DatabaseType::mysql, "tablecells"},
        {Type::aggregate, Mode::schema, DatabaseType::mongodb, "square.stack.3d.up"},
        {Type::schema, Mode::definition, DatabaseType::convex, "ellipsis.curlybraces"},
    };
    for (const auto &c : cases) {
        DatabaseTab tab(QStringLiteral("t"), c.type, DatabaseTab::QueryState::idle());
        tab.setViewMode(c.mode);
        EXPECT_EQ(getTabIconName(tab, c.engine), QString::fromUtf8(c.icon));
        // The name must also be known to the symbol table; a name without a symbol would leave the
        // tab with nothing to draw.
        EXPECT_TRUE(Symbol::named(getTabIconName(tab, c.engine)).has_value());
    }
}

TEST(TabButtonViewTest, SelectedShapeFlaresTenPointsBeyondTheFace)
{
    // The outline spans -10 to 182 + 10 = 192, so whatever paints a selected tab needs 10 free on
    // both sides of the face. Its height stays within the face.
    const QPainterPath path = TabButtonView::makeTabShapePath(QRectF(0, 0, 182, 38));
    const QRectF bounds = path.boundingRect();
    EXPECT_DOUBLE_EQ(bounds.left(), -10);
    EXPECT_DOUBLE_EQ(bounds.right(), 192);
    EXPECT_DOUBLE_EQ(bounds.top(), 0);
    EXPECT_DOUBLE_EQ(bounds.bottom(), 38);
    // Rounded top corners: the very corner is outside, the base's flare inside.
    EXPECT_FALSE(path.contains(QPointF(0.5, 0.5)));
    EXPECT_TRUE(path.contains(QPointF(91, 20)));
    EXPECT_TRUE(path.contains(QPointF(-3, 37.5)));
}

} // namespace

// A caption that fits its tab is drawn whole (the close button's place is free until the pointer
// is over the tab); only one that does not fit is elided, in the middle.
TEST_F(TabBarViewTest, ACaptionIsElidedOnlyWhenItDoesNotFit)
{
    show();
    instance->createCanvasTab();
    instance->createSQLEditorTab(std::nullopt);
    settle();
    // The canvas face is picked by its tab's type, so the test does not depend on the order in
    // which the strip holds its children.
    const auto faces = strip->findChildren<TabButtonView *>();
    TabButtonView *canvas = nullptr;
    for (auto *face : faces)
        if (face->tab()->type() == DatabaseTab::TabType::canvas)
            canvas = face;
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->drawnTitle().toStdString(), canvas->shownTitle().toStdString());
    canvas->tab()->setName(QStringLiteral("A caption far too long for any tab of this strip"));
    settle();
    // Both ends of the caption survive, which tells middle elision from cutting off the end.
    EXPECT_NE(canvas->drawnTitle(), canvas->shownTitle());
    EXPECT_TRUE(canvas->drawnTitle().startsWith(u'A'));
    EXPECT_TRUE(canvas->drawnTitle().endsWith(QStringLiteral("strip")));
}

// The close button takes the title's room while the pointer is over the tab: entering and leaving
// draw the whole face again, so the window shows the title a fresh drawing shows, whole or elided
// (leaving a selected tab once left the elided title with the unelided end where the button was).
TEST_F(TabBarViewTest, HoveringInAndOutRedrawsTheTitleForTheCloseButtonsRoom)
{
    show();
    addTabs(1);
    TabButtonView *face = strip->tabButton(instance->selectedTab()->id());
    ASSERT_NE(face, nullptr);
    ASSERT_TRUE(face->isSelected());
    // A title that fits beside a hidden close button and not beside a shown one.
    const auto drawnWithButton = [&] {
        // The drawn title depends on whether the close button is visible, so the button is shown
        // just for the reading and hidden again, as it is when the pointer is away.
        face->closeButton()->show();
        const QString drawn = face->drawnTitle();
        face->closeButton()->hide();
        return drawn;
    };
    QString title = QStringLiteral("add_one(x integer)");
    // Adds one letter at a time until the title is whole without the button and elided with it.
    // Both conditions must hold at once, and the step of one narrow letter keeps the loop from
    // jumping over that width. It gives up after 60 letters.
    for (int i = 0; i < 60 && (face->drawnTitle() != face->shownTitle() || drawnWithButton() == face->shownTitle()); ++i) {
        title.insert(4, QLatin1Char('o'));
        instance->selectedTab()->setName(title);
        settle();
    }
    // Tells a title that was found from a loop that ran out; without this the pixel checks would
    // compare a title that hovering does not change.
    ASSERT_EQ(face->drawnTitle(), face->shownTitle());
    ASSERT_NE(drawnWithButton(), face->shownTitle());
    settle();
    QTest::qWait(50);

    const auto differingPixels = [&] {
        QTest::qWait(250); // past the hover fade
        // Takes the pixels really on the screen, while window->grab() below draws the widgets
        // anew. A region that was not repainted shows up as a difference between the two.
        const QImage shown = window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage fresh = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect area(face->mapTo(window.get(), QPoint(0, 0)), face->size());
        int differing = 0;
        // QRect's bottom and right are the last pixels inside it, hence <=. Each unequal pixel
        // adds 1.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                differing += shown.pixel(x, y) != fresh.pixel(x, y);
        return differing;
    };
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), face->mapToGlobal(QPointF(10, 10)));
    QApplication::sendEvent(face, &enter);
    ASSERT_TRUE(face->closeButton()->isVisible());
    EXPECT_EQ(differingPixels(), 0) << "entering";
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(face, &leave);
    ASSERT_FALSE(face->closeButton()->isVisible());
    EXPECT_EQ(differingPixels(), 0) << "leaving";
}

namespace {

namespace pg = vorn::test::postgres;

// A function editor tab of the document area over the real PostgreSQL driver, beside a query tab
// that keeps the strip up; its function lives in a schema of this test's own.
class FunctionTabCloseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
        database = pg::chinookDatabase();
        admin = pg::connect(database);
        // Dropping first clears a schema left by a run that never reached its TearDown, which
        // would make the CREATE fail.
        pg::exec(admin.get(), keyed("DROP SCHEMA IF EXISTS ed_fntab CASCADE; CREATE SCHEMA ed_fntab;"
                                    " CREATE FUNCTION ed_fntab.ed_triple(x int) RETURNS int LANGUAGE plpgsql"
                                    " AS $$ BEGIN RETURN x * 3; END $$;"));
        oid = pg::exec(admin.get(), keyed("SELECT 'ed_fntab.ed_triple(int)'::regprocedure::oid::text"));
        instance = makeInstance(DatabaseType::postgres, pg::uri(database), center);
        wait(instance->connect());
        ASSERT_TRUE(instance->isReady());
        // The text is taken from the server, so an unchanged editor holds the server's own wording
        // and edited() has the stored expression to replace.
        definition = wait(instance->databaseService()->getFunctionDefinition(oid));
        sidebarViewModel = std::make_unique<SidebarViewModel>(nullptr, instance);
        tabManager = std::make_shared<TabManager>(TabType::connection(instance->id()), instance.get());
        host = new DocumentViewController(instance, &appViewModel, sidebarViewModel.get(), tabManager, nullptr);
        window = std::make_unique<TestWindow>(host, QSize(1100, 600));
        instance->createSQLEditorTab(std::nullopt);
        settle();
    }
    void TearDown() override
    {
        // The window goes before the connection is closed, so no view is left using it. TearDown
        // also runs when SetUp stopped early, for instance without a server, hence the checks on
        // instance and admin.
        window.reset();
        if (instance)
            wait(instance->disconnect());
        if (admin)
            pg::exec(admin.get(), keyed("DROP SCHEMA IF EXISTS ed_fntab CASCADE;"));
    }

    // Opens the function's tab and, once its editor tracks changes, replaces its body by
    // `body` (the definition as stored when empty).
    FunctionEditorView *open(const QString &body = {})
    {
        instance->createFunctionEditorTab(keyed("ed_triple"), definition, oid, keyed("ed_fntab"));
        // The new tab is the selected one. Holding it here lets isOpen() ask about it after the
        // strip has closed it.
        tab = instance->selectedTab();
        FunctionEditorView *editor = nullptr;
        // A fatal assertion cannot be used in a function that returns a value, so a timeout is
        // recorded here and null is returned for the caller to assert on.
        EXPECT_TRUE(pumpUntil([&] {
            for (auto *candidate : host->findChildren<FunctionEditorView *>()) {
                // Matching the tab keeps an editor of an earlier opening, if one is still among
                // the children, from being taken for the new one.
                if (candidate->tab() == tab.get() && candidate->hasLoaded())
                    editor = candidate;
            }
            return editor != nullptr;
        }));
        if (editor && !body.isEmpty())
            editor->setFunctionBody(body);
        return editor;
    }
    QString edited(const char *expression) const
    {
        // replace() changes the string it is called on, so it works on a copy and the definition
        // stays as it was read.
        return QString(definition).replace(QStringLiteral("x * 3"), QString::fromLatin1(expression));
    }
    // The tab's close button, hovered first as the pointer does.
    void clickClose()
    {
        TabButtonView *face = host->tabBarView()->tabButton(tab->id());
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), face->mapToGlobal(QPointF(10, 10)));
        QApplication::sendEvent(face, &enter);
        ASSERT_TRUE(face->closeButton()->isVisible());
        QTest::mouseClick(face->closeButton(), Qt::LeftButton);
    }
    bool isOpen() const { return instance->tabs().contains(tab); }
    // Reads over the admin connection, apart from the one the editor saves through, so it sees
    // what was really committed. Replacing a function keeps its oid, so the same query works
    // before and after a save.
    QString stored() { return pg::exec(admin.get(), QStringLiteral("SELECT pg_get_functiondef(%1)").arg(oid)); }

    static QMessageBox *shownAlert()
    {
        for (auto *widget : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
                return box;
        }
        return nullptr;
    }
    static void press(QMessageBox *alert, const char *title)
    {
        // The box may be deleted once it is answered; the guarded pointer then turns null and the
        // wait ends, as it does when the box is merely hidden. If no button has the title, nothing
        // is clicked and the wait fails.
        QPointer<QMessageBox> shown = alert;
        for (auto *button : alert->buttons()) {
            if (button->text() == QLatin1String(title))
                button->click();
        }
        EXPECT_TRUE(pumpUntil([&] { return !shown || !shown->isVisible(); }));
    }
    // The close question, checked and answered with the button titled `choice`.
    static void answer(const char *choice)
    {
        QMessageBox *alert = nullptr;
        // The click on the close button returns with the question still open or about to open, so
        // events are pumped until a box is visible.
        ASSERT_TRUE(pumpUntil([&] { return (alert = shownAlert()) != nullptr; }));
        EXPECT_EQ(alert->text(), "Close with unsaved changes?");
        EXPECT_EQ(alert->informativeText(),
                  "This function has changes that are not saved. Your changes will be lost if you close it.");
        QStringList titles;
        for (auto *button : alert->buttons())
            titles.push_back(button->text());
        EXPECT_EQ(titles.size(), 3);
        EXPECT_TRUE(titles.contains("Close") && titles.contains("Save") && titles.contains("Cancel")) << titles.join(',').toStdString();
        // Return therefore saves and Escape keeps the tab open, so neither key alone discards the
        // text.
        EXPECT_EQ(alert->defaultButton()->text(), "Save");
        EXPECT_EQ(alert->escapeButton()->text(), "Cancel");
        press(alert, choice);
    }

    QString database;
    pg::Connection admin;
    QString oid;
    QString definition;
    // Handed to the instance, and declared before it so that it is destroyed later.
    NotificationCenter center;
    std::shared_ptr<ConnectionInstance> instance;
    AppViewModel appViewModel;
    std::unique_ptr<SidebarViewModel> sidebarViewModel;
    std::shared_ptr<TabManager> tabManager;
    DocumentViewController *host = nullptr;
    std::unique_ptr<TestWindow> window;
    std::shared_ptr<DatabaseTab> tab;
};

TEST_F(FunctionTabCloseTest, UnsavedTextAsksAndSaveClosesOnlyOnceTheFunctionIsSaved)
{
    // Unchanged text closes at once.
    ASSERT_NE(open(), nullptr);
    clickClose();
    EXPECT_FALSE(isOpen());
    // The settle gives a question that comes late the chance to appear before its absence is
    // checked.
    settle();
    EXPECT_EQ(shownAlert(), nullptr);

    FunctionEditorView *editor = open(edited("x * 4"));
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isModified());
    clickClose();
    answer("Cancel");
    EXPECT_TRUE(isOpen());
    EXPECT_EQ(editor->functionBody(), edited("x * 4"));

    // Save asks the editor's own confirmation; cancelling it keeps the tab and its text.
    clickClose();
    answer("Save");
    // The confirmation may not exist yet when the wait begins, so the pointer is tested on every
    // pass before its visibility.
    ASSERT_TRUE(pumpUntil([&] { return editor->saveConfirmation() && editor->saveConfirmation()->isVisible(); }));
    press(editor->saveConfirmation(), "Cancel");
    settle();
    EXPECT_TRUE(isOpen());
    EXPECT_TRUE(editor->isModified());

    // A statement the server refuses shows its error and keeps the tab.
    editor->setFunctionBody(QString(edited("x * 4")).replace(QStringLiteral("BEGIN"), QStringLiteral("BEGN")));
    clickClose();
    answer("Save");
    ASSERT_TRUE(pumpUntil([&] { return editor->saveConfirmation() && editor->saveConfirmation()->isVisible(); }));
    press(editor->saveConfirmation(), "Save");
    ASSERT_TRUE(pumpUntil([&] { return editor->saveErrorAlert() && editor->saveErrorAlert()->isVisible(); }));
    press(editor->saveErrorAlert(), "OK");
    EXPECT_TRUE(isOpen());
    // Neither the cancelled save nor the refused one may have touched the stored function.
    EXPECT_TRUE(stored().contains(QLatin1String("x * 3")));

    // A save that succeeds closes the tab.
    editor->setFunctionBody(edited("x * 4"));
    clickClose();
    answer("Save");
    ASSERT_TRUE(pumpUntil([&] { return editor->saveConfirmation() && editor->saveConfirmation()->isVisible(); }));
    press(editor->saveConfirmation(), "Save");
    // Closing has to wait for the server's answer, so this pumps events, where the unchanged tab
    // above was checked right after the click.
    EXPECT_TRUE(pumpUntil([&] { return !isOpen(); }));
    EXPECT_TRUE(stored().contains(QLatin1String("x * 4"))) << stored().toStdString();
}

TEST_F(FunctionTabCloseTest, CloseDropsTheUnsavedText)
{
    ASSERT_NE(open(edited("x * 5")), nullptr);
    clickClose();
    answer("Close");
    EXPECT_FALSE(isOpen());
    settle();
    EXPECT_EQ(shownAlert(), nullptr);
    // The edit to x * 5 never reached the server.
    EXPECT_TRUE(stored().contains(QLatin1String("x * 3")));
    // Opened again, the function shows what the database holds.
    FunctionEditorView *again = open();
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->isModified());
}

} // namespace
