/*
 * Maps the origin of a recorded statement to a stored code and to a separate label for display.
 * Because the two are separate, a label can be reworded freely, while a changed code no longer
 * matches entries already stored.
 */
#include "Models/QuerySource.h"

#include "Utilities/RawValue.h"

namespace vorn {

QString rawValue(QuerySource value)
{
    switch (value) {
    case QuerySource::sqlEditor:
        return QStringLiteral("sql_editor");
    case QuerySource::documentUpdate:
        return QStringLiteral("document_update");
    case QuerySource::documentCreate:
        return QStringLiteral("document_create");
    case QuerySource::documentDelete:
        return QStringLiteral("document_delete");
    case QuerySource::schemaOperation:
        return QStringLiteral("schema_operation");
    case QuerySource::filterQuery:
        return QStringLiteral("filter_query");
    }
    // Reached only by a number cast to the enum that matches no enumerator.
    return {};
}

// None for unknown text; QueryHistoryEntry::querySourceEnum turns that into sqlEditor.
std::optional<QuerySource> querySourceFromRawValue(QStringView text)
{
    return fromRawValue(allQuerySources, text);
}

// For display only: "SQL Editor" is not accepted by querySourceFromRawValue, which expects
// "sql_editor".
QString displayName(QuerySource value)
{
    switch (value) {
    case QuerySource::sqlEditor:
        return QStringLiteral("SQL Editor");
    case QuerySource::documentUpdate:
        return QStringLiteral("Document Update");
    case QuerySource::documentCreate:
        return QStringLiteral("Document Create");
    case QuerySource::documentDelete:
        return QStringLiteral("Document Delete");
    case QuerySource::schemaOperation:
        return QStringLiteral("Schema Operation");
    case QuerySource::filterQuery:
        return QStringLiteral("Filter Query");
    }
    return {};
}

} // namespace vorn
