/*
 * Drives the small controls of a chart block, namely a dropdown, a block menu, resize handles and
 * a source button with its popover, by sending them mouse and hover events. Callbacks append to
 * local lists or set local values, so the tests can compare what was reported and in which order.
 * Controls are shown before they are clicked, and a menu or popover is fetched anew after each
 * opening because closing ends the old one. Tests of appearance grab the painted widget and
 * compare pixels in light and dark.
 */
#include "Models/Connection.h"
#include "Shared/HoverBackground.h"
#include "Shared/KitStyle.h"
#include "Shared/Palette.h"
#include "Shared/TextStyles.h"
#include "Views/Notebook/Chart/BlockMenuPopoverController.h"
#include "Views/Notebook/Chart/BlockResizeHandle.h"
#include "Views/Notebook/Chart/HoverableMenuItem.h"
#include "Views/Notebook/Chart/SourceDropdownButton.h"
#include "Views/Notebook/Chart/StyledDropdown.h"

#include "ui/Shared/KitTestSupport.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace vorn {
namespace {

// Sends the hover event straight to the widget, so the result does not depend on where the real
// pointer is.
void enter(QWidget &widget)
{
    QEnterEvent event(QPointF(2, 2), QPointF(2, 2), widget.mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(&widget, &event);
}

// Qt has no event class of its own for leaving; a plain QEvent of that type is what widgets
// receive.
void leave(QWidget &widget)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&widget, &event);
}

// ---- StyledDropdown

TEST(StyledDropdownTest, TruncatedMenuTitlesKeepTheLongestFittingPrefix)
{
    const QFont font = StyledDropdown::menuFont();
    const QFontMetricsF metrics(font);
    const QString title = QStringLiteral("customer_lifetime_value_by_region");
    const double width = metrics.horizontalAdvance(title);

    // The limit is inclusive: a title exactly as wide as the space stays whole.
    EXPECT_EQ(StyledDropdown::truncatedMenuTitle(title, width, font), title);
    const QString cut = StyledDropdown::truncatedMenuTitle(title, width / 2, font);
    ASSERT_TRUE(cut.endsWith(QChar(0x2026)));
    // The ellipsis is one QChar, so chopping one unit leaves the bare prefix.
    const QString prefix = cut.chopped(1);
    EXPECT_TRUE(title.startsWith(prefix));
    EXPECT_LE(metrics.horizontalAdvance(cut), width / 2);
    // One more character would not fit.
    EXPECT_GT(metrics.horizontalAdvance(title.left(prefix.size() + 1) + QChar(0x2026)), width / 2);
    // When not even the ellipsis fits, it is still returned alone, so a menu row is never blank.
    EXPECT_EQ(StyledDropdown::truncatedMenuTitle(title, 1, font), QString(QChar(0x2026)));
    // Whole graphemes only: a flag is never split.
    const QString flags = QStringLiteral("🇩🇪🇫🇷🇮🇹🇪🇸");
    const QString flagCut = StyledDropdown::truncatedMenuTitle(flags, metrics.horizontalAdvance(flags) * 0.6, font);
    // A flag is two code points outside the basic plane, thus four QChars. Two flags and the
    // ellipsis make 9 units, and 9 - 1 divides by 4; a split flag would leave a remainder.
    EXPECT_EQ((flagCut.size() - 1) % 4, 0) << flagCut.toStdString();
}

