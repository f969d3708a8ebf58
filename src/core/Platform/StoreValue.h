/*
 * Translates field types to and from StoreValue, the form in which StoreDatabase binds and reads
 * columns. The compiler picks a StoreCoding specialisation by field type; bool, dates, UUIDs,
 * enumerations and optionals build on the codings of simpler types. Encoding maps a value to one
 * of the variant's alternatives, while decoding checks that alternative and throws StoreError on a
 * mismatch. Only the optional coding accepts an absent value.
 */
#pragma once

#include "Platform/StoreError.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>
#include <type_traits>
#include <variant>

namespace vorn {

// One stored column value: absent, an integer, a floating-point number or a text.
using StoreValue = std::variant<std::monostate, qint64, double, QString>;

// What a column is expected to hold. NULL has no entry here, because Statement::column() returns
// it as absent for each of these types.
enum class StoreColumnType { text, integer, real };

// How one field type is written to and read from a column. Dates are whole milliseconds since
// the epoch (exact, and ordered like the dates), UUIDs their canonical upper-case text,
// enumerations their raw value (see RawValueStoreCoding), Booleans 0 and 1.
template <typename T, typename = void>
struct StoreCoding;

namespace detail {
// Being [[noreturn]], it lets a decoder end in this call without returning a value.
[[noreturn]] void throwStoreTypeMismatch(const char *expected);
}

template <>
struct StoreCoding<QString> {
    static constexpr StoreColumnType columnType = StoreColumnType::text;
    static constexpr bool isOptional = false;
    static StoreValue encode(const QString &value) { return value; }
    static QString decode(const StoreValue &value)
    {
        if (const auto *text = std::get_if<QString>(&value))
            return *text;
        detail::throwStoreTypeMismatch("text");
    }
};

template <>
struct StoreCoding<qint64> {
    static constexpr StoreColumnType columnType = StoreColumnType::integer;
    static constexpr bool isOptional = false;
    static StoreValue encode(qint64 value) { return value; }
    static qint64 decode(const StoreValue &value)
    {
        if (const auto *number = std::get_if<qint64>(&value))
            return *number;
        detail::throwStoreTypeMismatch("integer");
    }
};

template <>
struct StoreCoding<bool> {
    static constexpr StoreColumnType columnType = StoreColumnType::integer;
    static constexpr bool isOptional = false;
    static StoreValue encode(bool value) { return qint64(value ? 1 : 0); }
    // Any non-zero integer reads as true, so a stored 2 decodes to true and would be written back
    // as 1.
    static bool decode(const StoreValue &value) { return StoreCoding<qint64>::decode(value) != 0; }
};

template <>
struct StoreCoding<double> {
    static constexpr StoreColumnType columnType = StoreColumnType::real;
    static constexpr bool isOptional = false;
    static StoreValue encode(double value) { return value; }
    static double decode(const StoreValue &value)
    {
        if (const auto *number = std::get_if<double>(&value))
            return *number;
        // Whole numbers may arrive as integers, so these are widened; beyond 2^53 a double can no
        // longer hold each integer exactly.
        if (const auto *number = std::get_if<qint64>(&value))
            return double(*number);
        detail::throwStoreTypeMismatch("real");
    }
};

template <>
struct StoreCoding<QDateTime> {
    static constexpr StoreColumnType columnType = StoreColumnType::integer;
    static constexpr bool isOptional = false;
    // Only the instant is kept, not the time zone: 01:00:01.500 at UTC+1 on 1 January 1970 is
    // stored as 1500 and decodes to 00:00:01.500 UTC.
    static StoreValue encode(const QDateTime &value) { return qint64(value.toMSecsSinceEpoch()); }
    static QDateTime decode(const StoreValue &value)
    {
        return QDateTime::fromMSecsSinceEpoch(StoreCoding<qint64>::decode(value), Qt::UTC);
    }
};

template <>
struct StoreCoding<QUuid> {
    static constexpr StoreColumnType columnType = StoreColumnType::text;
    static constexpr bool isOptional = false;
    static StoreValue encode(const QUuid &value) { return value.toString(QUuid::WithoutBraces).toUpper(); }
    static QUuid decode(const StoreValue &value)
    {
        const QUuid uuid(StoreCoding<QString>::decode(value));
        // QUuid reports unparsable text as a null UUID, so null is treated as a mismatch. The null
        // UUID itself is therefore not a readable stored value either.
        if (uuid.isNull())
            detail::throwStoreTypeMismatch("UUID");
        return uuid;
    }
};

template <typename T>
struct StoreCoding<std::optional<T>> {
    // Shares the column type of T; only isOptional tells the two apart.
    static constexpr StoreColumnType columnType = StoreCoding<T>::columnType;
    static constexpr bool isOptional = true;
    static StoreValue encode(const std::optional<T> &value)
    {
        return value ? StoreCoding<T>::encode(*value) : StoreValue{};
    }
    static std::optional<T> decode(const StoreValue &value)
    {
        // Absence must be handled before delegating, since the coding of T throws on it.
        if (std::holds_alternative<std::monostate>(value))
            return std::nullopt;
        return StoreCoding<T>::decode(value);
    }
};

// Enumerations are stored by their raw value; a text that is no raw value is corrupted data.
// The enumeration provides rawValue(E) and allCasesOf(E), found by argument-dependent lookup.
template <typename E>
struct StoreCoding<E, std::enable_if_t<std::is_enum_v<E>>> {
    static constexpr StoreColumnType columnType = StoreColumnType::text;
    static constexpr bool isOptional = false;
    static StoreValue encode(E value) { return rawValue(value); }
    static E decode(const StoreValue &value)
    {
        const QString text = StoreCoding<QString>::decode(value);
        // E{} serves only to select the overload for this enumeration; its value need not be one
        // of the cases. The search compares whole texts, case included.
        for (E candidate : allCasesOf(E{})) {
            if (rawValue(candidate) == text)
                return candidate;
        }
        throw StoreError(QStringLiteral("The stored value \"%1\" is not a valid raw value").arg(text));
    }
};

// T is deduced exactly as passed, so a type without a coding, such as int, fails to compile; pass
// a qint64 instead.
template <typename T>
StoreValue toStoreValue(const T &value)
{
    return StoreCoding<T>::encode(value);
}

} // namespace vorn
