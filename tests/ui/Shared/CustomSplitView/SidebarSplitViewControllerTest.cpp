/*
 * Exercises the sidebar split inside page widgets marked as windows: toggling by notification,
 * sliding, dragging, and saving and restoring the width. A toggle names its window through the
 * notification's object, and the split posts its own progress with the same page as object. Slides
 * run in the event loop, so a test starts one, calls settle, and only then reads widths and final
 * flags. Settings go to a temporary folder, which keeps stored widths from leaking between tests.
 */
#include "Shared/CustomSplitView/SidebarSplitViewController.h"

#include "Platform/NotificationCenter.h"
#include "Shared/WindowEnvironment.h"
#include "Utilities/NotificationNames.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace vorn {
namespace {

// Every post of the three sidebar notifications, in order.
struct SidebarPosts {
    struct Post {
        QString name;
        // Used only for its identity, to compare with the page whose sidebar moved.
        const void *object;
        QVariantMap userInfo;
    };
    QObject owner;
    std::vector<Post> posts;

    SidebarPosts()
    {
        for (QStringView name : {NotificationNames::sidebarAnimationWillStart, NotificationNames::sidebarAnimationDidEnd,
                                 NotificationNames::sidebarVisibilityChanged}) {
            // The null object asks for posts about whichever window, so a test with two windows
            // has to clear what the other one caused. The handler captures this, so the recorder
            // must stay where it was built.
            NotificationCenter::shared().addObserver(name, nullptr, &owner, [this](const NotificationCenter::Notification &n) {
                posts.push_back({n.name, n.object, n.userInfo});
            });
        }
    }
};

class SidebarSplitViewControllerTest : public ::testing::Test {
protected:
    // Must run before a split reads its stored width. The default format is set to INI because
    // setPath redirects only the format it is given, and a plain QSettings would otherwise use the
    // native store.
    void SetUp() override
    {
        ASSERT_TRUE(settingsFolder.isValid());
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder.path());
    }

    // A window page holding the split at 1200 points.
    struct Window {
        QWidget page;
        QWidget *sidebar = new QWidget;
        QWidget *content = new QWidget;
        SidebarSplitViewController *split;

        explicit Window(SidebarSplitViewController::Configuration configuration = {})
        {
            // Done before the split is created, so the page is already the window that toggles and
            // posts refer to.
            WindowEnvironment::markAsWindow(&page);
            new QVBoxLayout(sidebar);
            split = new SidebarSplitViewController(sidebar, content, configuration, &page);
            auto *layout = new QVBoxLayout(&page);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(split);
            page.resize(1200, 700);
        }
        void show()
        {
            page.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&page));
        }
        // Pumps events until the slide ends. The result is false when it does not end in time, so
        // callers assert it before going on.
        bool settle() { return test::pumpUntil([this] { return !split->isAnimating(); }); }
    };

    QTemporaryDir settingsFolder;
};

TEST_F(SidebarSplitViewControllerTest, ToggleOfItsOwnWindowSlidesAndPostsInOrder)
{
    Window window;
    Window other;
    window.show();
    other.show();
    SidebarPosts recorded;

    NotificationCenter::shared().post(NotificationNames::toggleLeftSidebar, &other.page);
    EXPECT_TRUE(other.split->isAnimating());
    EXPECT_FALSE(window.split->isAnimating()) << "another window's toggle";
    // A toggle has to name its window: one for another page, or with no page at all, leaves this
    // split still.
    NotificationCenter::shared().post(NotificationNames::toggleLeftSidebar, nullptr);
    EXPECT_FALSE(window.split->isAnimating()) << "a toggle without a window";
    ASSERT_TRUE(other.settle());
    // Removes the posts of the other window's slide so that the indexes below start at this
    // window's first one.
    recorded.posts.clear();

    NotificationCenter::shared().post(NotificationNames::toggleLeftSidebar, &window.page);
    EXPECT_TRUE(window.split->isAnimating());
    EXPECT_TRUE(window.split->isProgrammaticCollapse());
    // Both calls arrive while the sidebar is collapsing. If either were obeyed or queued, the
    // sidebar would end up expanded.
    NotificationCenter::shared().post(NotificationNames::toggleLeftSidebar, &window.page);
    window.split->expand();
    ASSERT_TRUE(window.settle());
    EXPECT_TRUE(window.split->isCollapsed()) << "a toggle during the slide is ignored";
    EXPECT_FALSE(window.split->isProgrammaticCollapse());
    EXPECT_FALSE(window.sidebar->isVisible());
    EXPECT_TRUE(window.split->splitView()->isSidebarCollapsed());
    EXPECT_EQ(window.split->splitView()->handleWidth(), 0);
    EXPECT_EQ(window.sidebar->minimumWidth(), 330) << "the minimum comes back after the slide";

    // One collapse gives exactly three posts: the start, the change of visibility, then the end.
    // Listeners can rely on visibility having been reported before the slide is declared over.
    ASSERT_EQ(recorded.posts.size(), 3u);
    EXPECT_EQ(recorded.posts[0].name, NotificationNames::sidebarAnimationWillStart);
    EXPECT_EQ(recorded.posts[0].userInfo.value(QStringLiteral("isCollapsing")), QVariant(true));
    EXPECT_EQ(recorded.posts[1].name, NotificationNames::sidebarVisibilityChanged);
    EXPECT_EQ(recorded.posts[1].userInfo.value(QStringLiteral("isVisible")), QVariant(false));
    EXPECT_EQ(recorded.posts[2].name, NotificationNames::sidebarAnimationDidEnd);
    for (const auto &post : recorded.posts)
        EXPECT_EQ(post.object, &window.page);

    recorded.posts.clear();
    window.split->toggle();
    ASSERT_TRUE(window.settle());
    EXPECT_FALSE(window.split->isCollapsed());
    EXPECT_EQ(window.sidebar->width(), 330);
    // At least three, since only the first two posts are examined here: the direction of the
    // slide, then the new visibility.
    ASSERT_GE(recorded.posts.size(), 3u);
    EXPECT_EQ(recorded.posts[0].userInfo.value(QStringLiteral("isCollapsing")), QVariant(false));
    EXPECT_EQ(recorded.posts[1].userInfo.value(QStringLiteral("isVisible")), QVariant(true));
}

