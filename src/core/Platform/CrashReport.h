#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace vorn {

// A report the crash handler left behind, read back at the next start.
struct CrashReport {
    QString version;
    QString os;
    // A fatal signal, or else an uncaught exception (or std::terminate without one).
    int signal = 0;
    QString signalName;
    // Demangled; empty for a terminate without an exception.
    QString exceptionType;
    qint64 time = 0;
    // One line per frame, module paths cut to their file names (folders may name the person).
    QStringList frames;
    // The file ended before its last line: the process died while writing it.
    bool truncated = false;

    bool isSignal() const { return signal > 0; }

    // Reads a report file's text. A report cut short keeps what arrived whole; none when
    // even its cause is missing or the text is no report.
    static std::optional<CrashReport> parse(const QByteArray &text);

    // The JSON document posted to the crash-reporting endpoint.
    QByteArray toJSON() const;
};

} // namespace vorn
