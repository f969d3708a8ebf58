/*
 * Sends real mouse presses through a window that holds two press-counting widgets, and checks when
 * the outside-tap callback of one of them runs. The callback records how many presses the other
 * widget had seen by then, which proves the order of callback and delivery. Clicks must go through
 * the window's native handle, so each scene waits until its window is exposed.
 */
#include "Shared/TapOutsideTracker.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace vorn {
namespace {

// Counts the presses that reach it.
class Target : public QWidget {
public:
    using QWidget::QWidget;
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

struct Scene {
    QWidget window;
    Target *editor = new Target(&window);
    Target *elsewhere = new Target(&window);
    int taps = 0;
    // Holds -1 until the callback has run, so that a recorded 0 means "called before the press
    // arrived" and not "not called".
    int pressesWhenTapped = -1;

    Scene()
    {
        window.resize(400, 300);
        editor->setGeometry(20, 20, 150, 100);
        elsewhere->setGeometry(220, 20, 150, 100);
        // The callback captures this scene's address, so a scene has to stay where it was built.
        onTapOutside(editor, [this] {
            ++taps;
            pressesWhenTapped = elsewhere->presses;
        });
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // A press as the window system delivers it: to the window, then to the widget under it.
    void click(QWidget *on, Qt::MouseButton button = Qt::LeftButton)
    {
        // The widget's centre in window coordinates: for the widget at (220, 20) sized 150 by 100
        // that is (295, 70).
        const QPoint at = on->mapTo(on->window(), QPoint(on->width() / 2, on->height() / 2));
        QTest::mouseClick(on->window()->windowHandle(), button, {}, at);
    }
};

TEST(TapOutsideTracker, PressesOutsideInTheSameWindowCallBackBeforeReachingTheirTarget)
{
    Scene scene;
    scene.click(scene.editor);
    scene.click(scene.editor, Qt::RightButton);
    EXPECT_EQ(scene.taps, 0) << "inside";
    EXPECT_EQ(scene.editor->presses, 2);

    scene.click(scene.elsewhere);
    EXPECT_EQ(scene.taps, 1);
    EXPECT_EQ(scene.pressesWhenTapped, 0) << "called before the press reached its target";
    EXPECT_EQ(scene.elsewhere->presses, 1) << "and the press still reached it";
    scene.click(scene.elsewhere, Qt::RightButton);
    EXPECT_EQ(scene.taps, 2);
    scene.click(scene.elsewhere, Qt::MiddleButton);
    EXPECT_EQ(scene.taps, 2) << "the middle button is not watched";
}

TEST(TapOutsideTracker, OtherWindowsAndARemovedViewCallNothing)
{
    Scene scene;
    QWidget other;
    auto *otherTarget = new Target(&other);
    otherTarget->setGeometry(0, 0, 100, 100);
    other.resize(200, 200);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    scene.click(otherTarget);
    EXPECT_EQ(scene.taps, 0);

    int latest = 0;
    // Registering again on the same widget replaces the scene's callback, so the taps counter
    // stays at 0 from here on.
    onTapOutside(scene.editor, [&] { ++latest; });
    scene.click(scene.elsewhere);
    EXPECT_EQ(latest, 1) << "the latest callback is the one called";
    EXPECT_EQ(scene.taps, 0);

    // Without its parent the editor is no longer in the clicked window. The window won't delete it
    // any more either, hence the explicit delete at the end.
    scene.editor->setParent(nullptr);
    scene.click(scene.elsewhere);
    EXPECT_EQ(latest, 1);
    delete scene.editor;
}

} // namespace
} // namespace vorn
