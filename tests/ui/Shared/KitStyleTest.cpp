#include "Shared/KitStyle.h"
#include "Shared/Palette.h"
#include "Shared/Symbol.h"

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

#include <gtest/gtest.h>

using namespace vorn;

namespace {

// A bar of 200 pixels over 0-100 with a page of 100: its knob is half the bar.
struct Bar {
    KitStyle style;
    QWidget window;
    QScrollBar *bar;
    explicit Bar(Qt::Orientation orientation) : bar(new QScrollBar(orientation, &window))
    {
        bar->setStyle(&style);
        bar->setRange(0, 100);
        bar->setPageStep(100);
        bar->setSingleStep(1);
        const int thickness = bar->sizeHint().rwidth() < bar->sizeHint().rheight() ? bar->sizeHint().width()
                                                                                     : bar->sizeHint().height();
        bar->setGeometry(orientation == Qt::Horizontal ? QRect(0, 0, 200, thickness) : QRect(0, 0, thickness, 200));
        window.resize(bar->size());
    }
    QRect part(QStyle::SubControl control) const
    {
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = bar->orientation();
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.pageStep = bar->pageStep();
        option.singleStep = bar->singleStep();
        return style.subControlRect(QStyle::CC_ScrollBar, &option, control, bar);
    }
    int along(const QRect &r, bool start) const
    {
        const bool horizontal = bar->orientation() == Qt::Horizontal;
        return start ? (horizontal ? r.left() : r.top()) : (horizontal ? r.right() : r.bottom());
    }
};

} // namespace

// No arrow buttons: the knob travels the whole bar, sized by the page, and clicks and drags
// move the value as they did.
TEST(KitStyleTest, TheKnobTravelsTheWholeBarWithoutArrows)
{
    for (const Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
        SCOPED_TRACE(orientation == Qt::Horizontal ? "horizontal" : "vertical");
        Bar b(orientation);
        for (const auto control : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine, QStyle::SC_ScrollBarFirst,
                                   QStyle::SC_ScrollBarLast})
            EXPECT_TRUE(b.part(control).isEmpty());
        EXPECT_EQ(b.part(QStyle::SC_ScrollBarGroove), b.bar->rect());
        QRect knob = b.part(QStyle::SC_ScrollBarSlider);
        EXPECT_EQ(b.along(knob, true), 0);
        EXPECT_EQ(b.along(knob, false), 99);
        b.bar->setValue(100);
        knob = b.part(QStyle::SC_ScrollBarSlider);
        EXPECT_EQ(b.along(knob, false), 199);
        EXPECT_EQ(b.along(b.part(QStyle::SC_ScrollBarSubPage), false), 99);

        b.window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&b.window));
        b.bar->setValue(0);
        const QPoint end = orientation == Qt::Horizontal ? QPoint(196, 5) : QPoint(5, 196);
        QTest::mouseClick(b.bar, Qt::LeftButton, {}, end);
        EXPECT_EQ(b.bar->value(), 100) << "a click past the knob pages on";
        b.bar->setValue(0);
        const QPoint grip = orientation == Qt::Horizontal ? QPoint(50, 5) : QPoint(5, 50);
        const QPoint moved = grip + (orientation == Qt::Horizontal ? QPoint(50, 0) : QPoint(0, 50));
        QTest::mousePress(b.bar, Qt::LeftButton, {}, grip);
        QMouseEvent move(QEvent::MouseMove, moved, b.bar->mapToGlobal(moved), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(b.bar, &move);
        QTest::mouseRelease(b.bar, Qt::LeftButton, {}, moved);
        EXPECT_EQ(b.bar->value(), 50) << "a knob dragged half its travel";
    }
}

