#include "Views/Canvas/CanvasView.h"

#include "CanvasTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>

namespace vorn {
namespace {

using test::link;
using test::tableCard;

struct RecordingDelegate final : CanvasViewDelegate {
    void canvasDidChangeSelection(const QSet<QUuid> &) override { ++selectionChanges; }
    void canvasDidChangeZoom() override { ++zoomChanges; }
    void canvasDidFinishDraggingNode() override { ++finishedDrags; }
    void canvasDidDoubleClickNode(const CanvasNode &node) override { doubleClicked.append(node.id); }

    int selectionChanges = 0;
    int zoomChanges = 0;
    int finishedDrags = 0;
    QList<QUuid> doubleClicked;
};

// Two cards side by side at zoom 1 on an 800 × 600 canvas, a link from a.b_id to b.id; the
// link's vertical run lies at x 440 between y 122 and 150 (canvas, y up).
class CanvasViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        a = tableCard("a", {100, 100}, {"id", "b_id"});
        b = tableCard("b", {500, 100}, {"id", "name"});
        edge = link(a, "b_id", b, "id");
        CanvasDocument document{{a, b}, {edge}, {}};
        document.viewport.zoomLevel = 1;
        view.resize(800, 600);
        view.setDocument(document);
        view.delegate = &delegate;
    }

    // The widget point of a canvas point.
    QPointF at(QPointF canvasPoint) const { return view.widgetPointOfCanvas(canvasPoint); }
    QPointF centre(const CanvasNode &node) const { return at(node.frame().center()); }
    const CanvasNode &node(const QUuid &id) const
    {
        for (const CanvasNode &n : view.document().nodes)
            if (n.id == id)
                return n;
        throw std::logic_error("no such node");
    }

