/*
 * Renders the Track grid in the light and the dark appearance and checks sampled pixels of an
 * edited, a deleted and an untouched row. Each pass builds its own tab and grid after setting the
 * shared palette, goes through the edit, delete and copy steps by mouse and keyboard, and then
 * grabs the window as an image. The copied INSERT text is checked along the way.
 */
#include "ui/Views/Documents/GridTestSupport.h"

#include "ui/Shared/KitTestSupport.h"

#include "Shared/Palette.h"
#include "Utilities/AppearanceColors.h"

#include <QClipboard>

using namespace vorn;
using namespace vorn::test;

namespace {

// chinook's Track in a grid, in light and dark: a cell edited and left with Tab, a row marked
// for deletion, two rows copied as INSERT statements. With VORN_GRID_SCREENSHOTS set, each
// appearance is saved there as a PNG.
TEST(TableGridLooksTest, EditTintAndDeletedRowShowInBothAppearances)
{
    IsolatedSettings settings;
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // The palette is shared by the whole process, so it is set before any widget is built and
        // handed back after the loop.
        Palette::shared().setApplicationAppearance(dark);
        ChinookTab chinook;
        chinook.open(QStringLiteral("Track"));
        ShownGrid grid(chinook.options(), QSize(1000, 420));
        chinook.host(*grid.coordinator);
        const int name = grid.coordinator->columnIndex(QStringLiteral("Name"));
        grid.click(1, name);
        grid.doubleClick(1, name);
        ASSERT_TRUE(TextCellView::currentEditingCell());
        QTest::keyClick(TextCellView::currentEditingCell()->textField(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(TextCellView::currentEditingCell()->textField(), QStringLiteral("Balls to the Wall (live)"));
        grid.key(Qt::Key_Tab);
        grid.settle();
        // Tab opened an editor in the next cell; it is closed so that the following clicks and
        // Delete act on the grid.
        TextCellView::exitCurrentEditMode();
        grid.click(3, 0);
        grid.key(Qt::Key_Delete);
        grid.click(5, 0);
        // Shift extends the selection from row 5 to row 6, which gives two statements, one per
        // line. Row 5 holds TrackId 6.
        grid.click(6, 0, Qt::ShiftModifier);
        grid.coordinator->copyRowsAsInsertStatement();
        const QStringList statements = QApplication::clipboard()->text().split(QLatin1Char('\n'));
        ASSERT_EQ(statements.size(), 2);
        EXPECT_TRUE(statements[0].startsWith(QStringLiteral(
            "INSERT INTO \"Track\" (\"TrackId\", \"Name\", \"AlbumId\", \"MediaTypeId\", \"GenreId\", \"Composer\", \"Milliseconds\", \"Bytes\", \"UnitPrice\") VALUES (6, 'Put The Finger On You', 1, 1, 1,")));
        grid.settle();

        const QImage shot = grid.window.grab().toImage();
        // Reads one pixel near the cell's top right corner. visualRect() is in viewport
        // coordinates while the image covers the whole window, hence the mapping.
        const auto sample = [&](int row, int column) {
            const QRect cell = grid.table()->visualRect(grid.coordinator->index(row, column));
            const QPoint inViewport(cell.right() - 3, cell.top() + 3);
            return shot.pixelColor(grid.table()->viewport()->mapTo(&grid.window, inViewport));
        };
        const SRGBColor tint = AppearanceColors::cellModificationColor.resolved(dark);
        // Allows a small difference per colour instead of demanding an exact match.
        EXPECT_TRUE(near(sample(1, name), QColor::fromRgb(tint.rgb), 6));
        const QColor red = sample(3, name);
        // Checks only that red clearly dominates, which holds for a tint over a light or a dark
        // background.
        EXPECT_GT(red.red(), red.green() + 40);
        EXPECT_GT(red.red(), red.blue() + 40);
        // The untouched row between the two is the control: without a tint its red and green stay
        // close.
        const QColor plain = sample(2, name);
        EXPECT_LT(std::abs(plain.red() - plain.green()), 20);
        if (const QString folder = qEnvironmentVariable("VORN_GRID_SCREENSHOTS"); !folder.isEmpty())
            shot.save(folder + QStringLiteral("/grid-%1.png").arg(dark ? "dark" : "light"));
    }
    // Drops the forced appearance so that later tests do not inherit the dark one.
    Palette::shared().setApplicationAppearance(std::nullopt);
}

} // namespace