TEST(StyledDropdownTest, MenuIsAtLeast130WideAndPickingSelectsWithTheFullTitle)
{
    QStringList picked;
    StyledDropdown dropdown(QStringLiteral("Select a table"), [&](const QString &title) { picked.append(title); });
    const QString longTitle = QStringLiteral("a_table_with_a_name_far_too_long_for_any_menu_of_this_width");
    dropdown.setItems({QStringLiteral("orders"), longTitle, QStringLiteral("orders")});
    // Narrower than 130 on purpose, so that the menu's minimum width takes over from the
    // control's.
    dropdown.resize(100, StyledDropdown::controlHeight);
    dropdown.show();
    EXPECT_EQ(dropdown.labelText(), QStringLiteral("Select a table"));

    QTest::mouseClick(&dropdown, Qt::LeftButton);
    QMenu *menu = dropdown.openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->minimumWidth(), 130);
    const QList<QAction *> actions = menu->actions();
    ASSERT_EQ(actions.size(), 3); // duplicates shown as they are
    // The title gets the menu width less 34, here 130 - 34 = 96. The wider control below follows
    // the same sum, 300 - 34 = 266.
    EXPECT_EQ(actions[1]->text(), StyledDropdown::truncatedMenuTitle(longTitle, 96, menu->font()));
    EXPECT_TRUE(actions[1]->text().endsWith(QChar(0x2026)));
    // The row shows a cut title, so the tooltip carries the full one.
    EXPECT_EQ(actions[1]->toolTip(), longTitle);
    EXPECT_FALSE(actions[1]->isChecked());

    // Triggering the action picks the row without depending on where the menu was laid out.
    actions[1]->trigger();
    // The callback must get the full title; the cut text could not be matched to an item.
    EXPECT_EQ(picked, QStringList{longTitle});
    EXPECT_EQ(dropdown.selectedTitle(), longTitle);
    EXPECT_EQ(dropdown.labelText(), longTitle);
    menu->close();

    // A 300-wide control offers titles up to 266.
    dropdown.resize(300, StyledDropdown::controlHeight);
    QTest::mouseClick(&dropdown, Qt::LeftButton);
    menu = dropdown.openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->minimumWidth(), 300);
    EXPECT_EQ(menu->actions()[1]->text(), StyledDropdown::truncatedMenuTitle(longTitle, 266, menu->font()));
    // The reopened menu takes its check mark from the current selection.
    EXPECT_TRUE(menu->actions()[1]->isChecked());
    menu->close();
}

TEST(StyledDropdownTest, ItemsKeepOrDropTheSelection)
{
    int calls = 0;
    StyledDropdown dropdown(QStringLiteral("Select column"), [&](const QString &) { ++calls; });
    dropdown.setItems({"a", "b"});
    dropdown.selectItem("b");
    // The selection is held by title, not by index: "b" moves from second to first place and stays
    // selected.
    dropdown.setItems({"b", "c"});
    EXPECT_EQ(dropdown.selectedTitle(), QStringLiteral("b"));
    dropdown.setItems({"c"});
    // Once no item bears the selected title, the selection is dropped and the label falls back to
    // the placeholder.
    EXPECT_EQ(dropdown.selectedTitle(), std::nullopt);
    EXPECT_EQ(dropdown.labelText(), QStringLiteral("Select column"));

    // A title that is no item is shown, checked nowhere; onSelect is never called by code.
    dropdown.selectItem("zzz");
    EXPECT_EQ(dropdown.labelText(), QStringLiteral("zzz"));
    dropdown.resize(150, 28);
    dropdown.show();
    QTest::mouseClick(&dropdown, Qt::LeftButton);
    ASSERT_NE(dropdown.openMenu(), nullptr);
    for (QAction *action : dropdown.openMenu()->actions())
        EXPECT_FALSE(action->isChecked());
    dropdown.openMenu()->close();
    // Neither selectItem nor setItems, even when it drops the selection, reports to the callback.
    EXPECT_EQ(calls, 0);

    // Setting items also clears a selected title that was never an item. With an empty list a
    // click then opens no menu at all.
    dropdown.setItems({});
    EXPECT_EQ(dropdown.selectedTitle(), std::nullopt);
    QTest::mouseClick(&dropdown, Qt::LeftButton);
    EXPECT_EQ(dropdown.openMenu(), nullptr);
}

TEST(StyledDropdownTest, DisabledControlNeitherHighlightsNorOpens)
{
    StyledDropdown dropdown(QStringLiteral("Aggregation"), [](const QString &) {});
    dropdown.setItems({"Sum", "Count"});
    dropdown.resize(150, 28);
    dropdown.show();
    enter(dropdown);
    EXPECT_TRUE(dropdown.isHovering());
    dropdown.setControlEnabled(false);
    // Leaving is still handled while disabled; otherwise a control disabled under the pointer
    // would stay highlighted.
    leave(dropdown);
    EXPECT_FALSE(dropdown.isHovering());
    // Entering, in contrast, is ignored until the control is enabled again.
    enter(dropdown);
    EXPECT_FALSE(dropdown.isHovering());
    QTest::mouseClick(&dropdown, Qt::LeftButton);
    EXPECT_EQ(dropdown.openMenu(), nullptr);
    dropdown.setControlEnabled(true);
    QTest::mouseClick(&dropdown, Qt::LeftButton);
    ASSERT_NE(dropdown.openMenu(), nullptr);
    dropdown.openMenu()->close();
}

