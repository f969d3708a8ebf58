/*
 * Drives the General pane with recording doubles in place of its services and checks what each
 * change stores, shows and passes on. Showing the pane already hands the stored or default choices
 * to the appearance callback, the updater and the analytics client, so tests that look at later
 * calls clear those records first. Clicks, keys and outside changes to the defaults then go
 * through the same settings store, which the fixture empties before and after each test. A value
 * that should count as already stored must be written before the pane is made. The remaining tests
 * render tiles, pictures and headings into images and measure their pixels.
 */
#include "Views/Settings/GeneralSettingsView.h"

#include "Platform/AnalyticsClient.h"
#include "Platform/CrashReporter.h"
#include "Platform/UserDefaults.h"
#include "Services/AnalyticsService.h"
#include "Services/Updater.h"
#include "Views/Settings/AppearanceOptionView.h"
#include "Views/Settings/SettingsForm.h"

#include "Shared/Palette.h"

#include "ui/Shared/KitTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace vorn;

namespace {

// Both clear() and storedKeys() walk this list. A setting of the pane that is missing here would
// leak into the next test and go unnoticed by the check that nothing was written.
const QStringList generalKeys{"appearance", "showInMenuBar", "autoCheckForUpdates", "reportCrashes", "sendAnalytics",
                              "alternatingRowColors"};

// Keeps one map per call, so the size of the list tells a repeated registration from a single one.
class RecordingAnalytics final : public AnalyticsService {
public:
    void registerSuperProperties(const QVariantMap &properties) override { superProperties << properties; }
    QList<QVariantMap> superProperties;
};

// Writes down consent changes in the order they arrive; setup is accepted and ignored.
class RecordingClient final : public AnalyticsClient {
public:
    void setup(const Configuration &) override {}
    void optIn() override { calls << "in"; }
    void optOut() override { calls << "out"; }
    QStringList calls;
};

// Records start and close without installing a crash handler.
class RecordingCrashReporter final : public CrashReporter {
public:
    void start(const Options &) override { calls << "start"; }
    void close() override { calls << "close"; }
    QStringList calls;
};

// Gives the updater an empty feed address and no channels and refuses update checks, so the tests
// can flip its automatic setting without a feed behind it.
class NoFeed final : public Updater::Delegate {
public:
    QString feedURLString() const override { return {}; }
    QSet<QString> allowedChannels() const override { return {}; }
    bool mayPerformUpdateCheck() const override { return false; }
};

// Owns the doubles the pane points to. Tests hold the pane in a local variable, so it is gone
// before these members are.
class GeneralSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Cleared here as well as in TearDown, because a run that was cut short can leave values
        // behind.
        clear();
        // Starts as the opposite of the pane's default, so a later true can only have come from
        // the pane.
        updater.setAutomaticallyChecksForUpdates(false);
    }
    void TearDown() override { clear(); }
    static void clear()
    {
        // QSettings without arguments uses the application's own store, the one the tests read
        // back from. The sync writes the removals out at once.
        QSettings settings;
        for (const QString &key : generalKeys)
            settings.remove(key);
        settings.sync();
    }

    // Builds and shows a pane over the fixture's doubles. With false the updater callback returns
    // null, as for an application that has none. The exposure check is an EXPECT because
    // GoogleTest's ASSERT macros can't be used in a function that returns a value.
    std::unique_ptr<GeneralSettingsView> makeView(bool withUpdater = true)
    {
        auto view = std::make_unique<GeneralSettingsView>(GeneralSettingsView::Dependencies{
            .applyAppearance = [this](std::optional<bool> dark) { appearances.push_back(dark); },
            .analytics = analytics,
            .analyticsClient = &client,
            .crashReporter = &crashReporter,
            .updater = [this, withUpdater]() -> Updater * { return withUpdater ? &updater : nullptr; }});
        view->resize(560, 520);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return view;
    }

    // A tile's object name is its title, such as "Dark".
    static AppearanceOptionView *tile(GeneralSettingsView &view, const char *title)
    {
        return view.findChild<AppearanceOptionView *>(QString::fromLatin1(title));
    }
    // Returns a list and not a single title, so that no selection and a double selection both show
    // up in a comparison.
    static QStringList selectedTiles(GeneralSettingsView &view)
    {
        QStringList selected;
        for (auto *option : view.findChildren<AppearanceOptionView *>())
            if (option->isSelected())
                selected << option->title();
        return selected;
    }
    // A switch carries its settings key as its object name, so one string finds the control and
    // its stored value.
    static SettingsToggle *toggle(GeneralSettingsView &view, const char *key)
    {
        return view.findChild<SettingsToggle *>(QString::fromLatin1(key));
    }
    // Tests for the presence of a key, not its value: a default shown by the pane and the same
    // value written to the store look alike when read.
    static QStringList storedKeys()
    {
        QStringList stored;
        QSettings settings;
        for (const QString &key : generalKeys)
            if (settings.contains(key))
                stored << key;
        return stored;
    }

    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
    RecordingClient client;
    RecordingCrashReporter crashReporter;
    NoFeed feed;
    // Takes the address of feed, so feed must stay declared above it: it is then built first and
    // destroyed last.
    Updater updater{{}, &feed};
    // One entry per call of the appearance callback: no value follows the desktop, true is dark
    // and false is light.
    std::vector<std::optional<bool>> appearances;
};

} // namespace

