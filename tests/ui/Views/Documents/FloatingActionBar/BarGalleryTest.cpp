#include "ui/Views/Documents/FloatingActionBar/BarTestSupport.h"

#include "Shared/Palette.h"

using namespace vorn;
using namespace vorn::test;

namespace {

// Shots of chinook's Track with the bar, AI search going over and settled, and the quick-open
// list, light and dark, saved to the folder VORN_BAR_SCREENSHOTS names (run under Xvfb with
// QT_QPA_PLATFORM=xcb to look at them).
TEST(BarGallery, TrackWithQuickOpen)
{
    const QString folder = qEnvironmentVariable("VORN_BAR_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "set VORN_BAR_SCREENSHOTS to a folder to save the shots";
    IsolatedSettings settings;
    ChinookTab tab;
    tab.open(QStringLiteral("Track"));
    wait(tab.instance->loadCollectionsForCurrentDatabase());
    for (const bool dark : {false, true}) {
        Palette::shared().setApplicationAppearance(dark);
        ShownGrid grid(tab.options(), QSize(1300, 760));
        tab.host(*grid.coordinator);
        HostedBar hosted(tab.instance, tab.tab, tab.controller, tab.center);
        // The bar over the grid's window, as the table tab hosts it.
        hosted.bar->setParent(&grid.window);
        hosted.content->resize(grid.window.size());
        hosted.bar->show();
        grid.window.resize(1300, 760);
        QApplication::setActiveWindow(&grid.window);
        hosted.bar->setFilter(QStringLiteral("SELECT * FROM Track WHERE Milliseconds > 300000"));
        QTest::qWait(1200);
        grid.window.grab().save(folder + (dark ? QStringLiteral("/bar-dark.png") : QStringLiteral("/bar-light.png")));
        // Going over to AI search with the first stage's line pushing in, then settled there.
        hosted.bar->setAction(ActionBar::search);
        hosted.bar->setProcessingStage(ProcessingStage::writingQuery);
        QTest::qWait(90);
        grid.window.grab().save(folder + (dark ? QStringLiteral("/search-going-dark.png") : QStringLiteral("/search-going-light.png")));
        QTest::qWait(1500);
        grid.window.grab().save(folder + (dark ? QStringLiteral("/search-dark.png") : QStringLiteral("/search-light.png")));
        hosted.bar->setProcessingStage(ProcessingStage::idle);
        hosted.bar->setAction(ActionBar::commandPalette);
        hosted.bar->setCommandFilter(QStringLiteral("inv"));
        QTest::qWait(300);
        grid.window.grab().save(folder + (dark ? QStringLiteral("/palette-dark.png") : QStringLiteral("/palette-light.png")));
    }
    Palette::shared().setApplicationAppearance(std::nullopt);
}

} // namespace