TEST(StyledDropdownTest, BorderFollowsTheAppearance)
{
    test::Stage stage(QSize(160, 40));
    auto *dropdown = new StyledDropdown(QStringLiteral("Select schema"), [](const QString &) {}, &stage);
    dropdown->setGeometry(10, 6, 140, 28);
    test::AppearanceScope appearance(false);
    // The dropdown's top edge lies at y = 6, and x = 80 is the middle of its width (10 + 140 / 2),
    // so this pixel is on the border and clear of the rounded corners.
    const QColor light = stage.grab().toImage().pixelColor(80, 6);
    // The border colour is translucent, so it is blended over the stage's colour before comparing.
    EXPECT_TRUE(test::near(light, test::over(Palette::black(0.08), test::stageColor)));
    Palette::shared().setApplicationAppearance(true);
    // Grabbing again repaints the dropdown, which must pick up the new appearance without being
    // rebuilt.
    const QColor dark = stage.grab().toImage().pixelColor(80, 6);
    EXPECT_TRUE(test::near(dark, test::over(Palette::white(0.1), test::stageColor)));
}

// The menu's check mark and the boxes of the other items show as plainly on a dark panel as on
// a light one; the base style edged them in its window colour darkened, which a dark panel
// swallows, and drew the mark in grey.
TEST(StyledDropdownTest, MenuCheckMarksShowInBothAppearances)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // Declared before the dropdown so that it is destroyed after it: setStyle does not take
        // ownership, and the menu must not outlive its style.
        KitStyle style;
        StyledDropdown dropdown(QStringLiteral("Select column"), [](const QString &) {});
        dropdown.setItems({QStringLiteral("Artist"), QStringLiteral("Album")});
        dropdown.selectItem(QStringLiteral("Album"));
        dropdown.resize(140, StyledDropdown::controlHeight);
        dropdown.show();
        QTest::mouseClick(&dropdown, Qt::LeftButton);
        QMenu *menu = dropdown.openMenu();
        ASSERT_NE(menu, nullptr);
        menu->setStyle(&style);
        // The palette is set on the menu itself, so both appearances can be painted without
        // switching the application's.
        menu->setPalette(Palette::widgetPalette(dark));
        const QImage image = menu->grab().toImage();
        // Action geometry is in logical points and the grabbed image in device pixels, hence the
        // factor on each coordinate below.
        const qreal scale = image.devicePixelRatio();
        const QRect unchecked = menu->actionGeometry(menu->actions()[0]);
        const QRect checked = menu->actionGeometry(menu->actions()[1]);
        // The reference is taken 6 points from the right edge, away from the check column, as the
        // bare panel's lightness.
        const int panel = image.pixelColor(QPointF(QPoint(menu->width() - 6, checked.center().y()) * scale).toPoint()).lightness();
        // How far the row's check column stands out from the panel, at its strongest.
        const auto strongest = [&](const QRect &row) {
            int most = 0;
            for (int y = int((row.top() + 2) * scale); y < int((row.bottom() - 2) * scale); ++y)
                for (int x = int((row.left() + 3) * scale); x < int((row.left() + row.height()) * scale); ++x)
                    most = std::max(most, std::abs(image.pixelColor(x, y).lightness() - panel));
            return most;
        };
        // Lightness runs from 0 to 255. The empty box may be subtle, while the check mark must
        // stand out far more strongly.
        EXPECT_GE(strongest(unchecked), 50) << "the box is too faint";
        EXPECT_GE(strongest(checked), 180) << "the check mark is too faint";
        menu->close();
    }
}

// ---- BlockMenuPopoverController

