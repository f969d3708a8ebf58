#include "Shared/RoundedCornerClip.h"

#include "support/TestSupport.h"

#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

using namespace vorn;

namespace {

// A widget that fills itself with one colour.
class Filled final : public QWidget {
public:
    Filled(QColor color, QWidget *parent) : QWidget(parent), color_(color) {}

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), color_); }

private:
    QColor color_;
};

// A window striped behind the card (a backdrop painted by the window and a sibling below the
// card), a card whose child fills it wholly, and a sibling above the card that the corners must
// not take for backdrop.
struct Scene {
    QWidget window;
    Filled *below;
    Filled *card;
    Filled *content;
    Filled *above;
    RoundedCornerClip *clip;
    double radius = 16;

    Scene()
    {
        window.resize(300, 200);
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(200, 0, 0));
        window.setPalette(palette);
        below = new Filled(QColor(0, 160, 0), &window);
        below->setGeometry(0, 0, 300, 60);
        card = new Filled(Qt::white, &window);
        card->setGeometry(40, 40, 200, 120);
        content = new Filled(QColor(0, 0, 255), card);
        content->setGeometry(card->rect());
        above = new Filled(QColor(255, 255, 0), &window);
        above->setGeometry(250, 150, 40, 40);
        clip = new RoundedCornerClip(card, [this] { return radius; });
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_TRUE(test::pumpUntil([&] { return !clip->backdrop().isNull(); }));
    }
    QColor at(int x, int y) { return window.grab().toImage().pixelColor(x, y); }
};

} // namespace

// The card's child is cut to the rounded corners: outside the outline the window and what lies
// below the card show, blended along the arc; inside, the child.
TEST(RoundedCornerClipTest, TheChildIsCutToTheRoundedCornersOverWhatLiesBehind)
{
    Scene scene;
    const QImage shot = scene.window.grab().toImage();
    const auto pixel = [&](int x, int y) { return shot.pixelColor(x, y); };
    EXPECT_EQ(pixel(41, 41), QColor(0, 160, 0)) << "top left: the sibling below the card";
    EXPECT_EQ(pixel(238, 41), QColor(0, 160, 0)) << "top right";
    EXPECT_EQ(pixel(41, 158), QColor(200, 0, 0)) << "bottom left: the window";
    EXPECT_EQ(pixel(238, 158), QColor(200, 0, 0)) << "bottom right, under the sibling above the card: the window still";
    EXPECT_EQ(pixel(140, 100), QColor(0, 0, 255)) << "the child inside";
    EXPECT_EQ(pixel(41, 100), QColor(0, 0, 255)) << "the straight edges are not cut";
    EXPECT_EQ(pixel(140, 41), QColor(0, 0, 255));
    // Along the diagonal of the top-left corner, from the backdrop to the child through blends.
    bool blended = false;
    for (int d = 0; d < 16; ++d) {
        const QColor c = pixel(40 + d, 40 + d);
        if (c != QColor(0, 160, 0) && c != QColor(0, 0, 255))
            blended = blended || (c.blue() > 0 && c.green() > 0);
    }
    EXPECT_TRUE(blended) << "antialiased, not a jagged mask";
    EXPECT_TRUE(scene.clip->corners()[0]->testAttribute(Qt::WA_TransparentForMouseEvents));
}

// The corners follow the radius, the card's size and a child raised above them.
TEST(RoundedCornerClipTest, FollowsTheRadiusTheSizeAndRaisedChildren)
{
    Scene scene;
    scene.radius = 0;
    scene.clip->update();
    EXPECT_EQ(scene.at(40, 40), QColor(0, 0, 255)) << "square corners cut nothing";
    scene.radius = 30;
    scene.clip->update();
    EXPECT_EQ(scene.at(46, 46), QColor(0, 160, 0)) << "a wider radius cuts deeper";
    scene.card->resize(150, 120);
    scene.content->resize(150, 120);
    ASSERT_TRUE(test::pumpUntil([&] { return scene.at(188, 41) == QColor(0, 160, 0); })) << "the right corners move with the edge";
    auto *late = new Filled(QColor(0, 0, 255), scene.card);
    late->setGeometry(scene.card->rect());
    late->show();
    late->raise();
    ASSERT_TRUE(test::pumpUntil([&] { return scene.at(41, 41) == QColor(0, 160, 0); })) << "a child added later is cut too";
}