    void mouse(QEvent::Type type, QPointF point, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
        QMouseEvent event(type, point, view.mapToGlobal(point), button, held, modifiers);
        QApplication::sendEvent(&view, &event);
    }
    void click(QPointF point, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        mouse(QEvent::MouseButtonPress, point, modifiers);
        mouse(QEvent::MouseButtonRelease, point, modifiers);
    }
    void drag(QPointF from, QPointF to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        mouse(QEvent::MouseButtonPress, from, modifiers);
        mouse(QEvent::MouseMove, (from + to) / 2, modifiers);
        mouse(QEvent::MouseMove, to, modifiers);
        mouse(QEvent::MouseButtonRelease, to, modifiers);
    }
    void hover(QPointF point)
    {
        QMouseEvent event(QEvent::MouseMove, point, view.mapToGlobal(point), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
    }
    void key(int code)
    {
        QKeyEvent event(QEvent::KeyPress, code, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
    }

    CanvasView view;
    RecordingDelegate delegate;
    CanvasNode a, b;
    CanvasEdge edge;
};

TEST_F(CanvasViewTest, APlainClickSelectsRaisesAndStillFinishesADrag)
{
    click(centre(b));
    EXPECT_EQ(view.selectedNodeIds(), QSet<QUuid>{b.id});
    EXPECT_EQ(node(b.id).zIndex, 1);
    EXPECT_EQ(node(b.id).position, b.position);
    EXPECT_EQ(delegate.finishedDrags, 1);
    EXPECT_GE(delegate.selectionChanges, 1);
    EXPECT_TRUE(view.isDashTimerRunning());

    // A press on the link picks it and lets the cards go.
    click(at({440, 136}));
    EXPECT_TRUE(view.selectedNodeIds().isEmpty());
    EXPECT_EQ(view.selectedEdgeIds(), QSet<QUuid>{edge.id});
    EXPECT_FALSE(view.isDashTimerRunning());
    EXPECT_EQ(view.dashPhase(), 0);
    EXPECT_EQ(delegate.finishedDrags, 1);
}

TEST_F(CanvasViewTest, DraggingMovesOnlyTheCardUnderThePointerByCanvasUnits)
{
    CanvasDocument document = view.document();
    document.viewport.zoomLevel = 0.5;
    view.setDocument(document);
    // A band over both cards selects both.
    drag(at({50, 50}), at({900, 300}));
    ASSERT_EQ(view.selectedNodeIds(), (QSet<QUuid>{a.id, b.id}));
    delegate.finishedDrags = 0;

    // 30 right and 20 up on the widget are 60 and 40 canvas units at zoom 0.5.
    drag(centre(a), centre(a) + QPointF(30, -20));
    EXPECT_EQ(node(a.id).position, QPointF(160, 140));
    EXPECT_EQ(node(b.id).position, b.position);
    EXPECT_EQ(view.selectedNodeIds(), (QSet<QUuid>{a.id, b.id}));
    EXPECT_EQ(delegate.finishedDrags, 1);
}

TEST_F(CanvasViewTest, CtrlClickTogglesAndADeselectedCardDoesNotMove)
{
    click(centre(a));
    click(centre(b), Qt::ControlModifier);
    EXPECT_EQ(view.selectedNodeIds(), (QSet<QUuid>{a.id, b.id}));
    drag(centre(a), centre(a) + QPointF(40, 0), Qt::ControlModifier);
    EXPECT_EQ(view.selectedNodeIds(), QSet<QUuid>{b.id});
    EXPECT_EQ(node(a.id).position, a.position);
    EXPECT_EQ(delegate.finishedDrags, 3);

    // Ctrl on empty canvas keeps both selections at the press; the empty band at the release
    // empties the card selection only.
    click(centre(b));
    click(at({440, 136}), Qt::ControlModifier);
    EXPECT_EQ(view.selectedEdgeIds(), QSet<QUuid>{edge.id});
    click(at({50, 400}), Qt::ControlModifier);
    EXPECT_TRUE(view.selectedNodeIds().isEmpty());
    EXPECT_EQ(view.selectedEdgeIds(), QSet<QUuid>{edge.id});
}

TEST_F(CanvasViewTest, ARubberBandSelectsAndDeleteRemovesCardsWithTheirLinks)
{
    drag(at({10, 10}), at({450, 300}));
    EXPECT_EQ(view.selectedNodeIds(), QSet<QUuid>{a.id});

    key(Qt::Key_Delete);
    ASSERT_EQ(view.document().nodes.size(), 1);
    EXPECT_EQ(view.document().nodes.front().id, b.id);
    EXPECT_TRUE(view.document().edges.isEmpty());
    EXPECT_TRUE(view.selectedNodeIds().isEmpty());
    EXPECT_FALSE(view.isDashTimerRunning());

    // With only a link selected, Backspace deselects it and removes nothing.
    CanvasDocument document{{a, b}, {edge}, view.document().viewport};
    view.setDocument(document);
    click(at({440, 136}));
    key(Qt::Key_Backspace);
    EXPECT_EQ(view.document().nodes.size(), 2);
    EXPECT_EQ(view.document().edges.size(), 1);
    EXPECT_TRUE(view.selectedEdgeIds().isEmpty());
}

TEST_F(CanvasViewTest, ADoubleClickOpensWithoutASecondDragAndLinkDragsShiftTheRun)
{
    mouse(QEvent::MouseButtonPress, centre(a));
    mouse(QEvent::MouseButtonRelease, centre(a));
    mouse(QEvent::MouseButtonDblClick, centre(a));
    mouse(QEvent::MouseMove, centre(a) + QPointF(50, 0));
    mouse(QEvent::MouseButtonRelease, centre(a) + QPointF(50, 0));
    EXPECT_EQ(delegate.doubleClicked, QList<QUuid>{a.id});
    EXPECT_EQ(delegate.finishedDrags, 1);
    EXPECT_EQ(node(a.id).position, a.position);

    drag(at({440, 136}), at({460, 136}));
    EXPECT_EQ(view.document().edges.front().midXOffset, 20);
    EXPECT_EQ(delegate.finishedDrags, 1);
}

TEST_F(CanvasViewTest, AltOrShiftDragPansByThePointerAtAnyZoom)
{
    CanvasDocument document = view.document();
    document.viewport.zoomLevel = 0.5;
    view.setDocument(document);
    drag(QPointF(700, 100), QPointF(730, 140), Qt::AltModifier);
    EXPECT_EQ(view.document().viewport.offset, QPointF(30, -40));
    drag(QPointF(700, 100), QPointF(690, 100), Qt::ShiftModifier);
    EXPECT_EQ(view.document().viewport.offset, QPointF(20, -40));
    EXPECT_EQ(view.document().viewport.zoomLevel, 0.5);
}

TEST_F(CanvasViewTest, WheelStepsZoomAroundThePointerAndPixelScrollsPan)
{
    const QPointF pointer = at({240, 156});
    const auto wheel = [&](QPoint pixels, QPoint angle, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(pointer, view.mapToGlobal(pointer), pixels, angle, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &event);
    };
    wheel({}, {0, 120}, Qt::NoModifier);
    EXPECT_DOUBLE_EQ(view.document().viewport.zoomLevel, 1 + 15 * 0.008);
    EXPECT_EQ(delegate.zoomChanges, 1);
    const QPointF under = view.document().viewport.canvasPoint(view.viewPoint(pointer));
    EXPECT_NEAR(under.x(), 240, 1e-9);
    EXPECT_NEAR(under.y(), 156, 1e-9);

    const QPointF offset = view.document().viewport.offset;
    wheel({6, 10}, {}, Qt::NoModifier);
    EXPECT_EQ(view.document().viewport.offset, offset + QPointF(6, -10));
    EXPECT_EQ(delegate.zoomChanges, 1);

    wheel({0, -25}, {}, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(view.document().viewport.zoomLevel, 1 + 15 * 0.008 - 25 * 0.008);
    EXPECT_EQ(delegate.zoomChanges, 2);
}

TEST_F(CanvasViewTest, ZoomButtonsClampAndResetKeepsTheCentre)
{
    for (int i = 0; i < 20; ++i)
        view.zoomIn();
    EXPECT_EQ(view.document().viewport.zoomLevel, 4);
    const QPointF centre = view.document().viewport.canvasPoint(view.viewPoint(QPointF(400, 300)));
    view.resetZoom();
    EXPECT_EQ(view.document().viewport.zoomLevel, 1);
    const QPointF after = view.document().viewport.canvasPoint(view.viewPoint(QPointF(400, 300)));
    EXPECT_NEAR(after.x(), centre.x(), 1e-9);
    EXPECT_NEAR(after.y(), centre.y(), 1e-9);
    EXPECT_EQ(delegate.zoomChanges, 0);
}

// A card of three rows at the origin is 140 high: rows start at y 92 and end at 8.
TEST(CanvasViewHoverTest, TheHoveredRowFollowsTheRowsBelowTheHeader)
{
    const CanvasNode card = tableCard("t", {0, 0}, {"a", "b", "c"});
    const struct {
        double y;
        std::optional<int> row;
    } cases[] = {{139, std::nullopt}, {92, std::nullopt}, {91.9, 0}, {64.1, 0}, {64, 1}, {8.1, 2}, {7.9, std::nullopt}, {0, std::nullopt}};
    for (const auto &c : cases)
        EXPECT_EQ(CanvasView::hoveredRow(card, {10, c.y}), c.row) << c.y;
}

TEST_F(CanvasViewTest, HoverFollowsTheLaterCardOfAnOverlapAndClearsOnLeave)
{
    CanvasNode later = tableCard("later", {150, 100}, {"x", "y"});
    later.zIndex = -1;
    view.setDocument(CanvasDocument{{a, later}, {}, view.document().viewport});
    hover(at({200, 150}));
    EXPECT_EQ(view.hoveredNodeId(), later.id);
    EXPECT_EQ(view.hoveredColumnIndex(), 0);
    hover(at({200, 200}));
    EXPECT_EQ(view.hoveredColumnIndex(), std::nullopt);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&view, &leave);
    EXPECT_EQ(view.hoveredNodeId(), std::nullopt);
}

// Only what reaches the widget is drawn, and all of it: a pan by whole pixels shows the same
// pixels shifted, for a card cut by the edge, a link whose cards are off screen but whose runs
// cross the view, and a shadow whose card lies just past the edge.
TEST_F(CanvasViewTest, APannedViewShowsTheSamePixelsShifted)
{
    const auto render = [&](QPointF offset) {
        CanvasDocument document = view.document();
        document.viewport.offset = offset;
        view.setDocument(document);
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        view.render(&image);
        return image;
    };
    const QImage still = render({0, 0});
    // View offsets (y up): cut through card a and the link; card a off screen left with its
    // link's first run and vertical run on screen; only card a's shadow inside the top edge.
    for (const QPoint offset : {QPoint(-240, 0), QPoint(-400, 0), QPoint(0, 503)}) {
        const QImage panned = render(offset);
        // A view point moves by the offset; a widget row by its opposite.
        const int dx = offset.x(), dy = -offset.y();
        int differing = 0;
        for (int y = std::max(0, dy); y < std::min(still.height(), still.height() + dy); ++y)
            for (int x = std::max(0, dx); x < std::min(still.width(), still.width() + dx); ++x)
                differing += panned.pixel(x, y) != still.pixel(x - dx, y - dy);
        EXPECT_EQ(differing, 0) << offset.x() << ", " << offset.y();
    }
}

} // namespace
} // namespace vorn
