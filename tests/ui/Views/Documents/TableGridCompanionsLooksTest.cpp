/*
 * Builds one window from the filter bar, the grid and the row detail sidebar, opens a Quick Look
 * popover on a cell, and samples pixels to check that each part follows the light or dark
 * appearance. The whole scene is rebuilt for each appearance. A click on a row travels through the
 * grid's callback into the tab, and the test then waits for the sidebar to show fields. The
 * palette and the popover controller are shared by the process, so the popover is closed after
 * each pass and the appearance is reset at the end.
 */
#include "ui/Views/Documents/GridTestSupport.h"

#include "ui/Shared/KitTestSupport.h"

#include "Views/Documents/RightSidebar/RowDetailSidebarViewController.h"
#include "Views/Documents/TabContent/FilterBuilder/FilterBuilderWidget.h"
#include "Views/Documents/TabContent/QuickLook/QuickLookPopoverController.h"

#include "Models/AppViewModel.h"
#include "Shared/Palette.h"
#include "Shared/WindowEnvironment.h"

#include <QHBoxLayout>
#include <QScreen>

using namespace vorn;
using namespace vorn::test;

namespace {

// chinook's Track with the filter bar above the grid, the row detail sidebar beside it and a
// Quick Look popover on a cell, in light and dark. With VORN_SCREENSHOT_DIR set, the window, the
// popover and the screen are saved there as PNGs.
TEST(TableGridCompanionsLooksTest, FilterBarSidebarAndPopoverInBothAppearances)
{
    IsolatedSettings settings;
    // This size is kept between popovers, so it is emptied to keep earlier tests from deciding how
    // large this one opens.
    QuickLookViewController::lastUsedContentSize().reset();
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // Set before any widget of this pass is made, so that they are all created under the
        // appearance being checked.
        Palette::shared().setApplicationAppearance(dark);
        ChinookTab chinook;
        chinook.open(QStringLiteral("Track"));
        const auto tab = chinook.tab;

        QWidget window;
        WindowEnvironment::markAsWindow(&window);
        window.setAutoFillBackground(true);
        window.setPalette(Palette::widgetPalette(dark));
        auto *columns = new QHBoxLayout(&window);
        columns->setContentsMargins(0, 0, 0, 0);
        columns->setSpacing(0);
        auto *left = new QWidget;
        auto *stack = new QVBoxLayout(left);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        auto *bar = new FilterBuilderWidget;
        stack->addWidget(bar);
        auto options = chinook.options();
        // A null row means that nothing is selected; the tab then gets nullopt, so the cells of
        // the previous row do not linger.
        options.onRowSelected = [tab](const QueryRow *row) {
            DatabaseTab::RowData cells;
            if (row)
                for (auto it = row->begin(); it != row->end(); ++it)
                    cells.insert(it.key(), it.value());
            tab->setSelectedRowData(row ? std::optional(cells) : std::nullopt);
        };
        TableCoordinator grid(std::move(options));
        chinook.host(grid);
        stack->addWidget(grid.setupTableView(), 1);
        columns->addWidget(left, 1);
        AppViewModel model;
        auto *sidebar = new RowDetailSidebarViewController(chinook.instance, &model, {});
        sidebar->setFixedWidth(int(model.rightSidebarWidth()));
        columns->addWidget(sidebar);

        QList<FilterCondition> conditions{
            FilterCondition(FilterConjunction::whereClause, "Milliseconds", FilterOperator::greaterThan, "300000")};
        // Edits made in the bar come back through onConditionsChange and replace the list, while a
        // change of height is applied as the bar's fixed height. The callbacks left empty are not
        // needed for this scene.
        const auto configure = [&] {
            bar->update(chinook.controller->cachedSchema()->columns, {}, tab->id(), conditions,
                        {.onConditionsChange = [&](QList<FilterCondition> list) { conditions = std::move(list); },
                         .generateFilterQuery = {},
                         .onApplyFilter = {},
                         .onLayoutInvalidated = {},
                         .onHeightChanged = [bar](double height) { bar->setFixedHeight(int(height)); }});
        };
        configure();
        bar->setFixedHeight(int(bar->resolvedHeight()));
        window.resize(1300, 640);
        window.move(40, 60);
        window.show();
        // The click below relies on real cell positions, so the window has to be on screen first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        sidebar->loadInitialContent();
        EXPECT_TRUE(bar->isShowingFilterBuilder());
        // The height for a single condition.
        EXPECT_EQ(bar->height(), 44);

        const int name = grid.columnIndex(QStringLiteral("Name"));
        // visualRect is in viewport coordinates, so the click goes to the viewport; sent to the
        // table itself, it would be off by the size of the headers.
        QTest::mouseClick(grid.tableView()->viewport(), Qt::LeftButton, {},
                          grid.tableView()->visualRect(grid.index(2, name)).center());
        // The fields appear only after events have run, so the test waits for them before it
        // starts editing.
        ASSERT_TRUE(pumpUntil([&] { return !sidebar->fieldRows().isEmpty(); }));
        sidebar->startEditing();
        grid.showQuickLook(2, name);
        ASSERT_TRUE(pumpUntil([] {
            return QuickLookPopoverController::shared().popover() && QuickLookPopoverController::shared().popover()->isVisible();
        }));
        QuickLookPopover *popover = QuickLookPopoverController::shared().popover();
        popover->content()->resizeHandle()->setGripVisible(true);
        ShownGrid::settle(300);

        // The popover's editor box, the sidebar's primary button and the filter token in their colours.
        const QImage popoverShot = popover->grab().toImage();
        QuickLookEditorContainerView *box = popover->content()->editorBox();
        // A point near the lower edge of the box, mapped to the popover because the picture was
        // taken of the popover.
        const QPoint inBox = box->mapTo(popover, QPoint(30, box->height() - 4));
        const QColor boxColour = popoverShot.pixelColor(inBox);
        // Lightness runs from 0 to 255, and the box must be below 100 in dark mode and at or above
        // it in light mode.
        EXPECT_EQ(boxColour.lightness() < 100, dark) << boxColour.name().toStdString();
        SidebarActionButton *save = sidebar->actionButton(QStringLiteral("Save Changes"));
        ASSERT_TRUE(save);
        // Scrolling has to come before the window is grabbed; otherwise the sampled point could
        // show whatever else lies there.
        sidebar->scrollView()->ensureWidgetVisible(save);
        ShownGrid::settle();
        const QImage windowShot = window.grab().toImage();
        // Four pixels in from the left edge at half height, to hit the button's fill and not its
        // label. The comparison allows a small difference in colour.
        const QColor saveFill = windowShot.pixelColor(save->mapTo(&window, QPoint(4, save->height() / 2)));
        EXPECT_TRUE(near(saveFill, Color::primaryButton(dark), 12)) << saveFill.name().toStdString();
        EXPECT_EQ(windowShot.pixelColor(bar->mapTo(&window, QPoint(5, 5))).lightness() < 128, dark);

        // The pictures saved are the same ones the checks sampled. The screen is captured while
        // the popover is still open, so this must stay ahead of closePopover.
        if (const QString folder = qEnvironmentVariable("VORN_SCREENSHOT_DIR"); !folder.isEmpty()) {
            const QString suffix = dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
            windowShot.save(folder + "/grid-companions" + suffix);
            popoverShot.save(folder + "/quicklook-popover" + suffix);
            if (QScreen *screen = QGuiApplication::primaryScreen())
                screen->grabWindow(0).save(folder + "/screen" + suffix);
        }
        // The controller outlives this pass, but the grid and the window do not, so the popover is
        // closed and events are run before they are destroyed.
        QuickLookPopoverController::shared().closePopover();
        ShownGrid::settle();
    }
    // Removes the forced appearance, which would otherwise stay dark for later tests in the same
    // process.
    Palette::shared().setApplicationAppearance(std::nullopt);
}

} // namespace
