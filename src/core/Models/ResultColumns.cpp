/*
 * Derives a table page's result columns from its schema and tells, by comparing column names,
 * whether a loaded page matches that schema.
 */
#include "Models/ResultColumns.h"

#include <QSet>

namespace vorn {

QList<QueryColumnInfo> ResultColumns::queryColumns(const DatabaseSchemaResult &schema)
{
    QList<QueryColumnInfo> columns;
    columns.reserve(schema.columns.size());
    for (qsizetype i = 0; i < schema.columns.size(); ++i) {
        const auto &column = schema.columns.at(i);
        columns.append({.name = column.columnName, .dataType = column.dataType, .format = column.formatType, .index = i});
    }
    return columns;
}

bool ResultColumns::hasColumnMismatch(const QueryResult *result, const DatabaseSchemaResult *schema)
{
    if (!result || !schema || result->columns.isEmpty())
        return false;
    // Sets ignore order and repeats: a page with a, b matches a schema with b, a, while a name
    // found on one side alone is a mismatch.
    QSet<QString> resultNames;
    for (const auto &column : result->columns)
        resultNames.insert(column.name);
    QSet<QString> schemaNames;
    for (const auto &column : schema->columns)
        schemaNames.insert(column.columnName);
    return resultNames != schemaNames;
}

} // namespace vorn
