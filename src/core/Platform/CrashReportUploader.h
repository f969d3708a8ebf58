#pragma once

#include "Platform/CrashReportingEndpoint.h"

#include <QLoggingCategory>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>

namespace vorn {

Q_DECLARE_LOGGING_CATEGORY(lcCrashReporting)
QLoggingCategory &crashReportingCategory();

// Sends the reports earlier runs left in a folder. A report leaves the folder once the
// server accepted it (any 2xx) or refused it for good (a 4xx other than 408 and 429); a
// file that is no report, or too big to be one, is discarded unsent. A report the server
// could not take now (no answer, a time-out, 5xx, 408, 429) stays for the next start, and
// so do the ones after it, since the server is unlikely to take those either.
class CrashReportUploader {
public:
    struct Summary {
        int sent = 0;
        int kept = 0;
        int discarded = 0;
    };

    CrashReportUploader(QString folder, CrashReportingEndpoint endpoint,
                        std::chrono::milliseconds timeout = std::chrono::seconds(15));

    // Oldest first (report names start with their time). Never throws.
    QCoro::Task<Summary> uploadPending() const;

    static constexpr const char *reportSuffix = ".report";
    static constexpr qint64 maximumReportSize = 1024 * 1024;

private:
    QString folder_;
    CrashReportingEndpoint endpoint_;
    std::chrono::milliseconds timeout_;
};

} // namespace vorn
