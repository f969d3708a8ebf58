/*
 * Checks a two-pane split view from its arithmetic up to its live behaviour. The first tests call
 * the static layout, drag and step functions and the JSON conversion with plain values, so they
 * need no window. The later ones open a real 300 by 400 view and drive its divider with mouse
 * events and accessibility calls, comparing the resulting split, the pane geometry and the values
 * the view reports through its signal.
 */
#include "Shared/SplitView.h"

#include "Database/DecodingError.h"

#include "support/TestSupport.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QTest>

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(SplitView, GeometryCutsTheLeadingPaneToTheIncrementAndStartsTheTrailingOneHalfALineLater)
{
    struct Case {
        SplitViewDirection direction;
        QSizeF size;
        double split;
        double leading, trailingStart, centre;
    };
    // The leading pane gets extent * split - 0.5, cut down to a whole increment, and the trailing
    // pane starts 0.5 after it. For 601 at 0.5 that is 300.5 - 0.5 = 300, then 300.5. At split 0
    // the raw value is -0.5, and taking away its remainder brings it to 0 instead of a negative
    // size.
    const Case cases[] = {
        {SplitViewDirection::vertical, {300, 601}, 0.5, 300, 300.5, 300},
        {SplitViewDirection::vertical, {300, 402.5}, 0.5, 200, 200.5, 200}, // 200.75 cut back to 200
        {SplitViewDirection::horizontal, {601, 80}, 0.5, 300, 300.5, 300},
        {SplitViewDirection::vertical, {300, 400}, 0, -0.5 - std::fmod(-0.5, 1.0), 0.5, 0},
        {SplitViewDirection::vertical, {300, 400}, 1, 399, 399.5, 399},
    };
    for (const Case &c : cases) {
        const SplitView::Geometry g = SplitView::geometry(c.direction, c.size, c.split, QSizeF(1, 1));
        const bool vertical = c.direction == SplitViewDirection::vertical;
        EXPECT_DOUBLE_EQ(vertical ? g.leftRect.height() : g.leftRect.width(), c.leading) << c.split;
        EXPECT_DOUBLE_EQ(vertical ? g.rightRect.top() : g.rightRect.left(), c.trailingStart) << c.split;
        EXPECT_DOUBLE_EQ(vertical ? g.splitterPoint.y() : g.splitterPoint.x(), c.centre) << c.split;
        // Whatever the cut removes goes to the trailing pane, which still has to reach the far
        // edge.
        EXPECT_DOUBLE_EQ(vertical ? g.rightRect.bottom() : g.rightRect.right(), vertical ? c.size.height() : c.size.width());
    }
}

