#pragma once

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vorn::DeployLink {

// An argument value in Convex's JSON encoding. Integers travel as "$integer" (8 bytes, little
// endian, base64), non-finite doubles as "$float"; maps are written with their keys in
// code-point order. Arguments carry no bytes.
class ConvexEncodable {
public:
    using Map = std::map<QString, std::optional<ConvexEncodable>>;
    using List = std::vector<std::optional<ConvexEncodable>>;

    ConvexEncodable(std::int64_t value) : value_(value) {}
    ConvexEncodable(std::int32_t value) : value_(std::int64_t(value)) {}
    ConvexEncodable(double value) : value_(value) {}
    ConvexEncodable(float value) : value_(value) {}
    ConvexEncodable(bool value) : value_(value) {}
    ConvexEncodable(QString value) : value_(std::move(value)) {}
    ConvexEncodable(const char *utf8) : value_(QString::fromUtf8(utf8)) {}
    ConvexEncodable(Map value) : value_(std::make_shared<const Map>(std::move(value))) {}
    ConvexEncodable(List value) : value_(std::make_shared<const List>(std::move(value))) {}

    // The value's JSON text. Throws std::runtime_error should an element fail.
    std::string convexEncode() const;
    void appendTo(std::string &out) const;

private:
    std::variant<std::int64_t, double, float, bool, QString, std::shared_ptr<const Map>,
                 std::shared_ptr<const List>>
        value_;
};

// The argument map of a call: name to optional value (absent is sent as null).
using ConvexArguments = std::map<QString, std::optional<ConvexEncodable>>;

// Base64 of the 8 little-endian bytes of `bits` (the "$integer" and "$float" payloads).
std::string convexBase64OfWord(std::uint64_t bits);

} // namespace vorn::DeployLink
