// The Account pane over a real account service, signed in and out against the identity
// service's double and the Secret Service that scripts/test starts.
#include "Views/Settings/AccountSettingsView.h"

#include "Services/SilentAnalyticsService.h"
#include "Services/WorkOSAuthService.h"
#include "Utilities/KeychainHelper.h"
#include "Utilities/NotificationNames.h"
#include "Views/Documents/TabContent/SQLEditor/ProgressSpinner.h"
#include "ui/Views/Settings/SettingsScreenshot.h"

#include "core/Services/IdentityDouble.h"
#include "support/PerTestSettings.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

using namespace vorn;

namespace {

// Only the login-started event is overridden. The event goes into a list the caller owns, so it
// can share that list with other recorders and their relative order can be checked. For mode
// "log_in" and source "account_pane" the entry reads "started log_in account_pane".
class RecordingAnalytics final : public SilentAnalyticsService {
public:
    explicit RecordingAnalytics(QStringList &steps) : steps_(steps) {}
    void trackAuthLoginStarted(const QString &mode, const QString &source) override
    {
        steps_ << QStringLiteral("started %1 %2").arg(mode, source);
    }

private:
    // A reference to the fixture's list, which is declared before the view and so is destroyed
    // after it.
    QStringList &steps_;
};

// Builds the service first and the pane on top of it, because the pane keeps working against the
// raw service pointer it is given. A click on a login button puts the address to visit in opened,
// and returnFromBrowser() then completes that login. Each test starts with the pane on screen.
class AccountSettingsViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both requirements come before anything is created, so if SetUp ends here settings is
        // still null, and TearDown relies on that.
        VORN_REQUIRE_SERVER("VORN_TEST_IDENTITY_URL");
        VORN_REQUIRE_SERVER("DBUS_SESSION_BUS_ADDRESS");
        settings = std::make_unique<test::PerTestSettings>();
        identity.configure();
        // Id128 gives 32 hex digits without braces or hyphens. The fresh suffix keeps the token
        // entries of one test apart from those of another in the shared Secret Service.
        const QString suffix = QUuid::createUuid().toString(QUuid::Id128);
        keys = {.accessToken = QStringLiteral("test_access_") + suffix,
                .refreshToken = QStringLiteral("test_refresh_") + suffix,
                .currentUser = QStringLiteral("workos_current_user")};
        // The service gets a silent analytics object while the view gets the recording one, so the
        // "started" entries in steps come from the pane alone. No browser is launched: the address
        // is kept and true is returned as if it had opened.
        service = std::make_unique<WorkOSAuthService>(WorkOSAuthService::Options{
            .analytics = std::make_shared<SilentAnalyticsService>(),
            .keys = keys,
            .openBrowser = [this](const QUrl &url) {
                steps << QStringLiteral("browser");
                opened.push_back(url);
                return true;
            }});
        view = std::make_unique<AccountSettingsView>(service.get(), std::make_shared<RecordingAnalytics>(steps));
        view->resize(600, 540);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even after SetUp was skipped or failed, and then there may be
        // nothing to take down.
        if (!settings)
            return;
        // The view goes before the service it points to. The token entries are deleted by hand
        // because they live in the Secret Service, outside the fixture's own objects.
        view.reset();
        service.reset();
        KeychainHelper::shared().deletePassword(keys.accessToken);
        KeychainHelper::shared().deletePassword(keys.refreshToken);
        settings.reset();
    }

    // Searches afresh on each call, so callers don't hold on to a widget the pane may have
    // replaced. Null covers every way of not being shown: no content, no child of that name and
    // type, or a child hidden somewhere below the view.
    template <typename T = QWidget>
    T *shown(const char *name) const
    {
        T *widget = view->content() ? view->content()->findChild<T *>(QString::fromLatin1(name)) : nullptr;
        return widget && widget->isVisibleTo(view.get()) ? widget : nullptr;
    }
    // The browser's round trip of the latest login, handed to the application's callback.
    void returnFromBrowser()
    {
        // A failed ASSERT here leaves just this helper; the calling test runs on.
        ASSERT_FALSE(opened.empty());
        // The last address is used, so after several logins the newest one is answered. Its code
        // and state are decoded in full before being handed on, because they are plain values in
        // the notification and no longer part of a query.
        const QUrlQuery redirect = identity.authorizeRedirect(opened.back());
        NotificationCenter::shared().post(
            NotificationNames::workOSAuthCallback, nullptr,
            {{QStringLiteral("code"), redirect.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded)},
             {QStringLiteral("state"), redirect.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded)}});
    }
    // Pass false while a sign-in is running: the two buttons are then still there but disabled.
    // The null checks are ASSERTs because the lines after them dereference the same widgets.
    void expectSignedOut(bool enabled)
    {
        ASSERT_NE(shown<QLabel>("heading"), nullptr);
        EXPECT_EQ(shown<QLabel>("heading")->text(), "Get Started");
        ASSERT_NE(shown<QAbstractButton>("signUp"), nullptr);
        ASSERT_NE(shown<QAbstractButton>("logIn"), nullptr);
        EXPECT_EQ(shown<QAbstractButton>("signUp")->isEnabled(), enabled);
        EXPECT_EQ(shown<QAbstractButton>("logIn")->isEnabled(), enabled);
        EXPECT_EQ(shown("email"), nullptr);
    }

    std::unique_ptr<test::PerTestSettings> settings;
    test::IdentityDouble identity;
    WorkOSAuthService::StorageKeys keys;
    QStringList steps;
    std::vector<QUrl> opened;
    std::unique_ptr<WorkOSAuthService> service;
    std::unique_ptr<AccountSettingsView> view;
};

} // namespace

