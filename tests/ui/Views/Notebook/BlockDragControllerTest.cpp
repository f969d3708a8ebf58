/*
 * Drives the drag, list and scroll widgets of the notebook with hand-made pointer positions and
 * events, and checks the geometry and state they report. The first tests call static functions
 * that turn plain numbers into a drag card, an icon name, an auto-scroll step or column previews.
 * Most later tests show widgets on screen and wait until they are exposed before sending events. A
 * drag runs as begin, position update, auto-scroll update, ticks and cleanup, and the auto-scroll
 * step comes from the last position given, so that order matters. Expected rectangles are in the
 * coordinates of the page under the drag.
 */
#include "Views/Notebook/Shared/BlockDragController.h"
#include "Views/Notebook/Shared/NonRecyclingCollectionView.h"
#include "Views/Notebook/Shared/PassthroughScrollView.h"
#include "Views/Dashboard/DashboardDragHandle.h"
#include "Views/Dashboard/NotebookDragVisuals.h"

#include "Models/NotebookBlock.h"
#include "Shared/Palette.h"

#include "support/TestSupport.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(NotebookDragVisuals, AutoScrollStepGrowsLinearlyInsideTheEdgeZones)
{
    // The step is the depth into the zone divided by 90, times 36, negative at the top. At y = 45
    // that is -(90 - 45) / 90 * 36 = -18. The lower zone starts at 500 - 90 = 410, where the step
    // is still 0. Outside the view the step keeps growing: y = 545 lies 135 past 410 and gives 54.
    struct Case {
        double y, expected;
    };
    // A 500-point view, zone 90, speed 36.
    const Case cases[] = {{0, -36}, {45, -18}, {-45, -54}, {89, -0.4}, {90, 0}, {250, 0}, {410, 0}, {455, 18}, {545, 54}};
    // The x of 7 is arbitrary, as the expected values depend on y alone.
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(NotebookDragVisuals::autoScrollDelta(QPointF(7, c.y), 500, 90, 36), c.expected) << c.y;
}

TEST(NotebookDragVisuals, CardIsPlacedAtTheOriginAndShowsOnlyTheTitleForAnUnknownSymbol)
{
    // Without a size the card falls back to 180 by 36. The 16-point icon is centred in the height,
    // (36 - 16) / 2 = 10, and the title starts at 10 + 16 + 6 = 32 and stops 12 short of the right
    // edge, hence 180 - 32 - 12 = 136.
    const DragCard card = NotebookDragVisuals::dragCard(QStringLiteral("Revenue"), u"terminal", std::nullopt, 1000);
    EXPECT_EQ(card.frame, QRectF(0, 0, 180, 36));
    EXPECT_TRUE(card.icon.has_value());
    EXPECT_EQ(card.iconRect(), QRectF(10, 10, 16, 16));
    EXPECT_EQ(card.titleRect(), QRectF(32, 10, 136, 16));
    EXPECT_EQ(card.zPosition, 1000);

    // A given size replaces the default, and the rows centre again: (80 - 16) / 2 = 32 for the
    // title's y.
    const DragCard bare = NotebookDragVisuals::dragCard(QStringLiteral("Revenue"), u"no.such.symbol", QSizeF(300, 80), 5);
    EXPECT_FALSE(bare.icon.has_value());
    EXPECT_EQ(bare.titleRect().x(), 32) << "the title keeps its place without an icon";
    EXPECT_EQ(bare.titleRect().y(), 32);

    const DragCard longTitle = NotebookDragVisuals::dragCard(QString(200, QLatin1Char('x')), u"terminal", std::nullopt, 0);
    EXPECT_TRUE(longTitle.displayedTitle().endsWith(QChar(0x2026)));
    // Measured with the card's own title font, because the elided width holds for that font alone;
    // 136 is the title width of a default card.
    EXPECT_LE(QFontMetricsF(DragCard::titleFont()).horizontalAdvance(longTitle.displayedTitle()), 136);
}

TEST(NotebookDragVisuals, IconPerBlockKind)
{
    // The flag is true in all four calls, so these names are settled for that value alone.
    EXPECT_EQ(NotebookDragVisuals::dragIconName(NotebookBlockKind::chart, true), QStringLiteral("chart.bar.fill"));
    EXPECT_EQ(NotebookDragVisuals::dragIconName(NotebookBlockKind::text, true), QStringLiteral("doc.text.fill"));
    EXPECT_EQ(NotebookDragVisuals::dragIconName(NotebookBlockKind::singleValue, true), QStringLiteral("numbers.rectangle"));
    EXPECT_EQ(NotebookDragVisuals::dragIconName(NotebookBlockKind::query, true), QStringLiteral("terminal"));
}