TEST_F(SidebarSplitViewControllerTest, ExpandsToTheLastWidthButNeverBelowTheMinimum)
{
    Window window({.minWidth = 360, .autosaveName = std::nullopt, .startsCollapsed = true});
    // With no autosave name the last width starts at the default 330, below this window's minimum
    // of 360. Expanding takes the larger of the two, hence 360.
    EXPECT_EQ(window.split->lastExpandedWidth(), 330);
    window.show();
    window.split->expand();
    ASSERT_TRUE(window.settle());
    EXPECT_EQ(window.sidebar->width(), 360);

    window.split->splitView()->setSizes({420, 700});
    // QSplitter's setSizes does not emit splitterMoved, so the signal is sent by hand as a drag
    // would send it; this is how the split learns the new width of 420.
    emit window.split->splitView()->splitterMoved(420, 1);
    EXPECT_EQ(window.split->lastExpandedWidth(), 420);
    window.split->collapse();
    ASSERT_TRUE(window.settle());
    window.split->expand();
    ASSERT_TRUE(window.settle());
    EXPECT_EQ(window.sidebar->width(), 420);
}

TEST_F(SidebarSplitViewControllerTest, DraggingNeitherCollapsesTheSidebarNorSqueezesTheContent)
{
    Window window;
    window.show();
    // Handle 1 is the divider between the two panes; QSplitter keeps handle 0 hidden.
    QSplitterHandle *handle = window.split->splitView()->handle(1);
    auto drag = [&](int toX) {
        const QPoint start(handle->width() / 2, handle->height() / 2);
        QTest::mousePress(handle, Qt::LeftButton, {}, start);
        // Mouse positions are relative to the handle, so the target is converted from split
        // coordinates: with the handle at x 330, a drag to 5 becomes -325.
        QTest::mouseMove(handle, QPoint(toX - handle->x(), start.y()));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(toX - handle->x(), start.y()));
    };
    drag(5);
    EXPECT_FALSE(window.split->isCollapsed());
    EXPECT_EQ(window.sidebar->width(), 330);
    // The target is 10 points from the right edge of the 1200 point page, yet the content must
    // keep at least 400.
    drag(1190);
    EXPECT_GE(window.content->width(), 400);
    EXPECT_FALSE(window.split->isCollapsed());
}

TEST_F(SidebarSplitViewControllerTest, StartsCollapsedWithoutAnimationAndKeepsItsWidthUnderTheAutosaveName)
{
    {
        // The inner scope destroys this window before the setting is read and before the next
        // window restores from it.
        Window window({.minWidth = 240, .autosaveName = QStringLiteral("NotebookSidebarSplit"), .startsCollapsed = true});
        EXPECT_TRUE(window.split->isCollapsed());
        EXPECT_FALSE(window.split->isAnimating());
        // Recording starts before the page is shown, because the first post, reporting the sidebar
        // as hidden, comes with showing it and not with a slide.
        SidebarPosts recorded;
        window.show();
        ASSERT_FALSE(recorded.posts.empty());
        EXPECT_EQ(recorded.posts.front().name, NotificationNames::sidebarVisibilityChanged);
        EXPECT_EQ(recorded.posts.front().userInfo.value(QStringLiteral("isVisible")), QVariant(false));
        window.split->expand();
        ASSERT_TRUE(window.settle());
        window.split->splitView()->setSizes({300, 900});
        emit window.split->splitView()->splitterMoved(300, 1);
    }
    EXPECT_EQ(QSettings().value(QStringLiteral("NotebookSidebarSplit")).toInt(), 300);
    {
        Window window({.minWidth = 240, .autosaveName = QStringLiteral("NotebookSidebarSplit"), .startsCollapsed = false});
        window.show();
        // 300 differs from both the minimum of 240 and the default of 330, so it can only come
        // from the stored value.
        EXPECT_EQ(window.sidebar->width(), 300) << "restored";
    }
    // A stored value of the wrong type gives the defaults.
    for (const QVariant &bad : {QVariant(QStringList{QStringLiteral("a")}), QVariant(QStringLiteral("wide")),
                                QVariant(QVariantMap{{QStringLiteral("w"), 500}})}) {
        QSettings().setValue(QStringLiteral("VornSidebarSplitView"), bad);
        Window window;
        window.show();
        EXPECT_EQ(window.split->lastExpandedWidth(), 330);
        EXPECT_EQ(window.sidebar->width(), 330);
    }
}

} // namespace
} // namespace vorn
