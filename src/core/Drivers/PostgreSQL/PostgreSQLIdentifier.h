#pragma once

#include <QString>

#include <optional>

namespace vorn {

// How the PostgreSQL driver writes names and texts into statements, and the checks a table or
// key column name passes before it is used.
class PostgreSQLIdentifier {
public:
    // "name" with every inner double quote doubled.
    static QString quote(const QString &name);
    // 'text' with every inner single quote doubled.
    static QString literal(const QString &text);
    // "schema"."table", or "table" without a schema.
    static QString tableReference(const QString &table, const std::optional<QString> &schema);

    // A table name from the catalog, exactly as stored (blanks, quotes and all), quoted with its
    // schema; refused only when empty or longer than the server's 63 bytes. Throws DatabaseError
    // configurationError.
    static QString validateAndSanitizeIdentifier(const QString &name, const std::optional<QString> &schema);
    // A name the user typed for a new or renamed table: trimmed, then checked (letters, marks,
    // digits, "_" and "$"; a letter or "_" first; at most 63 characters and 63 bytes) and quoted.
    static QString validateAndSanitizeNewIdentifier(const QString &name, const std::optional<QString> &schema);
    // A column name from the catalog, as validateAndSanitizeIdentifier, with the column messages.
    static QString validateAndSanitizeColumnName(const QString &name);
};

} // namespace vorn
