#pragma once

#include <QString>

namespace vorn {

// How the SQLite driver writes names into SQL: inside double quotes, each double quote doubled.
class SQLiteIdentifier {
public:
    // Any name (a column, an index), as it stands.
    static QString quote(const QString &name);
    // A table name: trimmed of white space and line breaks, then quoted. Throws DatabaseError
    // (configurationError "Identifier cannot be empty") when nothing is left.
    static QString validateAndSanitizeIdentifier(const QString &name);
};

} // namespace vorn
