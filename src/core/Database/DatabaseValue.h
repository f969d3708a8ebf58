#pragma once

#include "Database/DatabaseDate.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace vorn {

// The engine-neutral value of one cell, document field or statement parameter. An immutable
// value: copies are cheap (texts and bytes are implicitly shared, arrays and objects are shared
// immutable payloads).
class DatabaseValue {
public:
    // The cases in declaration order. PascalCase because bool, int, double and null are
    // keywords or reserved spellings here.
    enum class Kind : quint8 {
        Bool,
        Int,
        Int64,
        Double,
        String,
        Date,
        Data,
        Uuid,
        DecimalString,
        ObjectID,
        Array,
        Object,
        Null,
    };

    using Array = QList<DatabaseValue>;
    using Object = QHash<QString, DatabaseValue>;

    // null
    DatabaseValue() noexcept;

    static DatabaseValue null() noexcept;
    static DatabaseValue ofBool(bool value) noexcept;
    // The native integer (also integers narrower than 32 bits).
    static DatabaseValue ofInt(qint64 value) noexcept;
    // Explicitly 64-bit and 32-bit integers, and unsigned ones of 32 or 64 bits.
    static DatabaseValue ofInt64(qint64 value) noexcept;
    static DatabaseValue ofDouble(double value) noexcept;
    static DatabaseValue ofString(QString value) noexcept;
    static DatabaseValue ofDate(DatabaseDate value) noexcept;
    static DatabaseValue ofData(QByteArray value) noexcept;
    static DatabaseValue ofUuid(const QUuid &value) noexcept;
    static DatabaseValue ofDecimalString(QString value) noexcept;
    static DatabaseValue ofObjectID(QString value) noexcept;
    static DatabaseValue ofArray(Array value);
    static DatabaseValue ofObject(Object value);

    Kind kind() const noexcept { return kind_; }
    bool isNull() const noexcept { return kind_ == Kind::Null; }

    // The payload of the matching case; the type's empty value for any other case.
    bool asBool() const noexcept;
    qint64 asInteger() const noexcept; // Int and Int64
    double asDouble() const noexcept;
    const QString &asText() const noexcept; // String, DecimalString and ObjectID
    DatabaseDate asDate() const noexcept;
    const QByteArray &asData() const noexcept;
    QUuid asUuid() const noexcept;
    const Array &asArray() const noexcept;
    const Object &asObject() const noexcept;

    // From a client library's untyped value: an invalid QVariant or std::nullptr_t is null,
    // `long` is the native integer, qlonglong and `int` are Int64, and so on down the ordered
    // rules. Points in time are QDateTime or DatabaseDate, exact decimals DecimalNumber. None
    // when the value (or any element of a list or map) cannot be represented.
    static std::optional<DatabaseValue> fromUntyped(const QVariant &value);

    // The reverse direction, for JSON writers and edit trackers: Int as `long`, Int64 as
    // qlonglong, every text case as QString, Date as DatabaseDate, Array as QVariantList without
    // its null elements, Object as QVariantHash with an invalid QVariant for each null member,
    // null as an invalid QVariant.
    QVariant anyValue() const;

    std::optional<QString> stringValue() const;
    std::optional<double> doubleValue() const;

    // The display text grids, copy formats and statement builders use.
    QString description() const;

    // Same case and equal payloads; doubles by numeric equality (NaN unequal to itself,
    // 0.0 == -0.0), texts as canonically equivalent strings.
    friend bool operator==(const DatabaseValue &a, const DatabaseValue &b);

    size_t hash(size_t seed = 0) const;

    // {"<case>":{"_0":<payload>}}; null is {"null":{}}.
    nlohmann::ordered_json toJson() const;
    // Throws DecodingError.
    static DatabaseValue fromJson(const nlohmann::json &json);
    static DatabaseValue fromJson(const nlohmann::ordered_json &json);

private:
    using Payload = std::variant<std::monostate, bool, qint64, double, QString, DatabaseDate,
                                 QByteArray, QUuid, std::shared_ptr<const Array>,
                                 std::shared_ptr<const Object>>;

    DatabaseValue(Kind kind, Payload payload) noexcept;

    Kind kind_;
    Payload payload_;
};

size_t qHash(const DatabaseValue &value, size_t seed = 0);

void to_json(nlohmann::json &json, const DatabaseValue &value);
void to_json(nlohmann::ordered_json &json, const DatabaseValue &value);
void from_json(const nlohmann::json &json, DatabaseValue &value);
void from_json(const nlohmann::ordered_json &json, DatabaseValue &value);

// One row's identity: the column (or document key) and its value in that row.
struct DatabaseRecordID {
    QString columnName;
    DatabaseValue value;

    friend bool operator==(const DatabaseRecordID &a, const DatabaseRecordID &b);

    size_t hash(size_t seed = 0) const;

    // {"columnName":"...","value":<DatabaseValue>}
    nlohmann::ordered_json toJson() const;
    // Throws DecodingError.
    static DatabaseRecordID fromJson(const nlohmann::json &json);
    static DatabaseRecordID fromJson(const nlohmann::ordered_json &json);
};

size_t qHash(const DatabaseRecordID &id, size_t seed = 0);

void to_json(nlohmann::json &json, const DatabaseRecordID &id);
void to_json(nlohmann::ordered_json &json, const DatabaseRecordID &id);
void from_json(const nlohmann::json &json, DatabaseRecordID &id);
void from_json(const nlohmann::ordered_json &json, DatabaseRecordID &id);

} // namespace vorn

template <>
struct std::hash<vorn::DatabaseValue> {
    size_t operator()(const vorn::DatabaseValue &value) const { return value.hash(); }
};

template <>
struct std::hash<vorn::DatabaseRecordID> {
    size_t operator()(const vorn::DatabaseRecordID &id) const { return id.hash(); }
};

Q_DECLARE_METATYPE(vorn::DatabaseValue)