// The knob is drawn dark on a light palette and light on a dark one; where the arrows were, the
// track shows through.
TEST(KitStyleTest, TheKnobFollowsThePalettesAppearance)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Bar b(Qt::Horizontal);
        QPalette palette = b.window.palette();
        const QColor window = dark ? QColor(30, 30, 30) : QColor(240, 240, 240);
        palette.setColor(QPalette::Window, window);
        b.window.setPalette(palette);
        b.window.setAutoFillBackground(true);
        b.bar->setValue(50);
        const QImage image = b.window.grab().toImage();
        const qreal scale = image.devicePixelRatio();
        const auto at = [&](QPoint p) { return image.pixelColor(QPointF(p * scale).toPoint()); };
        const QRect knob = b.part(QStyle::SC_ScrollBarSlider);
        const QColor centre = at(knob.center());
        if (dark)
            EXPECT_GT(centre.lightness(), window.lightness() + 30);
        else
            EXPECT_LT(centre.lightness(), window.lightness() - 30);
        const int middle = b.bar->height() / 2;
        for (const QPoint end : {QPoint(2, middle), QPoint(197, middle)})
            EXPECT_EQ(at(end).rgb(), window.rgb()) << end.x();
    }
}

// A menu's edge stands out from its panel and from the window behind it in either appearance.
TEST(KitStyleTest, AMenusEdgeShowsInBothAppearances)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        KitStyle style;
        QMenu menu;
        menu.setStyle(&style);
        QPalette palette = menu.palette();
        const QColor window = dark ? QColor(30, 30, 30) : QColor(240, 240, 240);
        for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
            palette.setColor(role, window);
        menu.setPalette(palette);
        menu.addAction(QStringLiteral("Open in New Tab"));
        menu.addAction(QStringLiteral("Copy Name"));
        menu.resize(menu.sizeHint());
        const QImage image = menu.grab().toImage();
        const qreal scale = image.devicePixelRatio();
        const auto at = [&](QPoint p) { return image.pixelColor(QPointF(p * scale).toPoint()); };
        const int edge = at(QPoint(0, menu.height() / 2)).lightness();
        const int panel = at(QPoint(menu.width() - 4, menu.height() - 4)).lightness();
        EXPECT_GE(std::abs(edge - window.lightness()), 30) << edge;
        EXPECT_GE(std::abs(edge - panel), 30) << edge << " " << panel;
    }
}

// A disabled menu item reads as dimmer than an enabled one in either appearance, title and symbol:
// no light copy of its text under it, which on a dark panel stood out brighter than the enabled
// items, and no symbol left at full strength beside a faded title.
TEST(KitStyleTest, ADisabledMenuItemIsTheDimmestTextInBothAppearances)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        KitStyle style;
        QMenu menu;
        menu.setStyle(&style);
        menu.setPalette(Palette::widgetPalette(dark));
        // The sidebar's items: a symbol in the label colour beside each title.
        const QColor tint = Palette::color(NamedColor::label, dark);
        QAction *disabled = menu.addAction(Symbol("arrow.up.forward.square").icon(tint), QStringLiteral("Open in New Tab"));
        disabled->setEnabled(false);
        QAction *enabled = menu.addAction(Symbol("doc.on.clipboard").icon(tint), QStringLiteral("Copy Name"));
        menu.resize(menu.sizeHint());
        const QImage image = menu.grab().toImage();
        const qreal scale = image.devicePixelRatio();
        const QPoint beside(menu.width() - 6, menu.actionGeometry(disabled).center().y());
        const QColor panel = image.pixelColor(QPointF(beside * scale).toPoint());
        // How far the text of an item's row stands out from the panel, at its strongest.
        const auto contrast = [&](QAction *action) {
            const QRect row = menu.actionGeometry(action).adjusted(4, 2, -4, -2);
            int strongest = 0;
            for (int y = int(row.top() * scale); y < int(row.bottom() * scale); ++y)
                for (int x = int(row.left() * scale); x < int(row.right() * scale); ++x)
                    strongest = std::max(strongest, std::abs(image.pixelColor(x, y).lightness() - panel.lightness()));
            return strongest;
        };
        EXPECT_LT(contrast(disabled), contrast(enabled));
    }
}

