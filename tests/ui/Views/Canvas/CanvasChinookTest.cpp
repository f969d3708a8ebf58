/*
 * Walks the entity diagram of the Chinook sample database through the same steps on SQLite,
 * PostgreSQL and MySQL. Each test prepares a connected instance and hands it to walkDiagram with
 * that database's spelling of the invoice line table. The walk opens the canvas twice on one
 * instance, so a card position found again in the second canvas must have been saved by the first.
 * The steps build on each other: the reset is judged against the position read before the drag.
 */
#include "support/TestPaths.h"
#include "Views/Canvas/CanvasViewController.h"
#include "Views/Canvas/CanvasZoomOverlayView.h"

#include "ui/Views/Documents/DocumentAreaTestSupport.h"
#include "core/Drivers/MySQL/MySQLTestServer.h"
#include "core/Drivers/PostgreSQL/PostgreSQLTestServer.h"

#include "CanvasTestSupport.h"

#include "support/PerTestSettings.h"
#include "support/SampleData.h"

#include "Models/DatabaseTab.h"
#include "Services/BookmarkManager.h"
#include "Shared/Palette.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include "Shared/StyledButton.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// Drags a card, closes and reopens the tab, resets the layout and opens a table by a double click.
void walkDiagram(const std::shared_ptr<ConnectionInstance> &instance, const QString &invoiceLine, const QString &screenshotName)
{
    // Declared outside the block because it must outlive the first canvas, which is destroyed at
    // the block's end before the tab is opened again.
    QPointF readerPosition;
    {
        test::OpenCanvas canvas(instance);
        const CanvasDocument &document = canvas.controller->canvasView()->document();
        EXPECT_EQ(document.nodes.size(), 11);
        EXPECT_EQ(document.edges.size(), 11);
        EXPECT_EQ(canvas.controller->zoomOverlay()->zoomPercentButton()->text(), "50%");
        // Each flag adds 0 or 1, so these count columns; the 11 foreign key columns match the 11
        // edges.
        int keys = 0, links = 0;
        for (const CanvasNode &node : document.nodes)
            for (const ERDColumnInfo &column : node.tableData()->columns) {
                keys += column.isPrimaryKey;
                links += column.isForeignKey;
            }
        EXPECT_GT(keys, 0);
        EXPECT_EQ(links, 11);

        for (const bool dark : {false, true}) {
            Palette::shared().setApplicationAppearance(dark);
            const QString path = vorn::test::binaryPath(QStringLiteral("/")) + screenshotName + (dark ? "-dark.png" : "-light.png");
            EXPECT_TRUE(canvas.view->grab().save(path));
        }
        // Clears the forced appearance, which would otherwise stay set in the shared palette.
        Palette::shared().setApplicationAppearance(std::nullopt);

        const CanvasNode &card = canvas.card(invoiceLine);
        // Copied before the drag, as `card` refers to a node inside the live document.
        readerPosition = card.position;
        const QPointF from = canvas.controller->canvasView()->widgetPointOfCanvas(card.frame().center());
        canvas.mouse(QEvent::MouseButtonPress, from);
        canvas.mouse(QEvent::MouseMove, from + QPointF(40, 20));
        canvas.mouse(QEvent::MouseButtonRelease, from + QPointF(40, 20));
        // Lets the save that follows the drag run before the canvas goes away.
        QCoreApplication::processEvents();
    }
    // 40 right and 20 down on the screen are 80 right and 40 down on the canvas at 50 %.
    const QPointF moved = readerPosition + QPointF(80, -40);
    // The canvas's y axis points up, unlike the screen's, hence the minus in `moved`: a drag
    // downwards lowers y.
    test::OpenCanvas reopened(instance);
    EXPECT_EQ(reopened.card(invoiceLine).position, moved);

    reopened.controller->toolbarView()->resetLayoutButton()->click();
    // The reset generates the diagram anew in the background, so the card can't be checked until
    // that ends.
    EXPECT_TRUE(test::pumpUntil([&] { return !reopened.controller->isGenerating(); }));
    EXPECT_EQ(reopened.card(invoiceLine).position, readerPosition);

    // Computed afresh, since the reset has moved the card back from where it was dropped.
    const QPointF centre = reopened.controller->canvasView()->widgetPointOfCanvas(reopened.card(invoiceLine).frame().center());
    // Qt delivers a double click as press, release, double click, release; the same order is sent
    // here.
    reopened.mouse(QEvent::MouseButtonPress, centre);
    reopened.mouse(QEvent::MouseButtonRelease, centre);
    reopened.mouse(QEvent::MouseButtonDblClick, centre);
    reopened.mouse(QEvent::MouseButtonRelease, centre);
    QCoreApplication::processEvents();
    // Ends the walk if no tab was opened, as the next lines dereference it.
    ASSERT_TRUE(instance->selectedTab());
    EXPECT_EQ(instance->selectedTab()->name(), invoiceLine);
    EXPECT_EQ(instance->selectedTab()->type(), DatabaseTab::TabType::browse);
}

TEST(CanvasChinookTest, TheSQLiteDiagramKeepsADraggedCardAcrossTabsAndResets)
{
    // Declared first and so destroyed last, after the instance that may still use the settings.
    test::PerTestSettings settings;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("chinook.sqlite"));
    ASSERT_TRUE(QFile::copy(test::chinookFile(QStringLiteral("Chinook_Sqlite.sqlite")), path));
    // QFile::copy carries the source's permissions over, so a read-only sample would give a
    // read-only copy; the owner gets write access here.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const auto &bookmarks = BookmarkManager::shared();
    const auto instance = test::connectedInstance(DatabaseType::sqlite, bookmarks.encodeBookmark(bookmarks.createBookmarkData(path), path),
                                                  nullptr, QString());
    walkDiagram(instance, QStringLiteral("InvoiceLine"), QStringLiteral("canvas-chinook-sqlite"));
}

TEST(CanvasChinookTest, ThePostgreSQLDiagramKeepsADraggedCardAcrossTabsAndResets)
{
    VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
    test::PerTestSettings settings;
    // PostgreSQL is given its schema by name, and its sample spells the table in snake case.
    const auto instance = test::connectedInstance(DatabaseType::postgres, test::postgres::uri(test::postgres::chinookDatabase()), nullptr, QStringLiteral("public"));
    walkDiagram(instance, QStringLiteral("invoice_line"), QStringLiteral("canvas-chinook-postgres"));
}

TEST(CanvasChinookTest, TheMySQLDiagramKeepsADraggedCardAcrossTabsAndResets)
{
    VORN_REQUIRE_SERVER("VORN_TEST_MYSQL_URI");
    test::PerTestSettings settings;
    // Must come before connecting, because the address below names the Chinook database.
    test::mysql::ensureChinook();
    const auto instance = test::connectedInstance(DatabaseType::mysql, test::mysql::uri(QStringLiteral("Chinook")), nullptr, QString());
    walkDiagram(instance, QStringLiteral("InvoiceLine"), QStringLiteral("canvas-chinook-mysql"));
}

} // namespace
} // namespace vorn
