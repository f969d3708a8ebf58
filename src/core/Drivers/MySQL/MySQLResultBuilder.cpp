#include "Drivers/MySQL/MySQLResultBuilder.h"

#include "Drivers/MySQL/MySQLValues.h"

#include <algorithm>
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

// The key cells of a page, turned into values once the page is read: its plain ASCII texts
// (integers, codes) become strings that share one block, one allocation for the page's keys
// instead of one a row. Each string is a value of its own all the same: changing one copies it
// while the block is shared, and the last one left may grow over memory no other string uses.
// The cells point into the stored result, which must outlive values().
class PageKeys {
public:
    void reserve(qsizetype cells) { cells_.reserve(size_t(cells)); }

    void add(const MYSQL_FIELD &field, const char *bytes, unsigned long length)
    {
        bool ascii = bytes && length > 0 && !MySQLValues::holdsBytes(field);
        for (unsigned long i = 0; ascii && i < length; ++i)
            ascii = uchar(bytes[i]) < 0x80;
        if (ascii)
            units_ += qsizetype(length) + 1;
        cells_.push_back({&field, bytes, length, ascii});
    }

    // The cells' values in order, each as MySQLValues::decode gives it.
    QList<DatabaseValue> values() const
    {
        QList<DatabaseValue> values;
        values.reserve(qsizetype(cells_.size()));
        QString block(units_, Qt::Uninitialized);
        char16_t *out = units_ > 0 ? reinterpret_cast<char16_t *>(block.data()) : nullptr;
        for (const Cell &cell : cells_) {
            if (!cell.ascii) {
                values.append(MySQLValues::decode(*cell.field, cell.bytes, cell.length));
                continue;
            }
            char16_t *begin = out;
            for (unsigned long i = 0; i < cell.length; ++i)
                *out++ = char16_t(uchar(cell.bytes[i]));
            // Each string ends in '\0', as Qt's own strings do.
            *out++ = u'\0';
            QString::DataPointer slice = block.data_ptr();
            slice.ptr = begin;
            slice.size = qsizetype(cell.length);
            values.append(DatabaseValue::ofString(QString(std::move(slice))));
        }
        return values;
    }

private:
    struct Cell {
        const MYSQL_FIELD *field;
        const char *bytes;
        unsigned long length;
        bool ascii;
    };
    std::vector<Cell> cells_;
    qsizetype units_ = 0;
};

} // namespace

void Statement::begin(MYSQL_RES *result)
{
    if (!result)
        return;
    count_ = mysql_num_fields(result);
    fields_ = mysql_fetch_fields(result);
    columns_.reserve(count_);
    auto keys = std::make_shared<QueryRowKeys>();
    QList<QueryResultStore::Labels> labels;
    // Result column to store column; -1 for a repeated name, whose first column holds the key.
    positions_.assign(count_, -1);
    for (unsigned i = 0; i < count_; ++i) {
        const QString name = QString::fromUtf8(fields_[i].name, fields_[i].name_length);
        columns_.append({name, MySQLValues::typeName(fields_[i].type), std::nullopt, qint64(i)});
        if (firstField(fields_, i, name) < 0) {
            positions_[i] = keys->add(name);
            labels.append(MySQLValues::labels(fields_[i]));
        }
    }
    store_ = std::make_shared<QueryResultStore>(std::move(keys), std::move(labels), MySQLValues::nullLabels());
}

void Statement::add(MYSQL_ROW row, const unsigned long *lengths)
{
    store_->appendRow();
    for (unsigned i = 0; i < count_; ++i)
        if (positions_[i] >= 0)
            MySQLValues::decodeInto(*store_, positions_[i], fields_[i], row[i], lengths[i]);
}

QueryResult Statement::finish()
{
    if (!store_ || store_->rowCount() == 0)
        return {};
    return QueryResult::fromStore(std::move(columns_), std::move(store_));
}

namespace {

// A page's stored result, its cells read where the library put them until the page's last copy
// goes: a row is its cells' places and lengths.
class StoredRows final : public QueryResultStore::Source {
public:
    explicit StoredRows(MySQLResult result) : result_(std::move(result)), fieldCount_(mysql_num_fields(result_.get()))
    {
        const auto rows = size_t(mysql_num_rows(result_.get()));
        rows_.reserve(rows);
        lengths_.resize(rows * fieldCount_);
    }

