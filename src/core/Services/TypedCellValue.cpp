#include "Services/TypedCellValue.h"

#include "Drivers/Convex/ConvexValueTypes.h"
#include "Platform/StrictBase64.h"

#include <QSet>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace vorn::TypedCellValue {

namespace {

// Convex JSON as an object or array cell shows it, as the value it encodes: numbers are float64
// there, but where `stored` held an int64 in the same place, a whole number stays one, as the
// text shows both alike; the "$integer", "$float" and "$bytes" objects go on to the deployment
// as they are.
QVariant convexJSONVariant(const nlohmann::json &value, const DatabaseValue *stored)
{
    using Kind = DatabaseValue::Kind;
    switch (value.type()) {
    case nlohmann::json::value_t::object: {
        const bool object = stored && stored->kind() == Kind::Object;
        QVariantMap members;
        for (auto it = value.begin(); it != value.end(); ++it) {
            const QString key = QString::fromStdString(it.key());
            const DatabaseValue *before = nullptr;
            if (object) {
                const auto found = stored->asObject().constFind(key);
                before = found != stored->asObject().constEnd() ? &*found : nullptr;
            }
            members.insert(key, convexJSONVariant(it.value(), before));
        }
        return members;
    }
    case nlohmann::json::value_t::array: {
        const bool array = stored && stored->kind() == Kind::Array;
        QVariantList elements;
        elements.reserve(qsizetype(value.size()));
        qsizetype index = 0;
        for (const nlohmann::json &element : value) {
            const bool held = array && index < stored->asArray().size();
            elements.append(convexJSONVariant(element, held ? &stored->asArray().at(index) : nullptr));
            ++index;
        }
        return elements;
    }
    case nlohmann::json::value_t::string: return QString::fromStdString(value.get<std::string>());
    case nlohmann::json::value_t::boolean: return value.get<bool>();
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
        if (stored && (stored->kind() == Kind::Int64 || stored->kind() == Kind::Int) && value.is_number_integer())
            return QVariant::fromValue(qlonglong(value.get<std::int64_t>()));
        return value.get<double>();
    case nlohmann::json::value_t::number_float: return value.get<double>();
    default: return QVariant::fromValue(nullptr);
    }
}

// The Convex type name of a value read from a document.
QString convexTypeOf(const DatabaseValue &value)
{
    switch (value.kind()) {
    case DatabaseValue::Kind::Bool: return QStringLiteral("boolean");
    case DatabaseValue::Kind::Int:
    case DatabaseValue::Kind::Int64: return QStringLiteral("int64");
    case DatabaseValue::Kind::Double: return QStringLiteral("float64");
    case DatabaseValue::Kind::Data: return QStringLiteral("bytes");
    case DatabaseValue::Kind::Array: return QStringLiteral("array");
    case DatabaseValue::Kind::Object: return QStringLiteral("object");
    case DatabaseValue::Kind::Null: return QString();
    default: return QStringLiteral("string");
    }
}

} // namespace

bool holdsBytes(DatabaseType engine, const DatabaseSchemaInfo &column)
{
    switch (engine) {
    case DatabaseType::postgres:
    case DatabaseType::supabase:
        // bytea itself: a domain over it takes its parameter as text cast to the domain.
        return column.typeOid == 17;
    case DatabaseType::mysql: {
        // The types whose cells come in the binary character set.
        static const QSet<QString> binary{
            QStringLiteral("binary"),     QStringLiteral("varbinary"),       QStringLiteral("tinyblob"),
            QStringLiteral("blob"),       QStringLiteral("mediumblob"),      QStringLiteral("longblob"),
            QStringLiteral("bit"),        QStringLiteral("geometry"),        QStringLiteral("point"),
            QStringLiteral("linestring"), QStringLiteral("polygon"),         QStringLiteral("multipoint"),
            QStringLiteral("multilinestring"), QStringLiteral("multipolygon"), QStringLiteral("geometrycollection")};
        return binary.contains(column.dataType.toLower());
    }
    case DatabaseType::sqlite:
        // A declared type naming BLOB is what gives a column BLOB affinity by name.
        return column.dataType.contains(QLatin1String("blob"), Qt::CaseInsensitive);
    case DatabaseType::convex:
    case DatabaseType::mongodb: return false;
    }
    return false;
}

bool holdsBytes(DatabaseType engine, const std::optional<DatabaseSchemaResult> &schema, const QString &column)
{
    const DatabaseSchemaInfo *info = schema ? schema->column(column) : nullptr;
    return info && holdsBytes(engine, *info);
}

