/*
 * Turns results of the MySQL client library into QueryResults in two ways. Statement decodes cells
 * as rows arrive: begin opens a result, add fills its store, and the following begin or finish
 * files it. buildPage takes over a whole stored result instead, matches it by name to a table's
 * columns and leaves the cells in the library's memory, where StoredRows finds them for the store
 * and for the row keys. primaryKeyOf derives a table's key from the column flags of a result.
 */
#include "Drivers/MySQL/MySQLResultBuilder.h"

#include "Drivers/MySQL/MySQLValues.h"

#include <algorithm>
#include <vector>

namespace vorn::MySQLResultBuilder {

namespace {

// Compares UTF-8 bytes, so case counts and `ID` does not find `id`. The -1 for no match is kept by
// buildPage as the mark of a column without cells.
int firstField(const MYSQL_FIELD *fields, unsigned count, const QString &name)
{
    const QByteArray utf8 = name.toUtf8();
    for (unsigned i = 0; i < count; ++i)
        if (QByteArrayView(fields[i].name, fields[i].name_length) == utf8)
            return int(i);
    return -1;
}

} // namespace

void Statement::begin(MYSQL_RES *result)
{
    // Files the previous result first, so that the test below finds it in results_: a null after a
    // CALL's result set adds nothing, while a null that comes first opens an empty result.
    end();
    if (!result && !results_.isEmpty())
        return;
    open_ = true;
    // Here store_ stays null, so add must not be called until begin has been given a real result.
    if (!result)
        return;
    count_ = mysql_num_fields(result);
    // The descriptors belong to `result`, which the caller must keep alive for as long as it adds
    // rows.
    fields_ = mysql_fetch_fields(result);
    columns_.reserve(count_);
    auto keys = std::make_shared<QueryRowKeys>();
    QList<QueryResultStore::Labels> labels;
    // A store column for each result column: two columns of one name (a join's two ids) each
    // keep their own cells.
    for (unsigned i = 0; i < count_; ++i) {
        const QString name = QString::fromUtf8(fields_[i].name, fields_[i].name_length);
        columns_.append({name, MySQLValues::typeName(fields_[i].type), std::nullopt, qint64(i)});
        keys->append(name);
        labels.append(MySQLValues::labels(fields_[i]));
    }
    store_ = std::make_shared<QueryResultStore>(std::move(keys), std::move(labels), MySQLValues::nullLabels());
}

void Statement::add(MYSQL_ROW row, const unsigned long *lengths)
{
    store_->appendRow();
    // A null row[i] is SQL NULL. Values may hold zero bytes, so their size comes from `lengths`
    // and not from a terminator.
    for (unsigned i = 0; i < count_; ++i)
        MySQLValues::decodeInto(*store_, qsizetype(i), fields_[i], row[i], lengths[i]);
}

void Statement::end()
{
    // Lets begin and finish call this whether or not a result is under way.
    if (!open_)
        return;
    open_ = false;
    if (!store_ || store_->rowCount() == 0)
        results_.append(QueryResult{});
    else
        results_.append(QueryResult::fromStore(std::move(columns_), std::move(store_)));
    // begin appends to columns_ and sets the store only for a real result, so nothing of the filed
    // one may remain.
    fields_ = nullptr;
    count_ = 0;
    columns_ = {};
    store_.reset();
}

QList<QueryResult> Statement::finish()
{
    end();
    // Reached when begin was not called: the caller still gets one result.
    if (results_.isEmpty())
        results_.append(QueryResult{});
    return std::move(results_);
}

namespace {

// A page's stored result, its cells read where the library put them until the page's last copy
// goes: a row is its cells' places and lengths.
class StoredRows final : public QueryResultStore::Source {
public:
    // Takes every row of the result in.
    explicit StoredRows(MySQLResult result) : result_(std::move(result)), fieldCount_(mysql_num_fields(result_.get()))
    {
        // Relies on a result buffered on the client: the row count is then exact, and row pointers
        // stay valid until the result is freed.
        const auto rows = size_t(mysql_num_rows(result_.get()));
        rows_.reserve(rows);
        // One flat array, row after row: with three columns, the length of cell (2, 1) is at 2 * 3
        // + 1 = 7.
        lengths_.resize(rows * fieldCount_);
        while (const MYSQL_ROW row = mysql_fetch_row(result_.get())) {
            const unsigned long *fetched = mysql_fetch_lengths(result_.get());
            // The library's lengths describe only the row fetched last, so they are copied before
            // the next fetch. rows_.size() is still this row's index, which is why push_back comes
            // after.
            std::copy(fetched, fetched + fieldCount_, lengths_.data() + rows_.size() * fieldCount_);
            rows_.push_back(row);
        }
    }

