#include "Drivers/SQLite/SQLiteResultBuilder.h"

#include "Drivers/SQLite/SQLiteStatement.h"
#include "Drivers/SQLite/SQLiteValueConverter.h"

#include <vector>

namespace vorn {

QueryResult SQLiteResultBuilder::read(SQLiteStatement &statement, const DeclaredTypes &declaredTypes,
                                      const RowKeySource *rowKeys)
{
    QueryResult result;
    if (!statement.step())
        return result;

    // Leading key-only columns are read for the row keys, not shown.
    const int first = rowKeys ? rowKeys->hiddenColumns : 0;
    const int count = statement.columnCount();
    const QHash<QString, QString> types = declaredTypes ? declaredTypes() : QHash<QString, QString>();
    const QString text = QStringLiteral("TEXT");
    QList<QueryColumnInfo> columns;
    columns.reserve(count - first);
    // One set of keys for every row, a key for each column: two columns of one name (a join's
    // two ids) each keep their own cells.
    auto keys = std::make_shared<QueryRowKeys>();
    QList<QueryResultStore::Labels> labels;
    labels.reserve(count - first);
    for (int i = first; i < count; ++i) {
        const QString name = statement.columnName(i);
        columns.append(QueryColumnInfo{name, types.value(name, text), std::nullopt, i - first});
        keys->append(name);
        labels.append({columns.back().dataType, std::nullopt});
    }
    auto store = std::make_shared<QueryResultStore>(std::move(keys), std::move(labels), QueryResultStore::Labels{});

    QStringList keyColumns;
    QList<DatabaseValue> keyValues;
    if (rowKeys)
        keyColumns = rowKeys->names;
    sqlite3_stmt *handle = statement.handle();
    do {
        if (rowKeys) {
            for (const int column : rowKeys->columns)
                keyValues.append(statement.value(column));
        }
        store->appendRow();
        for (int i = first; i < count; ++i)
            SQLiteValueConverter::cellInto(*store, i - first, handle, i);
    } while (statement.step());
    result = QueryResult::fromStore(std::move(columns), std::move(store));
    result.rowKeyColumns = std::move(keyColumns);
    result.rowKeyValues = std::move(keyValues);
    return result;
}

} // namespace vorn
