#include "Shared/FocusRing.h"
#include "Shared/StyledButton.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace vorn;

// A click leaves the keys where they were; Tab reaches the button and rings it, and the ring
// goes with the focus.
TEST(FocusRingTest, ButtonsTakeNoFocusFromAClickAndAFocusedOneIsRinged)
{
    FocusRing::install();
    ASSERT_TRUE(FocusRing::isInstalled());
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new QLineEdit(&window);
    auto *button = new StyledButton(QStringLiteral("Hide Sidebar"), ButtonStyle{}, &window);
    layout->addWidget(field);
    layout->addWidget(button);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    QSignalSpy clicks(button, &QAbstractButton::clicked);

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(FocusRing::ringOver(field), nullptr) << "the caret shows a field's focus";
    // So a space typed next is text, not a second press.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(field->text(), u" ");

    QTest::keyClick(field, Qt::Key_Tab);
    ASSERT_TRUE(button->hasFocus());
    QWidget *ring = FocusRing::ringOver(button);
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(ring->isVisible());
    EXPECT_EQ(ring->geometry(), button->rect());
    EXPECT_TRUE(ring->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_NE(ring->grab().toImage().pixelColor(ring->width() / 2, 1).alpha(), 0);

    QTest::keyClick(button, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(FocusRing::ringOver(button), nullptr);

    // Taken away, it leaves the buttons as Qt makes them.
    FocusRing::uninstall();
    EXPECT_FALSE(FocusRing::isInstalled());
    EXPECT_EQ(button->focusPolicy(), Qt::StrongFocus);
}

// A window opening hands its first stop the focus without a ring; the first Tab rings that stop,
// the next moves on, and a window that had a ring gets it back when it is active again.
TEST(FocusRingTest, AWindowOpensUnringedAndGetsBackTheRingItHad)
{
    FocusRing::install();
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *search = new StyledButton(QStringLiteral("Search"), ButtonStyle{}, &window);
    auto *add = new StyledButton(QStringLiteral("Connection"), ButtonStyle{}, &window);
    layout->addWidget(search);
    layout->addWidget(add);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(search->hasFocus()) << "the window gives its first stop the keys";
    EXPECT_EQ(FocusRing::ringOver(search), nullptr);

    QTest::keyClick(search, Qt::Key_Tab);
    ASSERT_TRUE(search->hasFocus());
    EXPECT_NE(FocusRing::ringOver(search), nullptr);
    QTest::keyClick(search, Qt::Key_Tab);
    ASSERT_TRUE(add->hasFocus());
    EXPECT_NE(FocusRing::ringOver(add), nullptr);

    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_EQ(FocusRing::ringOver(add), nullptr);
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(add->hasFocus());
    EXPECT_NE(FocusRing::ringOver(add), nullptr);
    FocusRing::uninstall();
}

// A window opens with no ring around a whole scrolled area, and a click in its empty part rings
// nothing; Tab goes to the area's widgets, as it would without the area. One that asks for
// focus itself keeps it.
TEST(FocusRingTest, AScrollAreaHoldingWidgetsIsNoFocusStop)
{
    FocusRing::install();
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *area = new QScrollArea(&window);
    area->setWidgetResizable(true);
    auto *content = new QWidget;
    content->setMinimumHeight(300);
    auto *inner = new QVBoxLayout(content);
    auto *button = new StyledButton(QStringLiteral("New Connection"), ButtonStyle{}, content);
    inner->addWidget(button);
    inner->addStretch();
    area->setWidget(content);
    auto *ownPolicy = new QScrollArea(&window);
    ownPolicy->setFocusPolicy(Qt::TabFocus);
    layout->addWidget(area);
    layout->addWidget(ownPolicy);
    window.resize(300, 400);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    EXPECT_FALSE(area->hasFocus());
    EXPECT_EQ(FocusRing::ringOver(area), nullptr);
    QTest::mouseClick(area->viewport(), Qt::LeftButton, {}, QPoint(10, area->viewport()->height() - 10));
    EXPECT_FALSE(area->hasFocus());
    EXPECT_EQ(FocusRing::ringOver(area), nullptr);
    EXPECT_EQ(ownPolicy->focusPolicy(), Qt::TabFocus);

    window.setFocus();
    QTest::keyClick(&window, Qt::Key_Tab);
    EXPECT_TRUE(button->hasFocus());
    EXPECT_NE(FocusRing::ringOver(button), nullptr);

    FocusRing::uninstall();
    EXPECT_EQ(area->focusPolicy(), Qt::StrongFocus);
}