    qsizetype rowCount() const { return qsizetype(rows_.size()); }

    Cell cell(qsizetype row, qsizetype column) const override
    {
        const char *bytes = rows_[size_t(row)][column];
        // NULL gives a null pointer and length 0; an empty string also has length 0 but keeps its
        // pointer.
        return {bytes, bytes ? qsizetype(lengths_[size_t(row) * fieldCount_ + size_t(column)]) : 0};
    }

private:
    // Owns the memory rows_ points into, and is declared before fieldCount_ because that member's
    // initialiser reads it.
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
        // A position below sources.size() already has its source, so a repeated name adds nothing
        // and sources, bytes and labels keep one entry for each position.
        if (position < qsizetype(sources.size()))
            continue;
        sources.push_back(source);
        bytes.push_back(source >= 0 && MySQLValues::holdsBytes(fields[source]));
        labels.append(source >= 0 ? MySQLValues::labels(fields[source]) : QueryResultStore::Labels{column.dataType, std::nullopt});
    }
    auto store = std::make_shared<QueryResultStore>(std::move(keys), std::move(labels), MySQLValues::nullLabels());

    // The key's cells, where each comes straight from that column of the table.
    std::vector<qsizetype> keySources;
    if (key.kind == TableKey::Kind::primaryKey || key.kind == TableKey::Kind::uniqueKey) {
        const QByteArray tableName = table.toUtf8();
        // Origins count only with one entry for each result column; otherwise, as with the empty
        // default, the names the protocol reports are used.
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
            // One missing key column drops the whole key, since part of a key could match several
            // rows. With key (a, b) and only a in the result, the page gets no row keys.
            if (found < 0) {
                keySources.clear();
                break;
            }
            keySources.push_back(found);
        }
    }

    // `result` is null from here on, but `fields` stays valid because `rows` now owns the same
    // MYSQL_RES.
    auto rows = std::make_shared<StoredRows>(std::move(result));
    const qsizetype rowCount = rows->rowCount();
    store->readFrom(rows, rowCount, sources, bytes);
    QueryResult built = QueryResult::fromStore(columns, std::move(store));
    if (!keySources.empty()) {
        // The key cells are read when a row is first addressed: a page nobody edits reads none.
        std::vector<bool> keyBytes;
        for (const qsizetype source : keySources)
            keyBytes.push_back(MySQLValues::holdsBytes(fields[source]));
        built.rowKeyColumns = key.columns;
        built.rowKeyValues = RowKeyValues(std::move(rows), rowCount, std::move(keySources), std::move(keyBytes));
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
    // The table is compared because a join can bring in flagged columns of other tables. Original
    // names are taken, so an alias does not reach the key, and they are listed in result order.
    for (unsigned i = 0; i < mysql_num_fields(result); ++i)
        if ((fields[i].flags & PRI_KEY_FLAG) && QByteArrayView(fields[i].org_table, fields[i].org_table_length) == tableName)
            key.columns.append(QString::fromUtf8(fields[i].org_name, fields[i].org_name_length));
    if (!key.columns.isEmpty())
        key.kind = TableKey::Kind::primaryKey;
    return key;
}

} // namespace vorn::MySQLResultBuilder
