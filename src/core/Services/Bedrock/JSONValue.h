#pragma once

#include "Database/DecodingError.h"

#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <map>
#include <memory>
#include <variant>
#include <vector>

namespace vorn {

// A JSON text that nests deeper than JSONValue::maximumDepth.
class JSONDepthError : public DecodingError {
public:
    using DecodingError::DecodingError;
};

// The JSON value of tool schemas and tool-call arguments. Immutable; copies share nested
// arrays and objects. int and double stay apart: 1 never equals 1.0. Objects are unordered maps
// (kept sorted by key, so they also write in one order).
class JSONValue {
public:
    using Array = std::vector<JSONValue>;
    using Object = std::map<QString, JSONValue>;
    enum class Kind { null, boolean, integer, real, string, array, object };

    JSONValue() = default;
    JSONValue(std::nullptr_t) {}
    JSONValue(bool value) : storage_(value) {}
    JSONValue(int value) : storage_(qint64(value)) {}
    JSONValue(qint64 value) : storage_(value) {}
    JSONValue(double value) : storage_(value) {}
    JSONValue(const char *value) : storage_(QString::fromUtf8(value)) {}
    JSONValue(QString value) : storage_(std::move(value)) {}
    JSONValue(Array value) : storage_(std::make_shared<const Array>(std::move(value))) {}
    JSONValue(Object value) : storage_(std::make_shared<const Object>(std::move(value))) {}

    Kind kind() const noexcept { return static_cast<Kind>(storage_.index()); }
    bool isNull() const noexcept { return kind() == Kind::null; }
    // The payload when the value is of that kind, else null.
    const bool *boolValue() const { return std::get_if<bool>(&storage_); }
    const qint64 *intValue() const { return std::get_if<qint64>(&storage_); }
    const double *doubleValue() const { return std::get_if<double>(&storage_); }
    const QString *stringValue() const { return std::get_if<QString>(&storage_); }
    const Array *arrayValue() const;
    const Object *objectValue() const;

    // Reads one JSON text: null, then boolean, then a number that is a whole signed 64-bit
    // integer without loss (also 2.0 and 1e2), then any other number as double, string, array,
    // object. Throws DecodingError (dataCorrupted) when the text is not JSON, and JSONDepthError
    // when it nests arrays and objects deeper than maximumDepth: the text comes from outside,
    // and every reader and writer of a value walks it recursively.
    static constexpr std::size_t maximumDepth = 256;
    static JSONValue parse(QByteArrayView json);

    // The value as one JSON value of an enclosing writer.
    nlohmann::ordered_json toJSON() const;

    // The plain value: a QVariant of exactly one type per kind, which a consumer tells apart by
    // typeId() (never by canConvert): std::nullptr_t for null (a present value), bool, qint64,
    // double, QString, QVariantList, QVariantMap.
    QVariant toSendable() const;

    friend bool operator==(const JSONValue &a, const JSONValue &b);
    friend size_t qHash(const JSONValue &value, size_t seed);

private:
    std::variant<std::nullptr_t, bool, qint64, double, QString, std::shared_ptr<const Array>,
                 std::shared_ptr<const Object>>
        storage_;
};

// Consistent with ==: objects hash alike whatever order their entries were added in.
size_t qHash(const JSONValue &value, size_t seed = 0);

} // namespace vorn