TEST(BlockMenuPopoverTest, RowsInOrderWithMovesGatedAndDeleteInRed)
{
    QStringList calls;
    // Makes a callback that logs its name. The list is captured by reference, so it must outlive
    // the menu; the name is a literal and lives throughout.
    auto record = [&](const char *name) { return [&calls, name] { calls.append(QString::fromLatin1(name)); }; };
    // Designated initialisers have to follow the order in which the struct declares its members.
    BlockMenuPopoverController menu({.canMoveUp = false,
                                     .canMoveDown = true,
                                     .onAddAbove = record("above"),
                                     .onAddBelow = record("below"),
                                     .onMoveUp = record("up"),
                                     .onMoveDown = record("down"),
                                     .onDuplicate = record("duplicate"),
                                     .isHiddenInDashboard = true,
                                     .onToggleDashboardVisibility = record("dashboard"),
                                     .onDelete = record("delete")});
    menu.show();
    EXPECT_EQ(menu.width(), 180);
    QStringList titles;
    for (HoverableMenuItem *item : menu.items())
        titles.append(item->title());
    EXPECT_EQ(titles, (QStringList{"Add Above", "Add Below", "Move Up", "Move Down", "Duplicate", "Show in Dashboard", "Delete Block"}));

    HoverableMenuItem *moveUp = menu.items()[2];
    EXPECT_FALSE(moveUp->isItemEnabled());
    // A disabled row keeps the label colour at 0.3 of its alpha, so the check is relative to
    // whatever alpha the palette gives.
    EXPECT_NEAR(moveUp->titleColor().alphaF(), Palette::shared().color(NamedColor::label).alphaF() * 0.3, 0.01);
    enter(*moveUp);
    EXPECT_TRUE(moveUp->isHovering()); // dimmed rows still highlight
    for (HoverableMenuItem *item : menu.items())
        QTest::mousePress(item, Qt::LeftButton); // acts on mouse-down
    // Every row was pressed, yet "up" is missing: the disabled row swallows its press, and the
    // others report in row order.
    EXPECT_EQ(calls, (QStringList{"above", "below", "down", "duplicate", "dashboard", "delete"}));
    EXPECT_EQ(menu.items()[6]->titleColor(), Palette::shared().color(NamedColor::systemRed));

    // Members left out take their defaults. The assertions below show that moving down is off
    // unless asked for.
    BlockMenuPopoverController shown({.canMoveUp = true, .isHiddenInDashboard = false});
    EXPECT_EQ(shown.items()[5]->title(), QStringLiteral("Hide from Dashboard"));
    EXPECT_TRUE(shown.items()[2]->isItemEnabled());
    EXPECT_FALSE(shown.items()[3]->isItemEnabled());
}

// ---- Resize handles

TEST(BlockResizeHandleTest, DragsReportMovementSincePreviousEvent)
{
    QWidget host;
    host.resize(200, 200);
    QList<double> deltas;
    QList<bool> states;
    auto *height = new BlockResizeHandle([&](double delta) { deltas.append(delta); }, &host);
    height->onDragStateChanged = [&](bool dragging) { states.append(dragging); };
    height->setGeometry(0, 100, 200, 12);
    host.show();

    QTest::mousePress(height, Qt::LeftButton, {}, QPoint(100, 6));
    QTest::mouseMove(height, QPoint(100, 10));
    QTest::mouseMove(height, QPoint(100, 12));
    QTest::mouseMove(height, QPoint(100, 16));
    QTest::mouseRelease(height, Qt::LeftButton, {}, QPoint(100, 16));
    // From 6 the pointer goes to 10, 12 and 16, giving 4, 2 and 4. Measured from the press it
    // would be 4, 6 and 10, and a host that adds up the deltas would resize too far.
    EXPECT_EQ(deltas, (QList<double>{4, 2, 4})); // down enlarges the block
    EXPECT_EQ(states, (QList<bool>{true, false}));

    deltas.clear();
    QTest::mousePress(height, Qt::LeftButton, {}, QPoint(100, 6));
    QTest::mouseMove(height, QPoint(100, 1));
    QTest::mouseRelease(height, Qt::LeftButton, {}, QPoint(100, 1));
    // Upward movement is negative: 1 - 6 = -5. The release at the same point adds no delta.
    EXPECT_EQ(deltas, QList<double>{-5});

    // A click without movement reports only the start and end.
    deltas.clear();
    states.clear();
    QTest::mouseClick(height, Qt::LeftButton, {}, QPoint(100, 6));
    EXPECT_TRUE(deltas.isEmpty());
    EXPECT_EQ(states, (QList<bool>{true, false}));

    QList<double> widths;
    auto *width = new BlockWidthResizeHandle([&](double delta) { widths.append(delta); }, &host);
    width->setGeometry(100, 0, 12, 90);
    // The host is already visible, and a child added afterwards stays hidden until shown itself.
    width->show();
    QTest::mousePress(width, Qt::LeftButton, {}, QPoint(6, 40));
    QTest::mouseMove(width, QPoint(2, 40));
    QTest::mouseMove(width, QPoint(9, 40));
    QTest::mouseRelease(width, Qt::LeftButton, {}, QPoint(9, 40));
    // The width handle measures along x: 2 - 6 = -4, then 9 - 2 = 7, so moving right is positive.
    EXPECT_EQ(widths, (QList<double>{-4, 7}));
    EXPECT_EQ(width->indicatorRect().size(), QSizeF(3, 32));
    EXPECT_EQ(height->indicatorRect().size(), QSizeF(32, 3));
}

