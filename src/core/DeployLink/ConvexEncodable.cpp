/*
 * Writes argument values as JSON text by appending to one string, recursing through maps and
 * lists. Values that plain JSON cannot carry exactly, namely 64-bit integers and non-finite
 * floats, become one-key tagged objects whose payload is a base64 word. An absent member or
 * element is written as null, never left out.
 */
#include "DeployLink/ConvexEncodable.h"

#include <nlohmann/json.hpp>

#include <QByteArray>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>

namespace vorn::DeployLink {

std::string convexBase64OfWord(std::uint64_t bits)
{
    char bytes[8];
    // Shifting fixes the byte order whatever the host's own: 1 gives 01 followed by seven zero
    // bytes, encoded as "AQAAAAAAAAA=".
    for (int i = 0; i < 8; ++i)
        bytes[i] = char((bits >> (8 * i)) & 0xff);
    return QByteArray::fromRawData(bytes, 8).toBase64().toStdString();
}

namespace {

void appendString(std::string &out, const QString &text)
{
    // dump() adds the quotes and the escapes; non-ASCII text stays as UTF-8.
    out += nlohmann::json(text.toStdString()).dump();
}

template <typename Float>
void appendFloat(std::string &out, Float value)
{
    // to_chars would write inf or nan here, which JSON does not allow. A float is widened to
    // double first so that the payload is 8 bytes in either case: positive infinity gives
    // "AAAAAAAA8H8=".
    if (!std::isfinite(value)) {
        out += R"({"$float":")";
        out += convexBase64OfWord(std::bit_cast<std::uint64_t>(double(value)));
        out += "\"}";
        return;
    }
    char buffer[64];
    // Gives the shortest text that reads back as the same Float, so a float 0.1 is written 0.1 and
    // not with the extra digits of its double value.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

} // namespace

void ConvexEncodable::appendTo(std::string &out) const
{
    std::visit(
        [&out](const auto &value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::int64_t>) {
                out += R"({"$integer":")";
                out += convexBase64OfWord(std::uint64_t(value));
                out += "\"}";
            } else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, float>) {
                appendFloat(out, value);
            } else if constexpr (std::is_same_v<T, bool>) {
                out += value ? "true" : "false";
            } else if constexpr (std::is_same_v<T, QString>) {
                appendString(out, value);
            } else if constexpr (std::is_same_v<T, std::shared_ptr<const Map>>) {
                // Keys in code-point order: UTF-8 bytes sort that way, UTF-16 units do not.
                std::vector<std::pair<std::string, const std::optional<ConvexEncodable> *>> entries;
                // Entries point at the map's members instead of copying them; the map is const and
                // outlives this loop.
                entries.reserve(value->size());
                for (const auto &[key, member] : *value)
                    entries.emplace_back(key.toStdString(), &member);
                // For example U+FF5E comes before U+1F600 here, while QString order would put the
                // surrogate D83D of the latter first.
                std::sort(entries.begin(), entries.end(),
                          [](const auto &a, const auto &b) { return a.first < b.first; });
                out += '{';
                bool first = true;
                for (const auto &[key, member] : entries) {
                    if (!first)
                        out += ',';
                    first = false;
                    out += nlohmann::json(key).dump();
                    out += ':';
                    if (*member)
                        (*member)->appendTo(out);
                    else
                        out += "null";
                }
                out += '}';
            } else {
                // The one alternative left is the list, whose elements keep their order.
                out += '[';
                bool first = true;
                for (const auto &element : *value) {
                    if (!first)
                        out += ',';
                    first = false;
                    if (element)
                        element->appendTo(out);
                    else
                        out += "null";
                }
                out += ']';
            }
        },
        value_);
}

std::string ConvexEncodable::convexEncode() const
{
    std::string out;
    appendTo(out);
    return out;
}

} // namespace vorn::DeployLink
