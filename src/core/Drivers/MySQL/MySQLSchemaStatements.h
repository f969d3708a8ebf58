#pragma once

#include "Database/CreateDatabaseOptions.h"
#include "Database/DatabaseIndexInfo.h"
#include "Database/DatabaseSchemaInfo.h"

#include <QString>

#include <optional>

namespace vorn {

// What a column has beside its type, nullability and default, as the catalog states it; a
// redefinition restates it so that changing one attribute keeps the others.
struct MySQLColumnAttributes {
    QString columnType;
    bool autoIncrement = false;
    QString comment;
    std::optional<QString> characterSet;
    std::optional<QString> collation;
};

// The structure-changing statements of the MySQL driver; names are quoted identifiers, types
// and defaults SQL as given, a default only when it is one expression (else DatabaseError).
namespace MySQLSchemaStatements {

QString createDatabase(const QString &name, const CreateDatabaseOptions &options);
QString renameTable(const QString &from, const QString &to);
QString dropTable(const QString &name);
QString addColumn(const QString &table, const DatabaseSchemaInfo &column);
QString renameColumn(const QString &table, const QString &from, const QString &to);
// `current`: the column's catalog attributes, when known.
QString modifyColumn(const QString &table, const DatabaseSchemaInfo &column,
                     const std::optional<MySQLColumnAttributes> &current);
QString dropColumn(const QString &table, const QString &column);
QString createIndex(const QString &table, const DatabaseIndexInfo &index);
QString dropIndex(const QString &index, const QString &table);
// One ALTER TABLE that drops `indexName` and adds `index`: the server applies both or neither.
QString replaceIndex(const QString &table, const QString &indexName, const DatabaseIndexInfo &index);

} // namespace MySQLSchemaStatements

} // namespace vorn
