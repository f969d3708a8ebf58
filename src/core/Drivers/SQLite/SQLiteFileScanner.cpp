/*
 * Recognises SQLite databases by content: in a folder search the file names only narrow and order
 * the candidates, and the header check decides, one candidate at a time until the first match.
 */
#include "Drivers/SQLite/SQLiteFileScanner.h"

#include "Database/DatabaseError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace vorn {

bool SQLiteFileScanner::isSQLiteFile(const QString &path)
{
    constexpr char header[] = "SQLite format 3"; // with its terminating zero: 16 bytes
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    char bytes[sizeof header];
    // A file shorter than 16 bytes, such as an empty one, gives a short read and is rejected
    // before memcmp.
    return file.read(bytes, sizeof bytes) == static_cast<qint64>(sizeof bytes)
        && std::memcmp(bytes, header, sizeof header) == 0;
}

std::optional<QString> SQLiteFileScanner::findFirstSQLiteFile(const QString &folder)
{
    const QDir dir(folder);
    // An unreadable folder would otherwise list as empty and look like one without databases.
    if (!dir.exists() || !dir.isReadable())
        throw DatabaseError::configurationError(QStringLiteral(
            "Cannot access the contents of the selected folder. Please ensure you have permission to access this "
            "location."));
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);

    const auto pass = [&](auto suffixMatches) -> std::optional<QString> {
        for (const QFileInfo &entry : entries) {
            // exists() is false for a broken symbolic link; lower-casing lets Data.DB match db.
            if (!entry.exists() || entry.isDir() || !suffixMatches(entry.suffix().toLower()))
                continue;
            if (isSQLiteFile(entry.filePath()))
                return entry.filePath();
        }
        return std::nullopt;
    };
    if (auto found = pass([](const QString &suffix) {
            return suffix == u"db" || suffix == u"sqlite" || suffix == u"sqlite3";
        }))
        return found;
    return pass([](const QString &suffix) { return suffix.isEmpty(); });
}

} // namespace vorn
