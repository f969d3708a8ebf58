#pragma once

#include "Concurrency/TaskHandle.h"
#include "Platform/CrashReportUploader.h"
#include "Platform/CrashReporter.h"

#include <QString>

#include <chrono>

namespace vorn {

// Writes a report when the process crashes (CrashHandler) and, at the start after, sends the
// reports waiting in its folder (CrashReportUploader).
class CrashReportingClient final : public CrashReporter {
public:
    struct Settings {
        // "Crash Reports" in the application's data folder when empty.
        QString reportsFolder;
        // The build's version and build number when empty.
        QString version;
        std::chrono::milliseconds uploadTimeout = std::chrono::seconds(15);
    };

    CrashReportingClient() = default;
    explicit CrashReportingClient(Settings settings) : settings_(std::move(settings)) {}

    // Installs the handlers (once per process) and starts sending earlier reports. Does nothing
    // without a valid DSN, or when already started.
    void start(const Options &options) override;
    // A crash writes no report any more, and reports still waiting stay unsent.
    void close() override;

    QString reportsFolder() const;
    // The upload start() began; invalid before.
    TaskHandle upload() const { return upload_; }
    CrashReportUploader::Summary lastSummary() const { return summary_; }

private:
    Settings settings_;
    bool started_ = false;
    TaskHandle upload_;
    CrashReportUploader::Summary summary_;
};

} // namespace vorn
