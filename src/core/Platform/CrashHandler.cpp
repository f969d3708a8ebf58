#include "Platform/CrashHandler.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <cxxabi.h>
#include <exception>
#include <typeinfo>

#include <execinfo.h>
#include <fcntl.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace vorn {

namespace {

constexpr int handledSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int maximumFrames = 128;

// Everything below is written once by install() before any handler can run and only read by
// the handlers, which must neither allocate nor lock.
char reportPath[4096];
char header[2048];
size_t headerLength = 0;
void *frames[maximumFrames];
// Large enough for the handler, backtrace() and backtrace_symbols_fd() after a stack overflow.
alignas(16) char alternateStack[256 * 1024];
std::terminate_handler previousTerminate = nullptr;
std::atomic<bool> installed{false};
// Set when the person turned crash reporting off: a crash then writes nothing.
std::atomic<bool> closed{false};
// The first crash of the process writes the report; one in another thread meanwhile waits
// for it so that the process does not die with the report half written.
std::atomic_flag reporting = ATOMIC_FLAG_INIT;
std::atomic<bool> reportWritten{false};

bool append(char *buffer, size_t capacity, size_t &length, const char *text)
{
    const size_t size = std::strlen(text);
    if (length + size >= capacity)
        return false;
    std::memcpy(buffer + length, text, size);
    length += size;
    buffer[length] = '\0';
    return true;
}

void writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        data += written;
        size -= size_t(written);
    }
}

void writeText(int fd, const char *text)
{
    writeAll(fd, text, std::strlen(text));
}

void writeNumber(int fd, long long value)
{
    char digits[24];
    int position = sizeof digits;
    const bool negative = value < 0;
    unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(value) : value;
    do {
        digits[--position] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    if (negative)
        digits[--position] = '-';
    writeAll(fd, digits + position, sizeof digits - position);
}

const char *signalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "";
    }
}

// `cause` writes the cause line. Only async-signal-safe calls from here on.
template <typename Cause>
void writeReport(Cause cause)
{
    if (closed.load())
        return;
    const int fd = ::open(reportPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    writeAll(fd, header, headerLength);
    cause(fd);
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    writeText(fd, "time: ");
    writeNumber(fd, now.tv_sec);
    writeText(fd, "\nbacktrace:\n");
    const int count = ::backtrace(frames, maximumFrames);
    ::backtrace_symbols_fd(frames, count, fd);
    writeText(fd, CrashHandler::lastLine);
    writeText(fd, "\n");
    ::close(fd);
}

void dieWithDefaultAction(int signal)
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    // Blocked while the handler runs, so it is delivered when the handler returns; a fault
    // then also faults again under the default action.
    ::raise(signal);
}

void waitForReportOfOtherThread()
{
    const timespec pause{0, 20 * 1000 * 1000};
    for (int i = 0; i < 150 && !reportWritten.load(); ++i)
        ::nanosleep(&pause, nullptr);
}

void onSignal(int signal, siginfo_t *, void *)
{
    if (!reporting.test_and_set()) {
        writeReport([signal](int fd) {
            writeText(fd, "signal: ");
            writeNumber(fd, signal);
            writeText(fd, " ");
            writeText(fd, signalName(signal));
            writeText(fd, "\n");
        });
        reportWritten.store(true);
    } else {
        waitForReportOfOtherThread();
    }
    dieWithDefaultAction(signal);
}

void onTerminate()
{
    if (!reporting.test_and_set()) {
        // The mangled name: demangling allocates, and the uploader demangles it instead.
        const std::type_info *type = abi::__cxa_current_exception_type();
        const char *name = type ? type->name() : "";
        writeReport([name](int fd) {
            writeText(fd, "exception: ");
            writeText(fd, name);
            writeText(fd, "\n");
        });
        reportWritten.store(true);
    }
    // The standard handler still says what was thrown on stderr and aborts; the SIGABRT that
    // follows finds the report written and only ends the process.
    if (previousTerminate)
        previousTerminate();
    std::abort();
}

} // namespace

QString CrashHandler::uniqueReportName()
{
    return QStringLiteral("crash-%1-%2-%3.report")
        .arg(QDateTime::currentMSecsSinceEpoch())
        .arg(::getpid())
        .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

bool CrashHandler::isInstalled()
{
    return installed.load();
}

void CrashHandler::close()
{
    closed = true;
}

bool CrashHandler::isClosed()
{
    return closed.load();
}

bool CrashHandler::install(const Configuration &configuration)
{
    if (installed.exchange(true))
        return false;

    const QByteArray path = configuration.reportPath.toLocal8Bit();
    if (size_t(path.size()) >= sizeof reportPath) {
        installed = false;
        return false;
    }
    std::memcpy(reportPath, path.constData(), size_t(path.size()) + 1);

    utsname system{};
    ::uname(&system);
    // The version is one line of bounded length whatever the build set.
    QByteArray version = configuration.version.toUtf8().left(200);
    version.replace('\n', ' ').replace('\r', ' ');
    headerLength = 0;
    const std::initializer_list<const char *> parts{firstLine, "\nversion: ", version.constData(), "\nos: ",
                                                    system.sysname, " ", system.release, " ", system.machine, "\n"};
    for (const char *part : parts)
        append(header, sizeof header, headerLength, part);

    // backtrace() loads its unwinder on first use, which allocates: do that now.
    ::backtrace(frames, maximumFrames);

    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    ::sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = onSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // One crash at a time on a thread: a second signal there would wait for itself.
    sigemptyset(&action.sa_mask);
    for (const int signal : handledSignals)
        sigaddset(&action.sa_mask, signal);
    for (const int signal : handledSignals)
        ::sigaction(signal, &action, nullptr);

    if (configuration.handleTerminate)
        previousTerminate = std::set_terminate(onTerminate);
    return true;
}

} // namespace vorn
