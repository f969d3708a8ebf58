// A process that starts the crash-reporting client the way the application does and then
// crashes, exits, or (as the next start) waits for the upload of earlier reports.
//
//   vorn_crash_child FOLDER DSN ACTION [--declined] [--no-exception-reports] [--timeout-ms N]
//   ACTION: abort | segv | overflow | throw | exit | upload
//   --declined: the person declined crash reports, so the client is never started.
//   --closed: the client is started and then closed, as turning reports off in the settings does.
// upload prints "sent kept discarded" of that start.
#include "Platform/CrashReportingClient.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include <sys/resource.h>

namespace {

// Set where a report must never show it: in memory, in the environment, in an exception.
const std::string secret = std::string("vorn-secret-") + "7f3a9c";

int recurse(int depth)
{
    volatile char frame[512];
    frame[0] = char(depth);
    return depth > 0 ? recurse(depth + 1) + frame[0] : 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Dying is the point here; a core file would only fill the disk.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 4) {
        std::fprintf(stderr, "usage: vorn_crash_child FOLDER DSN ACTION [options]\n");
        return 2;
    }
    const QString action = arguments[3];
    const qsizetype timeoutIndex = arguments.indexOf(QStringLiteral("--timeout-ms"));
    vorn::CrashReportingClient client({.reportsFolder = arguments[1],
                                       .version = QStringLiteral("9.8.7 (65)"),
                                       .uploadTimeout = std::chrono::milliseconds(
                                           timeoutIndex > 0 ? arguments.value(timeoutIndex + 1).toInt() : 15000)});
    qputenv("VORN_CHILD_SECRET", QByteArray::fromStdString(secret));
    if (!arguments.contains(QStringLiteral("--declined")))
        client.start({.dsn = arguments[2],
                      .sendDefaultPersonalInformation = false,
                      .reportUncaughtExceptions = !arguments.contains(QStringLiteral("--no-exception-reports")),
                      .debug = false});
    if (arguments.contains(QStringLiteral("--closed")))
        client.close();

    if (action == QLatin1String("abort")) {
        std::abort();
    } else if (action == QLatin1String("segv")) {
        volatile std::uintptr_t address = 0;
        *reinterpret_cast<volatile int *>(address) = int(secret.size());
    } else if (action == QLatin1String("overflow")) {
        return recurse(1);
    } else if (action == QLatin1String("throw")) {
        throw std::runtime_error("password=" + secret);
    } else if (action == QLatin1String("upload")) {
        auto upload = client.upload();
        if (!upload.isValid()) {
            std::printf("0 0 0\n");
            return 0;
        }
        vorn::detach([&]() -> QCoro::Task<> {
            co_await upload.finished();
            // Queued: the upload may have finished before the loop runs.
            QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
        });
        QCoreApplication::exec();
        const auto summary = client.lastSummary();
        std::printf("%d %d %d\n", summary.sent, summary.kept, summary.discarded);
    }
    return 0;
}