// A checkable item with an icon (the prompt's connections: an engine logo each) shows a check
// mark when checked, wholly before the icon, which stays where an unchecked row has it and is not
// framed; the base style gave a checked row only a faint frame round its icon.
TEST(KitStyleTest, ACheckedItemWithAnIconShowsItsCheckMarkBeforeTheIcon)
{
    QPixmap logo(16, 16);
    logo.fill(QColor(220, 0, 0));
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        KitStyle style;
        QMenu menu;
        menu.setStyle(&style);
        menu.setPalette(Palette::widgetPalette(dark));
        QAction *checked = menu.addAction(QIcon(logo), QStringLiteral("Sales"));
        QAction *unchecked = menu.addAction(QIcon(logo), QStringLiteral("Sales"));
        for (QAction *action : {checked, unchecked})
            action->setCheckable(true);
        checked->setChecked(true);
        menu.resize(menu.sizeHint());
        const QImage image = menu.grab().toImage();
        const qreal scale = image.devicePixelRatio();
        // Inside the menu's edge, which the rows touch.
        const QRect first = menu.actionGeometry(checked).adjusted(2, 2, -2, -2);
        const QRect second = menu.actionGeometry(unchecked).adjusted(2, 2, -2, -2);
        ASSERT_EQ(first.size(), second.size());
        const auto at = [&](const QRect &row, int x, int y) {
            return image.pixelColor(QPointF((row.topLeft() + QPoint(x, y)) * scale).toPoint());
        };
        QRect icon[2];
        QRect difference;
        int strongest = 0;
        const QColor panel = at(second, second.width() - 6, second.height() / 2);
        for (int y = 0; y < first.height(); ++y) {
            for (int x = 0; x < first.width(); ++x) {
                const QColor a = at(first, x, y);
                const QColor b = at(second, x, y);
                for (int row = 0; row < 2; ++row) {
                    const QColor c = row == 0 ? a : b;
                    if (c.red() > 180 && c.green() < 60 && c.blue() < 60)
                        icon[row] |= QRect(x, y, 1, 1);
                }
                if (a != b) {
                    difference |= QRect(x, y, 1, 1);
                    strongest = std::max(strongest, std::abs(a.lightness() - panel.lightness()));
                }
            }
        }
        ASSERT_FALSE(icon[0].isEmpty());
        EXPECT_EQ(icon[0], icon[1]);
        ASSERT_FALSE(difference.isEmpty()) << "no check mark";
        EXPECT_LT(difference.right(), icon[0].left()) << "the rows differ beside the icon or round it";
        EXPECT_GE(strongest, 80) << "the check mark is too faint";
    }
}

