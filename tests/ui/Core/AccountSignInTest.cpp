// The whole sign-in as a user meets it: the launched shell opens the identity service's page
// in the desktop's browser (a stub xdg-open on PATH plays the browser and the landing page), the
// landing page starts the real program with the vorn://auth callback, that second start hands it
// to this running one, and the account service completes the sign-in against the identity
// service's double with the tokens in the real Secret Service.

#include "support/TestPaths.h"
#include "Platform/InstanceChannel.h"
#include "Services/WorkOSAuthService.h"
#include "Utilities/KeychainHelper.h"

#include "core/Services/IdentityDouble.h"
#include "ui/Core/ShellFixture.h"

#include <QDir>
#include <QMutex>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vorn;
using Json = nlohmann::json;

namespace {

QMutex logMutex;
QStringList loggedLines;
QtMessageHandler previousHandler = nullptr;
void keepLine(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker locker(&logMutex);
        loggedLines << message;
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

// What `secret-tool` finds under the account's key, as another program of the desktop sees it.
QString secretTool(const QString &key)
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), {QStringLiteral("lookup"), QStringLiteral("service"), QStringLiteral("Vorn"),
                                               QStringLiteral("account"), key});
    EXPECT_TRUE(test::pumpUntil([&] { return tool.state() == QProcess::NotRunning; }, std::chrono::seconds(20)));
    return QString::fromUtf8(tool.readAllStandardOutput());
}

class AccountSignInTest : public test::ShellTest {
protected:
    void SetUp() override
    {
        VORN_REQUIRE_SERVER("VORN_TEST_IDENTITY_URL");
        VORN_REQUIRE_SERVER("DBUS_SESSION_BUS_ADDRESS");
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("secret-tool")).isEmpty()) << "libsecret-tools is missing";
        previousHandler = qInstallMessageHandler(keepLine);
        identity.configure();
        clearAccount();
        // The browser: the stub first on PATH, told where the program and its store are.
        ASSERT_TRUE(QFile::link(vorn::test::sourcePath(QStringLiteral("/tests/peers/identity/xdg-open")),
                                stubs.filePath(QStringLiteral("xdg-open"))));
        savedPath = qgetenv("PATH");
        qputenv("PATH", stubs.path().toUtf8() + ':' + savedPath);
        qputenv("VORN_PROGRAM", vorn::test::binaryPath(QStringLiteral("/vorn")).toLocal8Bit());
        qputenv("VORN_TEST_BROWSER_LOG", stubs.filePath(QStringLiteral("browser.log")).toUtf8());
        ShellTest::SetUp();
        qputenv("VORN_STORE_PATH", folder.filePath(QStringLiteral("vorn.store")).toUtf8());
        ASSERT_TRUE(channel.listen(InstanceChannel::serverName(folder.filePath(QStringLiteral("vorn.store")))))
            << channel.errorString().toStdString();
        QObject::connect(&channel, &InstanceChannel::urlsReceived, delegate.get(), &AppDelegate::openURLs);
    }
    void TearDown() override
    {
        if (!previousHandler)
            return;
        ShellTest::TearDown();
        clearAccount();
        qputenv("PATH", savedPath);
        for (const char *name : {"VORN_PROGRAM", "VORN_TEST_BROWSER_LOG", "VORN_STORE_PATH"})
            qunsetenv(name);
        qInstallMessageHandler(previousHandler);
        QSettings().remove(QLatin1String(WorkOSConfig::settingsGroup));
    }
    static void clearAccount()
    {
        const WorkOSAuthService::StorageKeys keys;
        KeychainHelper::shared().deletePassword(keys.accessToken);
        KeychainHelper::shared().deletePassword(keys.refreshToken);
        QSettings().remove(keys.currentUser);
    }
    static QString logText()
    {
        QMutexLocker locker(&logMutex);
        return loggedLines.join(u'\n');
    }

    test::IdentityDouble identity;
    QTemporaryDir stubs;
    QByteArray savedPath;
    InstanceChannel channel;
};

TEST_F(AccountSignInTest, SignInThroughTheBrowserSurvivesARestartAndSignOutRevokesIt)
{
    WorkOSAuthService &service = WorkOSAuthService::shared();
    if (service.isAuthenticated())
        service.logout();
    service.login(false);
    ASSERT_TRUE(test::pumpUntil([&] { return service.isAuthenticated(); }, std::chrono::seconds(60)))
        << "browser log: " << test::readFile(stubs.filePath(QStringLiteral("browser.log"))).toStdString()
        << "\nauth error: " << service.authError().value_or(QString()).toStdString();
    EXPECT_EQ(service.currentUser()->email, QStringLiteral("ada@example.com"));
    ASSERT_EQ(identity.requests("authorize").size(), 1u);
    ASSERT_EQ(identity.requests("code").size(), 1u);

    // The tokens are items of the Secret Service that another program finds.
    const WorkOSAuthService::StorageKeys keys;
    const QString access = secretTool(keys.accessToken);
    const QString refresh = secretTool(keys.refreshToken);
    ASSERT_FALSE(access.isEmpty());
    ASSERT_FALSE(refresh.isEmpty());
    const std::optional<QString> sid = WorkOSAuthService::sessionId(access);
    ASSERT_TRUE(sid);

    // ...and nowhere else: not in the user-defaults file, the store or the log.
    QSettings settings;
    settings.sync();
    for (const QString &file : {settings.fileName(), folder.filePath(QStringLiteral("vorn.store"))}) {
        const QByteArray text = test::readFile(file);
        EXPECT_FALSE(text.contains(access.toUtf8())) << file.toStdString();
        EXPECT_FALSE(text.contains(refresh.toUtf8())) << file.toStdString();
    }
    EXPECT_FALSE(logText().contains(access));
    EXPECT_FALSE(logText().contains(refresh));

    // A restart finds the sign-in.
    WorkOSAuthService restarted({});
    EXPECT_TRUE(restarted.isAuthenticated());

    // Signing out removes both items and revokes the token's session.
    service.logout();
    EXPECT_FALSE(service.isAuthenticated());
    EXPECT_TRUE(secretTool(keys.accessToken).isEmpty());
    EXPECT_TRUE(secretTool(keys.refreshToken).isEmpty());
    ASSERT_TRUE(test::pumpUntil([&] { return identity.requests("logout").size() == 1; }, std::chrono::seconds(20)));
    const Json revoke = identity.requests("logout")[0];
    EXPECT_EQ(revoke["query"], Json::array({Json::array({"session_id", sid->toStdString()})}));
    EXPECT_EQ(revoke["headers"]["Authorization"], "Bearer " + access.toStdString());
    EXPECT_FALSE(WorkOSAuthService({}).isAuthenticated());
}

} // namespace
