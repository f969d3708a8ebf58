#include "Drivers/SQLite/SQLiteResultBuilder.h"

#include "Drivers/SQLite/SQLiteStatement.h"

namespace vorn {

QueryResult SQLiteResultBuilder::read(SQLiteStatement &statement, const DeclaredTypes &declaredTypes)
{
    QueryResult result;
    if (!statement.step())
        return result;

    const int count = statement.columnCount();
    const QHash<QString, QString> types = declaredTypes ? declaredTypes() : QHash<QString, QString>();
    const QString text = QStringLiteral("TEXT");
    QList<QString> names;
    QList<QString> columnTypes;
    names.reserve(count);
    columnTypes.reserve(count);
    result.columns.reserve(count);
    for (int i = 0; i < count; ++i) {
        names.append(statement.columnName(i));
        columnTypes.append(types.value(names.last(), text));
        result.columns.append(QueryColumnInfo{names.last(), columnTypes.last(), std::nullopt, i});
    }

    // One set of keys for every row; a repeated name keeps its last cell, as a map would.
    auto keys = std::make_shared<QueryRowKeys>();
    QList<qsizetype> positions;
    positions.reserve(count);
    for (const QString &name : names)
        positions.append(keys->add(name));
    const std::shared_ptr<const QueryRowKeys> sharedKeys = std::move(keys);

    do {
        QueryRow row(sharedKeys);
        RawQueryRow raw(sharedKeys);
        for (int i = 0; i < count; ++i) {
            DatabaseValue value = statement.value(i);
            raw.setAt(positions[i], value);
            row.setAt(positions[i], QueryRowInfo{std::move(value), columnTypes[i], std::nullopt, std::nullopt});
        }
        result.rows.append(std::move(row));
        result.rawRows.append(std::move(raw));
    } while (statement.step());
    result.totalCount = result.rows.size();
    return result;
}

} // namespace vorn
