/*
 * Exercises the tooltip life cycle, from a scheduled show through the delay to display and
 * dismissal, and then the geometry of the tooltip box. The coordinator tests run on a virtual
 * clock, so delays and the warm-up period after a dismissal are checked to the millisecond without
 * waiting. Placement and box size are compared with computed numbers. The hover test at the end
 * uses the shared coordinator and the real event loop instead, and therefore polls for its
 * results.
 */
#include "Shared/TooltipCoordinator.h"

#include "Shared/CustomTooltip.h"
#include "Shared/TextStyles.h"

#include "support/TestSupport.h"
#include "support/VirtualClock.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace vorn {
namespace {

using namespace std::chrono_literals;

using FakeClock = test::VirtualClock;

// Gives each test a fresh coordinator, clock and window with two anchors, so no dismissal time
// carries over from one test to the next.
class TooltipCoordinatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(400, 300);
        first = new QWidget(&window);
        first->setGeometry(20, 20, 80, 30);
        second = new QWidget(&window);
        second->setGeometry(200, 20, 80, 30);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // The delay is in seconds, while the clock is advanced in milliseconds: the default of 1.0
    // runs out after 1000ms.
    void schedule(QWidget *anchor, double delay = 1.0)
    {
        coordinator.scheduleTooltip(QStringLiteral("Run"), anchor, TooltipPosition::bottom, std::nullopt, 8,
                                    std::nullopt, delay);
    }

    // Shows a tooltip on `first` through the delay, then hides it: the dismissal is stamped now.
    void showAndDismiss()
    {
        schedule(first);
        clock.advance(1000ms);
        // A failed assertion here leaves just this helper; the calling test goes on.
        ASSERT_NE(coordinator.currentTooltip(), nullptr);
        coordinator.hideTooltip();
    }

    // Declared before the coordinator, which is built from it, because members are initialised in
    // this order. Destruction runs in reverse, so the window and its anchors go while coordinator
    // and clock still exist.
    FakeClock clock;
    TooltipCoordinator coordinator{clock};
    QWidget window;
    QWidget *first = nullptr;
    QWidget *second = nullptr;
};

TEST_F(TooltipCoordinatorTest, DelayedShowFadesInAfterTheDelayOnly)
{
    schedule(first, 1.5);
    EXPECT_TRUE(coordinator.hasPendingShow());
    // The anchor counts as owner as soon as the show is pending, before anything is visible.
    EXPECT_EQ(coordinator.currentOwner(), first);
    clock.advance(1499ms);
    EXPECT_EQ(coordinator.currentTooltip(), nullptr);
    clock.advance(1ms);
    ASSERT_NE(coordinator.currentTooltip(), nullptr);
    EXPECT_TRUE(coordinator.currentTooltipFadedIn());
    EXPECT_TRUE(coordinator.currentTooltip()->isVisible());
    // A tooltip must not take activation from the window the user works in.
    EXPECT_FALSE(coordinator.currentTooltip()->isActiveWindow());
}

TEST_F(TooltipCoordinatorTest, WarmUpShowsAtOnceWithoutFadeUnderHalfASecondOnly)
{
    showAndDismiss();
    // One millisecond short of the warm-up limit, so the second anchor skips its delay of a
    // second.
    clock.advance(499ms);
    schedule(second);
    ASSERT_NE(coordinator.currentTooltip(), nullptr) << "499 ms after a dismissal: at once";
    EXPECT_FALSE(coordinator.currentTooltipFadedIn());
    EXPECT_FALSE(coordinator.hasPendingShow());
    coordinator.hideTooltip();

    // The hide just above stamped a new dismissal, so the half second is counted from there and
    // not from the first one.
    clock.advance(500ms);
    schedule(first);
    EXPECT_EQ(coordinator.currentTooltip(), nullptr) << "exactly 0.5 s waits the delay";
    EXPECT_TRUE(coordinator.hasPendingShow());
}