TEST(SplitView, DragSplitIsClampedByTheMinimumSize)
{
    struct Case {
        double pointer, extent, minSize, expected;
    };
    // The pointer is held between minSize and extent - minSize, then divided by the extent: -50
    // becomes 40 / 400 = 0.1 and 900 becomes 360 / 400 = 0.9. When the extent is too small for two
    // minimum panes the upper bound wins, so with 60 and 40 both pointers give 20 / 60.
    const Case cases[] = {
        {-50, 400, 40, 0.1},   {900, 400, 40, 0.9}, {200, 400, 40, 0.5}, {-5, 400, 0, 0},
        {405, 400, 0, 1},      {10, 60, 40, 20.0 / 60}, {50, 60, 40, 20.0 / 60},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(SplitView::dragSplit(c.pointer, c.extent, c.minSize), c.expected) << c.pointer << " " << c.extent;
}

TEST(SplitView, AccessibilityStepsStayWithinATenthAndNineTenths)
{
    // A step is 0.025, as 0.5 to 0.475 shows. 0.89 would reach 0.915 and is held at 0.9; 0.11
    // would drop to 0.085 and is held at 0.1.
    EXPECT_DOUBLE_EQ(SplitView::incremented(0.89), 0.9);
    EXPECT_DOUBLE_EQ(SplitView::incremented(0.9), 0.9);
    EXPECT_DOUBLE_EQ(SplitView::decremented(0.11), 0.1);
    EXPECT_DOUBLE_EQ(SplitView::decremented(0.5), 0.475);
    EXPECT_EQ(SplitView::valueText(0.333), QStringLiteral("33%"));
}

TEST(SplitView, CodedFormHasExactlyOneKey)
{
    EXPECT_EQ(toJson(SplitViewDirection::vertical).dump(), R"({"vertical":{}})");
    // Only the known direction names count as keys, so an extra unknown one does not make the
    // object invalid.
    EXPECT_EQ(splitViewDirectionFromJson(nlohmann::ordered_json::parse(R"({"horizontal":{},"other":1})")),
              SplitViewDirection::horizontal);
    for (const char *bad : {"{}", R"({"horizontal":{},"vertical":{}})", "[]"}) {
        try {
            splitViewDirectionFromJson(nlohmann::ordered_json::parse(bad));
            // Reached only when the call returns without throwing, which would otherwise pass
            // unnoticed.
            ADD_FAILURE() << bad;
        } catch (const DecodingError &error) {
            EXPECT_STREQ(error.what(), "Invalid number of keys found, expected one.");
        }
    }
}

// An open view with a minimum pane size of 40 and a record of each split it reports. The panes are
// declared before the view because members are initialised in that order and the view's
// initialiser takes them. The signal is connected before the resize and show, so a report caused
// by mere layout would land in the record too.
struct Shown {
    QWidget *top = new QWidget;
    QWidget *bottom = new QWidget;
    SplitView view{SplitViewDirection::vertical, 0.5, Qt::red, 40, QSizeF(1, 1), top, bottom};
    std::vector<double> reported;
    Shown()
    {
        QObject::connect(&view, &SplitView::splitChanged, [this](double s) { reported.push_back(s); });
        view.resize(300, 400);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
};

TEST(SplitView, DraggingTheDividerMovesTheSplitOnlyPastTenPointsAndWithinTheMinimum)
{
    Shown shown;
    // 400 * 0.5 - 0.5 = 199.5 is cut to 199. The trailing pane starts at 199.5, which lands on
    // pixel row 200.
    EXPECT_EQ(shown.top->geometry(), QRect(0, 0, 300, 199));
    EXPECT_EQ(shown.bottom->geometry().top(), 200);
    QWidget *divider = shown.view.divider();
    const QPoint centre = divider->rect().center();
    // The divider moves with the split, so the press is kept in the view's coordinates, where the
    // expected split is measured.
    const int pressY = divider->mapTo(&shown.view, centre).y();
    QTest::mousePress(divider, Qt::LeftButton, {}, centre);
    QTest::mouseMove(divider, centre + QPoint(0, 9));
    EXPECT_TRUE(shown.reported.empty()) << "less than 10 points from the press";
    QTest::mouseMove(divider, centre + QPoint(0, 40));
    ASSERT_EQ(shown.reported.size(), 1u);
    EXPECT_NEAR(shown.view.split(), (pressY + 40) / 400.0, 1e-9);
    // The target is mapped again for each move because the divider has shifted since the last one.
    // Both targets lie outside the view, so the minimum of 40 decides: 40 / 400 and 360 / 400.
    QTest::mouseMove(divider, divider->mapFrom(&shown.view, QPoint(150, -100)));
    EXPECT_DOUBLE_EQ(shown.view.split(), 0.1);
    QTest::mouseMove(divider, divider->mapFrom(&shown.view, QPoint(150, 900)));
    EXPECT_DOUBLE_EQ(shown.view.split(), 0.9);
    QTest::mouseRelease(divider, Qt::LeftButton, {}, divider->mapFrom(&shown.view, QPoint(150, 900)));
    EXPECT_EQ(shown.bottom->geometry().bottom(), 399);
    EXPECT_DOUBLE_EQ(shown.reported.back(), 0.9);

    // A host's own value is laid out and not reported back.
    const size_t count = shown.reported.size();
    shown.view.setSplit(0.25);
    // 400 * 0.25 - 0.5 = 99.5, cut to 99.
    EXPECT_EQ(shown.top->height(), 99);
    EXPECT_EQ(shown.reported.size(), count);
}

TEST(SplitView, TheDividerIsAnAdjustableAccessibleValue)
{
    Shown shown;
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(shown.view.divider());
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Vertical split divider"));
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("50%"));
    QAccessibleValueInterface *value = accessible->valueInterface();
    ASSERT_NE(value, nullptr);
    // Asking for 1.0 moves the split by a single step, from 0.5 to 0.525, not to the value itself.
    value->setCurrentValue(1.0);
    EXPECT_DOUBLE_EQ(shown.view.split(), 0.525);
    accessible->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_DOUBLE_EQ(shown.view.split(), 0.5);
    // Both accessibility changes count as the user's and are reported, unlike a call to setSplit.
    EXPECT_EQ(shown.reported.size(), 2u);
    EXPECT_EQ(shown.top->accessibleName(), QStringLiteral("Top pane"));
    EXPECT_EQ(shown.bottom->accessibleName(), QStringLiteral("Bottom pane"));
}

} // namespace
} // namespace vorn
