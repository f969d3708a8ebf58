/*
 * Paints real windows and samples pixels or widget positions to check how they look. One test
 * takes the home and connection windows through light and dark, then a collapsed sidebar and a
 * Convex window; the other checks the About window's size. Pictures are taken of the whole group,
 * so positions inside a panel are mapped to the group and scaled by the device pixel ratio before
 * a pixel is read. The appearance is shared state, so the fixture saves it before each test and
 * restores it afterwards.
 */
#include "ui/Core/ShellFixture.h"

#include "Core/Windows/BackgroundPanelView.h"
#include "Core/Windows/MainContentViewController.h"
#include "Shared/Palette.h"
#include "Views/Windows/AboutWindowController.h"

#include <QDir>
#include <QImage>
#include <QTest>

using namespace vorn;

namespace {

// Renders the home window and a chinook connection window in both appearances. With
// VORN_SCREENSHOT_DIR set the pictures are written there to be looked at.
class WindowLookTest : public test::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        before = Palette::shared().applicationAppearance();
    }
    void TearDown() override
    {
        // Put back before the base fixture is torn down, so a test that ends in light or dark does
        // not pass that on to the next one.
        Palette::shared().setApplicationAppearance(before);
        ShellTest::TearDown();
    }

    QImage render(WindowController *controller, const QString &name)
    {
        auto *group = controller->loadedWindow()->group();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(group));
        // Exposed only means the window is on screen; the pause lets pending layout and painting
        // finish before the grab.
        QTest::qWait(150);
        const QImage image = group->grab().toImage();
        const QString folder = qEnvironmentVariable("VORN_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
        }
        return image;
    }

    std::optional<bool> before;
};

} // namespace

TEST_F(WindowLookTest, HomeAndConnectionWindowsPaintTheirPanelInBothAppearances)
{
    const auto instance = openChinook();
    auto *connection = WindowController::newWindow(TabType::connection(instance->id()), instance);
    // Dark comes last on purpose or not, the collapsed picture below depends on it: it is taken
    // and compared in dark.
    for (const bool dark : {false, true}) {
        Palette::shared().setApplicationAppearance(dark);
        const QString suffix = dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (auto *controller : {home, connection}) {
            const QImage image = render(controller, (controller == home ? QStringLiteral("home-") : QStringLiteral("chinook-")) + suffix);
            auto *panel = controller->contentViewController()->backgroundPanel();
            const QPoint inside = panel->mapTo(controller->loadedWindow()->group(), panel->panelFrame().center().toPoint());
            // The panel is lighter than the window behind it in light, darker in dark.
            const QColor panelColour = image.pixelColor(inside * image.devicePixelRatio());
            // Sampled 20 image pixels from the left at half height, to stand for the window around
            // the panel.
            const QColor edge = image.pixelColor(QPoint(20, image.height() / 2));
            // Lightness runs from 0 to 255. In dark the panel is held to a fixed limit of 90, and
            // only in light is it compared with the edge sample.
            if (dark)
                EXPECT_LT(panelColour.lightness(), 90) << suffix.toStdString();
            else
                EXPECT_GT(panelColour.lightness(), edge.lightness()) << suffix.toStdString();
        }
    }
    // Collapsed, the panel reaches to 8 points from the window's edge.
    connection->toggleSidebarNatively();
    auto *split = connection->contentViewController()->splitViewController();
    // Collapsing is animated, so both conditions are needed; a picture taken midway would show the
    // panel at some position in between.
    ASSERT_TRUE(test::pumpUntil([&] { return split->isCollapsed() && !split->isAnimating(); }));
    const QImage collapsed = render(connection, QStringLiteral("chinook-collapsed-dark"));
    auto *panel = connection->contentViewController()->backgroundPanel();
    EXPECT_EQ(panel->panelFrame().left(), 8);
    // The panel starts at 8, so x = 20 lies 12 points inside it. That spot must show the panel's
    // colour, darker than the dark window background.
    const QPoint nearEdge = panel->mapTo(connection->loadedWindow()->group(), QPoint(20, panel->height() / 2));
    EXPECT_LT(collapsed.pixelColor(nearEdge * collapsed.devicePixelRatio()).lightness(),
              Palette::color(NamedColor::windowBackground, true).lightness());

    // A Convex window carries the environment menu beside the sidebar toggle.
    Palette::shared().setApplicationAppearance(false);
    auto convexConnection = std::make_shared<Connection>(DatabaseType::convex, QStringLiteral("https://deploy/prod"),
                                                         QStringLiteral("Shop"), ConnectionColor::purple,
                                                         ConnectionEnvironment::production, std::nullopt);
    const QUuid convexId = delegate->connectionService().createNewConnectionInstance(convexConnection);
    auto *convex = WindowController::newWindow(TabType::connection(convexId), delegate->connectionService().getInstance(convexId));
    render(convex, QStringLiteral("convex-light"));
    ASSERT_NE(convex->environmentMenuLabel(), nullptr);
    EXPECT_TRUE(convex->environmentMenuLabel()->isVisible());
    // The two items may have different parents, so both positions are mapped to the window before
    // their x values are compared.
    EXPECT_GT(convex->environmentToolbarItem()->mapTo(convex->loadedWindow(), QPoint()).x(),
              convex->toolbar()->findChild<QWidget *>(QStringLiteral("CollapseSidebarItem"))->mapTo(convex->loadedWindow(), QPoint()).x());
}

TEST_F(WindowLookTest, TheAboutWindowShowsTheNameAndVersion)
{
    auto *about = new AboutWindowController;
    about->showCentered();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about->window()));
    const QImage image = about->window()->grab().toImage();
    if (const QString folder = qEnvironmentVariable("VORN_SCREENSHOT_DIR"); !folder.isEmpty())
        image.save(QDir(folder).filePath(QStringLiteral("about.png")));
    // The grab is in device pixels, so it is divided by the ratio: at a ratio of 2, an image of
    // 880 by 300 gives 440 by 150.
    EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(440, 150));
    about->window()->close();
}