TEST(BlockResizeHandleTest, GripStaysDuringADragAndFadesWhenReleasedOutside)
{
    QWidget host;
    host.resize(200, 200);
    auto *handle = new BlockResizeHandle([](double) {}, &host);
    handle->setGeometry(0, 100, 200, 12);
    host.show();
    // The fade duration is in seconds and qWait takes milliseconds; the extra 100 lets the
    // animation finish before the opacity is read.
    const int wait = int(BlockResizeHandleBase::fadeDuration * 1000) + 100;

    enter(*handle);
    QTest::qWait(wait);
    EXPECT_DOUBLE_EQ(handle->indicatorOpacity(), 1);
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(50, 6));
    // The pointer leaves while the button is down. The grip must stay visible, as the drag is
    // still going on.
    leave(*handle);
    QTest::qWait(wait);
    EXPECT_DOUBLE_EQ(handle->indicatorOpacity(), 1);
    // The handle is 12 high, so y = 40 is a release outside it, and that starts the fade the
    // earlier leave had held back.
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(50, 40));
    QTest::qWait(wait);
    EXPECT_DOUBLE_EQ(handle->indicatorOpacity(), 0);

    // Released inside: the grip stays until the pointer leaves.
    enter(*handle);
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(50, 6));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(50, 6));
    QTest::qWait(wait);
    EXPECT_DOUBLE_EQ(handle->indicatorOpacity(), 1);
}

// ---- SourceDropdownButton

class SourceDropdownTest : public ::testing::Test {
protected:
    std::shared_ptr<Connection> connection(DatabaseType type, const QString &name)
    {
        return std::make_shared<Connection>(type, QStringLiteral("postgresql://localhost/db"), name, ConnectionColor::blue,
                                            ConnectionEnvironment::development, std::nullopt);
    }

    // Flattens a popover into strings, with "# " in front of section headers, so that one list
    // comparison covers both order and grouping. Rows come in widget-tree order. A widget named
    // sectionHeader is expected to contain a QLabel.
    static QStringList rowsOf(QWidget *popover)
    {
        QStringList rows;
        for (QWidget *child : popover->findChildren<QWidget *>()) {
            if (auto *row = qobject_cast<SourceMenuRow *>(child))
                rows.append(row->title());
            else if (child->objectName() == QLatin1String("sectionHeader"))
                rows.append(QStringLiteral("# ") + child->findChild<QLabel *>()->text());
        }
        return rows;
    }

    // Each call makes a new id, so two outputs stay distinct even under the same name.
    static NotebookDataController::QueryDataSource output(const QString &name)
    {
        return {QUuid::createUuid(), name, QueryResult{}};
    }
};

