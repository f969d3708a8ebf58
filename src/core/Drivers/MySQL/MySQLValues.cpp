/*
 * Carries values both ways between the MySQL client library and the program's own DatabaseValue.
 * On the way in, convertToMySQLBindable picks a bind type and keeps the data in a MySQLBindValue,
 * whose attach then points a MYSQL_BIND at it. On the way out, a field's type and character set
 * settle through holdsBytes whether its value is raw bytes or UTF-8 text, and decode, decodeInto
 * and labels all follow that one answer, so a value and its label agree.
 */
#include "Drivers/MySQL/MySQLValues.h"

#include <QDateTime>
#include <QTimeZone>

#include <cstring>

namespace vorn {

// Nothing is copied: `bind` gets pointers into this object, its `length` included. Attach only
// once the value stands where it will stay, and keep it there unchanged until the statement has
// run; moving it or setting `bytes` again would leave the pointers stale.
void MySQLBindValue::attach(MYSQL_BIND &bind)
{
    // Clears what an earlier use left. For MYSQL_TYPE_NULL the switch sets nothing more, so the
    // buffer stays null.
    std::memset(&bind, 0, sizeof bind);
    bind.buffer_type = type;
    bind.is_unsigned = isUnsigned;
    switch (type) {
    case MYSQL_TYPE_TINY: bind.buffer = &tiny; break;
    case MYSQL_TYPE_LONGLONG: bind.buffer = &integer; break;
    case MYSQL_TYPE_DOUBLE: bind.buffer = &real; break;
    case MYSQL_TYPE_DATETIME: bind.buffer = &time; break;
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_BLOB:
        length = static_cast<unsigned long>(bytes.size());
        bind.buffer = bytes.data();
        bind.buffer_length = length;
        bind.length = &length;
        break;
    default: break;
    }
}

namespace MySQLValues {

// Both tests are needed. A TEXT column arrives with a blob type but a text character set, so the
// first test makes it text; an integer with character set 63 passes the first and falls to the
// default below, so it is text too.
bool holdsBytes(const MYSQL_FIELD &field)
{
    // 63 is the binary character set; MariaDB also gives it to numbers and dates, which stay text.
    if (field.charsetnr != 63)
        return false;
    switch (field.type) {
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_GEOMETRY:
    // The server sends a BIT value as its bytes, most significant first: text would garble it.
    case MYSQL_TYPE_BIT: return true;
    default: return false;
    }
}

QueryResultStore::Labels labels(const MYSQL_FIELD &field)
{
    static const QueryResultStore::Labels text{QStringLiteral("string"), QStringLiteral("text")};
    static const QueryResultStore::Labels binary{QStringLiteral("binary"), QStringLiteral("bytes")};
    return holdsBytes(field) ? binary : text;
}

QueryResultStore::Labels nullLabels()
{
    static const QueryResultStore::Labels nil{QStringLiteral("nil"), std::nullopt};
    return nil;
}

void decodeInto(QueryResultStore &store, qsizetype column, const MYSQL_FIELD &field, const char *bytes,
                unsigned long length)
{
    // The overload called here takes the answer as a bool, so a caller with many rows can ask
    // holdsBytes once per column.
    decodeInto(store, column, holdsBytes(field), bytes, length);
}

DatabaseValue decode(const MYSQL_FIELD &field, const char *bytes, unsigned long length)
{
    // A null pointer is SQL NULL; an empty value has a pointer and length 0, and comes out as
    // empty data or text instead.
    if (!bytes)
        return DatabaseValue::null();
    // The length is passed on in both cases, since a value may hold NUL bytes that would cut it
    // short.
    if (holdsBytes(field))
        return DatabaseValue::ofData(QByteArray(bytes, qsizetype(length)));
    return DatabaseValue::ofString(QString::fromUtf8(bytes, qsizetype(length)));
}

MySQLBindValue convertToMySQLBindable(const DatabaseValue &value)
{
    using Kind = DatabaseValue::Kind;
    MySQLBindValue bind;
    const auto asText = [&](const QString &text) {
        bind.type = MYSQL_TYPE_VAR_STRING;
        bind.bytes = text.toUtf8();
    };
    switch (value.kind()) {
    case Kind::Null: bind.type = MYSQL_TYPE_NULL; break;
    case Kind::Bool:
        bind.type = MYSQL_TYPE_TINY;
        bind.isUnsigned = true;
        bind.tiny = value.asBool() ? 1 : 0;
        break;
    case Kind::Int:
    case Kind::Int64:
        bind.type = MYSQL_TYPE_LONGLONG;
        bind.integer = value.asInteger();
        break;
    case Kind::Double:
        bind.type = MYSQL_TYPE_DOUBLE;
        bind.real = value.asDouble();
        break;
    case Kind::String:
    case Kind::DecimalString:
    // Decimals go as text so that no digit is lost to rounding in a double.
    case Kind::ObjectID: asText(value.asText()); break;
    case Kind::Date: {
        // A DATETIME carries no zone, so the moment is written in UTC: 01:30 on 1 May at +02:00 is
        // bound as 23:30 on 30 April.
        const QDateTime utc = value.asDate().toDateTime().toTimeZone(QTimeZone::utc());
        bind.type = MYSQL_TYPE_DATETIME;
        bind.time.year = unsigned(utc.date().year());
        bind.time.month = unsigned(utc.date().month());
        bind.time.day = unsigned(utc.date().day());
        bind.time.hour = unsigned(utc.time().hour());
        bind.time.minute = unsigned(utc.time().minute());
        bind.time.second = unsigned(utc.time().second());
        // The field counts microseconds: 250 ms becomes 250000.
        bind.time.second_part = static_cast<unsigned long>(utc.time().msec()) * 1000;
        bind.time.time_type = MYSQL_TIMESTAMP_DATETIME;
        break;
    }
    case Kind::Data:
        bind.type = MYSQL_TYPE_BLOB;
        bind.bytes = value.asData();
        break;
    // Gives the 36-character form with hyphens, in capitals; compared as bytes, it would not match
    // a lower-case one.
    case Kind::Uuid: asText(value.asUuid().toString(QUuid::WithoutBraces).toUpper()); break;
    default: asText(value.description()); break;
    }
    return bind;
}

// Names the protocol's type alone, without the character set, so a TEXT column sent as
// MYSQL_TYPE_BLOB reads "blob". A type not listed keeps its number, as in "unknown (200)".
QString typeName(enum_field_types type)
{
    switch (type) {
    case MYSQL_TYPE_DECIMAL: return QStringLiteral("decimal");
    case MYSQL_TYPE_TINY: return QStringLiteral("tiny");
    case MYSQL_TYPE_SHORT: return QStringLiteral("short");
    case MYSQL_TYPE_LONG: return QStringLiteral("long");
    case MYSQL_TYPE_FLOAT: return QStringLiteral("float");
    case MYSQL_TYPE_DOUBLE: return QStringLiteral("double");
    case MYSQL_TYPE_NULL: return QStringLiteral("null");
    case MYSQL_TYPE_TIMESTAMP: return QStringLiteral("timestamp");
    case MYSQL_TYPE_LONGLONG: return QStringLiteral("longlong");
    case MYSQL_TYPE_INT24: return QStringLiteral("int24");
    case MYSQL_TYPE_DATE: return QStringLiteral("date");
    case MYSQL_TYPE_TIME: return QStringLiteral("time");
    case MYSQL_TYPE_DATETIME: return QStringLiteral("datetime");
    case MYSQL_TYPE_YEAR: return QStringLiteral("year");
    case MYSQL_TYPE_NEWDATE: return QStringLiteral("newdate");
    case MYSQL_TYPE_VARCHAR: return QStringLiteral("varchar");
    case MYSQL_TYPE_BIT: return QStringLiteral("bit");
    case MYSQL_TYPE_TIMESTAMP2: return QStringLiteral("timestamp2");
    case MYSQL_TYPE_DATETIME2: return QStringLiteral("datetime2");
    case MYSQL_TYPE_TIME2: return QStringLiteral("time2");
    case MYSQL_TYPE_JSON: return QStringLiteral("json");
    case MYSQL_TYPE_NEWDECIMAL: return QStringLiteral("newdecimal");
    case MYSQL_TYPE_ENUM: return QStringLiteral("enum");
    case MYSQL_TYPE_SET: return QStringLiteral("set");
    case MYSQL_TYPE_TINY_BLOB: return QStringLiteral("tiny_blob");
    case MYSQL_TYPE_MEDIUM_BLOB: return QStringLiteral("medium_blob");
    case MYSQL_TYPE_LONG_BLOB: return QStringLiteral("long_blob");
    case MYSQL_TYPE_BLOB: return QStringLiteral("blob");
    case MYSQL_TYPE_VAR_STRING: return QStringLiteral("var_string");
    case MYSQL_TYPE_STRING: return QStringLiteral("string");
    case MYSQL_TYPE_GEOMETRY: return QStringLiteral("geometry");
    default: return QStringLiteral("unknown (%1)").arg(int(type));
    }
}

} // namespace MySQLValues

} // namespace vorn