TEST_F(AccountSettingsViewTest, SignsInThroughTheBrowserShowsTheAccountAndSignsOutAtOnce)
{
    expectSignedOut(true);
    EXPECT_EQ(shown("busyIndicator"), nullptr);
    EXPECT_EQ(shown("authError"), nullptr);
    settingsScreenshot(view.get(), QStringLiteral("settings-account-signed-out"));

    // The exchange of the returned code is held back, so the pane shows the sign-in running.
    identity.fail("code", "stall", 1, 1500);
    QTest::mouseClick(shown<QAbstractButton>("logIn"), Qt::LeftButton);
    // The event is recorded before the browser opens, and both have happened by the time the click
    // returns.
    EXPECT_EQ(steps, (QStringList{"started log_in account_pane", "browser"}));
    returnFromBrowser();
    // Loading begins after the callback has been posted, so the busy state has to be waited for
    // before the pane is examined.
    ASSERT_TRUE(test::pumpUntil([&] { return service->isLoading(); }));
    expectSignedOut(false);
    EXPECT_NE(shown<ProgressSpinner>("busyIndicator"), nullptr);
    // A disabled button ignores the click.
    QTest::mouseClick(shown<QAbstractButton>("signUp"), Qt::LeftButton);
    // Still the one address from the first click, so no second login was started alongside it.
    EXPECT_EQ(opened.size(), 1u);

    // The long limit leaves room for the delayed exchange to finish.
    ASSERT_TRUE(test::pumpUntil([&] { return service->isAuthenticated(); }, std::chrono::seconds(20)));
    ASSERT_NE(shown<QLabel>("email"), nullptr);
    // Compared with the service's own user, so the test doesn't depend on which account the double
    // returns.
    EXPECT_EQ(shown<QLabel>("email")->text(), service->currentUser()->email);
    EXPECT_EQ(shown("signUp"), nullptr);
    settingsScreenshot(view.get(), QStringLiteral("settings-account-signed-in"));

    QPushButton *signOut = shown<QPushButton>("signOut");
    ASSERT_NE(signOut, nullptr);
    EXPECT_EQ(signOut->text(), "Sign Out...");
    QTest::mouseClick(signOut, Qt::LeftButton);
    // No question first: the pane is signed out before the click returns.
    expectSignedOut(true);
    // Signing out has to remove the stored tokens as well as change the pane, or a later launch
    // could find them again.
    EXPECT_FALSE(KeychainHelper::shared().passwordExists(keys.accessToken));
    EXPECT_FALSE(KeychainHelper::shared().passwordExists(keys.refreshToken));
}

