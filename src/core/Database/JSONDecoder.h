#pragma once

#include "Database/DecodingError.h"

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vorn {

// Strict standard JSON into a value model that keeps the order of object members and every
// duplicate key, which a map-based reader would lose. Parsing happens once, at construction;
// the stored error, if any, is thrown by jsonKeyValuePairs().
class JSONDecoder {
public:
    struct Pair;
    struct Value;
    using Array = std::vector<Value>;
    using Object = std::vector<Pair>;

    // Non-negative integers are unsigned, negative ones signed; numbers with a fraction or an
    // exponent, and integers outside both 64-bit ranges, are doubles. Strings are UTF-8.
    struct Value {
        using Storage = std::variant<std::nullptr_t, bool, std::uint64_t, std::int64_t, double,
                                     std::string, Array, Object>;
        Storage storage = nullptr;

        bool operator==(const Value &) const = default;
    };

    struct Pair {
        std::string key;
        Value value;

        bool operator==(const Pair &) const = default;
    };

    static constexpr const char *couldNotAccessDataBuffer = "Could not access data buffer";
    static constexpr const char *failedToParseJSON = "Failed to parse JSON";
    static constexpr const char *failedToGetRootValue = "Failed to get root value";
    static constexpr const char *rootIsNotAJSONObject = "Root is not a JSON object";

    // Nesting deeper than this is refused as unparsable: converting and destroying the tree
    // recurse, and hostile input must not exhaust the stack.
    static constexpr int maximumDepth = 512;

    explicit JSONDecoder(QByteArray data);

    const QByteArray &data() const noexcept { return data_; }
    const std::optional<Value> &parsedResult() const noexcept { return parsedResult_; }
    const std::optional<DecodingError> &error() const noexcept { return error_; }

    // The root object's members in text order. Throws the parse error, or "Root is not a
    // JSON object" (DecodingError, dataCorrupted) when the root is anything else.
    const Object &jsonKeyValuePairs() const;

private:
    void parseJSON();

    QByteArray data_;
    std::optional<Value> parsedResult_;
    std::optional<DecodingError> error_;
};

} // namespace vorn
