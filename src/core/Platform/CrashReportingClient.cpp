/*
 * Starts crash reporting: checks the endpoint, prepares the folder, installs the crash handler,
 * then uploads what earlier runs left. Any failed check leaves reporting off with nothing
 * installed, and close() stops both the handler's writing and a running upload.
 */
#include "Platform/CrashReportingClient.h"

#include "BuildConfiguration.h"
#include "Platform/CrashHandler.h"

#include <QDir>
#include <QStandardPaths>

namespace vorn {

QString CrashReportingClient::reportsFolder() const
{
    if (!settings_.reportsFolder.isEmpty())
        return settings_.reportsFolder;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("Crash Reports"));
}

void CrashReportingClient::close()
{
    CrashHandler::close();
    upload_.cancel();
}

void CrashReportingClient::start(const Options &options)
{
    // Marked before the checks, so a start that fails on the DSN or the folder is not retried by a
    // later call.
    if (std::exchange(started_, true))
        return;
    if (options.debug)
        crashReportingCategory().setEnabled(QtDebugMsg, true);
    const std::optional<CrashReportingEndpoint> endpoint = CrashReportingEndpoint::fromDSN(options.dsn);
    if (!endpoint) {
        // A blank DSN is an ordinary way to have reporting off and is not worth a warning.
        if (!options.dsn.trimmed().isEmpty())
            qCWarning(lcCrashReporting) << "Crash reporting is off: the DSN names no usable endpoint";
        return;
    }
    const QString folder = reportsFolder();
    if (!QDir().mkpath(folder)) {
        qCWarning(lcCrashReporting).noquote() << "Crash reporting is off: cannot create" << folder;
        return;
    }
    const QString version = settings_.version.isEmpty()
        ? QStringLiteral("%1 (%2)").arg(QString::fromUtf8(BuildConfiguration::appVersion),
                                        QString::fromUtf8(BuildConfiguration::buildNumber))
        : settings_.version;
    // Only the path is fixed here; the file appears when a crash happens, so the upload below does
    // not find this run's report.
    CrashHandler::install({.reportPath = QDir(folder).filePath(CrashHandler::uniqueReportName()),
                           .version = version,
                           .handleTerminate = options.reportUncaughtExceptions});
    qCDebug(lcCrashReporting).noquote() << "Crash reports go to" << folder;

    // The task writes its result into this client, so the client must still exist when the upload
    // finishes.
    upload_ = detach([this, uploader = CrashReportUploader(folder, *endpoint, settings_.uploadTimeout)]() -> QCoro::Task<> {
        summary_ = co_await uploader.uploadPending();
    });
}

} // namespace vorn