// The browser's sign-in ends with the window that started it in front again, not behind the
// window the application brought forward for the callback.
TEST_F(AccountSettingsViewTest, TheSignInBringsItsWindowForwardWhenItEnds)
{
    // Plays the application window that comes forward for the callback. The login is clicked
    // first, and then this window is made active. Without that wait the settings window could
    // still be active from the start, and the last check would prove nothing.
    QWidget main;
    main.resize(400, 300);
    QTest::mouseClick(shown<QAbstractButton>("logIn"), Qt::LeftButton);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    main.activateWindow();
    ASSERT_TRUE(test::pumpUntil([&] { return QApplication::activeWindow() == &main; }));
    returnFromBrowser();
    ASSERT_TRUE(test::pumpUntil([&] { return service->isAuthenticated(); }, std::chrono::seconds(20)));
    // Window activation goes through the window system and arrives later, so it is polled for.
    EXPECT_TRUE(test::pumpUntil([&] { return QApplication::activeWindow() == view.get(); }));
}

TEST_F(AccountSettingsViewTest, AFailedSignInShowsTheServicesTextAndLetsThePersonTryAgain)
{
    identity.fail("code", "500");
    QTest::mouseClick(shown<QAbstractButton>("signUp"), Qt::LeftButton);
    EXPECT_EQ(steps, (QStringList{"started sign_up account_pane", "browser"}));
    // Sign-up and log-in share one flow; this hint in the address is what asks for the sign-up
    // screen.
    EXPECT_TRUE(opened.back().query().contains("screen_hint=sign-up"));
    returnFromBrowser();
    // Waits for both conditions, because the error alone doesn't say that loading has ended, and
    // the buttons are expected to be enabled again right after.
    ASSERT_TRUE(test::pumpUntil([&] { return service->authError().has_value() && !service->isLoading(); },
                                std::chrono::seconds(20)));
    expectSignedOut(true);
    QLabel *error = shown<QLabel>("authError");
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text(), *service->authError());
    // The label may be at most 360 wide and must be tall enough for its wrapped text. The needed
    // height equals one line of the font, so this message doesn't wrap.
    EXPECT_LE(error->width(), 360);
    EXPECT_GE(error->height(), error->heightForWidth(error->width())) << "the text is cut";
    EXPECT_EQ(error->heightForWidth(error->width()), error->fontMetrics().height()) << "a short text fits on one line";
    EXPECT_EQ(shown("busyIndicator"), nullptr);
    settingsScreenshot(view.get(), QStringLiteral("settings-account-error"));

    // Trying again clears the text as the service starts over.
    QTest::mouseClick(shown<QAbstractButton>("logIn"), Qt::LeftButton);
    // The browser has not come back yet, so it is the start of the new attempt that removes the
    // old error, not its result.
    EXPECT_EQ(shown("authError"), nullptr);
    EXPECT_EQ(opened.size(), 2u);
}

// The events are sent straight to the button, so the result doesn't depend on where the real
// pointer is.
TEST(TintedGlassButton, FillsMoreUnderThePointerAndMostWhilePressed)
{
    TintedGlassButton button("Sign Up");
    button.resize(button.sizeHint());
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    // Wherever the pointer was when the button appeared, it leaves first.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    // At least 116 wide, even for a short title.
    EXPECT_GE(button.width(), 80 + 36);
    EXPECT_DOUBLE_EQ(button.fillOpacity(), 0.16);
    EXPECT_DOUBLE_EQ(button.scale(), 1.0);
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(&button, &enter);
    EXPECT_DOUBLE_EQ(button.fillOpacity(), 0.20);
    // The button is still hovered here, so 0.22 rather than 0.20 shows that pressed wins over
    // hovered. Only the pressed state shrinks it, to 0.98.
    button.setDown(true);
    EXPECT_DOUBLE_EQ(button.fillOpacity(), 0.22);
    EXPECT_DOUBLE_EQ(button.scale(), 0.98);
    button.setDown(false);
    QApplication::sendEvent(&button, &leave);
    EXPECT_DOUBLE_EQ(button.fillOpacity(), 0.16);
}