TEST_F(GeneralSettingsTest, ShowsTheDefaultsAndSynchronisesTheServicesWithoutWritingAKey)
{
    auto view = makeView();
    EXPECT_EQ(selectedTiles(*view), QStringList{"System"});
    for (const char *key : {"showInMenuBar", "autoCheckForUpdates", "reportCrashes", "sendAnalytics", "alternatingRowColors"}) {
        ASSERT_NE(toggle(*view, key), nullptr) << key;
        EXPECT_TRUE(toggle(*view, key)->isChecked()) << key;
    }
    // Applied exactly once on showing, and with no value, since the default is System.
    EXPECT_EQ(appearances, (std::vector<std::optional<bool>>{std::nullopt}));
    EXPECT_TRUE(updater.automaticallyChecksForUpdates());
    EXPECT_EQ(client.calls, QStringList{"in"});
    // Showing the pane is not a change by the user, so nothing is registered with analytics and
    // the crash reporter is left alone.
    EXPECT_TRUE(analytics->superProperties.isEmpty());
    EXPECT_TRUE(crashReporter.calls.isEmpty());
    EXPECT_TRUE(storedKeys().isEmpty());
}

TEST_F(GeneralSettingsTest, ATileClickStoresItsValueAndAppliesItOnlyWhenItChanged)
{
    auto view = makeView();
    // Drops the entry made by showing the pane, so that only the clicks count below.
    appearances.clear();

    QTest::mouseClick(tile(*view, "Dark"), Qt::LeftButton);
    // The stored numbers are 0 for System, 1 for Light and 2 for Dark.
    EXPECT_EQ(QSettings().value("appearance").toInt(), 2);
    EXPECT_EQ(selectedTiles(*view), QStringList{"Dark"});
    EXPECT_EQ(appearances, (std::vector<std::optional<bool>>{true}));
    ASSERT_EQ(analytics->superProperties.size(), 1);
    EXPECT_EQ(analytics->superProperties[0].value("appearance"), "dark");

    // A click on the tile already chosen must neither apply nor report again, so both counts stay
    // at 1.
    QTest::mouseClick(tile(*view, "Dark"), Qt::LeftButton);
    EXPECT_EQ(appearances.size(), 1u);
    EXPECT_EQ(analytics->superProperties.size(), 1);

    QTest::mouseClick(tile(*view, "System"), Qt::LeftButton);
    EXPECT_EQ(QSettings().value("appearance").toInt(), 0);
    EXPECT_EQ(appearances.back(), std::nullopt);
    EXPECT_EQ(analytics->superProperties.back().value("appearance"), "system");

    QTest::mouseClick(tile(*view, "Light"), Qt::LeftButton);
    EXPECT_EQ(appearances.back(), std::optional<bool>(false));
    EXPECT_EQ(analytics->superProperties.back().value("appearance"), "light");
}

TEST_F(GeneralSettingsTest, TheTilesAreReachedWithTabAndChosenWithSpaceOrReturn)
{
    auto view = makeView();
    view->activateWindow();
    // Keyboard focus follows the active window, so the keys below would have no focused widget to
    // go to before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    appearances.clear();

    // Tab from the top of the pane walks the three tiles in order, then the switches.
    view->setFocus();
    QStringList reached;
    // Stops at the first switch, or after eight steps if focus never gets that far. A tile is
    // noted the first time it is reached, so coming round again doesn't add it twice.
    for (int step = 0; step < 8; ++step) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view.get(), Qt::Key_Tab);
        if (auto *focused = qobject_cast<AppearanceOptionView *>(QApplication::focusWidget());
            focused && !reached.contains(focused->title()))
            reached << focused->title();
        else if (qobject_cast<SettingsToggle *>(QApplication::focusWidget()))
            break;
    }
    EXPECT_EQ(reached, (QStringList{"System", "Light", "Dark"}));

    // The order makes every row a real change: from 0 to 2, then 1, then back to 0. Return is the
    // main key and Enter the one on the number pad.
    const struct {
        const char *title;
        Qt::Key key;
        int stored;
    } cases[] = {{"Dark", Qt::Key_Space, 2}, {"Light", Qt::Key_Return, 1}, {"System", Qt::Key_Enter, 0}};
    for (const auto &c : cases) {
        tile(*view, c.title)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(tile(*view, c.title), c.key);
        EXPECT_EQ(QSettings().value("appearance").toInt(), c.stored) << c.title;
        EXPECT_EQ(selectedTiles(*view), QStringList{c.title});
    }
    // Three key presses, three applications: none was skipped or doubled.
    EXPECT_EQ(appearances, (std::vector<std::optional<bool>>{true, false, std::nullopt}));
}

