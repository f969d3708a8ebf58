#pragma once

#include "Database/CreateDatabaseOptions.h"
#include "Database/DatabaseIndexInfo.h"
#include "Database/DatabaseSchemaInfo.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vorn {

// The text of structure changes. Table names pass the table-name check (throwing DatabaseError
// configurationError); other names are quoted identifiers; types, defaults, index key
// expressions and index predicates are SQL fragments and go in as given, a type only when it is
// one type and a default only when it is one expression (else configurationError).
class PostgreSQLSchemaStatements {
public:
    // A column's type as the catalog has it now.
    struct CurrentType {
        QString formatted; // format_type: "character varying(255)"
        QString name;      // the bare type name: "varchar"
    };

    static QString renameTable(const std::optional<QString> &schema, const QString &from, const QString &to);
    static QString dropTable(const QString &name, const std::optional<QString> &schema);
    // The relation's pg_class.relkind by its name ($1) and schema ($2; NULL: the current one).
    static const char *const relationKindStatement;
    // DROP VIEW for a view ('v'), DROP MATERIALIZED VIEW for a materialized one ('m'), else DROP TABLE.
    static QString dropRelation(const QString &name, const std::optional<QString> &schema, QChar relationKind);
    static QString addColumn(const QString &table, const QString &schema, const DatabaseSchemaInfo &column);
    // Rename (when the name changes), TYPE (only when newColumn.dataType names another type
    // than `current`, so that a length or precision is kept), nullability and default.
    static QStringList modifyColumn(const QString &table, const QString &schema, const QString &columnName,
                                    const DatabaseSchemaInfo &newColumn, const std::optional<CurrentType> &current);
    static QString dropColumn(const QString &table, const QString &schema, const QString &columnName);
    static QString createIndex(const QString &table, const QString &schema, const DatabaseIndexInfo &index);
    static QString dropIndex(const QString &indexName, const QString &schema);
    // `templateEncoding`: the encoding of the cluster's default template. Another encoding is
    // made from the empty template with the C locale, the one locale every encoding accepts.
    static QString createDatabase(const QString &name, const CreateDatabaseOptions &options,
                                  const std::optional<QString> &templateEncoding = std::nullopt);
    static QString createSchema(const QString &name);

    // Text with spaces and tabs off both ends.
    static QString trimmedSpacesAndTabs(const QString &text);
};

} // namespace vorn
