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

    // Every row shares one set of keys: the kept columns' names.
    auto keys = std::make_shared<QueryRowKeys>();
    std::vector<qsizetype> positions(size_t(columnCount), -1);
    for (int c = 0; c < columnCount; ++c) {
        if (columns[size_t(c)].keeps)
            positions[size_t(c)] = keys->add(columns[size_t(c)].name);
    }
    std::shared_ptr<const QueryRowKeys> sharedKeys = std::move(keys);

    built.rows.reserve(rowCount);
    built.rawRows.reserve(rowCount);
    for (int r = 0; r < rowCount; ++r) {
        QueryRow row(sharedKeys);
        RawQueryRow raw(sharedKeys);
        for (int c = 0; c < columnCount; ++c) {
            const Column &column = columns[size_t(c)];
            const qsizetype position = positions[size_t(c)];
            if (position < 0)
                continue;
            if (PQgetisnull(result, r, c)) {
                row.setAt(position, QueryRowInfo{.value = std::nullopt, .dataType = nilLabel});
                raw.setAt(position, std::nullopt);
                continue;
            }
            DatabaseValue value = PostgreSQLValueDecoder::decodeText(column.type, PQgetvalue(result, r, c),
                                                                     PQgetlength(result, r, c));
            raw.setAt(position, value);
            row.setAt(position, QueryRowInfo{.value = std::move(value), .dataType = column.cellLabel,
                                             .format = column.format});
        }
        built.rows.append(std::move(row));
        built.rawRows.append(std::move(raw));
    }
    built.totalCount = rowCount;
    return built;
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