TEST(BlockDragController, DivisionPreviewGivesEachColumnTwelvePointsAndItsShareOfTheRest)
{
    // Three halves are normalised to thirds: 12 + (612 - 36) / 3 = 204 each.
    auto shapes = BlockDragController::divisionPreviewShapes({{0.5, false}, {0.5, true}, {0.5, false}}, QRectF(10, 20, 612, 100), 4, 0.75);
    ASSERT_EQ(shapes.size(), 3u);
    // The stroke is this accent with a lowered alpha. QColor::rgb() leaves alpha out, so the
    // comparison further down checks the hue apart from the opacity.
    const QColor accent = Palette::shared().color(NamedColor::controlAccent);
    // The insets shrink a column on both sides: for i = 1 the column spans x 214 to 418 and the
    // shape 218 to 414, with a height of 100 - 1.5 = 98.5.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(shapes[size_t(i)].rect, QRectF(10 + 204 * i, 20, 204, 100).adjusted(4, 0.75, -4, -0.75)) << i;
    // The bool beside each fraction marks the highlighted column: it alone gets a fill, and its
    // stroke has twice the opacity of the others, 0.3 against 0.15.
    EXPECT_FALSE(shapes[0].fill.has_value());
    // QColor stores alpha as an integer, so fractions such as 0.15 come back slightly off and need
    // a tolerance.
    EXPECT_NEAR(shapes[0].stroke.alphaF(), 0.15, 0.005);
    ASSERT_TRUE(shapes[1].fill.has_value());
    EXPECT_NEAR(shapes[1].fill->alphaF(), 0.04, 0.005);
    EXPECT_NEAR(shapes[1].stroke.alphaF(), 0.3, 0.005);
    EXPECT_EQ(shapes[1].stroke.rgb(), accent.rgb());
    EXPECT_EQ(shapes[1].pen().widthF(), 1.5);
    // Qt measures dash patterns in units of the pen width, so 4 / 1.5 and 3 / 1.5 on a 1.5-wide
    // pen draw dashes of 4 points with gaps of 3.
    EXPECT_EQ(shapes[1].pen().dashPattern(), (QList<qreal>{4 / 1.5, 3 / 1.5}));

    // A sum below 1 is kept: the columns leave the row's end free.
    shapes = BlockDragController::divisionPreviewShapes({{0.3, false}, {0.3, false}}, QRectF(0, 0, 624, 50), 0, 0);
    ASSERT_EQ(shapes.size(), 2u);
    // Two columns take 2 * 12 = 24 of the 624 first, which leaves 600 to share. Each is then 12 +
    // 180 = 192 wide, the second ends at 384, and 240 points stay free.
    EXPECT_DOUBLE_EQ(shapes[0].rect.width(), 12 + 600 * 0.3);
    EXPECT_DOUBLE_EQ(shapes[1].rect.right(), 2 * (12 + 600 * 0.3));
    // With no columns there is no sum to normalise by, and the result is simply empty.
    EXPECT_TRUE(BlockDragController::divisionPreviewShapes({}, QRectF(0, 0, 100, 10), 4, 0.75).empty());
}

// A list of a given content height in a scroll view 500 points high.
struct ScrollFixture {
    // Members are initialised in declaration order, so the page must stand before the scroll area
    // that takes it as parent. The page owns the scroll area, which in turn owns the document once
    // setWidget has run.
    QWidget page;
    QScrollArea *scroll = new QScrollArea(&page);
    QWidget *document = new QWidget;

    explicit ScrollFixture(int documentHeight)
    {
        page.resize(400, 600);
        scroll->setGeometry(0, 50, 400, 500);
        // A frame would eat into the 500-point viewport. Without one the scroll range is the
        // document height minus 500, so 2000 gives a maximum of 1500, which the auto-scroll test
        // relies on.
        scroll->setFrameShape(QFrame::NoFrame);
        // The width stays 20 below the view's, leaving room for a vertical scroll bar so that a
        // horizontal one need not appear and cost height.
        document->setFixedSize(380, documentHeight);
        scroll->setWidget(document);
        page.show();
        // EXPECT and not ASSERT, because a fatal assertion returns from the function and
        // GoogleTest does not allow that in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&page));
    }
    // The controller takes pointer positions in global coordinates, while the tests think in page
    // coordinates. Mapping here keeps the expected numbers independent of where the window lands
    // on the desktop.
    QPointF global(QPointF inPage) const { return page.mapToGlobal(inPage); }
};

