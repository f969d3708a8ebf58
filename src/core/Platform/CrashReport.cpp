/*
 * Reads the crash handler's line-based text back into a struct and turns that into JSON for
 * upload. parse() walks the header fields, then takes every line after "backtrace:" as a frame
 * until the closing line; toJSON() writes one of three causes depending on which fields were
 * filled.
 */
#include "Platform/CrashReport.h"

#include "Platform/CrashHandler.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace vorn {

namespace {

// __cxa_demangle returns a malloc'd buffer, hence std::free as the deleter. A name it cannot
// demangle is kept as it is; "St13runtime_error" becomes "std::runtime_error".
QString demangled(const QByteArray &name)
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> text(abi::__cxa_demangle(name.constData(), nullptr, nullptr, &status),
                                                     &std::free);
    return status == 0 && text ? QString::fromUtf8(text.get()) : QString::fromUtf8(name);
}

// "/home/someone/bin/vorn(+0x1f2e) [0x55d0...]" -> "vorn(+0x1f2e) [0x55d0...]".
QString withoutFolders(const QString &frame)
{
    // The search for the last slash stops where the module path ends, so a slash in the symbol or
    // offset part cannot cut the frame in the wrong place.
    qsizetype end = frame.indexOf(QLatin1Char('('));
    if (end < 0)
        end = frame.indexOf(QLatin1String(" ["));
    if (end < 0)
        end = frame.size();
    const qsizetype slash = frame.lastIndexOf(QLatin1Char('/'), end - 1);
    return slash < 0 ? frame : frame.mid(slash + 1);
}

} // namespace

std::optional<CrashReport> CrashReport::parse(const QByteArray &text)
{
    // split() gives at least one element even for empty text, so removing the last is valid.
    QList<QByteArray> lines = text.split('\n');
    // What follows the last line break is empty, or a line cut off midway.
    lines.removeLast();
    if (lines.isEmpty() || lines.first() != CrashHandler::firstLine)
        return std::nullopt;

    CrashReport report;
    // Assumed until the closing line is seen. That line is tested before the backtrace branch,
    // which would otherwise take it for a frame.
    report.truncated = true;
    bool hasCause = false;
    bool inBacktrace = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        if (line == CrashHandler::lastLine) {
            report.truncated = false;
            break;
        }
        if (inBacktrace) {
            report.frames << withoutFolders(QString::fromUtf8(line));
            continue;
        }
        // "backtrace:" has no space after its colon, so the whole line becomes the key; unknown
        // keys are skipped.
        const qsizetype colon = line.indexOf(": ");
        const QByteArray key = colon < 0 ? line : line.left(colon);
        const QByteArray value = colon < 0 ? QByteArray() : line.mid(colon + 2);
        if (key == "backtrace:") {
            inBacktrace = true;
        } else if (key == "version") {
            report.version = QString::fromUtf8(value);
        } else if (key == "os") {
            report.os = QString::fromUtf8(value);
        } else if (key == "signal") {
            const qsizetype space = value.indexOf(' ');
            bool ok = false;
            report.signal = value.left(space).toInt(&ok);
            // For "11 SIGSEGV" the number is 11 and the name follows the space. Zero or less is
            // rejected because isSignal() would read it as no signal.
            if (!ok || report.signal <= 0)
                return std::nullopt;
            report.signalName = space < 0 ? QString() : QString::fromLatin1(value.mid(space + 1));
            hasCause = true;
        } else if (key == "exception") {
            // An empty value is still a cause: std::terminate without an exception.
            report.exceptionType = value.isEmpty() ? QString() : demangled(value);
            hasCause = true;
        } else if (key == "time") {
            report.time = value.toLongLong();
        }
    }
    if (!hasCause)
        return std::nullopt;
    return report;
}

QByteArray CrashReport::toJSON() const
{
    nlohmann::ordered_json document;
    document["version"] = version.toStdString();
    document["os"] = os.toStdString();
    if (isSignal()) {
        document["cause"] = "signal";
        document["signal"] = signal;
        document["signalName"] = signalName.toStdString();
    } else if (!exceptionType.isEmpty()) {
        document["cause"] = "uncaught exception";
        document["exceptionType"] = exceptionType.toStdString();
    } else {
        document["cause"] = "terminate";
    }
    document["time"] = time;
    // This reference is used only before the next key is added: ordered_json keeps its members in
    // a vector, which may move them as it grows.
    auto &list = document["frames"] = nlohmann::ordered_json::array();
    for (const QString &frame : frames)
        list.push_back(frame.toStdString());
    document["truncated"] = truncated;
    return QByteArray::fromStdString(document.dump());
}

} // namespace vorn
