#include "Drivers/PostgreSQL/PostgreSQLResultBuilder.h"

#include "Drivers/PostgreSQL/PostgreSQLTypeNames.h"
#include "Drivers/PostgreSQL/PostgreSQLValueDecoder.h"

#include <vector>

namespace vorn {

QueryResult PostgreSQLResultBuilder::build(const PGresult *result)
{
    QueryResult built;
    const int rowCount = PQntuples(result);
    const int columnCount = PQnfields(result);
    if (rowCount == 0)
        return built;

    struct Column {
        QString name;
        Oid type;
        QString cellLabel;
        std::optional<QString> format;
        bool keeps;
    };
    std::vector<Column> columns;
    columns.reserve(size_t(columnCount));
    built.columns.reserve(columnCount);
    const QString nilLabel = QStringLiteral("nil");
    for (int c = 0; c < columnCount; ++c) {
        const QString name = QString::fromUtf8(PQfname(result, c));
        const Oid type = PQftype(result, c);
        const QString format = PQfformat(result, c) == 1 ? QStringLiteral("binary") : QStringLiteral("text");
        bool keeps = true;
        for (const Column &earlier : columns)
            keeps = keeps && earlier.name != name;
        columns.push_back({name, type, PostgreSQLValueDecoder::cellLabel(type), format, keeps});
        built.columns.append(QueryColumnInfo{name, PostgreSQLTypeNames::sqlName(type), format, c});
    }

    // One store for the rows and the raw rows, keyed by the kept columns' names.
    auto keys = std::make_shared<QueryRowKeys>();
    QList<QueryResultStore::Labels> labels;
    std::vector<qsizetype> positions(size_t(columnCount), -1);
    for (int c = 0; c < columnCount; ++c) {
        if (!columns[size_t(c)].keeps)
            continue;
        positions[size_t(c)] = keys->add(columns[size_t(c)].name);
        labels.append({columns[size_t(c)].cellLabel, columns[size_t(c)].format});
    }
    auto store = std::make_shared<QueryResultStore>(std::move(keys), std::move(labels),
                                                    QueryResultStore::Labels{nilLabel, std::nullopt});
    const PostgreSQLLocalZone zone;
    std::string scratch;
    store->reserve(rowCount);
    for (int r = 0; r < rowCount; ++r) {
        store->appendRow();
        for (int c = 0; c < columnCount; ++c) {
            const qsizetype position = positions[size_t(c)];
            if (position < 0)
                continue;
            if (PQgetisnull(result, r, c))
                store->setMissing(position);
            else
                PostgreSQLValueDecoder::decodeInto(*store, position, columns[size_t(c)].type, PQgetvalue(result, r, c),
                                                   PQgetlength(result, r, c), zone, scratch);
        }
    }
    return QueryResult::fromStore(std::move(built.columns), std::move(store));
}

void PostgreSQLResultBuilder::addRowKeys(QueryResult &built, const PGresult *result, const PostgreSQLRowKey &key)
{
    if (key.isEmpty() || key.tableOid == InvalidOid || key.columnNumbers.isEmpty() || PQntuples(result) == 0)
        return;
    const QStringList &names = key.keys.first();
    const QList<int> &numbers = key.columnNumbers.first();
    std::vector<int> columns;
    columns.reserve(size_t(numbers.size()));
    for (const int number : numbers) {
        int found = -1;
        for (int c = 0; c < PQnfields(result) && found < 0; ++c) {
            if (PQftable(result, c) == key.tableOid && PQftablecol(result, c) == number)
                found = c;
        }
        if (found < 0)
            return;
        columns.push_back(found);
    }
    const int rowCount = PQntuples(result);
    built.rowKeyColumns = names;
    built.rowKeyValues.reserve(qsizetype(rowCount) * names.size());
    for (int r = 0; r < rowCount; ++r) {
        for (const int c : columns) {
            built.rowKeyValues.append(PQgetisnull(result, r, c)
                                          ? DatabaseValue::null()
                                          : DatabaseValue::ofString(QString::fromUtf8(PQgetvalue(result, r, c),
                                                                                      PQgetlength(result, r, c))));
        }
    }
}

} // namespace vorn
