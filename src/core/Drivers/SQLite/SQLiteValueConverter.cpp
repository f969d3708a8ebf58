/*
 * Carries single values across the SQLite C API in both directions. On the way in, a switch over
 * the value's kind picks one sqlite3_bind call, with the text kinds sharing one UTF-8 helper and
 * dates formatted by dateText first. On the way out, cell and cellInto switch over the storage
 * class of the current row's cell; one builds a DatabaseValue, the other writes into a
 * QueryResultStore. Both readers handle the same storage classes, so a change to one normally
 * belongs in the other.
 */
#include "Drivers/SQLite/SQLiteValueConverter.h"

#include <QDateTime>
#include <QTimeZone>

#include <sqlite3.h>

#include <cmath>

namespace vorn {

namespace {

int bindText(sqlite3_stmt *statement, int parameter, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // The UTF-8 buffer is destroyed on return, before the statement is stepped, so
    // SQLITE_TRANSIENT has SQLite take its own copy.
    return sqlite3_bind_text64(statement, parameter, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
                               SQLITE_TRANSIENT, SQLITE_UTF8);
}

} // namespace

QString SQLiteValueConverter::dateText(DatabaseDate date)
{
    // Floor also rounds dates before 1970 down: -0.5 becomes -1, 1969-12-31T23:59:59Z, where a
    // bare cast would give 0.
    const double seconds = std::floor(date.unixSeconds());
    // Tested before the cast below, because converting NaN or infinity to an integer is undefined
    // behaviour.
    if (!std::isfinite(seconds))
        return QString();
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(seconds), QTimeZone::utc())
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

int SQLiteValueConverter::bind(sqlite3_stmt *statement, int parameter, const DatabaseValue &value)
{
    using Kind = DatabaseValue::Kind;
    switch (value.kind()) {
    case Kind::Bool: return sqlite3_bind_int64(statement, parameter, value.asBool() ? 1 : 0);
    case Kind::Int:
    case Kind::Int64: return sqlite3_bind_int64(statement, parameter, value.asInteger());
    case Kind::Double: return sqlite3_bind_double(statement, parameter, value.asDouble());
    case Kind::String:
    case Kind::DecimalString:
    case Kind::ObjectID: return bindText(statement, parameter, value.asText());
    case Kind::Date: return bindText(statement, parameter, dateText(value.asDate()));
    case Kind::Data: {
        const QByteArray &bytes = value.asData();
        return sqlite3_bind_blob64(statement, parameter, bytes.constData(), static_cast<sqlite3_uint64>(bytes.size()),
                                   SQLITE_TRANSIENT);
    }
    case Kind::Uuid: return bindText(statement, parameter, value.asUuid().toString(QUuid::WithoutBraces).toUpper());
    case Kind::Array:
    case Kind::Object: return bindText(statement, parameter, value.description());
    case Kind::Null: return sqlite3_bind_null(statement, parameter);
    }
    // Reached only by a kind the switch does not list.
    return sqlite3_bind_null(statement, parameter);
}

DatabaseValue SQLiteValueConverter::cell(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER: return DatabaseValue::ofInt(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT: return DatabaseValue::ofDouble(sqlite3_column_double(statement, column));
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        // Asked after sqlite3_column_text, so the count is that of the UTF-8 form the pointer
        // refers to.
        const int bytes = sqlite3_column_bytes(statement, column);
        return DatabaseValue::ofString(QString::fromUtf8(text, bytes));
    }
    case SQLITE_BLOB: {
        // A zero-length BLOB comes back as a null pointer with length 0, which QByteArray takes as
        // an empty array.
        const auto *data = static_cast<const char *>(sqlite3_column_blob(statement, column));
        const int bytes = sqlite3_column_bytes(statement, column);
        return DatabaseValue::ofData(QByteArray(data, bytes));
    }
    default: return DatabaseValue::null();
    }
}

void SQLiteValueConverter::cellInto(QueryResultStore &store, qsizetype position, sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return store.setInteger(position, sqlite3_column_int64(statement, column), DatabaseValue::Kind::Int);
    case SQLITE_FLOAT: return store.setDouble(position, sqlite3_column_double(statement, column));
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        // The pointer belongs to the statement and expires at its next step, so the store is
        // filled while the row is current.
        return store.setText(position, text, sqlite3_column_bytes(statement, column));
    }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(statement, column));
        return store.setData(position, data, sqlite3_column_bytes(statement, column));
    }
    default: return store.setNull(position);
    }
}

} // namespace vorn
