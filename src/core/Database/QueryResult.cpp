#include "Database/QueryResult.h"

namespace vorn {

const QueryRowInfo *QueryResult::value(qsizetype row, const QString &column) const
{
    if (row < 0 || row >= rows.size())
        return nullptr;
    const QueryRow &cells = rows.at(row);
    const auto it = cells.constFind(column);
    return it == cells.constEnd() ? nullptr : &it.value();
}

std::optional<DatabaseValue> QueryResult::rawValue(qsizetype row, const QString &column) const
{
    if (row < 0 || row >= rawRows.size())
        return std::nullopt;
    const RawQueryRow &values = rawRows.at(row);
    const auto it = values.constFind(column);
    return it == values.constEnd() ? std::nullopt : it.value();
}

const QueryColumnInfo *QueryResult::column(const QString &named) const
{
    for (const QueryColumnInfo &info : columns) {
        if (info.name == named)
            return &info;
    }
    return nullptr;
}

std::optional<DatabaseRecordID> QueryResult::recordID(qsizetype row) const
{
    if (row < 0 || row >= rows.size())
        return std::nullopt;
    const QueryRow &cells = rows.at(row);
    const auto identity = [&cells](const QString &name) -> std::optional<DatabaseRecordID> {
        const auto it = cells.constFind(name);
        if (it == cells.constEnd() || !it->value)
            return std::nullopt;
        return DatabaseRecordID{name, *it->value};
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
    if (row >= 0 && row < rows.size())
        rows.removeAt(row);
    if (row >= 0 && row < rawRows.size())
        rawRows.removeAt(row);
    const qsizetype width = rowKeyColumns.size();
    if (width > 0 && row >= 0 && (row + 1) * width <= rowKeyValues.size())
        rowKeyValues.remove(row * width, width);
}

QString QueryResult::documentJSON(const QueryRow &row)
{
    const auto it = row.constFind(formattedDocumentKey());
    if (it != row.constEnd() && it->metadata) {
        if (const auto *document = it->metadata->documentPayload())
            return document->jsonString;
    }
    return QStringLiteral("{}");
}

} // namespace vorn
