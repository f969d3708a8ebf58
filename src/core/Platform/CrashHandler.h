#pragma once

#include <QString>

namespace vorn {

// The process's fatal-signal and terminate handlers. A crash writes one report file (its
// cause, the version, the operating system and the symbolised call stack; never memory
// contents) and then the process dies as it would have without us.
//
// Report text, one field a line:
//   Vorn crash report 1
//   version: <version text>
//   os: <system> <release> <machine>
//   signal: <number> <name>        or   exception: <mangled type name, empty when none>
//   time: <seconds since the epoch>
//   backtrace:
//   <one frame a line>
//   end of report
// A file without the last line was cut short.
class CrashHandler {
public:
    struct Configuration {
        // Where the report goes; the folder must exist.
        QString reportPath;
        QString version;
        // Whether std::terminate (an uncaught exception) writes its own report; otherwise
        // it is reported as the SIGABRT that follows.
        bool handleTerminate = true;
    };

    // Installs the handlers once per process; later calls change nothing and return false.
    // Everything the handlers need is prepared here, so that they only call functions that
    // are safe in a signal handler.
    static bool install(const Configuration &configuration);
    static bool isInstalled();
    // From here on a crash writes no report (the handlers stay, so the process still dies as
    // it would have). Lasts until the process ends.
    static void close();
    static bool isClosed();

    // A report name unique to this process start: crash-<ms since epoch>-<pid>-<random>.report.
    static QString uniqueReportName();

    static constexpr const char *firstLine = "Vorn crash report 1";
    static constexpr const char *lastLine = "end of report";
};

} // namespace vorn