TEST_F(TooltipCoordinatorTest, MovingStraightToAnotherControlShowsItsTooltipAtOnce)
{
    schedule(first);
    clock.advance(1000ms);
    // Kept just to compare addresses; it must not be dereferenced once the second tooltip has
    // replaced it.
    TooltipWindow *shown = coordinator.currentTooltip();
    schedule(second);
    ASSERT_NE(coordinator.currentTooltip(), nullptr);
    EXPECT_NE(coordinator.currentTooltip(), shown);
    EXPECT_FALSE(coordinator.currentTooltipFadedIn());
    EXPECT_EQ(coordinator.currentOwner(), second);
}

TEST_F(TooltipCoordinatorTest, ACancelledPendingShowStampsNothing)
{
    showAndDismiss();
    const auto stamped = coordinator.lastTooltipDismissTime();
    // Leaves the warm-up period, so that the next schedule waits for its delay instead of showing
    // at once.
    clock.advance(2000ms);
    schedule(first);
    coordinator.hideTooltip(first);
    EXPECT_FALSE(coordinator.hasPendingShow());
    // The timer itself has to be gone too, not merely ignored when it fires.
    EXPECT_EQ(clock.pendingCount(), 0u);
    EXPECT_EQ(coordinator.lastTooltipDismissTime(), stamped);
    clock.advance(2000ms);
    EXPECT_EQ(coordinator.currentTooltip(), nullptr);
}

TEST_F(TooltipCoordinatorTest, AnExitFromAViewThatIsNotTheOwnerChangesNothing)
{
    schedule(first);
    clock.advance(1000ms);
    // A hide that names an anchor acts only for the current owner. This matters when the leave
    // event of one control arrives after another control has taken over.
    coordinator.hideTooltip(second);
    EXPECT_NE(coordinator.currentTooltip(), nullptr);
    EXPECT_EQ(coordinator.currentOwner(), first);
}

TEST_F(TooltipCoordinatorTest, AnAnchorThatLeftItsWindowGetsNothing)
{
    schedule(first);
    // The anchor leaves its window while the show is pending, so the check has to happen when the
    // delay ends and not just when the show is scheduled. The test now owns the widget and deletes
    // it below.
    first->setParent(nullptr);
    clock.advance(1000ms);
    EXPECT_EQ(coordinator.currentTooltip(), nullptr);
    delete first;
    first = nullptr;

    coordinator.showTooltipImmediately(QStringLiteral("Copied"), QPoint(5, 5), second);
    ASSERT_NE(coordinator.currentTooltip(), nullptr);
    // A parentless widget that was not shown. Asking for a tooltip on it still removes the one on
    // display.
    QWidget loose;
    coordinator.showTooltipImmediately(QStringLiteral("Copied"), QPoint(5, 5), &loose);
    EXPECT_EQ(coordinator.currentTooltip(), nullptr) << "the visible one is hidden, nothing shown";
}

// A control removed while its tooltip shows (a save pill gone once its changes are saved) takes
// the tooltip with it; another control's tooltip stays.
TEST_F(TooltipCoordinatorTest, AnAnchorDeletedWhileItsTooltipShowsTakesItAway)
{
    schedule(first);
    clock.advance(1000ms);
    ASSERT_NE(coordinator.currentTooltip(), nullptr);
    // Deleting the anchor must clear both the tooltip and the owner, or the coordinator would be
    // left with a dangling pointer.
    delete first;
    first = nullptr;
    EXPECT_EQ(coordinator.currentTooltip(), nullptr);
    EXPECT_EQ(coordinator.currentOwner(), nullptr);

    schedule(second);
    ASSERT_NE(coordinator.currentTooltip(), nullptr) << "warm-up: at once";
    // An unrelated widget of the same window is destroyed, which must not be mistaken for the loss
    // of the anchor.
    delete new QWidget(&window);
    EXPECT_NE(coordinator.currentTooltip(), nullptr);
    EXPECT_EQ(coordinator.currentOwner(), second);
}

