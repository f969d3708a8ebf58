#include "support/TestPaths.h"
#include "ui/Core/ShellFixture.h"

#include "Platform/AnalyticsClient.h"
#include "Platform/CrashReporter.h"
#include "Platform/InstanceChannel.h"
#include "Platform/NotificationCenter.h"
#include "Utilities/NotificationNames.h"

#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QProcess>
#include <QRegularExpression>

using namespace vorn;

namespace {

QString vornProgram()
{
    return vorn::test::binaryPath(QStringLiteral("/vorn"));
}

class RecordingAnalyticsClient final : public AnalyticsClient {
public:
    explicit RecordingAnalyticsClient(QStringList &steps) : steps_(steps) {}
    void setup(const Configuration &configuration) override
    {
        steps_ << (configuration.optOut ? QStringLiteral("client opted out") : QStringLiteral("client"));
    }

private:
    QStringList &steps_;
};

// Unlike analytics, which is still set up and told about the opt-out, this reporter is expected
// not to be started at all without consent, so a missing entry is the sign of a refusal.
class RecordingCrashReporter final : public CrashReporter {
public:
    explicit RecordingCrashReporter(QStringList &steps) : steps_(steps) {}
    void start(const Options &options) override
    {
        EXPECT_FALSE(options.sendDefaultPersonalInformation);
        EXPECT_TRUE(options.reportUncaughtExceptions);
        EXPECT_FALSE(options.debug);
        steps_ << QStringLiteral("crash reporter");
    }

private:
    QStringList &steps_;
};

// Launches with recording stand-ins for our own layers and the given settings.
QStringList launch(const QTemporaryDir &folder, const QVariantMap &stored)
{
    // These settings persist between launches, so the three keys are cleared before and after; a
    // value left by an earlier case would otherwise change the recorded steps.
    QSettings settings;
    for (const QString &key : {"appearance", "sendAnalytics", "reportCrashes"})
        settings.remove(key);
    for (auto it = stored.begin(); it != stored.end(); ++it)
        settings.setValue(it.key(), it.value());
    QStringList steps;
    RecordingAnalyticsClient analytics(steps);
    RecordingCrashReporter crashes(steps);
    {
        // The inner block destroys the delegate before the settings are cleared and the list is
        // returned, so its callbacks, which capture locals by reference, cannot outlive them.
        AppDelegate delegate({.storePath = folder.filePath(QStringLiteral("launch.store")),
                              .applyAppearance =
                                  [&](std::optional<bool> dark) {
                                      // An empty optional means following the system; the outer
                                      // test must come first because dereferencing an empty
                                      // optional is undefined.
                                      steps << (dark ? (*dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                                     : QStringLiteral("system"));
                                  },
                              .startUpdater = [&] { steps << QStringLiteral("updater started"); },
                              .analyticsClient = &analytics,
                              .setupSuperProperties = [&] { steps << QStringLiteral("super properties set"); },
                              .crashReporter = &crashes,
                              .makeMenuBarController = [&] { steps << QStringLiteral("status menu"); },
                              .onLaunchStep = [&](const QString &step) { steps << QStringLiteral("step ") + step; }});
        delegate.applicationDidFinishLaunching();
        // The super properties come on a later turn.
        EXPECT_FALSE(steps.contains("super properties set"));
        EXPECT_TRUE(test::pumpUntil([&] { return steps.contains("super properties set"); }));
        const auto windows = WindowTabGroup::frontToBackWindows();
        EXPECT_EQ(windows.size(), 1);
        // EXPECT_EQ does not stop the function, and ASSERT_EQ cannot be used in one that returns a
        // value, so this guard keeps front() off an empty list.
        if (!windows.isEmpty()) {
            EXPECT_EQ(windows.front()->title(), "Home");
            EXPECT_TRUE(windows.front()->isKeyWindow());
            EXPECT_EQ(windows.front()->group()->size(), QSize(1200, 800));
            EXPECT_EQ(WindowController::getCurrentActiveTabType(), TabType::home());
        }
    }
    for (const QString &key : {"appearance", "sendAnalytics", "reportCrashes"})
        settings.remove(key);
    return steps;
}

} // namespace

TEST(AppDelegateLaunch, RunsItsStepsInOrderAndOpensOneHomeWindow)
{
    QTemporaryDir folder;
    const QStringList steps = launch(folder, {});
    EXPECT_EQ(steps, (QStringList{"step icon", "step appearance", "system", "step updater", "updater started", "step analytics",
                                  "client", "step crash reporting", "crash reporter", "step menu", "step window shortcuts",
                                  "step key window observer", "step appearance observer", "step menu bar controller",
                                  "status menu", "step account", "step first window", "step super properties", "super properties set"}));
    // Every window carries Vorn's own icon.
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    // An icon can be non-null and still have no image that loads, so a pixmap is requested as
    // well.
    EXPECT_FALSE(QApplication::windowIcon().pixmap(64, 64).isNull());
}

TEST(AppDelegateLaunch, ConsentsAndAppearanceReadOnlyRealValues)
{
    QTemporaryDir folder;
    struct Case {
        QVariantMap stored;
        QString appearance;
        bool optedOut;
        bool crashReporting;
    };
    // A value of the wrong type counts as not set, and both consents default to on: "no" for
    // sendAnalytics leaves the client opted in. For appearance, 1 gives light and 2 gives dark,
    // while the number 3 and the string "dark" both fall back to system.
    for (const auto &[stored, appearance, optedOut, crashReporting] : std::vector<Case>{
             {{{"sendAnalytics", false}, {"reportCrashes", false}, {"appearance", 2}}, "dark", true, false},
             {{{"sendAnalytics", "no"}, {"reportCrashes", "false-ish"}, {"appearance", 1}}, "light", false, true},
             {{{"appearance", 3}}, "system", false, true},
             {{{"appearance", "dark"}}, "system", false, true},
         }) {
        const QStringList steps = launch(folder, stored);
        EXPECT_TRUE(steps.contains(appearance)) << steps.join(", ").toStdString();
        // QStringList::contains matches whole entries, so a plain "client" does not pass for
        // "client opted out".
        EXPECT_EQ(steps.contains("client opted out"), optedOut) << steps.join(", ").toStdString();
        EXPECT_EQ(steps.contains("crash reporter"), crashReporting) << steps.join(", ").toStdString();
        // Opted out still registers the super properties.
        EXPECT_TRUE(steps.contains("super properties set"));
    }
}

TEST(AppDelegateLaunch, ACorruptStoreStopsTheProgramAndLeavesTheFileAlone)
{
    QTemporaryDir folder;
    const QString store = folder.filePath(QStringLiteral("broken.store"));
    const QByteArray garbage("this is not a store, and must stay exactly as it is\n");
    {
        // Leaving this block closes the file, which flushes the bytes to disk before the program
        // opens it.
        QFile file(store);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    QProcess program;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VORN_STORE_PATH"), store);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.start(vornProgram(), {});
    // A blocking wait is enough here because the child needs nothing from this process; it also
    // returns false if the program could not start.
    ASSERT_TRUE(program.waitForFinished(30000));
    // The exit status tells an orderly exit with code 1 from a crash.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
    const QString error = QString::fromUtf8(program.readAllStandardError());
    // Qt may warn about the environment first; the report is a line of its own.
    EXPECT_TRUE(error.split(QLatin1Char('\n')).filter(QRegularExpression("^Could not create ModelContainer: .+")).size() == 1)
        << error.toStdString();
    QFile file(store);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), garbage);
}

