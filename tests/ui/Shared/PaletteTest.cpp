/*
 * Checks how colours, widgets and observers follow the appearance chosen on the shared Palette.
 * That object outlives a single test, so the fixture clears the choice after each one, and the
 * tests set a known appearance before they measure. Colours are compared through the calls that
 * take the appearance as an argument, which do not depend on the current choice, and through those
 * that follow it.
 */
#include "Shared/Palette.h"

#include "Platform/NotificationCenter.h"
#include "Utilities/NotificationNames.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace vorn {
namespace {

// Records appAppearanceDidChange posts while it lives.
struct AppearancePosts {
    QObject owner;
    int count = 0;
    AppearancePosts()
    {
        // The callback captures this, so the recorder must stay where it was built; its QObject
        // member already makes it impossible to copy.
        NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr,
                                                 &owner, [this](const auto &) { ++count; });
    }
};

class PaletteTest : public ::testing::Test {
protected:
    // Without this the last appearance chosen would carry over into whichever test runs next in
    // the process.
    void TearDown() override { Palette::shared().setApplicationAppearance(std::nullopt); }
};

TEST_F(PaletteTest, ChosenAppearanceWinsAndPostsOnlyRealChanges)
{
    Palette &palette = Palette::shared();
    // Set before the recorder exists, so its own post is not counted and the switch to dark below
    // is a real change on a light or a dark desktop.
    palette.setApplicationAppearance(false);
    AppearancePosts posts;

    palette.setApplicationAppearance(true);
    EXPECT_TRUE(palette.isDarkMode());
    EXPECT_EQ(posts.count, 1);
    palette.setApplicationAppearance(true);
    EXPECT_EQ(posts.count, 1);
    palette.setApplicationAppearance(false);
    EXPECT_FALSE(palette.isDarkMode());
    EXPECT_EQ(posts.count, 2);
}

TEST_F(PaletteTest, AccentAndNamedColoursFollowTheAppearance)
{
    EXPECT_EQ(Color::primaryButton(true), QColor(229, 126, 82));
    EXPECT_EQ(Color::primaryButton(false), QColor(185, 85, 49));
    Palette::shared().setApplicationAppearance(true);
    EXPECT_EQ(Color::primaryButton(), QColor(229, 126, 82));
    EXPECT_EQ(Palette::shared().color(NamedColor::controlBackground),
              Palette::color(NamedColor::controlBackground, true));
    EXPECT_NE(Palette::color(NamedColor::controlBackground, true),
              Palette::color(NamedColor::controlBackground, false));
    EXPECT_NEAR(Palette::black(0.3).alphaF(), 0.3, 0.001);
    // The opacity multiplies the colour's own alpha instead of replacing it: 0.04 after scaling by
    // 0.4 means an alpha of about 0.1 before.
    EXPECT_NEAR(Palette::withOpacity(Palette::color(NamedColor::separator, false), 0.4).alphaF(),
                0.04, 0.005);
}

// A widget that counts its paint events.
class PaintCounter : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

TEST_F(PaletteTest, RegisteredWidgetsRepaintOnAppearanceChange)
{
    Palette::shared().setApplicationAppearance(false);
    auto widget = std::make_unique<PaintCounter>();
    widget->resize(20, 20);
    widget->show();
    Palette::repaintOnAppearanceChange(widget.get());
    QApplication::processEvents();
    // Taken after the events of show() are processed, so the first paint is not mistaken for a
    // repaint.
    const int before = widget->paints;
    Palette::shared().setApplicationAppearance(true);
    QApplication::processEvents();
    EXPECT_GT(widget->paints, before);
    // A destroyed widget leaves no observer behind.
    widget.reset();
    Palette::shared().setApplicationAppearance(false);
}

// A widget's colour set again (a status turning stale, then fresh) follows the appearance in its
// latest colour only: the earlier one does not come back on the next change.
TEST_F(PaletteTest, AWidgetColourSetAgainFollowsInItsLatestColour)
{
    Palette::shared().setApplicationAppearance(false);
    QLabel label;
    Palette::setWidgetColor(&label, {QPalette::WindowText, QPalette::Text}, NamedColor::systemOrange);
    // Names WindowText alone, so Text must keep following orange while WindowText moves to the
    // half-strength label colour.
    Palette::setWidgetColor(&label, {QPalette::WindowText}, NamedColor::tertiaryLabel, 0.5);
    for (const bool dark : {true, false}) {
        Palette::shared().setApplicationAppearance(dark);
        EXPECT_EQ(label.palette().color(QPalette::WindowText), Palette::withOpacity(Palette::color(NamedColor::tertiaryLabel, dark), 0.5));
        EXPECT_EQ(label.palette().color(QPalette::Text), Palette::color(NamedColor::systemOrange, dark));
    }
}

} // namespace
} // namespace vorn
