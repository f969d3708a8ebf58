#include "Drivers/Convex/ConvexAggregator.h"

#include <QHash>
#include <QSet>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <numeric>

namespace vorn::ConvexAggregator {

namespace detail {

namespace {
// Whatever the program's locale: the C locale's decimal point.
locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

std::optional<double> parseNumber(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // strtod_l skips leading white space, and for an empty text it returns 0 with end already at
    // the text's end. The check below would let both through, so " 5" and "" are refused here.
    if (bytes.isEmpty() || std::strchr(" \t\n\v\f\r", bytes.front()) || bytes.contains('\0'))
        return std::nullopt;
    char *end = nullptr;
    const double value = strtod_l(bytes.constData(), &end, cLocale());
    // The whole text must have been consumed: "12.5" passes, while "12.5 kg" stops after the 5 and
    // is no number.
    if (end != bytes.constData() + bytes.size())
        return std::nullopt;
    return value;
}
} // namespace

std::optional<double> toDouble(const std::optional<DatabaseValue> &value)
{
    if (!value)
        return std::nullopt;
    switch (value->kind()) {
    case DatabaseValue::Kind::Int:
    case DatabaseValue::Kind::Int64:
        // A double holds integers exactly only up to 2^53; larger ones are rounded.
        return double(value->asInteger());
    case DatabaseValue::Kind::Double:
        return value->asDouble();
    case DatabaseValue::Kind::String:
    case DatabaseValue::Kind::DecimalString:
        return parseNumber(value->asText());
    default:
        return std::nullopt;
    }
}

std::optional<double> computeAggregation(const QueryResult &result, const QList<qsizetype> &rows, const QString &column,
                                         AggregationFunction aggregation)
{
    // The stored value where the row has a raw entry: display cells turn int64 timestamps into
    // date texts, which read as no number, and show a missing field or a null as a null cell,
    // which is no value. Only rows without a raw entry for the column read their display cell.
    auto cellValue = [&](qsizetype row) -> std::optional<DatabaseValue> {
        if (row < result.rawRows.size())
            if (auto raw = result.rawRows.at(row).cell(column))
                return *raw;
        const std::optional<QueryRowInfo> cell = result.rows.at(row).cell(column);
        return cell ? cell->value : std::nullopt;
    };
    switch (aggregation) {
    case AggregationFunction::count:
        // Counts rows, not values: a row whose cell is null or missing counts too.
        return double(rows.size());
    case AggregationFunction::countDistinct: {
        QSet<QString> texts;
        // Values are the same when their description() texts are equal; a row without a value adds
        // nothing.
        for (const qsizetype row : rows)
            if (auto value = cellValue(row))
                texts.insert(value->description());
        return double(texts.size());
    }
    case AggregationFunction::none:
        if (rows.isEmpty())
            return std::nullopt;
        return toDouble(cellValue(rows.front()));
    default:
        break;
    }
    double sum = 0;
    qsizetype count = 0;
    std::optional<double> extreme;
    for (const qsizetype row : rows) {
        const auto number = toDouble(cellValue(row));
        // A skipped cell does not raise count either, so the average of 2, null and 4 is 6 / 2 =
        // 3.
        if (!number)
            continue;
        sum += *number;
        ++count;
        if (!extreme || (aggregation == AggregationFunction::min ? *number < *extreme : *number >= *extreme))
            extreme = *number;
    }
    switch (aggregation) {
    case AggregationFunction::sum:
        // Without a single numeric cell the sum is 0, while the average and the extremes are no
        // value.
        return sum;
    case AggregationFunction::average:
        return count == 0 ? std::nullopt : std::optional<double>(sum / double(count));
    default:
        return extreme;
    }
}

QList<QueryColumnInfo> buildAggregateColumns(const QList<QString> &dimensions, const QList<Measure> &measures)
{
    QList<QueryColumnInfo> columns;
    for (const auto &dimension : dimensions)
        columns.push_back({.name = dimension, .dataType = QStringLiteral("text"), .format = std::nullopt, .index = columns.size()});
    // The name must be built exactly as aggregate builds it for its cells, or the column would not
    // find them. The index is the size before the append, so two dimensions and one measure get 0,
    // 1 and 2.
    for (const auto &[column, function] : measures)
        columns.push_back({.name = column + sqlAliasSuffix(function), .dataType = QStringLiteral("float8"), .format = std::nullopt, .index = columns.size()});
    return columns;
}

} // namespace detail

QueryResult aggregate(const QueryResult &result, const QList<QString> &dimensions, const QList<Measure> &measures)
{
    QueryResult output;
    output.columns = detail::buildAggregateColumns(dimensions, measures);
    QHash<QString, qsizetype> groupOf;
    // Each group's row positions in the input.
    QList<QList<qsizetype>> groups;
    for (qsizetype position = 0; position < result.rows.size(); ++position) {
        const QueryRow &row = result.rows.at(position);
        QString key;
        for (qsizetype i = 0; i < dimensions.size(); ++i) {
            // The separator keeps the texts "a", "bc" apart from "ab", "c". Without dimensions the
            // key stays empty and all rows fall into one group.
            if (i > 0)
                key += QChar(u'\0');
            const std::optional<QueryRowInfo> cell = row.cell(dimensions[i]);
            key += cell && cell->value ? cell->value->description() : QStringLiteral("NULL");
        }
        auto found = groupOf.constFind(key);
        if (found == groupOf.constEnd()) {
            // groups.size() is the index the new group is about to get, so this has to come before
            // the push_back.
            groupOf.insert(key, groups.size());
            groups.push_back({position});
        } else {
            groups[*found].append(position);
        }
    }
    for (const auto &group : groups) {
        QueryRow row;
        RawQueryRow raw;
        auto put = [&](const QString &name, QueryRowInfo cell) {
            // The value is copied into the raw row before the cell is moved away in the next step.
            raw.insert(name, cell.value);
            row.insert(name, std::move(cell));
        };
        for (const auto &dimension : dimensions) {
            // A group has at least one row, so front() is valid. Its first row can stand for the
            // group because the others share its display texts.
            const std::optional<QueryRowInfo> cell = result.rows.at(group.front()).cell(dimension);
            put(dimension, cell ? *cell : QueryRowInfo{.value = std::nullopt, .dataType = QStringLiteral("text")});
        }
        for (const auto &[column, function] : measures) {
            const auto value = detail::computeAggregation(result, group, column, function);
            put(column + sqlAliasSuffix(function),
                {.value = value ? std::optional(DatabaseValue::ofDouble(*value)) : std::nullopt, .dataType = QStringLiteral("float8")});
        }
        output.rows.push_back(std::move(row));
        output.rawRows.push_back(std::move(raw));
    }
    output.totalCount = output.rows.size();
    return output;
}

std::optional<double> singleValue(const QueryResult &result, const QString &column, AggregationFunction aggregation)
{
    // An empty result gives an empty position list, for which count and sum are 0.
    QList<qsizetype> rows(result.rows.size());
    std::iota(rows.begin(), rows.end(), qsizetype(0));
    return detail::computeAggregation(result, rows, column, aggregation);
}

} // namespace vorn::ConvexAggregator
