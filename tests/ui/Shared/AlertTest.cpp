#include "Shared/Alert.h"

#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace vorn {
namespace {

// An alert made on a shown window, the way the application makes them: through the helper, or
// by hand as some views do.
struct AlertCase {
    const char *name;
    std::function<QMessageBox *(QWidget *window)> make;
    Qt::Key key;
    const char *pressed;
};

void PrintTo(const AlertCase &alert, std::ostream *out)
{
    *out << alert.name;
}

QMessageBox *byHand(QWidget *window, std::initializer_list<std::pair<const char *, QMessageBox::ButtonRole>> buttons)
{
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Failed"), QStringLiteral("Failed"),
                                QMessageBox::NoButton, window);
    for (const auto &[title, role] : buttons)
        box->addButton(QString::fromLatin1(title), role);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
    return box;
}

QMessageBox *helper(QWidget *window, QStringList buttons)
{
    return presentAlert(window, QStringLiteral("Error"), QStringLiteral("Cannot connect to PostgreSQL server"),
                        QMessageBox::Warning, buttons);
}

class AlertKeysTest : public ::testing::TestWithParam<AlertCase> {};

// The alert has the keyboard as soon as it shows, the key presses the button it should, and the
// keyboard is the window's again once the alert has gone.
TEST_P(AlertKeysTest, EscapeAndReturnAnswerTheAlertAndTheWindowHasTheKeysAgain)
{
    watchAlerts();
    QWidget window;
    window.resize(600, 400);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    QPointer<QMessageBox> alert = GetParam().make(&window);
    QString pressed;
    QObject::connect(alert, &QMessageBox::buttonClicked, [&](QAbstractButton *button) { pressed = button->text(); });
    ASSERT_TRUE(test::pumpUntil([&] { return QApplication::activeWindow() == alert; }));
    QWidget *focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->window(), alert.data());

    QTest::keyClick(focused, GetParam().key);
    EXPECT_TRUE(test::pumpUntil([&] { return !alert || !alert->isVisible(); }));
    EXPECT_EQ(pressed, QString::fromLatin1(GetParam().pressed));
    EXPECT_TRUE(test::pumpUntil([&] { return QApplication::activeWindow() == &window; }));
}

INSTANTIATE_TEST_SUITE_P(
    Alerts, AlertKeysTest,
    ::testing::Values(
        AlertCase{"OkEscape", [](QWidget *w) { return helper(w, {QStringLiteral("OK")}); }, Qt::Key_Escape, "OK"},
        AlertCase{"OkReturn", [](QWidget *w) { return helper(w, {QStringLiteral("OK")}); }, Qt::Key_Return, "OK"},
        AlertCase{"QuestionReturn", [](QWidget *w) { return helper(w, {QStringLiteral("Quit"), QStringLiteral("Cancel")}); },
                  Qt::Key_Return, "Quit"},
        AlertCase{"QuestionEscape", [](QWidget *w) { return helper(w, {QStringLiteral("Quit"), QStringLiteral("Cancel")}); },
                  Qt::Key_Escape, "Cancel"},
        AlertCase{"ByHandOkEscape", [](QWidget *w) { return byHand(w, {{"OK", QMessageBox::AcceptRole}}); },
                  Qt::Key_Escape, "OK"},
        AlertCase{"ByHandDeleteReturn",
                  [](QWidget *w) { return byHand(w, {{"Delete", QMessageBox::DestructiveRole}, {"Cancel", QMessageBox::RejectRole}}); },
                  Qt::Key_Return, "Cancel"},
        AlertCase{"ByHandContinueReturn",
                  [](QWidget *w) { return byHand(w, {{"Continue", QMessageBox::AcceptRole}, {"Cancel", QMessageBox::RejectRole}}); },
                  Qt::Key_Return, "Continue"}),
    [](const ::testing::TestParamInfo<AlertCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace vorn