TEST_F(SourceDropdownTest, PopoverListsQueryOutputsThenConnections)
{
    // The provider lambda refers to this vector, so changing it later alters what the next opening
    // lists.
    std::vector<NotebookDataController::QueryDataSource> outputs{output("revenue"), output("users")};
    std::optional<QString> pickedConnection;
    std::optional<QString> pickedOutput;
    SourceDropdownButton button({connection(DatabaseType::postgres, "Production"), connection(DatabaseType::sqlite, "Local")},
                                [&] { return outputs; },
                                [&](std::shared_ptr<Connection> c) { pickedConnection = c->name(); },
                                [&](NotebookDataController::QueryDataSource s) { pickedOutput = s.outputName; });
    button.resize(button.sizeHint());
    button.show();

    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_NE(button.popover(), nullptr);
    EXPECT_EQ(button.popover()->findChild<SourceConnectionsPopoverController *>()->width(), 220);
    EXPECT_EQ(rowsOf(button.popover()), (QStringList{"# QUERY OUTPUTS", "revenue", "users", "# CONNECTIONS", "Production", "Local"}));

    // Picking closes the popover before the host hears of it.
    QPointer<QWidget> popover = button.popover();
    QList<SourceMenuRow *> rows = popover->findChildren<SourceMenuRow *>();
    // The index counts rows without headers: revenue 0, users 1, Production 2, Local 3. A press is
    // enough to pick; no release is needed.
    QTest::mousePress(rows[3], Qt::LeftButton);
    EXPECT_EQ(pickedConnection, QStringLiteral("Local"));
    EXPECT_EQ(button.popover(), nullptr);
    // The button forgets its popover at once, but the widget may be deleted later. One turn of the
    // event loop is allowed, after which it must be gone or at least hidden.
    QTest::qWait(1);
    EXPECT_TRUE(popover.isNull() || !popover->isVisible());

    // Every opening asks the provider again.
    outputs = {};
    QTest::mouseClick(&button, Qt::LeftButton);
    // With no outputs the headers disappear altogether, including the one for connections, since a
    // single group needs no label.
    EXPECT_EQ(rowsOf(button.popover()), (QStringList{"Production", "Local"}));
    // A press on the open button closes it; the next opens a fresh one.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(button.popover(), nullptr);
    outputs = {output("only")};
    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_NE(button.popover(), nullptr);
    rows = button.popover()->findChildren<SourceMenuRow *>();
    QTest::mousePress(rows[0], Qt::LeftButton);
    EXPECT_EQ(pickedOutput, QStringLiteral("only"));
}

TEST_F(SourceDropdownTest, OnlyQueryOutputsShowOneHeaderAndNeitherAnEmptyPanel)
{
    // The callback for query outputs is left out here, although the provider still lists one.
    SourceDropdownButton outputsOnly({}, [] { return std::vector{output("revenue")}; }, [](std::shared_ptr<Connection>) {});
    outputsOnly.show();
    QTest::mouseClick(&outputsOnly, Qt::LeftButton);
    EXPECT_EQ(rowsOf(outputsOnly.popover()), (QStringList{"# QUERY OUTPUTS", "revenue"}));
    // Without a query-output callback a pick only closes the popover.
    QTest::mousePress(outputsOnly.popover()->findChild<SourceMenuRow *>(), Qt::LeftButton);
    EXPECT_EQ(outputsOnly.popover(), nullptr);

    SourceDropdownButton neither({}, {}, [](std::shared_ptr<Connection>) {});
    neither.show();
    QTest::mouseClick(&neither, Qt::LeftButton);
    // With no connections and no provider the popover still opens at its usual width, merely
    // without rows or headers.
    ASSERT_NE(neither.popover(), nullptr);
    EXPECT_TRUE(rowsOf(neither.popover()).isEmpty());
    EXPECT_EQ(neither.popover()->findChild<SourceConnectionsPopoverController *>()->width(), 220);
}

TEST_F(SourceDropdownTest, DisabledButtonIgnoresPressesAndHover)
{
    SourceDropdownButton button({connection(DatabaseType::postgres, "pg")}, {}, [](std::shared_ptr<Connection>) {});
    button.show();
    button.setButtonEnabled(false);
    enter(button);
    EXPECT_FALSE(button.isHovering());
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(button.popover(), nullptr);
    button.setButtonEnabled(true);
    enter(button);
    EXPECT_TRUE(button.isHovering());
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_NE(button.popover(), nullptr);
    // Closes the popover again before the button goes out of scope.
    QTest::mouseClick(&button, Qt::LeftButton);
}