TEST(BlockDragController, CardFollowsThePointerAndCleanupLeavesItIdle)
{
    ScrollFixture fixture(2000);
    NotebookBlock block(QUuid::createUuid(), NotebookBlockKind::singleValue, 0);
    BlockDragController drag;
    drag.cleanup(); // idle: nothing happens
    EXPECT_FALSE(drag.isDragging());

    // The index 2 is only carried along and read back; it need not match the block's own position,
    // which is 0 here.
    drag.beginDrag(2, block, fixture.global({100, 200}), &fixture.page, fixture.document);
    EXPECT_TRUE(drag.isDragging());
    EXPECT_EQ(drag.dragSourceIndex(), 2);
    ASSERT_TRUE(drag.dragSnapshot().has_value());
    EXPECT_EQ(drag.dragSnapshot()->title, QStringLiteral("Single Value")) << "an untitled block shows its kind";
    // With no source frame the card is placed beside the pointer: 4 points to its right and
    // centred on its height, so (100, 200) gives (100 + 4, 200 - 36 / 2).
    EXPECT_EQ(drag.dragSnapshot()->frame, QRectF(104, 182, 180, 36));
    ASSERT_NE(drag.overlay(), nullptr);
    // The overlay lies under the pointer during the drag; without this attribute it would receive
    // the mouse events meant for the widgets below it.
    EXPECT_TRUE(drag.overlay()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The dimmed area is the whole document mapped into the page, not clipped to the 500 visible
    // points: it starts at the scroll area's y of 50 and is 2000 high.
    EXPECT_EQ(drag.overlay()->dimRect(), QRectF(0, 50, 380, 2000));

    drag.updateSnapshotPosition(fixture.global({150, 260}), &fixture.page);
    EXPECT_EQ(drag.lastDragPoint(), QPointF(150, 260));
    EXPECT_EQ(drag.dragSnapshot()->frame.topLeft(), QPointF(154, 242));

    drag.cleanup();
    EXPECT_FALSE(drag.isDragging());
    EXPECT_FALSE(drag.dragSourceIndex().has_value());
    EXPECT_EQ(drag.overlay(), nullptr);
    // The last point is reset too, so a later drag cannot start from a stale position.
    EXPECT_EQ(drag.lastDragPoint(), QPointF(0, 0));

    // A frame gives the card its size and place, and the pointer keeps its offset in it.
    block.setTitle(QStringLiteral("Orders"));
    // The pointer sits (20, 30) inside the frame, and that offset is kept from here on: moving to
    // (130, 150) puts the corner at (110, 120). The document may be null.
    drag.beginDrag(0, block, fixture.global({120, 130}), &fixture.page, nullptr, QRectF(100, 100, 240, 120));
    EXPECT_EQ(drag.dragSnapshot()->frame, QRectF(100, 100, 240, 120));
    EXPECT_EQ(drag.dragSnapshot()->title, QStringLiteral("Orders"));
    drag.updateSnapshotPosition(fixture.global({130, 150}), &fixture.page);
    EXPECT_EQ(drag.dragSnapshot()->frame.topLeft(), QPointF(110, 120));
    drag.cleanup();
}

TEST(BlockDragController, AutoScrollStepsNearTheEdgesAndStopsAtTheDocumentsEnds)
{
    ScrollFixture fixture(2000);
    NotebookBlock block(QUuid::createUuid(), NotebookBlockKind::text, 0);
    BlockDragController drag;
    int ticks = 0;
    drag.beginDrag(0, block, fixture.global({100, 300}), &fixture.page, fixture.document);

    // 89 points below the scroll view's top: a step of 0.4, too small to scroll.
    drag.updateSnapshotPosition(fixture.global({100, 50 + 89}), &fixture.page);
    // The call takes no pointer position. It works from the last updateSnapshotPosition, which
    // therefore has to come first.
    drag.updateAutoScroll(fixture.scroll, &fixture.page, [&] { ++ticks; });
    EXPECT_FALSE(drag.isAutoScrolling());

    // Near the bottom: 18 points a tick, down to the document's end.
    drag.updateSnapshotPosition(fixture.global({100, 50 + 455}), &fixture.page);
    drag.updateAutoScroll(fixture.scroll, &fixture.page, [&] { ++ticks; });
    EXPECT_TRUE(drag.isAutoScrolling());
    EXPECT_DOUBLE_EQ(drag.autoScrollStep(), 18);
    // Ticking by hand gives an exact first step, since no events have run since scrolling started.
    // The callback fires along with it, once.
    drag.handleAutoScrollTick();
    EXPECT_EQ(fixture.scroll->verticalScrollBar()->value(), 18);
    EXPECT_EQ(ticks, 1);
    // From here the controller ticks by itself while events are pumped. The distance 1500 is no
    // multiple of 18, so the last step is cut short at the end of the range.
    EXPECT_TRUE(test::pumpUntil([&] { return fixture.scroll->verticalScrollBar()->value() == 1500; }));

    // 45 points above the top edge: 54 points a tick upwards, down to 0.
    drag.updateSnapshotPosition(fixture.global({100, 50 - 45}), &fixture.page);
    drag.updateAutoScroll(fixture.scroll, &fixture.page, [&] { ++ticks; });
    // A new update replaces the step of a scroll already under way, so direction can flip without
    // a stop: (45 + 90) / 90 * 36 = 54 upwards.
    EXPECT_DOUBLE_EQ(drag.autoScrollStep(), -54);
    drag.handleAutoScrollTick();
    EXPECT_EQ(fixture.scroll->verticalScrollBar()->value(), 1500 - 54);
    // Likewise 1446 is no multiple of 54, and the bar must come to rest at exactly 0.
    EXPECT_TRUE(test::pumpUntil([&] { return fixture.scroll->verticalScrollBar()->value() == 0; }));

    // Back in the middle: scrolling stops.
    drag.updateSnapshotPosition(fixture.global({100, 300}), &fixture.page);
    drag.updateAutoScroll(fixture.scroll, &fixture.page, [&] { ++ticks; });
    EXPECT_FALSE(drag.isAutoScrolling());
    drag.cleanup();
}

TEST(BlockDragController, ShortDocumentDoesNotScrollAndFractionalStepsAddUp)
{
    ScrollFixture shortList(300);
    NotebookBlock block(QUuid::createUuid(), NotebookBlockKind::chart, 0);
    BlockDragController drag;
    drag.beginDrag(0, block, shortList.global({100, 540}), &shortList.page, nullptr);
    drag.updateSnapshotPosition(shortList.global({100, 540}), &shortList.page);
    drag.updateAutoScroll(shortList.scroll, nullptr, nullptr); // the scroll view's parent is the page
    // Page y 540 is 490 in the view, 80 into the lower zone, a step of 32. Scrolling counts as
    // running on the pointer's position alone, even though a 300-point document has no range and
    // the tick moves nothing.
    ASSERT_TRUE(drag.isAutoScrolling());
    drag.handleAutoScrollTick();
    EXPECT_EQ(shortList.scroll->verticalScrollBar()->value(), 0);
    drag.cleanup();

    ScrollFixture longList(2000);
    // The same controller serves a second drag, which works because cleanup ended the first one.
    drag.beginDrag(0, block, longList.global({100, 50 + 500 - 89 + 0.0}), &longList.page, nullptr);
    drag.updateSnapshotPosition(longList.global({100, 50 + 500 - 80}), &longList.page); // step 4
    drag.updateAutoScroll(longList.scroll, &longList.page, nullptr);
    // No events are pumped between the two updates, so no tick of 4 points gets in before the
    // slower step takes over.
    ASSERT_DOUBLE_EQ(drag.autoScrollStep(), 4);
    drag.updateSnapshotPosition(longList.global({100, 50 + 500 - 88}), &longList.page); // 0.8 a tick
    drag.updateAutoScroll(longList.scroll, &longList.page, nullptr);
    // Five steps of 0.8 make 4. Dropping the fraction at each tick would leave the bar at 0, and
    // rounding each step would bring it to 5.
    for (int i = 0; i < 5; ++i)
        drag.handleAutoScrollTick();
    EXPECT_EQ(longList.scroll->verticalScrollBar()->value(), 4) << "steps below a point still add up";
    drag.cleanup();
}

TEST(NonRecyclingCollectionView, KeepsEveryItemWidgetWhileScrollingAndMoving)
{
    NonRecyclingCollectionView list;
    list.resize(300, 200);
    auto *header = new QWidget;
    header->setFixedHeight(40);
    list.setHeaderView(header);
    // A QPointer turns null when its widget is destroyed, which is how the test notices an item
    // that was not kept.
    std::vector<QPointer<QWidget>> items;
    for (int i = 0; i < 20; ++i) {
        auto *item = new QWidget;
        item->setFixedHeight(100);
        items.emplace_back(item);
        list.insertItem(i, item);
    }
    list.setTopContentInset(52);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // At the far end the first items are well out of the 200-point view, the moment at which a
    // recycling list would let go of their widgets.
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    list.moveItem(0, 19);
    QCoreApplication::processEvents();
    for (const auto &item : items)
        EXPECT_FALSE(item.isNull());
    // The target index counts in the finished order: the first item ends up at 19 and the others
    // move up by one.
    EXPECT_EQ(list.item(19), items[0].data());
    EXPECT_EQ(list.item(0), items[1].data());
    EXPECT_EQ(header->geometry().top(), 52) << "the header starts below the inset";
    // The visible rectangle covers the entire canvas, not the 200-point viewport, so no item ever
    // counts as scrolled out.
    EXPECT_EQ(list.visibleRect(), list.canvas()->rect());
    // A lower bound of 52 + 40 + 2000 = 2092, which leaves room for spacing between items.
    EXPECT_GE(list.visibleRect().height(), 52 + 40 + 20 * 100);
}

TEST(NonRecyclingCollectionView, ItemsByKeyKeepTheirWidgetsAcrossReorderingAndGoWithTheirKey)
{
    NonRecyclingCollectionView list;
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid(), c = QUuid::createUuid();
    int made = 0;
    // Counts the widgets built. They are made without a parent, and the list takes them over.
    const auto make = [&](const QUuid &) {
        ++made;
        return new QWidget;
    };
    list.setItems({a, b, c}, make);
    QPointer<QWidget> itemA = list.itemForKey(a), itemB = list.itemForKey(b), itemC = list.itemForKey(c);
    const QUuid d = QUuid::createUuid();
    // One call reorders a and c, drops b and adds d. The factory runs for d alone, so the count
    // goes from 3 to 4.
    list.setItems({c, d, a}, make);
    EXPECT_EQ(made, 4);
    // No events have run since setItems, so the dropped widget is already destroyed when the call
    // returns.
    EXPECT_TRUE(itemB.isNull()) << "a key no longer listed takes its widget along";
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.item(0), itemC.data());
    EXPECT_EQ(list.item(1), list.itemForKey(d));
    EXPECT_EQ(list.item(2), itemA.data());
    EXPECT_EQ(list.itemForKey(b), nullptr);
}

