#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef VORN_GUI_TESTS
#include <QApplication>
#include <QString>

using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#ifdef VORN_GUI_TESTS
namespace {

QtMessageHandler previousHandler = nullptr;

// Qt reports a painter misused (two painters on one device, a painter left active, painting
// outside a paint event) only as a warning, and the widget then paints wrongly or not at all.
bool isPainterWarning(const QString &message)
{
    return message.startsWith(QLatin1String("QPainter::")) || message.contains(QLatin1String("paint device"))
           || message.contains(QLatin1String("QWidget::paintEngine")) || message.contains(QLatin1String("active painter"));
}

// A connection Qt could not make ("No such signal", "No such slot", an argument it cannot queue)
// leaves whatever it was to carry never called.
bool isConnectionWarning(const QString &message)
{
    return message.startsWith(QLatin1String("QObject::connect:"));
}

// Every widget test fails on a painter or connection warning, whichever test's widget printed it.
void failOnFaultWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && isPainterWarning(message))
        ADD_FAILURE() << "Qt painter warning: " << message.toStdString();
    if (type == QtWarningMsg && isConnectionWarning(message))
        ADD_FAILURE() << "Qt connection warning: " << message.toStdString();
    if (previousHandler)
        previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

} // namespace
#endif

namespace {

// A crash shows where it happened: ctest keeps what a test printed, and a bare "SegFault" from a
// run on another machine says nothing more. gdb attaches from a child and prints every thread's
// stack before the signal takes its default course. The sanitizer builds print their own report.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VORN_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VORN_SANITIZED 1
#endif
#endif

#ifndef VORN_SANITIZED
char crashedPid[24];

void printStacksAndDie(int signal)
{
    static const char banner[] = "\n*** the test process crashed; its threads' stacks follow ***\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, banner, sizeof banner - 1);
    // vfork: no fork handlers run, which could wait on a lock the crashed thread holds.
    if (const pid_t child = vfork(); child == 0) {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        execlp("gdb", "gdb", "-q", "-nx", "-batch", "-p", crashedPid, "-ex", "thread apply all bt 40", static_cast<char *>(nullptr));
        _exit(127);
    } else if (child > 0) {
        waitpid(child, nullptr, 0);
    }
    std::signal(signal, SIG_DFL);
    raise(signal);
}

void printStacksOnCrash()
{
    std::snprintf(crashedPid, sizeof crashedPid, "%d", int(getpid()));
#ifdef PR_SET_PTRACER
    // Where ptrace is limited to ancestors, the child may still attach to this process.
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY);
#endif
    // Its own stack, so that an overflow is reported too.
    static char alternate[256 * 1024];
    stack_t stack{};
    stack.ss_sp = alternate;
    stack.ss_size = sizeof alternate;
    sigaltstack(&stack, nullptr);
    struct sigaction action{};
    action.sa_handler = &printStacksAndDie;
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        sigaction(signal, &action, nullptr);
}
#else
void printStacksOnCrash() {}
#endif

// A process whose tests are done but that does not end (a thread the application's end waits
// for) would sit until ctest's timeout and be reported without a word: after a minute it aborts,
// which prints every thread's stack in the plain build.
void exitWatchdog()
{
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(60));
        static const char banner[] = "\n*** the tests ended but the process did not exit within a minute ***\n";
        [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, banner, sizeof banner - 1);
        std::abort();
    }).detach();
}

} // namespace

// Every test runs on the main thread of a real Qt application, so coroutines that hop back to
// the main thread find its event loop (driven by TestSupport's wait helpers).
int main(int argc, char **argv)
{
    // ctest runs every test as a process of its own, many at once: one user-defaults file shared
    // by all of them loses writes (QSettings merges by size and a millisecond time stamp), so each
    // process keeps its own. Static and made first, it goes after every settings object that
    // writes at the process's end.
    static const QTemporaryDir settingsFolder;
    ::testing::InitGoogleTest(&argc, argv);
    printStacksOnCrash();
#ifdef VORN_GUI_TESTS
    // Widget tests need no display: run them offscreen unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    previousHandler = qInstallMessageHandler(&failOnFaultWarnings);
#endif
    TestApplication app(argc, argv);
    TestApplication::setOrganizationName(QStringLiteral("VornTests"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());
    const int failed = RUN_ALL_TESTS();
    exitWatchdog();
    return failed;
}
