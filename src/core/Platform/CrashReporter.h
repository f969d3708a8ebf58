#pragma once

#include <QString>

namespace vorn {

// The crash-reporting client the application starts at launch unless the person declined.
// Until the client that writes and sends reports exists, the shared one only keeps its options.
class CrashReporter {
public:
    struct Options {
        QString dsn;
        bool sendDefaultPersonalInformation = false;
        bool reportUncaughtExceptions = true;
        bool debug = false;
    };

    virtual ~CrashReporter() = default;

    static CrashReporter &shared();

    virtual void start(const Options &options) = 0;
};

} // namespace vorn