// A menu opened at the screen's bottom-right corner lies within the screen's available area, a
// list taller than the screen scrolling inside it; typing picks the first entry whose title
// starts with the letters typed and scrolls it into view, and Return chooses it.
TEST(KitStyleTest, AMenuStaysOnTheScreenAndTypingPicksTheEntryStartingSo)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QStringList invoice{"InvoiceId", "CustomerId", "InvoiceDate", "BillingAddress", "BillingCity", "BillingState",
                              "BillingCountry", "BillingPostalCode", "Total"};
    QStringList tables;
    for (int i = 0; i < 300; ++i)
        tables << QStringLiteral("table_%1").arg(i, 3, 10, QLatin1Char('0'));
    struct Case {
        const char *what;
        QStringList titles;
        QString typed;
        QString chosen;
    };
    const Case cases[] = {
        {"letters found elsewhere too", invoice, "Tot", "Total"},
        {"in another case", invoice, "billingc", "BillingCity"},
        {"the last of a list taller than the screen", tables, "table_299", "table_299"},
        {"nothing starts so: the first stays", invoice, "x", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        KitStyle style;
        QMenu menu;
        menu.setStyle(&style);
        for (const QString &title : c.titles)
            menu.addAction(title);
        QString chosen;
        QObject::connect(&menu, &QMenu::triggered, [&](QAction *action) { chosen = action->text(); });
        menu.popup(available.bottomRight() - QPoint(4, 4));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        const QMargins frame = menu.windowHandle()->frameMargins();
        const QRect placed(menu.geometry().topLeft() - QPoint(frame.left(), frame.top()), menu.size());
        EXPECT_TRUE(available.contains(placed)) << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height();

        QTest::keyClicks(&menu, c.typed);
        if (c.chosen.isEmpty()) {
            EXPECT_EQ(menu.activeAction(), nullptr);
            continue;
        }
        ASSERT_TRUE(menu.activeAction());
        EXPECT_EQ(menu.activeAction()->text(), c.chosen);
        EXPECT_TRUE(menu.rect().contains(menu.actionGeometry(menu.activeAction())));
        QTest::keyClick(&menu, Qt::Key_Return);
        EXPECT_EQ(chosen, c.chosen);
    }
}

// Typing in a menu far taller than the screen (a column menu of 80 columns) scrolls the entry it
// picks into view and never past the list's ends: picking one of the last entries, then the last
// one, leaves the last entry at the menu's bottom with no empty room below it, as the wheel does;
// picking the first one again afterwards leaves none above it.
TEST(KitStyleTest, TypingInALongMenuScrollsThePickedEntryIntoViewAndStopsAtTheEnds)
{
    QStringList columns;
    for (int i = 0; i < 80; ++i)
        columns << QStringLiteral("column_%1").arg(i, 2, 10, QLatin1Char('0'));
    struct Case {
        const char *what;
        QStringList typed;
        QString picked;
        bool atEnd;
    };
    const Case cases[] = {
        {"one of the last, then the last", {"column_7", "9"}, "column_79", true},
        {"the last at once", {"column_79"}, "column_79", true},
        {"one near the end", {"column_76"}, "column_76", false},
        {"the last, then after a pause the first", {"column_79", "", "column_00"}, "column_00", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        KitStyle style;
        QMenu menu;
        menu.setStyle(&style);
        for (const QString &title : columns)
            menu.addAction(title);
        menu.popup(QGuiApplication::primaryScreen()->availableGeometry().topLeft());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        ASSERT_LT(menu.height(), menu.sizeHint().height()) << "the menu must be cut by the screen";
        for (const QString &letters : c.typed) {
            // An empty step is a pause long enough to start a new prefix.
            if (letters.isEmpty())
                QTest::qWait(1100);
            QTest::keyClicks(&menu, letters);
        }
        ASSERT_TRUE(menu.activeAction());
        EXPECT_EQ(menu.activeAction()->text(), c.picked);
        const QRect inside = menu.rect();
        EXPECT_TRUE(inside.contains(menu.actionGeometry(menu.activeAction())));
        // The list's ends stay at the menu's edges: the last entry never above the bottom's
        // margin, the first never below the top's.
        const QList<QAction *> actions = menu.actions();
        const QRect first = menu.actionGeometry(actions.first());
        const QRect last = menu.actionGeometry(actions.last());
        const int rowHeight = last.height();
        EXPECT_LE(first.top(), rowHeight) << "room above the first entry";
        EXPECT_GE(last.bottom(), inside.bottom() - rowHeight) << "room below the last entry";
        if (c.atEnd)
            EXPECT_LE(last.bottom(), inside.bottom());
        // The wheel can take the list no further than typing did.
        if (c.atEnd) {
            QWheelEvent wheel(QPointF(inside.center()), menu.mapToGlobal(QPointF(inside.center())), QPoint(), QPoint(0, -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&menu, &wheel);
            EXPECT_EQ(menu.actionGeometry(actions.last()), last);
        }
    }
}