class URLCallbackTest : public test::ShellTest {
protected:
    struct Post {
        QString name;
        QVariantMap userInfo;
    };

    void SetUp() override
    {
        ShellTest::SetUp();
        // The name is derived from the store path, so the second process reaches this listener
        // only if it is given the same path.
        channelName = InstanceChannel::serverName(folder.filePath(QStringLiteral("vorn.store")));
        ASSERT_TRUE(channel.listen(channelName)) << channel.errorString().toStdString();
        // The delegate is the connection's context object, so the connection ends with it and the
        // lambda never calls a destroyed delegate.
        QObject::connect(&channel, &InstanceChannel::urlsReceived, delegate.get(), [this](const QStringList &urls) {
            ++handOvers;
            delegate->openURLs(urls);
        });
        // Both names feed one list, so a URL that posts under the wrong name, or under both, shows
        // up in the tests.
        for (const QStringView name : {NotificationNames::workOSAuthCallback, NotificationNames::convexOAuthCallback}) {
            NotificationCenter::shared().addObserver(name, nullptr, &observer,
                                                     [this](const NotificationCenter::Notification &notification) {
                                                         posts.push_back({notification.name, notification.userInfo});
                                                     });
        }
    }

    // Starts the real program a second time with `urls`: it hands them over and ends.
    void secondStart(const QStringList &urls)
    {
        // Taken before the start, because the hand-over can already arrive while the loop below
        // waits for the process to end.
        const int before = handOvers;
        QProcess program;
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VORN_STORE_PATH"), folder.filePath(QStringLiteral("vorn.store")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(environment);
        program.start(vornProgram(), urls);
        // The hand-over needs this process's event loop while the second one waits.
        ASSERT_TRUE(test::pumpUntil([&] { return program.state() == QProcess::NotRunning; }, std::chrono::seconds(30)));
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
        // The child's exit can be noticed before its message is handled here, so the hand-over is
        // awaited separately.
        ASSERT_TRUE(test::pumpUntil([&] { return handOvers > before; }));
    }

