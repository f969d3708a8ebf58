#include "Core/Windows/MainWindow.h"

#include <QTest>

#include <gtest/gtest.h>

TEST(MainWindow, OpensTitledVorn)
{
    vorn::MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Vorn"));
    EXPECT_TRUE(window.close());
}
