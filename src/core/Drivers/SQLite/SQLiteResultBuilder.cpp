#include "Drivers/SQLite/SQLiteResultBuilder.h"

#include "Drivers/SQLite/SQLiteStatement.h"
#include "Drivers/SQLite/SQLiteValueConverter.h"

#include <vector>

namespace vorn {

QueryResult SQLiteResultBuilder::read(SQLiteStatement &statement, const DeclaredTypes &declaredTypes)
{
    QueryResult result;
    if (!statement.step())
        return result;

    const int count = statement.columnCount();
    const QHash<QString, QString> types = declaredTypes ? declaredTypes() : QHash<QString, QString>();
    const QString text = QStringLiteral("TEXT");
    QList<QueryColumnInfo> columns;
    columns.reserve(count);
    // One set of keys for every row; a repeated name keeps its last cell, as a map would.
    auto keys = std::make_shared<QueryRowKeys>();
    std::vector<qsizetype> positions;
    positions.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const QString name = statement.columnName(i);
        columns.append(QueryColumnInfo{name, types.value(name, text), std::nullopt, i});
        positions.push_back(keys->add(name));
    }
    QList<QueryResultStore::Labels> labels(keys->size());
    for (int i = 0; i < count; ++i)
        labels[positions[size_t(i)]] = {columns.at(i).dataType, std::nullopt};
    auto store = std::make_shared<QueryResultStore>(std::move(keys), std::move(labels), QueryResultStore::Labels{});

    sqlite3_stmt *handle = statement.handle();
    do {
        store->appendRow();
        for (int i = 0; i < count; ++i)
            SQLiteValueConverter::cellInto(*store, positions[size_t(i)], handle, i);
    } while (statement.step());
    return QueryResult::fromStore(std::move(columns), std::move(store));
}

} // namespace vorn
