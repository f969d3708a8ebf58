#include "Drivers/SQLite/SQLiteResultBuilder.h"

#include "Drivers/SQLite/SQLiteStatement.h"

#include <vector>

namespace vorn {

QueryResult SQLiteResultBuilder::read(SQLiteStatement &statement, const DeclaredTypes &declaredTypes,
                                      const RowKeySource *keys)
{
    QueryResult result;
    if (!statement.step())
        return result;

    const int hidden = keys ? keys->hiddenColumns : 0;
    const int count = statement.columnCount();
    const int shown = count - hidden;
    const QHash<QString, QString> types = declaredTypes ? declaredTypes() : QHash<QString, QString>();
    const QString text = QStringLiteral("TEXT");
    QList<QString> names;
    QList<QString> columnTypes;
    names.reserve(shown);
    columnTypes.reserve(shown);
    result.columns.reserve(shown);
    for (int i = hidden; i < count; ++i) {
        names.append(statement.columnName(i));
        columnTypes.append(types.value(names.last(), text));
        result.columns.append(QueryColumnInfo{names.last(), columnTypes.last(), std::nullopt, i - hidden});
    }

    // One set of keys for every row; a repeated name keeps its last cell, as a map would.
    auto rowKeys = std::make_shared<QueryRowKeys>();
    QList<qsizetype> positions;
    positions.reserve(shown);
    for (const QString &name : names)
        positions.append(rowKeys->add(name));
    const std::shared_ptr<const QueryRowKeys> sharedKeys = std::move(rowKeys);

    // The key slot of each result column, or -1.
    const qsizetype width = keys ? keys->names.size() : 0;
    std::vector<qsizetype> keySlot(static_cast<std::size_t>(count), -1);
    for (qsizetype k = 0; k < width; ++k)
        keySlot[static_cast<std::size_t>(keys->columns.at(k))] = k;
    std::vector<DatabaseValue> keyValues(static_cast<std::size_t>(width));
    if (width > 0)
        result.rowKeyColumns = keys->names;

    do {
        QueryRow row(sharedKeys);
        RawQueryRow raw(sharedKeys);
        for (int i = 0; i < hidden; ++i) {
            if (const qsizetype slot = keySlot[static_cast<std::size_t>(i)]; slot >= 0)
                keyValues[static_cast<std::size_t>(slot)] = statement.value(i);
        }
        for (int i = hidden; i < count; ++i) {
            DatabaseValue value = statement.value(i);
            if (const qsizetype slot = keySlot[static_cast<std::size_t>(i)]; slot >= 0)
                keyValues[static_cast<std::size_t>(slot)] = value;
            const qsizetype position = positions[i - hidden];
            raw.setAt(position, value);
            row.setAt(position, QueryRowInfo{std::move(value), columnTypes[i - hidden], std::nullopt, std::nullopt});
        }
        for (const DatabaseValue &value : keyValues)
            result.rowKeyValues.append(value);
        result.rows.append(std::move(row));
        result.rawRows.append(std::move(raw));
    } while (statement.step());
    result.totalCount = result.rows.size();
    return result;
}

} // namespace vorn
