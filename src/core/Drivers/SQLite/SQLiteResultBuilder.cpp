#include "Drivers/SQLite/SQLiteResultBuilder.h"

#include "Drivers/SQLite/SQLiteStatement.h"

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
    QList<QString> names;
    QList<QString> columnTypes;
    names.reserve(count - first);
    columnTypes.reserve(count - first);
    result.columns.reserve(count - first);
    for (int i = first; i < count; ++i) {
        names.append(statement.columnName(i));
        columnTypes.append(types.value(names.last(), text));
        result.columns.append(QueryColumnInfo{names.last(), columnTypes.last(), std::nullopt, i - first});
    }
    if (rowKeys)
        result.rowKeyColumns = rowKeys->names;

    // One set of keys for every row; a repeated name keeps its last cell, as a map would.
    auto keys = std::make_shared<QueryRowKeys>();
    QList<qsizetype> positions;
    positions.reserve(count - first);
    for (const QString &name : names)
        positions.append(keys->add(name));
    const std::shared_ptr<const QueryRowKeys> sharedKeys = std::move(keys);

    do {
        if (rowKeys) {
            for (const int column : rowKeys->columns)
                result.rowKeyValues.append(statement.value(column));
        }
        QueryRow row(sharedKeys);
        RawQueryRow raw(sharedKeys);
        for (int i = first; i < count; ++i) {
            DatabaseValue value = statement.value(i);
            raw.setAt(positions[i - first], value);
            row.setAt(positions[i - first], QueryRowInfo{std::move(value), columnTypes[i - first], std::nullopt, std::nullopt});
        }
        result.rows.append(std::move(row));
        result.rawRows.append(std::move(raw));
    } while (statement.step());
    result.totalCount = result.rows.size();
    return result;
}

} // namespace vorn
