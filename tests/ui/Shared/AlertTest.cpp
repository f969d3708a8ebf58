#include "Shared/Alert.h"
#include "Shared/Palette.h"

#include "KitTestSupport.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QScopeGuard>

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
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

// A shown window for alerts to open on, every alert prepared as the application prepares them.
class AlertHost : public QWidget {
public:
    explicit AlertHost(QSize size = QSize(600, 400))
    {
        watchAlerts();
        resize(size);
        show();
    }
    bool exposed() { return QTest::qWaitForWindowExposed(this); }
};

// Closes the alert and frees it; false when it would not go.
bool closed(QPointer<QMessageBox> &alert)
{
    alert->close();
    const bool gone = test::pumpUntil([&] { return !alert || !alert->isVisible(); });
    delete alert.data();
    return gone;
}

// Whether `image` holds a pixel near `color` anywhere.
bool holds(const QImage &image, const QColor &color)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QColor pixel = image.pixelColor(x, y); pixel.alpha() > 250 && test::near(pixel, color, 12))
                return true;
    return false;
}

// Every alert, made through the helper or by hand, shows the program's look rather than Qt's
// stock one: its own image with a caution sign for a warning, the message in bold over a column
// wide enough to read, and rounded buttons with the default one filled, in either appearance.
TEST(AlertLookTest, AnAlertHasTheProgramsImageTextAndButtonsInBothAppearances)
{
    const auto restore = qScopeGuard([] { Palette::shared().setApplicationAppearance(std::nullopt); });
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Palette::shared().setApplicationAppearance(dark);
        AlertHost window;
        ASSERT_TRUE(window.exposed());
        for (const bool byHelper : {true, false}) {
            SCOPED_TRACE(byHelper ? "helper" : "by hand");
            QPointer<QMessageBox> alert;
            if (byHelper) {
                alert = helper(&window, {QStringLiteral("Delete"), QStringLiteral("Cancel")});
            } else {
                alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Delete Connection"),
                                        QStringLiteral("Delete Connection"), QMessageBox::NoButton, &window);
                alert->setInformativeText(QStringLiteral("Are you sure you want to delete this connection?"));
                alert->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
                alert->setDefaultButton(alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole));
                alert->setAttribute(Qt::WA_DeleteOnClose);
                alert->open();
            }
            ASSERT_TRUE(test::pumpUntil([&] { return alert && alert->isVisible(); }));

            const auto *image = alert->findChild<QLabel *>(QStringLiteral("qt_msgboxex_icon_label"));
            ASSERT_NE(image, nullptr);
            EXPECT_TRUE(holds(image->pixmap().toImage(), Palette::shared().color(NamedColor::systemOrange)))
                << "a warning's caution sign in the program's orange";
            const auto *message = alert->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            ASSERT_NE(message, nullptr);
            EXPECT_TRUE(message->font().bold());
            EXPECT_GE(message->width(), 260);

            QPushButton *chosen = alert->defaultButton();
            ASSERT_NE(chosen, nullptr);
            EXPECT_EQ(chosen->text(), byHelper ? QStringLiteral("Delete") : QStringLiteral("Cancel"));
            const QImage filled = chosen->grab().toImage();
            EXPECT_TRUE(test::near(filled.pixelColor(8, filled.height() / 2), Color::primaryButton(dark), 6));
            QAbstractButton *other = nullptr;
            for (QAbstractButton *button : alert->buttons())
                if (button != chosen)
                    other = button;
            ASSERT_NE(other, nullptr);
            const QImage plain = other->grab().toImage();
            EXPECT_TRUE(test::near(plain.pixelColor(8, plain.height() / 2),
                                   Palette::widgetPalette(dark).color(QPalette::Button), 6));
            ASSERT_TRUE(closed(alert));
        }
    }
}

// Stands in for a desktop's theme that gives dialog buttons icons, as Qt's own for X11 and GNOME's
// do, over the application's style for as long as it lives.
class DesktopWithButtonIcons {
public:
    DesktopWithButtonIcons() : previous_(QApplication::style())
    {
        // Kept whole, not deleted by the application as it takes the stand-in.
        previous_->setParent(nullptr);
        QApplication::setStyle(new Style(QStyleFactory::create(previous_->name())));
    }
    // The style that was the application's becomes it again; the application deletes the stand-in.
    ~DesktopWithButtonIcons() { QApplication::setStyle(previous_); }

private:
    class Style final : public QProxyStyle {
    public:
        using QProxyStyle::QProxyStyle;
        int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                      QStyleHintReturn *returnData) const override
        {
            if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
                return 1;
            return QProxyStyle::styleHint(hint, option, widget, returnData);
        }
    };
    QStyle *previous_;
};

