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

    void press(QKeyCombination keys)
    {
        QTest::keyClick(&window, keys.key(), keys.keyboardModifiers());
        // A shortcut clicks the button after a short visible press.
        test::pumpUntil([] { return false; }, std::chrono::milliseconds(250));
    }
};

TEST(SheetChromeButton, EscapeRunsTheActionUnlessAnotherShortcutIsGiven)
{
    {
        Sheet sheet(std::nullopt);
        EXPECT_EQ(sheet.button->sizeHint(), QSize(34, 34));
        sheet.press(QKeyCombination(Qt::Key_Escape));
        EXPECT_EQ(sheet.runs, 1);
    }
    {
        Sheet sheet(QKeySequence(Qt::ControlModifier | Qt::Key_Period));
        sheet.press(QKeyCombination(Qt::Key_Escape));
        EXPECT_EQ(sheet.runs, 0) << "the given shortcut replaces Escape";
        sheet.press(Qt::ControlModifier | Qt::Key_Period);
        EXPECT_EQ(sheet.runs, 1);
    }
}

} // namespace
} // namespace vorn
