#pragma once

#include <QString>

namespace vorn {

// The crash-reporting client the application starts at launch unless the person declined.
class CrashReporter {
public:
    struct Options {
        // Names the endpoint (see CrashReportingEndpoint); without a valid one nothing is
        // written or sent.
        QString dsn;
        // Reports never hold personal information, so this adds nothing when set.
        bool sendDefaultPersonalInformation = false;
        // Whether an uncaught exception is reported as such rather than as the abort it ends in.
        bool reportUncaughtExceptions = true;
        // Logs what the client does.
        bool debug = false;
    };

    virtual ~CrashReporter() = default;

    // A CrashReportingClient over the data folder.
    static CrashReporter &shared();

    virtual void start(const Options &options) = 0;
    // Stops reporting at once, for the rest of the process; only the next start brings it back.
    virtual void close() {}
};

} // namespace vorn