std::variant<QVariant, QString> forColumn(DatabaseType engine, const std::optional<DatabaseSchemaResult> &schema,
                                          const QString &column, const QString &text)
{
    if (!holdsBytes(engine, schema, column) || text.isEmpty() || text == QLatin1String("NULL"))
        return QVariant(text);
    // PostgreSQL's own hex form (no Base64 text holds a backslash) goes to the server as typed.
    if ((engine == DatabaseType::postgres || engine == DatabaseType::supabase) && text.trimmed().startsWith(QLatin1String("\\x")))
        return QVariant(text.trimmed());
    if (const auto bytes = decodeStrictBase64(text.trimmed().toLatin1()))
        return QVariant(*bytes);
    return QStringLiteral("\"%1\" is not Base64 for %2, whose bytes are shown and typed as Base64").arg(text, column);
}

std::variant<QVariant, QString> forConvex(const QString &column, const QString &text, const QString &dataType,
                                          const std::optional<DatabaseValue> &stored, bool refuseUnread)
{
    const bool held = stored && !stored->isNull();
    const QString type = held ? convexTypeOf(*stored) : dataType;
    const QString trimmed = text.trimmed();
    if (type == u"object" || type == u"record" || type == u"array") {
        // Written as text it would turn the field into a string, which the grid would show alike.
        const nlohmann::json parsed = nlohmann::json::parse(trimmed.toStdString(), nullptr, false);
        const bool array = type == u"array";
        if (parsed.is_discarded() || (array ? !parsed.is_array() : !parsed.is_object()))
            return QStringLiteral("The value of '%1' must be a JSON %2")
                .arg(column, array ? QStringLiteral("array") : QStringLiteral("object"));
        return convexJSONVariant(parsed, held ? &*stored : nullptr);
    }
    if (type == u"bytes") {
        // Shown as Base64, and sent as Convex's own bytes form of it.
        if (!decodeStrictBase64(trimmed.toLatin1()))
            return QStringLiteral("\"%1\" is not Base64 for %2, whose bytes are shown and typed as Base64").arg(text, column);
        return QVariant(QVariantMap{{QStringLiteral("$bytes"), trimmed}});
    }
    bool ok = false;
    if (type == u"int64" || type == u"bigint") {
        const qlonglong integer = trimmed.toLongLong(&ok);
        if (ok)
            return QVariant::fromValue(integer);
        // A timestamp is shown as its date.
        if (const auto milliseconds = ConvexValue::parseTimestamp(trimmed))
            return QVariant::fromValue(qlonglong(*milliseconds));
        if (refuseUnread)
            return QStringLiteral("\"%1\" is not a whole number for %2").arg(text, column);
    } else if (type == u"float64" || type == u"number") {
        const double number = trimmed.toDouble(&ok);
        if (ok && std::isfinite(number))
            return QVariant(number);
        // The words the grid shows for the values JSON has no number for.
        if (trimmed == u"NaN")
            return QVariant(std::numeric_limits<double>::quiet_NaN());
        if (trimmed == u"Infinity" || trimmed == u"-Infinity")
            return QVariant((trimmed.startsWith(u'-') ? -1 : 1) * std::numeric_limits<double>::infinity());
        if (const auto milliseconds = ConvexValue::parseTimestamp(trimmed))
            return QVariant(double(*milliseconds));
        if (refuseUnread)
            return QStringLiteral("\"%1\" is not a number for %2").arg(text, column);
    } else if (type == u"boolean") {
        if (trimmed == u"true" || trimmed == u"false")
            return QVariant(trimmed == u"true");
        if (refuseUnread)
            return QStringLiteral("\"%1\" is not true or false for %2").arg(text, column);
    } else if (held && stored->kind() == DatabaseValue::Kind::String && ConvexValue::isDateFieldName(column)) {
        // A date text the grid shows in its own form keeps the form it is stored in.
        if (const auto date = ConvexValue::dateStringLike(trimmed, stored->asText()))
            return QVariant(*date);
    }
    return QVariant(text);
}

std::optional<DatabaseValue> convexStoredValue(const QueryResult &page, std::optional<qsizetype> row, const QString &column)
{
    if (row)
        if (auto value = page.rawValue(*row, column); value && !value->isNull())
            return value;
    for (qsizetype index = 0; index < page.rawRows.size(); ++index) {
        if (!page.rawValue(index, QStringLiteral("_id")))
            continue;
        if (auto value = page.rawValue(index, column); value && !value->isNull())
            return value;
    }
    return std::nullopt;
}

} // namespace vorn::TypedCellValue
