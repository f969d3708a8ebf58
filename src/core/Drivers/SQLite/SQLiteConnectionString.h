#pragma once

#include <QString>

namespace vorn {

// The non-bookmark forms of a SQLite connection string, which only the connection test opens.
class SQLiteConnectionString {
public:
    // "sqlite://" + path gives the path (":memory:" when empty), "file:" + rest gives the rest,
    // any other text is the path itself.
    static QString plainPath(const QString &text);
};

} // namespace vorn
