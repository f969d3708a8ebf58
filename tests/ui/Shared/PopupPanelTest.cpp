#include "Shared/PopupPanel.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

namespace vorn {
namespace {

// Where a pop-up was put: the offscreen platform draws a frame around every window, which a
// pop-up on a desktop does not have.
QRect placedFrame(const QWidget *popup)
{
    const QMargins frame = popup->windowHandle() ? popup->windowHandle()->frameMargins() : QMargins();
    return QRect(popup->geometry().topLeft() - QPoint(frame.left(), frame.top()), popup->size());
}

std::string describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// A column of `rows` labelled rows, 30 high each, 150 wide (narrower than a window made to
// fit its content is at least).
QWidget *rowsContent(int rows)
{
    auto *content = new QWidget;
    content->setFixedWidth(150);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < rows; ++i) {
        auto *row = new QLabel(QStringLiteral("Row %1").arg(i), content);
        row->setObjectName(QStringLiteral("row%1").arg(i));
        row->setFixedHeight(30);
        layout->addWidget(row);
    }
    return content;
}

// A window holding one 80 by 24 button, moved so that the button sits at `corner` of the screen's
// available area (inset by 2).
struct AnchorWindow {
    QWidget window;
    QWidget *button = new QWidget(&window);

    explicit AnchorWindow(Qt::Corner corner)
    {
        window.resize(300, 200);
        const bool right = corner == Qt::TopRightCorner || corner == Qt::BottomRightCorner;
        const bool bottom = corner == Qt::BottomLeftCorner || corner == Qt::BottomRightCorner;
        button->setGeometry(right ? 300 - 80 : 0, bottom ? 200 - 24 : 0, 80, 24);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QRect available = window.screen()->availableGeometry();
        const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
        const QPoint target(right ? available.right() - 2 - onScreen.width() + 1 : available.left() + 2,
                            bottom ? available.bottom() - 2 - onScreen.height() + 1 : available.top() + 2);
        window.move(window.pos() + target - onScreen.topLeft());
        QCoreApplication::processEvents();
    }
    QRect anchor() const { return QRect(button->mapToGlobal(QPoint(0, 0)), button->size()); }
};

} // namespace

