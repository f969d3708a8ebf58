#include "Shared/SheetChromeButton.h"

#include "ui/Shared/KitTestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

namespace vorn {
namespace {

struct Sheet {
    QWidget window;
    int runs = 0;
    SheetChromeButton *button;

    explicit Sheet(std::optional<QKeySequence> shortcut)
    {
        button = new SheetChromeButton("xmark", [this] { ++runs; }, shortcut, &window);
        window.resize(200, 100);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // A shortcut clicks the button after a short visible press: waits for `expected` runs, or
    // long enough to see that none comes.
    void press(QKeyCombination keys, int expected)
    {
        QTest::keyClick(&window, keys.key(), keys.keyboardModifiers());
        if (expected > 0)
            EXPECT_TRUE(test::pumpUntil([&] { return runs >= expected; }, std::chrono::seconds(3)));
        else // past the press's own delay, which is far shorter
            test::pumpUntil([] { return false; }, std::chrono::milliseconds(300));
    }
};

TEST(SheetChromeButton, EscapeRunsTheActionUnlessAnotherShortcutIsGiven)
{
    {
        Sheet sheet(std::nullopt);
        EXPECT_EQ(sheet.button->sizeHint(), QSize(34, 34));
        sheet.press(QKeyCombination(Qt::Key_Escape), 1);
        EXPECT_EQ(sheet.runs, 1);
    }
    {
        Sheet sheet(QKeySequence(Qt::ControlModifier | Qt::Key_Period));
        sheet.press(QKeyCombination(Qt::Key_Escape), 0);
        EXPECT_EQ(sheet.runs, 0) << "the given shortcut replaces Escape";
        sheet.press(Qt::ControlModifier | Qt::Key_Period, 1);
        EXPECT_EQ(sheet.runs, 1);
    }
}

} // namespace
} // namespace vorn
