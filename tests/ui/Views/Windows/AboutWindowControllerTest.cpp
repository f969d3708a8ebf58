#include "Views/Windows/AboutWindowController.h"

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace vorn;

TEST(AboutWindowController, ShowsNameVersionAndBuildInAFixedWindowAndGoesWhenClosed)
{
    auto *first = new AboutWindowController;
    auto *second = new AboutWindowController;
    QPointer<QWidget> window = first->window();
    first->showCentered();
    second->showCentered();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_NE(first->window(), second->window());
    EXPECT_EQ(window->size(), QSize(440, 150));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    QStringList texts;
    for (const auto *label : window->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("Vorn"));
    EXPECT_TRUE(texts.contains(QStringLiteral("Version %1 (%2)").arg(appVersion(), buildNumber())));
    EXPECT_FALSE(appVersion().isEmpty());
    QPointer<AboutWindowController> controller = first;
    window->close();
    QTest::qWait(10);
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(controller.isNull());
    second->window()->close();
}
