#pragma once

#include "Database/DatabaseValue.h"
#include "Database/QueryColumnInfo.h"
#include "Database/QueryRowInfo.h"
#include "DeployLink/ConvexValue.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace vorn {

// The driver's typing of a value a deployment returned. Inputs are decoded values (the bridge's
// DeployLink::ConvexValue); a null pointer stands for "no value", distinct from the null case.
// An empty field name means "no field name".
class ConvexValue {
public:
    enum class Kind : quint8 { id, int64, float64, boolean, string, bytes, array, object, record, null };
    using Array = std::vector<ConvexValue>;
    using Object = std::map<QString, ConvexValue>;

    ConvexValue() = default; // null

    static ConvexValue from(const DeployLink::ConvexValue *value, QStringView fieldName = {});
    static ConvexValue from(const DeployLink::ConvexValue &value, QStringView fieldName = {}) { return from(&value, fieldName); }

    Kind kind() const noexcept { return kind_; }
    QString typeName() const { return typeName(kind_); }
    static QString typeName(Kind kind);

    // The payload of the matching case; the type's empty value otherwise.
    const QString &text() const noexcept; // id and string
    qint64 integer() const noexcept;
    double number() const noexcept;
    bool boolean() const noexcept;
    const QByteArray &bytes() const noexcept;
    const Array &elements() const noexcept;
    const Object &members() const noexcept;

    // typeName of from(value, fieldName), without building the value.
    static QString inferDataType(const DeployLink::ConvexValue *value, QStringView fieldName = {});
    static Kind inferKind(const DeployLink::ConvexValue *value, QStringView fieldName = {});

    static QueryRowInfo createQueryRowInfo(const DeployLink::ConvexValue *value, QStringView fieldName = {});
    static QueryColumnInfo createQueryColumnInfo(QString name, const DeployLink::ConvexValue *value, qint64 index);

    // What a grid cell shows for the value under that type name: millisecond timestamps and
    // date-like texts as dates, objects and arrays as one line of JSON; none for no value and null.
    static std::optional<DatabaseValue> formatValueForDisplay(const DeployLink::ConvexValue *value, QStringView fieldName,
                                                              QStringView dataType);

    // "M/d/yyyy, h:mm:ss AM" in en_US and the local time zone.
    static QString formatTimestamp(double milliseconds);
    // The milliseconds a text in formatTimestamp's form stands for (whole seconds); none otherwise.
    static std::optional<qint64> parseTimestamp(const QString &text);
    static bool isReasonableTimestamp(qint64 milliseconds) noexcept;
    static bool isDateFieldName(QStringView fieldName);
    // The text re-rendered as formatTimestamp does when one of the six date forms reads it whole.
    static QString formatDateString(const QString &text);
    // A date shown as formatTimestamp shows it, written in the form of `stored`, a text that
    // formatDateString re-renders; none when either is no such date.
    static std::optional<QString> dateStringLike(const QString &shown, const QString &stored);
    // One line of JSON, keys sorted, "/" unescaped; the value's description when it has no JSON form.
    static QString compactifyJSON(const DeployLink::ConvexValue &value);

private:
    using Payload = std::variant<std::monostate, QString, qint64, double, bool, QByteArray, std::shared_ptr<const Array>,
                                 std::shared_ptr<const Object>>;
    ConvexValue(Kind kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}

    Kind kind_ = Kind::null;
    Payload payload_;
};

// The plain cell form of a decoded value: null as null, exact integers as int64, other numbers as
// double, texts, bytes, and arrays and objects of the same.
DatabaseValue toDatabaseValue(const DeployLink::ConvexValue &value);

// One field of a table's schema, read from its specification
// {"fieldType": {"type": ..., "value"?, "tableName"?}, "optional"?}.
struct ConvexFieldType {
    QString type;
    std::optional<nlohmann::json> value;
    bool optional = false;
    std::optional<QString> referencedTableName;
    bool isForeignKey = false;

    // Throws ConvexError.decodingError("Invalid field type structure").
    explicit ConvexFieldType(const nlohmann::json &specification);

    // A union's first member type that is not "null"; "union" when there is none.
    QString parseUnionType() const;
    QString displayTypeName() const;
    // v.int64() (whose validator is named "bigint") or an explicit int64.
    bool isInt64() const { return type == QLatin1String("int64") || type == QLatin1String("bigint"); }
    bool isNumber() const { return type == QLatin1String("number") || type == QLatin1String("float64"); }
};

} // namespace vorn
