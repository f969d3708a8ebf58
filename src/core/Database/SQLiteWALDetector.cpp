/*
 * Tells write-ahead-log mode from two fields of the file's header, without calling the SQLite
 * library; a failed open or read is logged, while a short or foreign file just gives false.
 */
#include "Database/SQLiteWALDetector.h"

#include <QFile>
#include <QtDebug>

#include <cstring>

namespace vorn {

bool SQLiteWALDetector::isInWALMode(const QString &path)
{
    constexpr qint64 headerSize = 100;
    constexpr char headerString[] = "SQLite format 3"; // with its terminating zero: 16 bytes
    constexpr int writeVersionOffset = 18;
    constexpr char walWriteVersion = 2;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "Failed to read SQLite file:" << file.errorString();
        return false;
    }
    char header[headerSize];
    qint64 filled = 0;
    // One read may return fewer bytes than asked for, so the loop goes on until all 100 are in; 0
    // means the file ended early.
    while (filled < headerSize) {
        const qint64 read = file.read(header + filled, headerSize - filled);
        if (read < 0) {
            qWarning().noquote() << "Failed to read SQLite file:" << file.errorString();
            return false;
        }
        if (read == 0)
            return false;
        filled += read;
    }
    return std::memcmp(header, headerString, sizeof headerString) == 0 &&
           header[writeVersionOffset] == walWriteVersion;
}

} // namespace vorn
