/*
 * Answers lookups on a result by row, column name and occurrence, and builds results that read
 * their cells from a shared store. RowKeyValues works in the same spirit: it reads from its source
 * until the first change, when own() takes every value in. Rows, raw rows and row keys are matched
 * by index alone, so a row has to leave all of them together, which removeRowAt does. A lookup in
 * QueryResult with a row out of range gives none.
 */
#include "Database/QueryResult.h"

#include <QHash>

namespace vorn {

RowKeyValues::RowKeyValues(std::shared_ptr<const QueryResultStore::Source> source, qsizetype rows,
                           std::vector<qsizetype> columns, std::vector<bool> bytes)
    : source_(std::move(source)), rows_(rows), columns_(std::move(columns)), bytes_(std::move(bytes))
{
    // Columns that `bytes` does not reach become false and are read as text.
    bytes_.resize(columns_.size());
}

DatabaseValue RowKeyValues::at(qsizetype index) const
{
    if (!source_)
        return held_.at(index);
    // With 3 columns a row, index 7 is row 2, column 1 of columns_. Without columns size() is 0,
    // so no index is valid and the division must not be reached.
    const qsizetype width = qsizetype(columns_.size());
    const qsizetype row = index / width;
    const size_t column = size_t(index % width);
    if (!source_->cell(row, columns_[column]).bytes)
        return DatabaseValue::null();
    return source_->value(row, columns_[column], bytes_[column]);
}

QList<DatabaseValue> RowKeyValues::toList() const
{
    if (!source_)
        return held_;
    QList<DatabaseValue> values;
    values.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        values.append(at(i));
    return values;
}

QList<DatabaseValue> &RowKeyValues::own()
{
    // The values are read before the source is dropped, because toList and size go through it
    // while it is set. Afterwards held_ alone counts.
    if (source_) {
        held_ = toList();
        source_.reset();
        columns_.clear();
        bytes_.clear();
        rows_ = 0;
    }
    return held_;
}

QueryResult QueryResult::fromStore(QList<QueryColumnInfo> columns, std::shared_ptr<const QueryResultStore> store)
{
    QueryResult result;
    result.columns = std::move(columns);
    // `store` must not be null. It is moved from only in the last use, after the count and the
    // rows have been taken.
    result.totalCount = store->rowCount();
    result.rows = QueryRows(store);
    result.rawRows = RawQueryRows(std::move(store));
    return result;
}

std::optional<QueryRowInfo> QueryResult::value(qsizetype row, const QString &column) const
{
    if (row < 0 || row >= rows.size())
        return std::nullopt;
    return rows.at(row).cell(column);
}

std::optional<QueryRowInfo> QueryResult::value(qsizetype row, const QString &column, qsizetype occurrence) const
{
    if (row < 0 || row >= rows.size())
        return std::nullopt;
    return rows.at(row).cell(column, occurrence);
}

std::optional<QueryRowInfo> QueryResult::valueAt(qsizetype row, qsizetype column) const
{
    if (column < 0 || column >= columns.size())
        return std::nullopt;
    // A position becomes a name and an occurrence: with columns id, name, id, column 2 is read as
    // the id of occurrence 1.
    return value(row, columns.at(column).name, occurrence(column));
}

qsizetype QueryResult::occurrence(qsizetype column) const
{
    if (column < 0 || column >= columns.size())
        return 0;
    qsizetype earlier = 0;
    for (qsizetype c = 0; c < column; ++c)
        earlier += columns.at(c).name == columns.at(column).name;
    return earlier;
}

QList<qsizetype> QueryResult::occurrences() const
{
    QList<qsizetype> found;
    found.reserve(columns.size());
    QHash<QString, qsizetype> seen;
    // The count before the increment is the column's occurrence, and an unseen name starts at 0:
    // a, b, a, a gives 0, 0, 1, 2.
    for (const QueryColumnInfo &column : columns)
        found << seen[column.name]++;
    return found;
}

std::optional<DatabaseValue> QueryResult::rawValue(qsizetype row, const QString &column) const
{
    if (row < 0 || row >= rawRows.size())
        return std::nullopt;
    return rawRows.at(row).value(column, std::nullopt);
}

const QueryColumnInfo *QueryResult::column(const QString &named) const
{
    for (const QueryColumnInfo &info : columns) {
        if (info.name == named)
            return &info;
    }
    return nullptr;
}

const QueryColumnInfo *QueryResult::column(const QString &named, qsizetype occurrence) const
{
    for (const QueryColumnInfo &info : columns) {
        // The name is tested first, so the count goes down only on columns of that name.
        if (info.name == named && occurrence-- == 0)
            return &info;
    }
    return nullptr;
}

std::optional<DatabaseRecordID> QueryResult::recordID(qsizetype row) const
{
    if (row < 0 || row >= rows.size())
        return std::nullopt;
    const QueryRow cells = rows.at(row);
    const auto identity = [&cells](const QString &name) -> std::optional<DatabaseRecordID> {
        auto cell = cells.cell(name);
        if (!cell || !cell->value)
            return std::nullopt;
        // The cell is a copy handed out by the row, so moving its value out leaves the result as
        // it was.
        return DatabaseRecordID{name, std::move(*cell->value)};
    };
    if (auto id = identity(QStringLiteral("_id")))
        return id;
    if (auto id = identity(QStringLiteral("id")))
        return id;
    if (!columns.isEmpty())
        return identity(columns.first().name);
    return std::nullopt;
}

std::optional<DatabaseRecordID> QueryResult::rowKey(qsizetype row) const
{
    const qsizetype width = rowKeyColumns.size();
    // A row needs its full set of values: with 2 key columns and 5 values, row 1 ends at 4 and has
    // a key, while row 2 would end at 6 and has none.
    if (width == 0 || row < 0 || (row + 1) * width > rowKeyValues.size())
        return std::nullopt;
    DatabaseValue::Object key;
    key.reserve(width);
    for (qsizetype i = 0; i < width; ++i)
        key.insert(rowKeyColumns.at(i), rowKeyValues.at(row * width + i));
    return DatabaseRecordID{rowKeyColumns.first(), DatabaseValue::ofObject(std::move(key))};
}

void QueryResult::removeRowAt(qsizetype row)
{
    // Each list is checked against its own size, since raw rows and row keys may cover fewer rows
    // than `rows`.
    if (row >= 0 && row < rows.size())
        rows.removeAt(row);
    if (row >= 0 && row < rawRows.size())
        rawRows.removeAt(row);
    const qsizetype width = rowKeyColumns.size();
    // Taking out the row's whole run keeps later keys aligned: with 2 key columns, removing row 1
    // drops values 2 and 3, and row 2's key moves to where row 1's was.
    if (width > 0 && row >= 0 && (row + 1) * width <= rowKeyValues.size())
        rowKeyValues.remove(row * width, width);
}

QString QueryResult::documentJSON(const QueryRow &row)
{
    const auto cell = row.cell(formattedDocumentKey());
    if (cell && cell->metadata) {
        if (const auto *document = cell->metadata->documentPayload())
            return document->jsonString;
    }
    return QStringLiteral("{}");
}

} // namespace vorn
