#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vorn::DeployLink {

// A value as a deployment returns it, decoded from Convex's JSON encoding. Immutable; copies
// share their lists and maps. A "$integer" result stays an exact 64-bit integer inside the
// number case (numberValue() gives its nearest double), so ids and counters past 2^53 keep
// their digits.
class ConvexValue {
public:
    enum class Kind : std::uint8_t { Bool, Number, String, Bytes, Array, Object, Null };
    using Array = std::vector<ConvexValue>;
    using Object = std::map<std::string, ConvexValue>; // UTF-8 keys, so in code-point order

    ConvexValue() noexcept = default; // null
    static ConvexValue ofBool(bool value) noexcept;
    static ConvexValue ofNumber(double value) noexcept;
    static ConvexValue ofInteger(std::int64_t value) noexcept;
    static ConvexValue ofString(std::string utf8);
    static ConvexValue ofBytes(QByteArray bytes);
    static ConvexValue ofArray(Array elements);
    static ConvexValue ofObject(Object members);

    // Decodes JSON text (Convex's encoding). Throws DecodingError: dataCorrupted for text that
    // is not JSON, typeMismatch "Cannot decode ConvexValue" with the failing value's path.
    static ConvexValue fromJSON(std::string_view text);

    Kind kind() const noexcept { return kind_; }
    bool isNull() const noexcept { return kind_ == Kind::Null; }
    // Whether a number came as an exact 64-bit integer.
    bool isExactInteger() const noexcept { return kind_ == Kind::Number && std::holds_alternative<std::int64_t>(payload_); }

    std::optional<QString> stringValue() const;
    // The UTF-8 text of a string, without a copy; null for other cases.
    const std::string *utf8() const noexcept;
    std::optional<bool> boolValue() const noexcept;
    std::optional<double> numberValue() const noexcept;
    std::optional<std::int64_t> intValue() const noexcept;
    std::optional<QByteArray> bytesValue() const;
    const Array *arrayValue() const noexcept;
    const Object *objectValue() const noexcept;

    // The member under `key` of an object; none otherwise.
    const ConvexValue *operator[](std::string_view key) const;
    const ConvexValue *operator[](const char *key) const { return (*this)[std::string_view(key)]; }
    // The element at `index` of an array; none when out of range or not an array.
    const ConvexValue *operator[](qsizetype index) const;

    // Generic form: bool, double (an exact integer as qint64), QString, QByteArray, QVariantList,
    // QVariantMap, and QVariant::fromValue(nullptr) for null.
    QVariant anyValue() const;
    // Display text: not JSON, nothing escaped.
    std::string description() const;

    friend bool operator==(const ConvexValue &a, const ConvexValue &b);

private:
    using Payload = std::variant<std::monostate, bool, double, std::int64_t, std::string, QByteArray,
                                 std::shared_ptr<const Array>, std::shared_ptr<const Object>>;
    ConvexValue(Kind kind, Payload payload) noexcept : kind_(kind), payload_(std::move(payload)) {}

    Kind kind_ = Kind::Null;
    Payload payload_;
};

} // namespace vorn::DeployLink
