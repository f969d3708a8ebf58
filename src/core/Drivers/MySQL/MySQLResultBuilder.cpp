#include "Drivers/MySQL/MySQLResultBuilder.h"

#include "Drivers/MySQL/MySQLValues.h"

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
    QueryResult built;
    if (!result || mysql_num_rows(result) == 0)
        return built;
    const unsigned count = mysql_num_fields(result);
    const MYSQL_FIELD *fields = mysql_fetch_fields(result);
    auto keys = std::make_shared<QueryRowKeys>();
    // Result column to key position; -1 for a repeated name, whose first column holds the key.
    QList<qsizetype> positions(count, -1);
    built.columns.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        const QString name = QString::fromUtf8(fields[i].name, fields[i].name_length);
        built.columns.append({name, MySQLValues::typeName(fields[i].type), std::nullopt, qint64(i)});
        if (firstField(fields, i, name) < 0)
            positions[i] = keys->add(name);
    }
    const std::shared_ptr<const QueryRowKeys> shared = std::move(keys);
    const auto rows = qsizetype(mysql_num_rows(result));
    built.rows.reserve(rows);
    built.rawRows.reserve(rows);
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
        const unsigned long *lengths = mysql_fetch_lengths(result);
        QueryRow cells(shared);
        RawQueryRow raw(shared);
        for (unsigned i = 0; i < count; ++i) {
            if (positions[i] < 0)
                continue;
            QueryRowInfo cell = MySQLValues::decode(fields[i], row[i], lengths[i]);
            raw.setAt(positions[i], cell.value);
            cells.setAt(positions[i], std::move(cell));
        }
        built.rows.append(std::move(cells));
        built.rawRows.append(std::move(raw));
    }
    built.totalCount = built.rows.size();
    return built;
}

QueryResult buildPage(MYSQL_RES *result, const QList<QueryColumnInfo> &columns, const TableKey &key, const QString &table)
{
    QueryResult built;
    built.columns = columns;
    if (!result)
        return built;
    const unsigned count = mysql_num_fields(result);
    const MYSQL_FIELD *fields = mysql_fetch_fields(result);
    auto keys = std::make_shared<QueryRowKeys>();
    QList<qsizetype> positions;
    QList<int> sources;
    positions.reserve(columns.size());
    sources.reserve(columns.size());
    for (const QueryColumnInfo &column : columns) {
        positions.append(keys->add(column.name));
        sources.append(firstField(fields, count, column.name));
    }
    const std::shared_ptr<const QueryRowKeys> shared = std::move(keys);

    // The key's cells, where each comes straight from that column of the table.
    QList<int> keySources;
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
            keySources.append(found);
        }
        if (!keySources.isEmpty())
            built.rowKeyColumns = key.columns;
    }

    const auto rows = qsizetype(mysql_num_rows(result));
    built.rows.reserve(rows);
    built.rawRows.reserve(rows);
    built.rowKeyValues.reserve(rows * keySources.size());
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
        const unsigned long *lengths = mysql_fetch_lengths(result);
        QueryRow cells(shared);
        RawQueryRow raw(shared);
        for (qsizetype c = 0; c < columns.size(); ++c) {
            const int source = sources[c];
            if (source < 0) {
                cells.setAt(positions[c], QueryRowInfo{std::nullopt, columns[c].dataType, std::nullopt, std::nullopt});
                continue;
            }
            QueryRowInfo cell = MySQLValues::decode(fields[source], row[source], lengths[source]);
            raw.setAt(positions[c], cell.value);
            cells.setAt(positions[c], std::move(cell));
        }
        for (const int source : std::as_const(keySources))
            built.rowKeyValues.append(*MySQLValues::decode(fields[source], row[source], lengths[source]).value);
        built.rows.append(std::move(cells));
        built.rawRows.append(std::move(raw));
    }
    built.totalCount = built.rows.size();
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
