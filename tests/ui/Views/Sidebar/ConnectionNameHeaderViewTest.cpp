#include "Views/Sidebar/ConnectionNameHeaderView.h"

#include "ui/Views/Documents/DocumentAreaTestSupport.h"

#include "Shared/Palette.h"
#include "Views/Home/HomeMarks.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace vorn;

namespace {

// WCAG contrast ratio of two opaque colours.
double contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

// The header's engine tile is the home screen's: each engine's logo in the colour that reads on
// its tile (the dark accent on SQLite's pale one), whatever the appearance.
TEST(ConnectionNameHeaderViewTest, TheEngineTileShowsEachLogoAsTheHomeScreenDoes)
{
    for (const bool dark : {false, true}) {
        Palette::shared().setApplicationAppearance(dark);
        for (const DatabaseType type : allDatabaseTypes) {
            SCOPED_TRACE(homeIcon(type).toStdString() + (dark ? " dark" : " light"));
            ConnectionNameHeaderView header(test::offlineInstance(type), nullptr);
            header.resize(260, 50);
            auto *tile = header.findChild<QWidget *>(QStringLiteral("engineTile"));
            ASSERT_NE(tile, nullptr);
            const QImage shown = tile->grab().toImage().convertToFormat(QImage::Format_ARGB32);
            DatabaseTypeIcon home(type);
            EXPECT_EQ(shown, home.grab().toImage().convertToFormat(QImage::Format_ARGB32));

            // The mark stands out: the logo's box holds a colour well apart from the tile's (white
            // on SQLite's pale tile is 1.1; the faintest pair, white on Supabase's green, is 2).
            const QColor background = databaseBackgroundColor(type);
            double strongest = 1;
            const double ratio = shown.devicePixelRatio();
            for (int y = int(5 * ratio); y < int(23 * ratio); ++y)
                for (int x = int(5 * ratio); x < int(23 * ratio); ++x)
                    strongest = std::max(strongest, contrast(shown.pixelColor(x, y), background));
            EXPECT_GE(strongest, 1.8);
        }
    }
    Palette::shared().setApplicationAppearance(std::nullopt);
}