TEST_F(TooltipCoordinatorTest, ALeftOrRightClickAnywhereHidesTheTooltipAndStillReachesItsTarget)
{
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        schedule(first);
        clock.advance(1000ms);
        ASSERT_NE(coordinator.currentTooltip(), nullptr);
        int clicks = 0;
        // Counts through a pointer, because a local struct can't capture the variable of the
        // enclosing loop.
        struct Target : QWidget {
            int *clicks;
            void mousePressEvent(QMouseEvent *) override { ++*clicks; }
        } target;
        target.clicks = &clicks;
        target.setParent(&window);
        target.setGeometry(100, 150, 50, 50);
        target.show();
        QTest::mouseClick(&target, button);
        QApplication::processEvents();
        EXPECT_EQ(clicks, 1);
        EXPECT_EQ(coordinator.currentTooltip(), nullptr);
        target.setParent(nullptr);
    }
    schedule(first);
    clock.advance(1000ms);
    // The second anchor has no press handler of its own here; the click serves to show that this
    // button leaves the tooltip alone.
    QTest::mouseClick(second, Qt::MiddleButton);
    QApplication::processEvents();
    EXPECT_NE(coordinator.currentTooltip(), nullptr) << "a middle click does not hide it";
}

TEST_F(TooltipCoordinatorTest, PlacementFollowsPositionAndAlignmentWithoutClamping)
{
    const QRect anchor(100, 100, 80, 30);
    const QSize box(40, 20);
    struct Case {
        TooltipPosition position;
        std::optional<TooltipPosition> alignment;
        QPoint origin;
    };
    // The anchor spans x 100 to 180 and y 100 to 130, with a gap of 8. Below and centred, x is 100
    // + (80 - 40) / 2 = 120 and y is 130 + 8 = 138; above, y is 100 - 20 - 8 = 72. An alignment
    // along the other axis lines up edges: right gives x = 180 - 40 = 140. One along the same
    // axis, such as bottom with top, has no effect and the box stays centred.
    const Case cases[] = {
        {TooltipPosition::bottom, std::nullopt, {120, 138}},
        {TooltipPosition::top, std::nullopt, {120, 72}},
        {TooltipPosition::top, TooltipPosition::left, {100, 72}},
        {TooltipPosition::bottom, TooltipPosition::right, {140, 138}},
        {TooltipPosition::bottom, TooltipPosition::top, {120, 138}},
        {TooltipPosition::left, std::nullopt, {52, 105}},
        {TooltipPosition::right, TooltipPosition::top, {188, 100}},
        {TooltipPosition::right, TooltipPosition::bottom, {188, 110}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TooltipWindow::origin(anchor, box, c.position, c.alignment, 8), c.origin);
    // x is 0 - 40 - 8 = -48 and y is (10 - 20) / 2 = -5: negative results are returned as they
    // are.
    EXPECT_EQ(TooltipWindow::origin(QRect(0, 0, 10, 10), box, TooltipPosition::left, std::nullopt, 8),
              QPoint(-48, -5)) << "past the screen's edge";
}

TEST(TooltipWindow, BoxSizeWithAndWithoutCaps)
{
    const QFontMetricsF metrics(TextStyles::systemFont(11));
    // Widths are rounded up to whole pixels, as the expected box sizes are.
    auto fit = [&](const QString &s) { return std::ceil(metrics.horizontalAdvance(s)); };
    const double th = std::ceil(metrics.height());
    const QString text = QStringLiteral("Switch database");
    const double tw = fit(text);
    struct Case {
        const char *what;
        std::optional<KeyboardShortcut> shortcut;
        std::vector<double> capWidths;
    };
    // A cap is as wide as its label but at least 20, so a single letter gets 20. The widths are
    // listed from left to right, modifiers first and the key last.
    const Case cases[] = {
        {"no shortcut", std::nullopt, {}},
        {"key alone", KeyboardShortcut{{}, QStringLiteral("K")}, {20}},
        {"one modifier", KeyboardShortcut{{KeyboardModifier::command()}, QStringLiteral("K")},
         {std::max(20.0, fit(QStringLiteral("Ctrl"))), 20}},
        {"three modifiers, long key",
         KeyboardShortcut{{KeyboardModifier::command(), KeyboardModifier::option(), KeyboardModifier::shift()},
                          QStringLiteral("Return")},
         {std::max(20.0, fit(QStringLiteral("Ctrl"))), 20, std::max(20.0, fit(QStringLiteral("shift"))),
          fit(QStringLiteral("Return"))}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TooltipWindow window(text, c.shortcut);
        if (!c.shortcut) {
            // Without caps the padding is 8 on each side, which makes 16 in both directions.
            EXPECT_EQ(window.size(), QSize(int(tw + 16), int(th + 16)));
            EXPECT_EQ(window.textRect().topLeft(), QPointF(8, 8));
            continue;
        }
        // Caps are 18 high, so the row takes the taller of text and cap before the padding of 16
        // is added.
        const double h = std::max(th, 18.0) + 16;
        ASSERT_EQ(window.caps().size(), c.capWidths.size());
        // With caps the text is inset by 10 and followed by another 10 before the first cap.
        double x = 10 + tw + 10;
        for (std::size_t i = 0; i < c.capWidths.size(); ++i) {
            EXPECT_EQ(window.caps()[i].rect, QRectF(x, (h - 18) / 2, c.capWidths[i], 18)) << i;
            // Neighbouring caps are 6 apart. With the key alone there is one cap of 20, and the
            // box is 10 + tw + 10 + 20 + 8 = tw + 48 wide.
            x += c.capWidths[i] + 6;
        }
        const double w = window.caps().back().rect.right() + 8;
        EXPECT_EQ(window.size(), QSize(int(std::ceil(w)), int(std::ceil(h))));
        EXPECT_EQ(window.textRect().left(), 10);
    }
    EXPECT_EQ(KeyboardModifier::shift().symbol, QStringLiteral("shift"));
    // The chord is taken apart into modifiers, with Ctrl before shift, and the key that remains.
    const KeyboardShortcut fromKeys = KeyboardShortcut::from(QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_K));
    ASSERT_EQ(fromKeys.modifiers.size(), 2);
    EXPECT_EQ(fromKeys.modifiers[0].symbol, QStringLiteral("Ctrl"));
    EXPECT_EQ(fromKeys.modifiers[1].symbol, QStringLiteral("shift"));
    EXPECT_EQ(fromKeys.key, QStringLiteral("K"));
}

TEST(CustomTooltip, HoverSchedulesOnTheSharedCoordinatorAndAReinstallDropsTheOldTracker)
{
    QWidget window;
    window.resize(300, 200);
    auto *button = new QWidget(&window);
    button->setGeometry(10, 10, 60, 20);
    // Set beforehand to show that installing the custom tooltip clears the native one; otherwise
    // both could appear.
    button->setToolTip(QStringLiteral("native"));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    installCustomTooltip(button, QStringLiteral("Old"), {.delay = 0});
    // A second install must replace the first tracker. If both stayed, a single hover would
    // schedule two tooltips.
    installCustomTooltip(button, QStringLiteral("Refresh"), {.delay = 0});
    EXPECT_TRUE(button->toolTip().isEmpty());
    EXPECT_EQ(button->findChildren<TooltipHoverTracker *>().size(), 1);

    TooltipCoordinator &shared = TooltipCoordinator::shared();
    // The positions are the same point in three systems: (5, 5) in the button, (15, 15) in the
    // window because the button sits at (10, 10), and the global one.
    QEnterEvent enter(QPointF(5, 5), QPointF(15, 15), button->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(button, &enter);
    EXPECT_EQ(shared.currentOwner(), nullptr) << "queued, not inside the event";
    ASSERT_TRUE(test::pumpUntil([&] { return shared.currentTooltip() != nullptr; }));
    EXPECT_EQ(shared.currentTooltip()->text(), QStringLiteral("Refresh"));
    EXPECT_TRUE(shared.currentTooltipFadedIn()) << "a zero delay still fades in on a later turn";

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    // Waiting for the tooltip to go also leaves the shared coordinator without a visible one for
    // later tests.
    ASSERT_TRUE(test::pumpUntil([&] { return shared.currentTooltip() == nullptr; }));
}

} // namespace
} // namespace vorn