    InstanceChannel channel;
    QString channelName;
    QObject observer;
    std::vector<Post> posts;
    // Counts batches, not URLs, and rises even when a batch posts nothing, so a test can wait for
    // a URL that is ignored.
    int handOvers = 0;
};

TEST_F(URLCallbackTest, ASecondStartHandsItsURLsToTheRunningProgram)
{
    struct Case {
        const char *url;
        QStringView notification;
        QVariantMap userInfo;
    };
    // The host auth selects the first notification; any other host, or none, selects the second. A
    // code with a value is required, though it may be empty: "code=" posts an empty string, while
    // a bare "code" posts nothing. Values arrive percent-decoded, so x%20y becomes "x y".
    const std::vector<Case> cases{
        {"vorn://auth?code=abc&state=s", NotificationNames::workOSAuthCallback, {{"code", "abc"}, {"state", "s"}}},
        {"vorn://convex?state=t&code=x%20y", NotificationNames::convexOAuthCallback, {{"code", "x y"}, {"state", "t"}}},
        {"vorn:?code=nohost", NotificationNames::convexOAuthCallback, {{"code", "nohost"}}},
        {"vorn://other?code=", NotificationNames::convexOAuthCallback, {{"code", ""}}},
        {"vorn://auth?code", {}, {}},
        {"vorn://auth?state=s", {}, {}},
        {"vorn://auth", {}, {}},
    };
    for (const auto &[url, notification, userInfo] : cases) {
        posts.clear();
        secondStart({QString::fromLatin1(url)});
        // An empty name marks a URL that must be ignored; secondStart has already seen the
        // hand-over, so an empty list is not just an early look.
        if (notification.isEmpty()) {
            EXPECT_TRUE(posts.empty()) << url;
            continue;
        }
        ASSERT_EQ(posts.size(), 1u) << url;
        EXPECT_EQ(posts[0].name, notification.toString()) << url;
        EXPECT_EQ(posts[0].userInfo, userInfo) << url;
    }
    // The running program is in front after each hand-over.
    const auto windows = WindowTabGroup::frontToBackWindows();
    // Seven hand-overs have gone by, and none may have opened another window.
    ASSERT_EQ(windows.size(), 1);
    EXPECT_TRUE(windows.front()->isKeyWindow());
}

TEST_F(URLCallbackTest, URLsHandedOverTogetherArriveInOrder)
{
    // Both URLs travel in one start and name different hosts, so the shared list shows their order
    // across the two notifications.
    secondStart({QStringLiteral("vorn://auth?code=first"), QStringLiteral("vorn://x?code=second")});
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].userInfo.value("code"), "first");
    EXPECT_EQ(posts[1].userInfo.value("code"), "second");
}

TEST_F(URLCallbackTest, CtrlAltDigitFocusesThatWindowAndPassesOnPastTheCount)
{
    auto *notebook = WindowController::newTab(TabType::notebook(QUuid::createUuid()));
    ASSERT_EQ(WindowController::orderedManagedWindows().size(), 2);
    // Calls the handler directly; its result says whether the key was taken or is passed on.
    const auto press = [&](int key, Qt::KeyboardModifiers modifiers) {
        const QKeyEvent event(QEvent::KeyPress, key, modifiers);
        return delegate->handleWindowShortcut(event);
    };
    EXPECT_TRUE(notebook->loadedWindow()->isKeyWindow());
    // Digits count from one and the list from zero, so digit 2 means index 1. With two windows, 3
    // is past the end, and 0 names no window.
    const auto second = WindowController::orderedManagedWindows().at(1);
    EXPECT_TRUE(press(Qt::Key_2, Qt::ControlModifier | Qt::AltModifier));
    EXPECT_TRUE(second->isKeyWindow());
    EXPECT_FALSE(press(Qt::Key_3, Qt::ControlModifier | Qt::AltModifier));
    EXPECT_FALSE(press(Qt::Key_0, Qt::ControlModifier | Qt::AltModifier));
    EXPECT_FALSE(press(Qt::Key_1, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier));
    EXPECT_FALSE(press(Qt::Key_1, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    EXPECT_FALSE(press(Qt::Key_1, Qt::ControlModifier));
    // The refused keys must also leave the focus where it was.
    EXPECT_TRUE(second->isKeyWindow());
    // A minimised window comes back.
    second->group()->showMinimized();
    // Digit 1 names the first window, yet the second is checked: minimising was done on the tab
    // group, so bringing the group back restores it too.
    EXPECT_TRUE(press(Qt::Key_1, Qt::ControlModifier | Qt::AltModifier));
    EXPECT_FALSE(second->isMiniaturized());
}
