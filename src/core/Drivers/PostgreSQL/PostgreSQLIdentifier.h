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

    // The table name, exactly as stored, checked (letters, marks, digits, "_" and "$"; a letter
    // or "_" first; at most 63 characters and 63 bytes, the server's limit) and quoted with its
    // schema. Throws DatabaseError configurationError.
    static QString validateAndSanitizeIdentifier(const QString &name, const std::optional<QString> &schema);
    // The same for a name the user typed for a new or renamed table: trimmed first.
    static QString validateAndSanitizeNewIdentifier(const QString &name, const std::optional<QString> &schema);
    // The same checks for a column name as stored, with the column messages; the quoted name.
    static QString validateAndSanitizeColumnName(const QString &name);
};

} // namespace vorn