TEST_F(GeneralSettingsTest, AnAppearanceOutOfRangeSelectsNoTileAndFollowsTheDesktop)
{
    // Only 0 to 2 have a tile. The 5 is written before the pane is made, so the pane meets it as a
    // stored value.
    QSettings().setValue("appearance", 5);
    auto view = makeView();
    EXPECT_TRUE(selectedTiles(*view).isEmpty());
    EXPECT_EQ(appearances, (std::vector<std::optional<bool>>{std::nullopt}));
    // A bad value must not lock the pane: the next choice replaces it.
    QTest::mouseClick(tile(*view, "Light"), Qt::LeftButton);
    EXPECT_EQ(QSettings().value("appearance").toInt(), 1);
    EXPECT_EQ(selectedTiles(*view), QStringList{"Light"});
}

TEST_F(GeneralSettingsTest, TheSwitchesStoreAtOnceAndReachTheirServices)
{
    auto view = makeView();
    // Showing the pane has already opted in once; that call is not part of this test.
    client.calls.clear();

    // The switch is on by default, so one click turns it off.
    QTest::mouseClick(toggle(*view, "autoCheckForUpdates"), Qt::LeftButton);
    EXPECT_EQ(QSettings().value("autoCheckForUpdates").toBool(), false);
    EXPECT_FALSE(updater.automaticallyChecksForUpdates());

    // Off and on again: analytics follows both clicks at once, unlike crash reports below.
    QTest::mouseClick(toggle(*view, "sendAnalytics"), Qt::LeftButton);
    QTest::mouseClick(toggle(*view, "sendAnalytics"), Qt::LeftButton);
    EXPECT_EQ(client.calls, (QStringList{"out", "in"}));

    QTest::mouseClick(toggle(*view, "reportCrashes"), Qt::LeftButton);
    QTest::mouseClick(toggle(*view, "reportCrashes"), Qt::LeftButton);
    EXPECT_EQ(crashReporter.calls, QStringList{"close"}) << "turning it on waits for the next launch";
    EXPECT_EQ(QSettings().value("reportCrashes").toBool(), true);

    // These two are only stored: their readers watch the defaults.
    QSignalSpy changes(&UserDefaults::shared(), &UserDefaults::changed);
    QTest::mouseClick(toggle(*view, "showInMenuBar"), Qt::LeftButton);
    QTest::mouseClick(toggle(*view, "alternatingRowColors"), Qt::LeftButton);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(QSettings().value("showInMenuBar").toBool(), false);
    EXPECT_EQ(QSettings().value("alternatingRowColors").toBool(), false);
    // Both counts are as they were before the last two clicks, so no service heard about them.
    EXPECT_EQ(client.calls.size(), 2);
    EXPECT_EQ(crashReporter.calls.size(), 1);

    // A new showing repeats the stored choices to the updater and analytics.
    updater.setAutomaticallyChecksForUpdates(true);
    view.reset();
    view = makeView();
    EXPECT_FALSE(updater.automaticallyChecksForUpdates());
    EXPECT_EQ(client.calls.back(), "in");
    EXPECT_FALSE(toggle(*view, "showInMenuBar")->isChecked());
}

TEST_F(GeneralSettingsTest, WithoutAnUpdaterOnlyTheValueIsStored)
{
    // The pane has to cope with a null updater twice, when it is shown and when the switch is
    // clicked.
    auto view = makeView(false);
    QTest::mouseClick(toggle(*view, "autoCheckForUpdates"), Qt::LeftButton);
    EXPECT_EQ(QSettings().value("autoCheckForUpdates").toBool(), false);
    EXPECT_FALSE(updater.automaticallyChecksForUpdates());
}

TEST_F(GeneralSettingsTest, AChangeMadeElsewhereRedrawsThePane)
{
    auto view = makeView();
    // Written through the shared defaults and not through the pane. The checks follow without
    // running the event loop, so the redraw must happen during the write.
    UserDefaults::shared().setValue("appearance", 2);
    UserDefaults::shared().setValue("sendAnalytics", false);
    EXPECT_EQ(selectedTiles(*view), QStringList{"Dark"});
    EXPECT_FALSE(toggle(*view, "sendAnalytics")->isChecked());
}