    MYSQL_RES *result() const { return result_.get(); }
    // Takes the next row of the result in; null after the last.
    const char *const *fetch(const unsigned long **lengths)
    {
        const MYSQL_ROW row = mysql_fetch_row(result_.get());
        if (!row)
            return nullptr;
        const unsigned long *fetched = mysql_fetch_lengths(result_.get());
        unsigned long *kept = lengths_.data() + rows_.size() * fieldCount_;
        std::copy(fetched, fetched + fieldCount_, kept);
        rows_.push_back(row);
        *lengths = kept;
        return row;
    }
    qsizetype rowCount() const { return qsizetype(rows_.size()); }

    Cell cell(qsizetype row, qsizetype column) const override
    {
        const char *bytes = rows_[size_t(row)][column];
        return {bytes, bytes ? qsizetype(lengths_[size_t(row) * fieldCount_ + size_t(column)]) : 0};
    }

private:
    MySQLResult result_;
    size_t fieldCount_;
    std::vector<MYSQL_ROW> rows_;
    std::vector<unsigned long> lengths_;
};

} // namespace

QueryResult buildPage(MySQLResult result, const QList<QueryColumnInfo> &columns, const TableKey &key, const QString &table,
                      const QList<ResultColumn> &origins)
{
    if (!result) {
        QueryResult empty;
        empty.columns = columns;
        return empty;
    }
    const unsigned count = mysql_num_fields(result.get());
    const MYSQL_FIELD *fields = mysql_fetch_fields(result.get());
    auto keys = std::make_shared<QueryRowKeys>();
    QList<QueryResultStore::Labels> labels;
    labels.reserve(columns.size());
    // Where each store column reads its cells, and as what, decided once per column; a column
    // the result lacks keeps its catalog type: each row lists it without a value.
    std::vector<qsizetype> sources;
    std::vector<bool> bytes;
    sources.reserve(size_t(columns.size()));
    bytes.reserve(size_t(columns.size()));
    for (const QueryColumnInfo &column : columns) {
        const int source = firstField(fields, count, column.name);
        const qsizetype position = keys->add(column.name);
        if (position < qsizetype(sources.size()))
            continue;
        sources.push_back(source);
        bytes.push_back(source >= 0 && MySQLValues::holdsBytes(fields[source]));
        labels.append(source >= 0 ? MySQLValues::labels(fields[source]) : QueryResultStore::Labels{column.dataType, std::nullopt});
    }
    auto store = std::make_shared<QueryResultStore>(std::move(keys), std::move(labels), MySQLValues::nullLabels());

    // The key's cells, where each comes straight from that column of the table.
    std::vector<int> keySources;
    if (key.kind == TableKey::Kind::primaryKey || key.kind == TableKey::Kind::uniqueKey) {
        const QByteArray tableName = table.toUtf8();
        const bool given = origins.size() == qsizetype(count);
        const auto originTable = [&](unsigned i) {
            return given ? QByteArrayView(origins[i].originTable) : QByteArrayView(fields[i].org_table, fields[i].org_table_length);
        };
        const auto originColumn = [&](unsigned i) {
            return given ? QByteArrayView(origins[i].originColumn) : QByteArrayView(fields[i].org_name, fields[i].org_name_length);
        };
        for (const QString &column : key.columns) {
            const QByteArray name = column.toUtf8();
            int found = -1;
            for (unsigned i = 0; i < count && found < 0; ++i)
                if (originTable(i) == tableName && originColumn(i) == name)
                    found = int(i);
            if (found < 0) {
                keySources.clear();
                break;
            }
            keySources.push_back(found);
        }
    }

    auto rows = std::make_shared<StoredRows>(std::move(result));
    PageKeys keyCells;
    keyCells.reserve(qsizetype(mysql_num_rows(rows->result())) * qsizetype(keySources.size()));
    const unsigned long *lengths = nullptr;
    while (const char *const *row = rows->fetch(&lengths))
        for (const int source : keySources)
            keyCells.add(fields[source], row[source], lengths[source]);
    const qsizetype rowCount = rows->rowCount();
    store->readFrom(std::move(rows), rowCount, sources, bytes);
    QueryResult built = QueryResult::fromStore(columns, std::move(store));
    if (!keySources.empty()) {
        built.rowKeyColumns = key.columns;
        built.rowKeyValues = keyCells.values();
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
