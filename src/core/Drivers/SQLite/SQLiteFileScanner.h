#pragma once

#include <QString>

#include <optional>

namespace vorn {

// Finds SQLite database files by their 16-byte header.
class SQLiteFileScanner {
public:
    // True when the file starts with "SQLite format 3" and a zero byte. Reads 16 bytes.
    static bool isSQLiteFile(const QString &path);
    // The first SQLite file among the folder's direct entries (hidden ones too, in listing
    // order): first one named .db, .sqlite or .sqlite3 in any letter case, else one without an
    // extension. Throws DatabaseError (configurationError) when the folder cannot be listed.
    static std::optional<QString> findFirstSQLiteFile(const QString &folder);
};

} // namespace vorn
