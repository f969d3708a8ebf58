#pragma once

#include "support/TestPaths.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QStringList>

namespace vorn::test {

// Starts a python3 double of tests/peers that prints the port it listens on as its first line;
// the port, or 0 (with a failure) when it did not come up.
inline int startPythonPeer(QProcess &process, const QString &script, const QStringList &arguments)
{
    process.setProgram(QStringLiteral("python3"));
    process.setArguments(QStringList{sourcePath(QStringLiteral("/tests/peers/")) + script} + arguments);
    process.start();
    if (!process.waitForStarted()) {
        ADD_FAILURE() << "python3 did not start " << script.toStdString();
        return 0;
    }
    if (!pumpUntil([&] { return process.canReadLine(); }, std::chrono::seconds(20))) {
        ADD_FAILURE() << script.toStdString() << " did not come up: " << process.readAllStandardError().toStdString();
        return 0;
    }
    return process.readLine().trimmed().toInt();
}

} // namespace vorn::test
