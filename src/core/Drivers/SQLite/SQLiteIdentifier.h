#pragma once

#include <QString>

namespace vorn {

// How the SQLite driver writes names into SQL: inside double quotes, each double quote doubled.
class SQLiteIdentifier {
public:
    // Any name (a column, an index), as it stands.
    static QString quote(const QString &name);
    // A table or column name exactly as stored (a name with blanks at its ends names that
    // table, not the one without them), quoted. Throws DatabaseError (configurationError
    // "Identifier cannot be empty") when it is empty or blank.
    static QString validateAndSanitizeIdentifier(const QString &name);
    // A name the user typed for a new or renamed table: trimmed of white space and line breaks,
    // then checked and quoted as above.
    static QString validateAndSanitizeNewIdentifier(const QString &name);
};

} // namespace vorn
