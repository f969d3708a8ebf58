/*
 * Turns a value or a text into the UTF-8 text of a SQL parameter for a given column type, and
 * writes the assignment that uses it. The value overload of encode settles the pairs whose kind
 * fits the column and renders the rest as text for the text overload, which works by column type
 * and checks or normalises many of them. A nullopt result stands for SQL NULL, while text refused
 * by a check here throws a DatabaseError that quotes it. castFor picks the cast that
 * buildSetClause appends to the placeholder.
 */
#include "Drivers/PostgreSQL/PostgreSQLValueEncoder.h"

#include "Database/DatabaseError.h"
#include "Drivers/Helpers/TimestampTZ.h"
#include "Drivers/PostgreSQL/PostgreSQLArrayLiteral.h"
#include "Drivers/PostgreSQL/PostgreSQLDateText.h"
#include "Drivers/PostgreSQL/PostgreSQLIdentifier.h"
#include "Utilities/DecimalInteger.h"

#include <QDateTime>
#include <QTimeZone>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <limits>

namespace vorn {

namespace {

namespace type {
// These OIDs are fixed for PostgreSQL's built-in types, the same on every server, so they can
// serve as switch labels.
constexpr Oid boolean = 16, bytea = 17, int8 = 20, int2 = 21, int4 = 23, text = 25, json = 114, xml = 142;
constexpr Oid float4 = 700, float8 = 701, money = 790, bpchar = 1042, varchar = 1043, date = 1082, time = 1083;
constexpr Oid timestamp = 1114, timestamptz = 1184, numeric = 1700, uuid = 2950, jsonb = 3802;
constexpr Oid boolArray = 1000, charArray = 1002, int2Array = 1005, int4Array = 1007, textArray = 1009;
constexpr Oid bpcharArray = 1014, varcharArray = 1015, int8Array = 1016, float4Array = 1021, float8Array = 1022;
constexpr Oid uuidArray = 2951;
} // namespace type

DatabaseError failure(const QString &message)
{
    return DatabaseError::operationFailed(message);
}

// Builds the error and leaves throwing to the caller. All three arguments go into one arg() call,
// which replaces them in a single pass, so a "%2" inside the user's text is not taken for a
// placeholder.
DatabaseError conversionFailure(const QString &text, const char *word, const QString &column)
{
    return failure(QStringLiteral("Cannot convert '%1' to %2 for column %3").arg(text, QLatin1String(word), column));
}

QByteArray bytes(const QString &text)
{
    return text.toUtf8();
}

QString shortest(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    return DatabaseValue::ofDouble(value).description();
}

// The whole text as a C-locale floating-point number.
template <typename T>
std::optional<T> readFloat(const QString &text)
{
    const QByteArray latin = text.toLatin1();
    if (latin.isEmpty() || text.size() != latin.size())
        return std::nullopt;
    T value{};
    // Blanks around the number or a leading plus make it fail, as does a value out of range for T,
    // such as "1e400" for double.
    const auto [stop, error] = std::from_chars(latin.constData(), latin.constData() + latin.size(), value);
    if (error != std::errc() || stop != latin.constData() + latin.size())
        return std::nullopt;
    return value;
}

std::optional<QUuid> readUuid(const QString &text)
{
    // fromString answers unreadable text with a null QUuid, not an error, and also takes the form
    // in braces. Testing first for 36 characters with dashes at 8, 13, 18 and 23 lets nullopt
    // report a bad text.
    static const auto shape = [](const QString &s) {
        if (s.size() != 36)
            return false;
        for (qsizetype i = 0; i < 36; ++i) {
            const QChar c = s[i];
            const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
            if (dash ? c != QLatin1Char('-') : !isxdigit(c.toLatin1()))
                return false;
        }
        return true;
    };
    if (!shape(text))
        return std::nullopt;
    return QUuid::fromString(text);
}

// Case is ignored. `shortForms` adds "t" and "f", the spelling PostgreSQL itself uses inside
// boolean arrays such as "{t,f}". Only the array path asks for it, so "t" for a plain boolean
// column gives nullopt.
std::optional<bool> readBool(const QString &text, bool shortForms)
{
    const QString lower = text.toLower();
    if (lower == QLatin1String("true") || lower == QLatin1String("1") || lower == QLatin1String("yes") ||
        lower == QLatin1String("on") || (shortForms && lower == QLatin1String("t")))
        return true;
    if (lower == QLatin1String("false") || lower == QLatin1String("0") || lower == QLatin1String("no") ||
        lower == QLatin1String("off") || (shortForms && lower == QLatin1String("f")))
        return false;
    return std::nullopt;
}

bool isJSON(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // accept only validates: it throws nothing on bad input and builds no document. A bare number
    // or a quoted string counts as JSON too.
    return nlohmann::json::accept(utf8.begin(), utf8.end());
}

// Only for text that is not JSON as it stands: control characters off both ends, one pair of
// enclosing double quotes off, \" as ".
QString cleanedJSON(QString text)
{
    const auto isControl = [](QChar c) { return c.unicode() < 0x20; };
    // The ends are stripped first, so that a quote behind a line break is found by the test below.
    while (!text.isEmpty() && isControl(text.front()))
        text.remove(0, 1);
    while (!text.isEmpty() && isControl(text.back()))
        text.chop(1);
    if (text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
        text = text.size() >= 2 ? text.mid(1, text.size() - 2) : QString();
    // An escaped document such as {\"a\":1} becomes {"a":1} here.
    text.replace(QLatin1String("\\\""), QLatin1String("\""));
    return text;
}

QString normalisedMoney(const QString &text, const QString &column)
{
    // Drops currency symbols and thousands commas: "$1,234.5" becomes "1234.5" and is returned as
    // "1234.50". A text that was only a symbol is now empty, which readFloat refuses.
    QString cleaned = text;
    for (const QChar symbol : {QChar(u'$'), QChar(u','), QChar(u'€'), QChar(u'£')})
        cleaned.remove(symbol);
    const auto value = readFloat<double>(cleaned);
    if (!value)
        throw failure(QStringLiteral("Cannot convert '%1' to money value for column %2").arg(text, column));
    return QString::asprintf("%.2f", *value);
}

PostgreSQLArrayLiteral::Elements arrayElements(const QString &text, const char *word, const QString &column)
{
    auto elements = PostgreSQLArrayLiteral::parse(text);
    if (!elements)
        throw failure(QStringLiteral("Cannot convert '%1' to an array of %2 for column %3")
                          .arg(text, QLatin1String(word), column));
    return std::move(*elements);
}

// Each element checked (and rewritten) by `convert`, which gives none for an element it refuses.
template <typename Convert>
QByteArray arrayParameter(const QString &text, const char *word, const QString &column, Convert convert)
{
    auto elements = arrayElements(text, word, column);
    for (auto &element : elements) {
        // An element with no value is a NULL inside the array and is written back as it came,
        // without a check.
        if (!element)
            continue;
        auto converted = convert(*element);
        if (!converted)
            throw failure(QStringLiteral("Cannot convert '%1' to %2 in array for column %3")
                              .arg(*element, QLatin1String(word), column));
        element = std::move(*converted);
    }
    return bytes(PostgreSQLArrayLiteral::write(elements));
}

template <typename T>
std::optional<QString> integerElement(const QString &element)
{
    if (const auto value = readDecimalInteger<T>(element))
        return QString::number(*value);
    return std::nullopt;
}

template <typename T>
std::optional<QString> floatElement(const QString &element)
{
    // The value read serves only as a check; the element's own text is passed on, so no digits are
    // lost to rounding.
    if (const auto value = readFloat<T>(element))
        return element;
    return std::nullopt;
}

QDateTime utcDateTime(DatabaseDate date)
{
    const double seconds = date.unixSeconds();
    // Rounds down, not toward zero, so times before 1970 stay in their own second: -0.5 becomes
    // -1, which is 1969-12-31 23:59:59, where truncation would give 1970-01-01.
    const auto whole = qint64(std::floor(seconds));
    return QDateTime::fromSecsSinceEpoch(whole, QTimeZone::utc());
}

} // namespace

std::optional<QByteArray> PostgreSQLValueEncoder::encode(const DatabaseValue &value, const QString &columnName,
                                                          Oid columnType)
{
    using Kind = DatabaseValue::Kind;
    switch (value.kind()) {
    case Kind::Null:
        return std::nullopt;
    case Kind::Bool:
        if (columnType == type::boolean)
            return QByteArray(value.asBool() ? "true" : "false");
        // Other column types go through the text overload: a text column gets the word, and a
        // jsonb column takes it as a JSON literal.
        return encode(value.asBool() ? QStringLiteral("true") : QStringLiteral("false"), columnName, columnType);
    case Kind::Int:
    case Kind::Int64: {
        const qint64 number = value.asInteger();
        const QString text = QString::number(number);
        // The range is checked before sending, so 40000 for an int2 column fails here with the
        // column's name. An int8 column needs no check, as qint64 has the same range.
        if (columnType == type::int2) {
            if (number < std::numeric_limits<qint16>::min() || number > std::numeric_limits<qint16>::max())
                throw conversionFailure(text, "Int16", columnName);
            return bytes(text);
        }
        if (columnType == type::int4) {
            if (number < std::numeric_limits<qint32>::min() || number > std::numeric_limits<qint32>::max())
                throw conversionFailure(text, "Int32", columnName);
            return bytes(text);
        }
        if (columnType == type::int8)
            return bytes(text);
        // Any other column reads the digits as text: for a boolean column 1 becomes "true", while
        // 5 throws.
        return encode(text, columnName, columnType);
    }
    case Kind::Double: {
        const double number = value.asDouble();
        if (columnType == type::float4)
            return bytes(shortest(double(float(number))));
        if (columnType == type::float8 || columnType == type::numeric)
            return bytes(shortest(number));
        return encode(value.description(), columnName, columnType);
    }
    case Kind::String:
    case Kind::DecimalString:
    case Kind::ObjectID:
        return encode(value.asText(), columnName, columnType);
    case Kind::Date: {
        // The instant is cut to whole seconds and formatted in UTC, so date and timestamp columns
        // get the UTC day and clock, not the user's.
        const QDateTime instant = utcDateTime(value.asDate());
        if (columnType == type::date)
            return bytes(instant.toString(QStringLiteral("yyyy-MM-dd")));
        if (columnType == type::timestamp)
            return bytes(instant.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        // The explicit offset keeps the server from reading the UTC clock in its session zone.
        if (columnType == type::timestamptz)
            return bytes(instant.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral("+00"));
        return encode(instant.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")), columnName, columnType);
    }
    case Kind::Data:
        // Hex after \x is an input form of bytea. Any other column gets Base64 text, since raw
        // bytes need not be valid UTF-8.
        if (columnType == type::bytea)
            return QByteArray("\\x") + value.asData().toHex();
        return encode(QString::fromLatin1(value.asData().toBase64()), columnName, columnType);
    case Kind::Uuid:
        if (columnType == type::uuid)
            return bytes(value.asUuid().toString(QUuid::WithoutBraces));
        return encode(value.asUuid().toString(QUuid::WithoutBraces).toUpper(), columnName, columnType);
    case Kind::Array:
    case Kind::Object:
        return encode(value.description(), columnName, columnType);
    }
    return std::nullopt;
}

std::optional<QByteArray> PostgreSQLValueEncoder::encode(const QString &text, const QString &columnName, Oid columnType)
{
    // These types come before the empty check below, because for them empty text is not NULL: a
    // varchar column gets an empty string, and an array type leaves it to the literal parser.
    switch (columnType) {
    case type::text:
    case type::varchar:
    case type::bpchar:
        return bytes(text);
    case type::int2Array:
        return arrayParameter(text, "Int16", columnName, integerElement<qint16>);
    case type::int4Array:
        return arrayParameter(text, "Int32", columnName, integerElement<qint32>);
    case type::int8Array:
        return arrayParameter(text, "Int64", columnName, integerElement<qint64>);
    case type::float4Array:
        return arrayParameter(text, "Float", columnName, floatElement<float>);
    case type::float8Array:
        return arrayParameter(text, "Double", columnName, floatElement<double>);
    case type::boolArray:
        return arrayParameter(text, "Bool", columnName, [](const QString &element) -> std::optional<QString> {
            if (const auto value = readBool(element, true))
                return *value ? QStringLiteral("true") : QStringLiteral("false");
            return std::nullopt;
        });
    case type::uuidArray:
        return arrayParameter(text, "UUID", columnName, [](const QString &element) -> std::optional<QString> {
            if (const auto value = readUuid(element))
                return value->toString(QUuid::WithoutBraces);
            return std::nullopt;
        });
    case type::textArray:
    case type::varcharArray:
    case type::bpcharArray:
    case type::charArray:
        return bytes(PostgreSQLArrayLiteral::write(arrayElements(text, "text", columnName)));
    default:
        break;
    }

    // For every remaining type an empty text means NULL, so clearing an integer, date or json cell
    // gives no conversion error.
    if (text.isEmpty())
        return std::nullopt;
    switch (columnType) {
    case type::boolean:
        if (const auto value = readBool(text, false))
            return QByteArray(*value ? "true" : "false");
        throw conversionFailure(text, "boolean", columnName);
    case type::int2:
        if (const auto value = readDecimalInteger<qint16>(text))
            return bytes(QString::number(*value));
        throw conversionFailure(text, "Int16", columnName);
    case type::int4:
        if (const auto value = readDecimalInteger<qint32>(text))
            return bytes(QString::number(*value));
        throw conversionFailure(text, "Int32", columnName);
    case type::int8:
        if (const auto value = readDecimalInteger<qint64>(text))
            return bytes(QString::number(*value));
        throw conversionFailure(text, "Int64", columnName);
    case type::float4:
        if (readFloat<float>(text))
            return bytes(text);
        throw conversionFailure(text, "Float", columnName);
    case type::float8:
    case type::numeric:
        // The exact text: a numeric keeps every digit the user typed.
        if (readFloat<double>(text))
            return bytes(text);
        throw conversionFailure(text, "Double", columnName);
    case type::uuid:
        if (const auto value = readUuid(text))
            return bytes(value->toString(QUuid::WithoutBraces));
        throw conversionFailure(text, "UUID", columnName);
    case type::date:
        if (const auto value = PostgreSQLDateText::parse(text))
            return bytes(value->dateLiteral());
        throw failure(QStringLiteral("Unable to parse date string ") + text);
    case type::timestamptz:
        // Checked here; the server reads the same text, offset included, to the microsecond.
        toPostgreSQLTimestampTZ(text);
        return bytes(text);
    // Valid JSON goes out untouched, so a quoted JSON string stays a string; cleanedJSON runs only
    // when validation fails. A json column has no case here and is sent as typed.
    case type::jsonb:
        return bytes(isJSON(text) ? text : cleanedJSON(text));
    case type::money:
        return bytes(normalisedMoney(text, columnName));
    // Types not named above, such as time, timestamp, bytea, xml and user types, are sent
    // unchecked and the server judges the text.
    default:
        return bytes(text);
    }
}

// The cast tells the server how to read the text parameter. Types without a case, such as
// integers, booleans and text, get an empty string, which leaves the type to the server's own
// inference.
QString PostgreSQLValueEncoder::castFor(Oid columnType, const std::optional<QString> &userTypeName,
                                       const std::optional<QString> &userTypeSchema)
{
    switch (columnType) {
    case type::jsonb:
        return QStringLiteral("::jsonb");
    case type::json:
        return QStringLiteral("::json");
    case type::money:
        return QStringLiteral("::money");
    case type::numeric:
        return QStringLiteral("::numeric");
    case type::uuid:
        return QStringLiteral("::uuid");
    case type::time:
        return QStringLiteral("::time");
    case type::timestamp:
        return QStringLiteral("::timestamp");
    case type::timestamptz:
        return QStringLiteral("::timestamptz");
    case type::date:
        return QStringLiteral("::date");
    case type::xml:
        return QStringLiteral("::xml");
    case type::bytea:
        return QStringLiteral("::bytea");
    default:
        break;
    }
    // A cast by name is added only from this OID up and only if the caller supplied the name;
    // otherwise the result is empty, as for the uncast types.
    if (columnType >= firstUserTypeOid && userTypeName) {
        // Named with its schema: the type need not be on the search path.
        const QString schema = userTypeSchema ? PostgreSQLIdentifier::quote(*userTypeSchema) + QLatin1Char('.') : QString();
        return QStringLiteral("::") + schema + PostgreSQLIdentifier::quote(*userTypeName);
    }
    return QString();
}

QString PostgreSQLValueEncoder::buildSetClause(const QString &columnName, int parameterIndex, Oid columnType,
                                               const std::optional<QString> &userTypeName,
                                               const std::optional<QString> &userTypeSchema)
{
    // With parameterIndex 3 and a money column, the quoted name is followed by " = $3::money".
    // PostgreSQL numbers parameters from $1, so the index must start at 1.
    return PostgreSQLIdentifier::quote(columnName) + QStringLiteral(" = $") + QString::number(parameterIndex) +
           castFor(columnType, userTypeName, userTypeSchema);
}

} // namespace vorn
