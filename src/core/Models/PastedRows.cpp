/*
 * Turns clipboard text into rows keyed by the schema's column names. parseClipboardContent tries
 * JSON first and falls back to tab-separated lines; makeTrackerRow then reduces a row to plain
 * values. JSON members are matched to columns by name and keep their types, while tab-separated
 * cells are matched by position and stay strings. In both forms a null is expressed by leaving the
 * column out of the row.
 */
#include "Models/PastedRows.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace vorn {

namespace {

// Converts a JSON value recursively. One element that cannot be represented makes the whole
// enclosing array or object fail, so the caller never gets a partly converted value.
std::optional<DatabaseValue> toValue(const nlohmann::json &json)
{
    switch (json.type()) {
    case nlohmann::json::value_t::null:
        return DatabaseValue::null();
    case nlohmann::json::value_t::boolean:
        return DatabaseValue::ofBool(json.get<bool>());
    case nlohmann::json::value_t::number_integer:
        return DatabaseValue::ofInt(json.get<qint64>());
    case nlohmann::json::value_t::number_unsigned: {
        const auto value = json.get<quint64>();
        // The parser reports non-negative integers as unsigned, so ordinary ones pass here too.
        // 9223372036854775807 still fits a qint64; 9223372036854775808 does not and would turn
        // negative in the cast, so it is refused.
        if (value > static_cast<quint64>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return DatabaseValue::ofInt(static_cast<qint64>(value));
    }
    case nlohmann::json::value_t::number_float:
        return DatabaseValue::ofDouble(json.get<double>());
    case nlohmann::json::value_t::string:
        return DatabaseValue::ofString(QString::fromStdString(json.get<std::string>()));
    case nlohmann::json::value_t::array: {
        DatabaseValue::Array array;
        for (const auto &element : json) {
            auto value = toValue(element);
            if (!value)
                return std::nullopt;
            array.append(std::move(*value));
        }
        return DatabaseValue::ofArray(std::move(array));
    }
    case nlohmann::json::value_t::object: {
        DatabaseValue::Object object;
        for (auto it = json.begin(); it != json.end(); ++it) {
            auto value = toValue(it.value());
            if (!value)
                return std::nullopt;
            object.insert(QString::fromStdString(it.key()), std::move(*value));
        }
        return DatabaseValue::ofObject(std::move(object));
    }
    // Covers the binary and discarded kinds, which successfully parsed JSON text does not contain.
    default:
        return std::nullopt;
    }
}

// Walks the schema rather than the object, so members with no matching column are dropped. An
// object that matches no column still gives a row, an empty one.
RawQueryRow rowFromObject(const nlohmann::json &object, const DatabaseSchemaResult &schema)
{
    RawQueryRow row;
    for (const auto &column : schema.columns) {
        const auto member = object.find(column.columnName.toStdString());
        if (member == object.end() || member->is_null())
            continue;
        // A value that cannot be converted is kept as its JSON text instead of being lost:
        // 9223372036854775808 becomes a string of those digits, and an array holding it becomes
        // the text of the whole array.
        if (auto value = toValue(*member))
            row.insert(column.columnName, std::move(value));
        else
            row.insert(column.columnName, DatabaseValue::ofString(QString::fromStdString(member->dump())));
    }
    return row;
}

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

} // namespace

std::optional<QList<RawQueryRow>> PastedRows::parseJSONClipboard(const QString &text, const DatabaseSchemaResult &schema)
{
    const QByteArray bytes = text.toUtf8();
    // A lone surrogate has no UTF-8 form and comes back changed, so such text is refused here
    // rather than parsed with altered characters.
    if (QString::fromUtf8(bytes) != text)
        return std::nullopt;
    // The last argument turns exceptions off; a syntax error gives a discarded value, tested next.
    const auto json = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (json.is_discarded())
        return std::nullopt;
    QList<RawQueryRow> rows;
    if (json.is_array()) {
        // All elements are checked before any row is built, so a mixed array such as [{"id":1}, 2]
        // gives none rather than its first row.
        for (const auto &element : json)
            if (!element.is_object())
                return std::nullopt;
        rows.reserve(static_cast<qsizetype>(json.size()));
        for (const auto &element : json)
            rows.append(rowFromObject(element, schema));
        return rows;
    }
    if (json.is_object()) {
        rows.append(rowFromObject(json, schema));
        return rows;
    }
    // A bare number, string, boolean or null is valid JSON but no row, so a copied cell such as 42
    // goes on to the tab-separated reader.
    return std::nullopt;
}

QList<RawQueryRow> PastedRows::parseTSVClipboard(const QString &text, const DatabaseSchemaResult &schema)
{
    QList<RawQueryRow> rows;
    qsizetype start = 0;
    const auto takeLine = [&](qsizetype end) {
        // Skips blank lines, including the empty stretch between the two characters of a CR LF
        // pair and the one after a final line break.
        if (end == start)
            return;
        const QStringView line = QStringView(text).mid(start, end - start);
        const auto cells = line.split(QLatin1Char('\t'));
        RawQueryRow row;
        // Stops at the shorter side: surplus cells are ignored and columns without a cell stay
        // absent. With columns id, name, note, the line "7, NULL, x" split by tabs gives id "7"
        // and note "x".
        for (qsizetype i = 0; i < schema.columns.size() && i < cells.size(); ++i) {
            const QStringView cell = cells.at(i);
            if (cell.isEmpty() || cell.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
                continue;
            row.insert(schema.columns.at(i).columnName, DatabaseValue::ofString(cell.toString()));
        }
        rows.append(std::move(row));
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isLineBreak(text.at(i)))
            continue;
        // The line must be taken before start moves past the break, because takeLine reads start
        // by reference.
        takeLine(i);
        start = i + 1;
    }
    // The last line may have no break after it, so it is taken separately.
    takeLine(text.size());
    return rows;
}

QList<RawQueryRow> PastedRows::parseClipboardContent(const QString &text, const DatabaseSchemaResult &schema)
{
    // An empty JSON array counts as no rows here and is passed on to the tab-separated reader.
    if (auto rows = parseJSONClipboard(text, schema); rows && !rows->isEmpty())
        return std::move(*rows);
    return parseTSVClipboard(text, schema);
}

QVariantMap PastedRows::makeTrackerRow(const RawQueryRow &row)
{
    QVariantMap data;
    for (auto it = row.begin(); it != row.end(); ++it) {
        if (!it.value() || it.value()->isNull())
            continue;
        const QVariant plain = it.value()->anyValue();
        if (plain.isValid())
            data.insert(it.key(), plain);
    }
    return data;
}

} // namespace vorn
