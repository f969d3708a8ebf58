/*
 * Sends stored crash reports one at a time and deletes each once its fate is settled. Every file
 * is read and parsed first, then posted as JSON, and the HTTP status decides whether it is removed
 * or the whole run stops. The counts of the three outcomes come back in the summary.
 */
#include "Platform/CrashReportUploader.h"

#include "Platform/CrashReport.h"
#include "Platform/HTTPSession.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>

namespace vorn {

// Debug output stays off unless the client was started with it.
QLoggingCategory &crashReportingCategory()
{
    static QLoggingCategory category("doc.vorn.CrashReporting", QtInfoMsg);
    return category;
}

const QLoggingCategory &lcCrashReporting()
{
    return crashReportingCategory();
}

namespace {

// Empty when the file cannot be opened or is over the limit; a file of exactly 1048576 bytes is
// still read. The caller deletes the file in either case.
std::optional<QByteArray> readReport(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > CrashReportUploader::maximumReportSize)
        return std::nullopt;
    return file.readAll();
}

// Besides the retryable errors this covers redirects and anything below 200, including the 0 that
// stands for no answer. So 503 and 0 are transient, while 204 and 404 are final.
bool isTransient(int status)
{
    return status >= 500 || status == 408 || status == 429 || status < 200 || (status >= 300 && status < 400);
}

} // namespace

CrashReportUploader::CrashReportUploader(QString folder, CrashReportingEndpoint endpoint, std::chrono::milliseconds timeout)
    : folder_(std::move(folder)), endpoint_(std::move(endpoint)), timeout_(timeout)
{
}

QCoro::Task<CrashReportUploader::Summary> CrashReportUploader::uploadPending() const
{
    // The coroutine outlives no copy of what it needs.
    const QString folder = folder_;
    // Members are copied before the first co_await and not touched afterwards, so the uploader may
    // go away while a request is under way.
    const CrashReportingEndpoint endpoint = endpoint_;
    const auto timeout = timeout_;

    Summary summary;
    const QStringList names =
        QDir(folder).entryList({QLatin1Char('*') + QLatin1String(reportSuffix)}, QDir::Files, QDir::Name);
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString path = QDir(folder).filePath(names[i]);
        const std::optional<QByteArray> text = readReport(path);
        const std::optional<CrashReport> report = text ? CrashReport::parse(*text) : std::nullopt;
        if (!report) {
            qCWarning(lcCrashReporting).noquote() << "Discarded the unreadable crash report" << names[i];
            QFile::remove(path);
            ++summary.discarded;
            continue;
        }

        HTTPRequest request;
        request.request.setUrl(endpoint.url);
        request.request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        if (!endpoint.key.isEmpty())
            request.request.setRawHeader(CrashReportingEndpoint::keyHeader, endpoint.key.toUtf8());
        request.method = "POST";
        request.body = report->toJSON();
        request.timeout = timeout;
        // Stays 0 when the request throws a NetworkError, which isTransient() then treats as a
        // reason to keep the file.
        int status = 0;
        try {
            status = (co_await HTTPSession::shared().data(std::move(request))).statusCode;
        } catch (const NetworkError &error) {
            qCDebug(lcCrashReporting).noquote() << "Crash report not sent:" << error.what();
        }
        if (isTransient(status)) {
            if (status != 0)
                qCDebug(lcCrashReporting) << "Crash report not taken now, status" << status;
            // Counts this report and all those after it, unread: with 5 names and a failure at
            // index 2, 3 are kept.
            summary.kept += int(names.size() - i);
            break;
        }
        QFile::remove(path);
        if (status >= 200 && status < 300) {
            qCDebug(lcCrashReporting).noquote() << "Sent the crash report" << names[i];
            ++summary.sent;
        } else {
            qCWarning(lcCrashReporting) << "The crash-reporting server refused a report, status" << status;
            ++summary.discarded;
        }
    }
    co_return summary;
}

} // namespace vorn
