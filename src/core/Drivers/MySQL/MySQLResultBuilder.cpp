#include "Drivers/MySQL/MySQLResultBuilder.h"

#include "Drivers/MySQL/MySQLValues.h"

#include <vector>

namespace vorn::MySQLResultBuilder {

namespace {

int firstField(const MYSQL_FIELD *fields, unsigned count, const QString &name)
{
    const QByteArray utf8 = name.toUtf8();
    for (unsigned i = 0; i < count; ++i)
        if (QByteArrayView(fields[i].name, fields[i].name_length) == utf8)
            return int(i);
    return -1;
}

} // namespace

QueryResult build(MYSQL_RES *result)
{
    if (!result || mysql_num_rows(result) == 0)
        return {};
    const unsigned count = mysql_num_fields(result);
    const MYSQL_FIELD *fields = mysql_fetch_fields(result);
    QList<QueryColumnInfo> columns;
    columns.reserve(count);
    auto keys = std::make_shared<QueryRowKeys>();
    QList<QueryResultStore::Labels> labels;
    // Result column to store column; -1 for a repeated name, whose first column holds the key.
    std::vector<qsizetype> positions(count, -1);
    for (unsigned i = 0; i < count; ++i) {
        const QString name = QString::fromUtf8(fields[i].name, fields[i].name_length);
        columns.append({name, MySQLValues::typeName(fields[i].type), std::nullopt, qint64(i)});
        if (firstField(fields, i, name) < 0) {
            positions[i] = keys->add(name);
            labels.append(MySQLValues::labels(fields[i]));
        }
    }
    auto store = std::make_shared<QueryResultStore>(std::move(keys), std::move(labels), MySQLValues::nullLabels());
    store->reserve(qsizetype(mysql_num_rows(result)));
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
        const unsigned long *lengths = mysql_fetch_lengths(result);
        store->appendRow();
        for (unsigned i = 0; i < count; ++i)
            if (positions[i] >= 0)
                MySQLValues::decodeInto(*store, positions[i], fields[i], row[i], lengths[i]);
    }
    return QueryResult::fromStore(std::move(columns), std::move(store));
}

QueryResult buildPage(MYSQL_RES *result, const QList<QueryColumnInfo> &columns, const TableKey &key, const QString &table)
{
    if (!result) {
        QueryResult empty;
        empty.columns = columns;
        return empty;
    }
    const unsigned count = mysql_num_fields(result);
    const MYSQL_FIELD *fields = mysql_fetch_fields(result);
    auto keys = std::make_shared<QueryRowKeys>();
    QList<QueryResultStore::Labels> labels;
    std::vector<qsizetype> positions;
    std::vector<int> sources;
    positions.reserve(size_t(columns.size()));
    sources.reserve(size_t(columns.size()));
    for (const QueryColumnInfo &column : columns) {
        const int source = firstField(fields, count, column.name);
        positions.push_back(keys->add(column.name));
        sources.push_back(source);
        // A column the result lacks keeps its catalog type; its cells stay unset.
        labels.append(source >= 0 ? MySQLValues::labels(fields[source])
                                  : QueryResultStore::Labels{column.dataType, std::nullopt});
    }
    auto store = std::make_shared<QueryResultStore>(std::move(keys), std::move(labels), MySQLValues::nullLabels());

    // The key's cells, where each comes straight from that column of the table.
    std::vector<int> keySources;
    if (key.kind == TableKey::Kind::primaryKey || key.kind == TableKey::Kind::uniqueKey) {
        const QByteArray tableName = table.toUtf8();
        for (const QString &column : key.columns) {
            const QByteArray name = column.toUtf8();
            int found = -1;
            for (unsigned i = 0; i < count && found < 0; ++i)
                if (QByteArrayView(fields[i].org_table, fields[i].org_table_length) == tableName
                    && QByteArrayView(fields[i].org_name, fields[i].org_name_length) == name)
                    found = int(i);
            if (found < 0) {
                keySources.clear();
                break;
            }
            keySources.push_back(found);
        }
    }

    const auto rows = qsizetype(mysql_num_rows(result));
    store->reserve(rows);
    QList<DatabaseValue> keyValues;
    keyValues.reserve(rows * qsizetype(keySources.size()));
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
        const unsigned long *lengths = mysql_fetch_lengths(result);
        store->appendRow();
        for (size_t c = 0; c < positions.size(); ++c)
            if (const int source = sources[c]; source >= 0)
                MySQLValues::decodeInto(*store, positions[c], fields[source], row[source], lengths[source]);
        for (const int source : keySources)
            keyValues.append(MySQLValues::decode(fields[source], row[source], lengths[source]));
    }
    QueryResult built = QueryResult::fromStore(columns, std::move(store));
    if (!keySources.empty()) {
        built.rowKeyColumns = key.columns;
        built.rowKeyValues = std::move(keyValues);
    }
    return built;
}

TableKey primaryKeyOf(MYSQL_RES *result, const QString &table)
{
    TableKey key;
    if (!result)
        return key;
    const QByteArray tableName = table.toUtf8();
    const MYSQL_FIELD *fields = mysql_fetch_fields(result);
    for (unsigned i = 0; i < mysql_num_fields(result); ++i)
        if ((fields[i].flags & PRI_KEY_FLAG) && QByteArrayView(fields[i].org_table, fields[i].org_table_length) == tableName)
            key.columns.append(QString::fromUtf8(fields[i].org_name, fields[i].org_name_length));
    if (!key.columns.isEmpty())
        key.kind = TableKey::Kind::primaryKey;
    return key;
}

} // namespace vorn::MySQLResultBuilder