// A block's source button shows its engine's mark straight on the block, in either appearance:
// in dark a mark whose accent is dark is lightened until it reads, with no light square under it.
TEST_F(SourceDropdownTest, EngineMarksStandOnTheBlockItselfInBothAppearances)
{
    for (const bool dark : {false, true}) {
        test::AppearanceScope appearance(dark);
        const QColor page = Palette::color(NamedColor::controlBackground, dark);
        for (const DatabaseType type : {DatabaseType::postgres, DatabaseType::supabase, DatabaseType::mysql, DatabaseType::sqlite,
                                        DatabaseType::mongodb, DatabaseType::convex}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(rawValue(type), dark ? "dark" : "light").toStdString());
            QWidget stage;
            // The stage paints the block's background itself, so the grab shows the mark on the
            // colour it has in use.
            stage.setAutoFillBackground(true);
            QPalette palette = stage.palette();
            palette.setColor(QPalette::Window, page);
            stage.setPalette(palette);
            stage.resize(160, 24);
            auto *button = new SourceDropdownButton({}, {}, [](std::shared_ptr<Connection>) {}, {}, &stage);
            button->updateLabel(QStringLiteral("Chinook"), icon(type));
            button->setGeometry(0, 0, 160, 24);
            const QImage image = stage.grab().toImage();
            // Sampled near the right edge, well clear of the mark at the left, as the reference
            // for the bare block.
            const QColor surface = image.pixelColor(image.width() - 2, 2);
            EXPECT_EQ(surface.lightness() < 128, dark);
            // The mark's 14-point box: 7 from the leading edge, centred in the height.
            const QRect box(7, 5, 14, 14);
            // 1 is the lowest contrast ratio there is, that of two equal colours, so any visible
            // pixel raises it.
            double strongest = 1;
            int light = 0;
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    strongest = std::max(strongest, test::contrastRatio(pixel, surface));
                    // The condition counts as 0 or 1. In light the sum stays 0, because pale
                    // pixels are normal there.
                    light += dark && pixel.lightness() > 215;
                }
            // A tile behind the mark would fill its box to the corners, so two opposite corners
            // must show the plain surface.
            EXPECT_TRUE(test::near(image.pixelColor(box.topLeft()), surface)) << "no square of its own";
            EXPECT_TRUE(test::near(image.pixelColor(box.bottomRight()), surface)) << "no square of its own";
            EXPECT_EQ(light, 0) << "no light tile in dark";
            if (dark)
                EXPECT_GE(strongest, 3.0) << "the mark must read on the dark block";
            // Images are written only when the environment variable names a folder; the checks do
            // not depend on them.
            if (const QString folder = qEnvironmentVariable("VORN_SCREENSHOT_DIR"); !folder.isEmpty())
                image.save(folder + QStringLiteral("/source-%1-%2.png").arg(rawValue(type), dark ? "dark" : "light"));
        }
    }
}

TEST_F(SourceDropdownTest, WidthFollowsTheLabelAndTheIcon)
{
    SourceDropdownButton button({}, {}, [](std::shared_ptr<Connection>) {});
    // Measures with the font the label is expected to use and rounds up to whole points, as the
    // size hint is an integer that must not clip the text.
    auto labelWidth = [](const QString &text) {
        return int(std::ceil(QFontMetricsF(TextStyles::systemFont(12, QFont::Medium)).horizontalAdvance(text)));
    };
    EXPECT_EQ(button.labelText(), QStringLiteral("Select connection"));
    EXPECT_EQ(button.sizeHint(), QSize(labelWidth("Select connection") + 28, 24));
    EXPECT_DOUBLE_EQ(button.labelLeading(), 6);

    button.updateLabel(QStringLiteral("Production"), QStringLiteral("postgres"), QStringLiteral("tablecells"));
    EXPECT_TRUE(button.isIconVisible());
    // An icon adds 20 points: the fixed part grows from 28 to 48, and the label's start moves from
    // 6 to 26.
    EXPECT_EQ(button.sizeHint().width(), labelWidth("Production") + 48);
    EXPECT_DOUBLE_EQ(button.labelLeading(), 26);

    // A name no image has still keeps the icon's room.
    button.updateLabel(QStringLiteral("x"), QStringLiteral("no-such-image"));
    EXPECT_EQ(button.sizeHint().width(), labelWidth("x") + 48);

    // Leaving out the icon name removes the icon and gives its 20 points back.
    button.updateLabel(QStringLiteral("revenue"));
    EXPECT_FALSE(button.isIconVisible());
    EXPECT_DOUBLE_EQ(button.labelLeading(), 6);
    EXPECT_EQ(button.sizeHint().width(), labelWidth("revenue") + 28);
}

} // namespace
} // namespace vorn