TEST(AppearanceOptionView, TheSystemTileShowsTheLightMiniatureLeftAndTheDarkOneRight)
{
    // Draws the tile at double density, so a point in the tile's coordinates is at twice that
    // position in the image. That is why the sample points below are multiplied by 2.
    const auto render = [](AppearanceOptionView &tile) {
        QImage image(tile.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        tile.render(&image);
        return image;
    };
    AppearanceOptionView selected("System", AppearanceMode::system, true);
    AppearanceOptionView plain("System", AppearanceMode::system, false);
    const QImage ringed = render(selected);
    const QImage bare = render(plain);
    // The picture is 80 wide and centred in the tile. In a tile 100 wide it would start at 10, and
    // the samples would be at 13 in the light half and at 53, just past the middle at 50, in the
    // dark half.
    const int left = (selected.width() - 80) / 2;
    // The window background below the buttons, away from the bars and the panel.
    EXPECT_NEAR(bare.pixelColor(QPoint(left + 3, 45) * 2).redF(), 0.92, 0.02);
    EXPECT_NEAR(bare.pixelColor(QPoint(left + 43, 45) * 2).redF(), 0.15, 0.02);
    // The ring lies inside the picture's edge and nowhere else.
    const QPoint edge = QPoint(left + 1, 30) * 2;
    // The two tiles differ only in being selected, so a differing pixel belongs to the ring. One
    // point at the edge must differ, and two points further in must not.
    EXPECT_NE(ringed.pixelColor(edge), bare.pixelColor(edge));
    EXPECT_EQ(ringed.pixelColor(QPoint(left + 10, 45) * 2), bare.pixelColor(QPoint(left + 10, 45) * 2));
    EXPECT_EQ(ringed.pixelColor(QPoint(left + 40, 56) * 2), bare.pixelColor(QPoint(left + 40, 56) * 2));
}

// This desktop's words and looks: the status icon's switch names the system tray, and the
// appearance pictures draw no other desktop's coloured window buttons.
TEST_F(GeneralSettingsTest, SpeaksOfTheSystemTrayAndDrawsNoForeignWindowButtons)
{
    auto view = makeView();
    QStringList labels;
    // Gathers every label in the pane, so a stray mention of the menu bar is found wherever it
    // stands.
    for (auto *label : view->findChildren<QLabel *>())
        labels << label->text();
    EXPECT_TRUE(labels.contains("Show in the system tray")) << labels.join('|').toStdString();
    for (const QString &text : labels)
        EXPECT_FALSE(text.contains("menu bar", Qt::CaseInsensitive)) << text.toStdString();

    for (bool dark : {false, true}) {
        QImage picture(40, AppearanceOptionView::pictureHeight, QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        AppearanceOptionView::drawAppearanceThumbnail(painter, dark, 40);
        // The painter is ended before the pixels are read, so all drawing has reached the image.
        painter.end();
        int coloured = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                // A grey has equal channels and a spread of 0, whatever its brightness. A pixel of
                // 250, 90, 80 has a spread of 170 and counts as coloured. The margin of 8 lets
                // slightly tinted greys through.
                coloured += std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 8;
            }
        EXPECT_EQ(coloured, 0) << (dark ? "dark" : "light");
    }
}

// The section headings ("Application", "Table") read against the pane in either appearance.
TEST_F(GeneralSettingsTest, TheSectionHeadingsReadInBothAppearances)
{
    // The palette is shared by the whole process, so the override is lifted however the test ends,
    // a failed ASSERT included.
    const auto restore = qScopeGuard([] { Palette::shared().setApplicationAppearance(std::nullopt); });
    auto view = makeView();
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Palette::shared().setApplicationAppearance(dark);
        // The settings window's own colours, as its window gives them.
        view->setAutoFillBackground(true);
        view->setPalette(Palette::widgetPalette(dark));
        // Grabbed after the palette is set, so the sampled background belongs to the appearance
        // being tested.
        const QImage image = view->grab().toImage();
        const auto headings = view->findChildren<QLabel *>(QStringLiteral("sectionHeader"));
        ASSERT_EQ(headings.size(), 2);
        for (QLabel *heading : headings) {
            // The pane's own colour just left of the heading's text.
            const QPoint beside = heading->mapTo(view.get(), QPoint(2, heading->height() / 2));
            // The grabbed image is in device pixels: at a ratio of 2 the point 20, 100 in the view
            // is pixel 40, 200.
            const QColor pane = image.pixelColor(QPointF(beside * image.devicePixelRatio()).toPoint());
            // The text colour is laid over the pane's before measuring, because a translucent
            // colour reads according to what is behind it. The ratio of 4.5 is the WCAG AA minimum
            // for normal text.
            const QColor text = test::over(heading->palette().color(heading->foregroundRole()), pane);
            EXPECT_GE(test::contrastRatio(text, pane), 4.5) << heading->text().toStdString() << ": " << test::describe(text)
                                                            << " on " << test::describe(pane);
        }
    }
}