// The callbacks of one handle's gestures, in order.
struct HandleRecorder {
    std::vector<QString> calls;
    // The callbacks hold a pointer to this recorder, so it must stay where it is while the handle
    // can still call them.
    void attach(DashboardDragHandle &handle)
    {
        handle.onDragBegan = [this](const QMouseEvent &) { calls.push_back(QStringLiteral("began")); };
        handle.onDragMoved = [this](const QMouseEvent &) { calls.push_back(QStringLiteral("moved")); };
        handle.onDragEnded = [this](const QMouseEvent &) { calls.push_back(QStringLiteral("ended")); };
        handle.onDragCancelled = [this] { calls.push_back(QStringLiteral("cancelled")); };
    }
};

TEST(DashboardDragHandle, GestureBeyondTheHandleEndsOnceAndOtherInputCancels)
{
    QWidget item;
    item.resize(400, 300);
    auto *handle = new DashboardDragHandle(&item);
    handle->setGeometry(0, 0, 20, 20);
    // A sibling of the handle. Events sent to it show that the handle follows a gesture beyond its
    // own bounds.
    auto *elsewhere = new QWidget(&item);
    elsewhere->setGeometry(100, 100, 200, 150);
    item.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&item));
    EXPECT_EQ(handle->cursor().shape(), Qt::OpenHandCursor);
    EXPECT_EQ(handle->imageView()->accessibleDescription(), QStringLiteral("Drag to reorder"));

    HandleRecorder recorded;
    recorded.attach(*handle);
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_TRUE(handle->isDragging());
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::ClosedHandCursor);
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, QPoint(12, 12)); // no second start
    QMouseEvent move(QEvent::MouseMove, QPointF(150, 150), elsewhere->mapToGlobal(QPointF(50, 50)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(elsewhere, &move);
    // The release reaches the monitor first and then the handle itself: one drop.
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, QPoint(150, 150));
    EXPECT_FALSE(handle->isDragging());
    // Override cursors form an application-wide stack. Null here shows that the press was undone
    // exactly; a second push by the repeated press would have left one behind.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(recorded.calls.front(), QStringLiteral("began"));
    EXPECT_EQ(std::count(recorded.calls.begin(), recorded.calls.end(), QStringLiteral("began")), 1);
    // At least one, since the simulated release may bring pointer moves of its own.
    EXPECT_GE(std::count(recorded.calls.begin(), recorded.calls.end(), QStringLiteral("moved")), 1);
    EXPECT_EQ(std::count(recorded.calls.begin(), recorded.calls.end(), QStringLiteral("ended")), 1);
    EXPECT_EQ(recorded.calls.back(), QStringLiteral("ended"));

    // A wheel, a right click or a middle click during a drag cancels it; hiding the item too.
    const std::vector<std::function<void()>> cancellers{
        [&] {
            QWheelEvent wheel(QPointF(5, 5), elsewhere->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::LeftButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(elsewhere, &wheel);
        },
        // Released again: a button QTest still holds makes later tests' clicks two-button ones.
        [&] {
            QTest::mousePress(elsewhere, Qt::RightButton);
            QTest::mouseRelease(elsewhere, Qt::RightButton);
        },
        [&] {
            QTest::mousePress(elsewhere, Qt::MiddleButton);
            QTest::mouseRelease(elsewhere, Qt::MiddleButton);
        },
        [&] { handle->hide(); },
    };
    // Each round starts a fresh drag, interrupts it and then releases the left button. The late
    // release must add no "ended" after "cancelled".
    for (size_t i = 0; i < cancellers.size(); ++i) {
        handle->show();
        recorded.calls.clear();
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        cancellers[i]();
        EXPECT_FALSE(handle->isDragging()) << i;
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << i;
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        std::erase(recorded.calls, QStringLiteral("moved")); // the test's pointer moves on its way
        EXPECT_EQ(recorded.calls, (std::vector<QString>{"began", "cancelled"})) << i;
    }
}

TEST(PassthroughScrollView, PassesTheWheelOnWhenDisabledOrWhenTheContentFits)
{
    struct Case {
        int contentHeight;
        bool enabled;
        bool passesOn;
    };
    // The view is 300 high. The pair 301 and 302 marks the boundary, and the last two rows show
    // that the flag alone decides for content far too tall.
    const Case cases[] = {{301, true, true}, {302, true, false}, {300, true, true}, {1000, false, true}, {1000, true, false}};
    for (const Case &c : cases) {
        QWidget list;
        list.resize(300, 400);
        auto *text = new PassthroughScrollView(&list);
        // With no frame and no scroll bars the viewport is exactly 300 by 300, so the content
        // height alone decides whether it fits.
        text->setFrameShape(QFrame::NoFrame);
        text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        text->setGeometry(0, 0, 300, 300);
        auto *content = new QWidget;
        content->setFixedSize(300, c.contentHeight);
        text->setWidget(content);
        text->setScrollingEnabled(c.enabled);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
        // Content one point taller than the view still fits.
        const bool scrolls = c.contentHeight > 301 && c.enabled;
        EXPECT_EQ(text->scrollsItself(), scrolls) << c.contentHeight;
        const QPointF at(150, 150);
        // A negative angle scrolls down. The bar starts at 0, so an upward turn would move nothing
        // even in a view that scrolls.
        QWheelEvent wheel(at, text->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(text->viewport(), &wheel);
        // An ignored wheel event goes on to the parent (as the window system's events do).
        EXPECT_EQ(wheel.isAccepted(), !c.passesOn) << c.contentHeight << " enabled " << c.enabled;
        // Only "moved at all" is checked, because content of 302 can travel no more than 2 points.
        EXPECT_EQ(text->verticalScrollBar()->value() > 0, !c.passesOn) << c.contentHeight;
    }
}

} // namespace
} // namespace vorn