// A ready-made alert (the update check's "up to date", a question with Yes and No) shows its
// standard buttons as titles alone, without the stock images such a desktop gives them.
TEST(AlertLookTest, StandardButtonsCarryNoStockIcon)
{
    DesktopWithButtonIcons desktop;
    AlertHost window;
    ASSERT_TRUE(window.exposed());
    const struct {
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
    } cases[] = {
        {QMessageBox::Information, QMessageBox::Ok},
        {QMessageBox::Question, QMessageBox::Yes | QMessageBox::No},
    };
    for (const auto &c : cases) {
        QPointer<QMessageBox> alert = new QMessageBox(c.icon, QStringLiteral("Check for Updates"),
                                                      QStringLiteral("Vorn is up to date."), c.buttons, &window);
        ASSERT_FALSE(alert->buttons().first()->icon().isNull()) << "the desktop stand-in gives buttons icons";
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->open();
        ASSERT_TRUE(test::pumpUntil([&] { return alert && alert->isVisible(); }));
        for (QAbstractButton *button : alert->buttons())
            EXPECT_TRUE(button->icon().isNull()) << button->text().toStdString() << " carries an icon";
        ASSERT_TRUE(closed(alert));
    }
}

// Long button titles keep their whole text: the alert is laid out with the buttons' own size.
TEST(AlertLookTest, LongButtonTitlesAreNotCut)
{
    AlertHost window;
    ASSERT_TRUE(window.exposed());
    QPointer<QMessageBox> alert = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("\"Lite\" is already connected"),
                                                  QStringLiteral("\"Lite\" is already connected"), QMessageBox::NoButton, &window);
    alert->setInformativeText(QStringLiteral("You're already connected to Lite in another tab. Continuing will reuse the "
                                             "existing tab. Want to open a new one instead?"));
    alert->addButton(QStringLiteral("Continue Current Tab"), QMessageBox::AcceptRole);
    alert->addButton(QStringLiteral("Create New Tab"), QMessageBox::ActionRole);
    alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->open();
    ASSERT_TRUE(test::pumpUntil([&] { return alert && alert->isVisible(); }));
    const auto whole = [&] {
        for (QAbstractButton *button : alert->buttons())
            if (button->width() < button->fontMetrics().horizontalAdvance(button->text()) + 2 * 14)
                return false;
        return true;
    };
    EXPECT_TRUE(whole());
    ASSERT_TRUE(closed(alert));
}

// A message of any length is read whole: the alert widens for it and wraps it rather than cutting
// it at its edge, whether it is a short line, a sentence or a long one.
TEST(AlertLookTest, TheMessageIsShownWhole)
{
    AlertHost window(QSize(900, 600));
    ASSERT_TRUE(window.exposed());
    for (const QString &text :
         {QStringLiteral("Failed to save document: The text is not valid JSON"),
          QStringLiteral("Failed to save document: The text is not valid JSON: an object key must be followed by a colon"),
          QStringLiteral("Failed to save document: The text is not valid JSON: the value at line 3 column 12 must be "
                         "followed by a comma or a closing brace, and the document ends before its last field closes")}) {
        SCOPED_TRACE(text.toStdString());
        QPointer<QMessageBox> alert = presentAlert(&window, QStringLiteral("Error"), text);
        ASSERT_TRUE(test::pumpUntil([&] { return alert && alert->isVisible(); }));
        const auto *message = alert->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(message, nullptr);
        const QFontMetrics metrics(message->font());
        // The text's own extent at the label's width, against the room the label was given.
        const QRect needed = metrics.boundingRect(QRect(0, 0, message->contentsRect().width(), 100000),
                                                  Qt::TextWordWrap | Qt::AlignLeft, text);
        EXPECT_LE(needed.width(), message->contentsRect().width());
        EXPECT_LE(needed.height(), message->contentsRect().height());
        if (!message->wordWrap())
            EXPECT_LE(metrics.horizontalAdvance(text), message->contentsRect().width());
        EXPECT_TRUE(window.rect().contains(QRect(QPoint(), alert->size()))) << "the alert fits the window's screen";
        ASSERT_TRUE(closed(alert));
    }
}

} // namespace
} // namespace vorn