// The frame a pop-up gets against an anchor: on its preferred side, else the opposite one, else
// as near as it fits; along the side moved onto the screen; never larger than the screen.
TEST(PopupPanelTest, APopupsFrameFlipsShiftsAndIsCutToTheAvailableArea)
{
    const QRect available(0, 0, 800, 600);
    struct Case {
        const char *what;
        QSize size;
        QRect anchor;
        PopupPlacement placement;
        QRect expected;
    };
    const Case cases[] = {
        {"below, with room", {100, 50}, {10, 10, 80, 20}, {.gap = 4}, {10, 34, 100, 50}},
        {"below, no room: above", {100, 50}, {10, 570, 80, 20}, {.gap = 4}, {10, 516, 100, 50}},
        {"below, centred", {100, 50}, {10, 10, 80, 20}, {.centred = true}, {0, 30, 100, 50}},
        {"below, at the right edge: moved left", {200, 50}, {700, 10, 80, 20}, {}, {600, 30, 200, 50}},
        {"below, room on neither side: moved up", {100, 400}, {10, 300, 80, 20}, {}, {10, 200, 100, 400}},
        {"above, with room", {100, 50}, {10, 300, 80, 20}, {.edge = PopupEdge::above}, {10, 250, 100, 50}},
        {"above, no room: below", {100, 50}, {10, 10, 80, 20}, {.edge = PopupEdge::above}, {10, 30, 100, 50}},
        {"right, with room", {100, 50}, {10, 10, 80, 20}, {.edge = PopupEdge::right, .gap = 4}, {94, 10, 100, 50}},
        {"right, no room: left", {100, 50}, {700, 10, 80, 20}, {.edge = PopupEdge::right, .gap = 4}, {596, 10, 100, 50}},
        {"right, centred at the bottom: moved up", {100, 200}, {10, 560, 80, 40}, {.edge = PopupEdge::right, .centred = true}, {90, 400, 100, 200}},
        {"taller than the screen: cut", {100, 900}, {10, 300, 80, 20}, {}, {10, 0, 100, 600}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(describe(popupFrame(c.size, c.anchor, available, c.placement)), describe(c.expected)) << c.what;
}

// Every kind of pop-up panel opened from a button in a corner of the screen lies wholly within
// the screen's available area, also one that grows once shown and one taller than the screen,
// whose last row is reached by scrolling.
TEST(PopupPanelTest, APanelAtTheScreensEdgeStaysWithinItsAvailableArea)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const int tallRows = available.height() / 30 + 10;
    struct Kind {
        const char *what;
        Qt::Corner corner;
        PopupPlacement placement;
        int rows;
        int rowsAddedOnceShown;
    };
    const Kind kinds[] = {
        {"menu below its button at the bottom right", Qt::BottomRightCorner, {}, 7, 0},
        {"picker above its button at the top left", Qt::TopLeftCorner, {.edge = PopupEdge::above, .gap = 4}, 5, 0},
        {"popover right of its button at the right edge", Qt::BottomRightCorner, {.edge = PopupEdge::right, .gap = 4, .centred = true}, 6, 0},
        {"settings that grow once shown", Qt::BottomRightCorner, {.gap = 4}, 4, 6},
        {"list taller than the screen", Qt::BottomRightCorner, {}, tallRows, 0},
    };
    for (const Kind &kind : kinds) {
        SCOPED_TRACE(kind.what);
        AnchorWindow scene(kind.corner);
        QWidget *content = rowsContent(kind.rows);
        QWidget *panel = makePopupPanel(&scene.window, content, QStringLiteral("panel"));
        // As the single value's settings do: the panel follows its content's size.
        panel->layout()->setSizeConstraint(QLayout::SetFixedSize);
        placePopup(panel, scene.button, kind.placement);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
        for (int i = 0; i < kind.rowsAddedOnceShown; ++i) {
            auto *row = new QLabel(QStringLiteral("Later %1").arg(i), content);
            row->setFixedHeight(30);
            content->layout()->addWidget(row);
        }
        const int rows = kind.rows + kind.rowsAddedOnceShown;
        ASSERT_TRUE(test::pumpUntil([&] { return panel->height() >= std::min(rows * 30, available.height()); }));
        QCoreApplication::processEvents();
        const QRect frame = placedFrame(panel);
        EXPECT_TRUE(available.contains(frame)) << describe(frame) << " in " << describe(available);
        EXPECT_FALSE(frame.intersects(scene.anchor()) && rows * 30 < available.height() / 2) << "covers its button";

        // The last row shows, at once or once scrolled to the end.
        auto *scroller = panel->findChild<QScrollArea *>();
        ASSERT_TRUE(scroller);
        scroller->verticalScrollBar()->setValue(scroller->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        QWidget *last = content->layout()->itemAt(rows - 1)->widget();
        const QRect lastOnScreen(last->mapToGlobal(QPoint(0, 0)), last->size());
        const QRect shown(scroller->viewport()->mapToGlobal(QPoint(0, 0)), scroller->viewport()->size());
        EXPECT_TRUE(shown.contains(lastOnScreen)) << describe(lastOnScreen) << " in " << describe(shown);
        EXPECT_EQ(scroller->verticalScrollBar()->maximum() > 0, rows * 30 > available.height());
        // As wide as its content and its edges, and a scroll bar's width more only when cut.
        const int bar = rows * 30 > available.height() ? scroller->verticalScrollBar()->sizeHint().width() : 0;
        EXPECT_EQ(panel->width(), 150 + 2 + bar);
        panel->close();
    }
}

} // namespace vorn
