#pragma once

#include <QString>

namespace vorn {

// Whether a SQLite database file is in write-ahead-log journal mode, from its file header.
class SQLiteWALDetector {
public:
    // Reads the 100-byte header only. False for a missing, unreadable, short or non-SQLite
    // file; never fails.
    static bool isInWALMode(const QString &path);
};

} // namespace vorn
