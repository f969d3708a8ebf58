/*
 * Turns a libpq result into a QueryResult in one of two ways. Rows decodes the cells into a
 * QueryResultStore as results are added, so it can take one statement's rows in several pieces.
 * buildInPlace instead moves the PGresult into a StoredResult, and the store reads cells from
 * there on demand. Both go through Rows::start, which sets up the columns, their labels and the
 * store. buildPage uses the second way and also carries the row keys, which it has to read before
 * the PGresult is moved away.
 */
#include "Drivers/PostgreSQL/PostgreSQLResultBuilder.h"

#include "Drivers/PostgreSQL/PostgreSQLTypeNames.h"
#include "Drivers/PostgreSQL/PostgreSQLValueDecoder.h"

#include <numeric>
#include <vector>

namespace vorn {

// Taken from the first result that has rows and reused for the later ones, whose own column
// descriptions are not read again.
struct PostgreSQLResultBuilder::Rows::Column {
    QString name;
    Oid type;
    QString cellLabel;
    std::optional<QString> format;
};

// Defined here because Column and PostgreSQLLocalZone are only declared in the header, and the
// vector and unique_ptr members need the complete types to destroy them.
PostgreSQLResultBuilder::Rows::Rows() = default;
PostgreSQLResultBuilder::Rows::~Rows() = default;

QueryResult PostgreSQLResultBuilder::build(const PGresult *result)
{
    Rows rows;
    rows.add(result);
    return rows.finish();
}

namespace {

// A whole result's cells where the client library put them, each read as the decoder reads it
// when asked for (a timestamptz in the user's zone as it is when the result's first one is read).
class StoredResult final : public QueryResultStore::Source {
public:
    explicit StoredResult(PostgreSQLResult result) : result_(std::move(result))
    {
        for (int c = 0; c < PQnfields(result_.get()); ++c)
            types_.push_back(PQftype(result_.get(), c));
    }

    // The pointer handed back points into the PGresult, so it is good only while this source
    // lives. A null pointer means NULL, while an empty string has a non-null pointer and length 0.
    Cell cell(qsizetype row, qsizetype column) const override
    {
        // libpq counts rows and columns in int, so an index within the result loses nothing here.
        const int r = int(row);
        const int c = int(column);
        // A NULL reads as length 0: only an empty cell needs asking which it is.
        const int length = PQgetlength(result_.get(), r, c);
        if (length == 0 && PQgetisnull(result_.get(), r, c))
            return {nullptr, 0};
        return {PQgetvalue(result_.get(), r, c), length};
    }

    DatabaseValue value(qsizetype row, qsizetype column, bool) const override
    {
        const int r = int(row);
        const int c = int(column);
        return PostgreSQLValueDecoder::decodeText(types_[size_t(c)], PQgetvalue(result_.get(), r, c),
                                                  PQgetlength(result_.get(), r, c), zone_);
    }

private:
    PostgreSQLResult result_;
    std::vector<Oid> types_;
    const PostgreSQLLocalZone zone_;
};

} // namespace

QueryResult PostgreSQLResultBuilder::buildInPlace(PostgreSQLResult result)
{
    // A null result counts as one without rows, and neither gives any columns.
    const int rowCount = result ? PQntuples(result.get()) : 0;
    if (rowCount == 0)
        return QueryResult{};
    Rows rows;
    // Must come before the move below: it reads the column description from the result and makes
    // the store that readFrom is called on.
    rows.start(result.get());
    // Store column i reads source column i, so three columns give 0, 1, 2.
    std::vector<qsizetype> sources(rows.columns_.size());
    std::iota(sources.begin(), sources.end(), qsizetype(0));
    auto source = std::make_shared<StoredResult>(std::move(result));
    rows.store_->readFrom(std::move(source), rowCount, sources, std::vector<bool>(sources.size(), false));
    return rows.finish();
}

void PostgreSQLResultBuilder::Rows::start(const PGresult *result)
{
    const int columnCount = PQnfields(result);
    columns_.reserve(size_t(columnCount));
    infos_.reserve(columnCount);
    const QString nilLabel = QStringLiteral("nil");
    for (int c = 0; c < columnCount; ++c) {
        const QString name = QString::fromUtf8(PQfname(result, c));
        const Oid type = PQftype(result, c);
        const QString format = PQfformat(result, c) == 1 ? QStringLiteral("binary") : QStringLiteral("text");
        columns_.push_back({name, type, PostgreSQLValueDecoder::cellLabel(type), format});
        infos_.append(QueryColumnInfo{name, PostgreSQLTypeNames::sqlName(type), format, c});
    }

    // One store for the rows and the raw rows, a store column for each result column: two
    // columns of one name (a join's two ids) each keep their own cells.
    auto keys = std::make_shared<QueryRowKeys>();
    QList<QueryResultStore::Labels> labels;
    for (int c = 0; c < columnCount; ++c) {
        keys->append(columns_[size_t(c)].name);
        labels.append({columns_[size_t(c)].cellLabel, columns_[size_t(c)].format});
    }
    store_ = std::make_shared<QueryResultStore>(std::move(keys), std::move(labels),
                                                QueryResultStore::Labels{nilLabel, std::nullopt});
    // Made once with the store, so the rows of later results are decoded with the same zone.
    zone_ = std::make_unique<const PostgreSQLLocalZone>();
}

void PostgreSQLResultBuilder::Rows::add(const PGresult *result)
{
    const int rowCount = PQntuples(result);
    // An empty result changes nothing. When rows arrive one by one, libpq ends them with a result
    // of no rows, which passes through here.
    if (rowCount == 0)
        return;
    if (!store_) {
        start(result);
        // A whole result tells its size; rows arriving one by one grow the store as they come.
        if (rowCount > 1)
            store_->reserve(rowCount);
    }
    // The count comes from the first result with rows, so later ones must have the same columns in
    // the same order.
    const int columnCount = int(columns_.size());
    for (int r = 0; r < rowCount; ++r) {
        store_->appendRow();
        for (int c = 0; c < columnCount; ++c) {
            // A NULL reads as length 0: only an empty cell needs asking which it is.
            const int length = PQgetlength(result, r, c);
            if (length == 0 && PQgetisnull(result, r, c))
                store_->setMissing(c);
            else
                PostgreSQLValueDecoder::decodeInto(*store_, c, columns_[size_t(c)].type,
                                                   PQgetvalue(result, r, c), length, *zone_, scratch_);
        }
    }
}

// Gives away the column list and the store, so call it once, after the last add.
QueryResult PostgreSQLResultBuilder::Rows::finish()
{
    if (!store_)
        return QueryResult{};
    return QueryResult::fromStore(std::move(infos_), std::move(store_));
}

// Uses the first key, which is the primary key if there is one. The values go into one flat list,
// row after row: with two key columns, row 3 counted from 0 has its values at 6 and 7.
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
        // Part of a key could fit several rows, so one absent column means no keys at all; `built`
        // has not been touched yet.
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

QueryResult PostgreSQLResultBuilder::buildPage(PostgreSQLResult result, const PostgreSQLRowKey &key)
{
    // Holds the keys for a moment: they must be read while the result is still here, and the
    // QueryResult they belong to exists only after buildInPlace has taken it.
    QueryResult keys;
    if (result)
        addRowKeys(keys, result.get(), key);
    QueryResult built = buildInPlace(std::move(result));
    built.rowKeyColumns = std::move(keys.rowKeyColumns);
    built.rowKeyValues = std::move(keys.rowKeyValues);
    return built;
}

} // namespace vorn
