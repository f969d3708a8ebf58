/*
 * Parses JSON text into an immutable value tree and offers typed reads, a QVariant conversion, a
 * readable description and equality over it. Parser events reach Builder, which keeps one frame
 * per open container and puts each finished value into the frame around it, or into root at the
 * top level. Tagged objects turn into integers, doubles or bytes as they close, so readers don't
 * see the tags. Integers and doubles share the Number kind and differ only in the payload held,
 * which is why number code asks isExactInteger() first. Accessors answer a wrong kind with nullopt
 * or null instead of throwing.
 */
#include "DeployLink/ConvexValue.h"

#include "Database/DecodingError.h"

#include <QVariantList>
#include <QVariantMap>

#include <nlohmann/json.hpp>

#include <bit>
#include <charconv>
#include <cmath>

namespace vorn::DeployLink {

ConvexValue ConvexValue::ofBool(bool value) noexcept { return {Kind::Bool, value}; }
ConvexValue ConvexValue::ofNumber(double value) noexcept { return {Kind::Number, value}; }
ConvexValue ConvexValue::ofInteger(std::int64_t value) noexcept { return {Kind::Number, value}; }
ConvexValue ConvexValue::ofString(std::string utf8) { return {Kind::String, std::move(utf8)}; }
ConvexValue ConvexValue::ofBytes(QByteArray bytes) { return {Kind::Bytes, std::move(bytes)}; }
// The container is shared and const, so copying a value copies a pointer and not the whole tree.
ConvexValue ConvexValue::ofArray(Array elements)
{
    return {Kind::Array, std::make_shared<const Array>(std::move(elements))};
}
ConvexValue ConvexValue::ofObject(Object members)
{
    return {Kind::Object, std::make_shared<const Object>(std::move(members))};
}

namespace {

const char *const cannotDecode = "Cannot decode ConvexValue";

// Strict standard base64: any character outside the alphabet (whitespace included) fails.
std::optional<QByteArray> strictBase64(const std::string &text)
{
    // fromRawData wraps the text without copying it; the decoded bytes are a separate array that
    // may outlive it.
    auto result = QByteArray::fromBase64Encoding(QByteArray::fromRawData(text.data(), qsizetype(text.size())),
                                                 QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return std::move(result.decoded);
}

// The first 8 bytes as a little-endian word, a shorter payload filled with zero high bytes.
std::uint64_t littleEndianWord(const QByteArray &bytes)
{
    std::uint64_t word = 0;
    // Going through uint8_t stops a signed char from spreading its sign into the higher bytes. The
    // bytes 01 02 give 0x0201, that is 513; an empty payload gives 0, and bytes past the eighth
    // are ignored.
    for (qsizetype i = 0; i < std::min<qsizetype>(8, bytes.size()); ++i)
        word |= std::uint64_t(std::uint8_t(bytes[i])) << (8 * i);
    return word;
}

// Builds values straight from the parser's events: no intermediate JSON tree.
class Builder : public nlohmann::json_sax<nlohmann::json> {
public:
    ConvexValue root;

    bool null() override { return put(ConvexValue()); }
    bool boolean(bool value) override { return put(ConvexValue::ofBool(value)); }
    // A plain JSON integer becomes a double, so 9007199254740993 is read as 9007199254740992. Only
    // the "$integer" form keeps all 64 bits.
    bool number_integer(number_integer_t value) override { return put(ConvexValue::ofNumber(double(value))); }
    bool number_unsigned(number_unsigned_t value) override { return put(ConvexValue::ofNumber(double(value))); }
    bool number_float(number_float_t value, const string_t &) override
    {
        if (!std::isfinite(value)) // a literal past the double range
            throw DecodingError(DecodingError::Kind::typeMismatch, cannotDecode);
        return put(ConvexValue::ofNumber(value));
    }
    bool string(string_t &value) override { return put(ConvexValue::ofString(std::move(value))); }
    // JSON text has no binary values; the parser reports them only for its binary formats.
    bool binary(binary_t &) override { return false; }
    bool start_object(std::size_t) override
    {
        frames_.emplace_back();
        frames_.back().isObject = true;
        return true;
    }
    bool key(string_t &value) override
    {
        // The key waits in its object's frame until put() stores the value, even while nested
        // containers open and close above it.
        frames_.back().key = std::move(value);
        return true;
    }
    bool end_object() override
    {
        // The frame must be popped before put(), so that the finished container goes into its
        // parent and not into itself.
        Frame frame = std::move(frames_.back());
        frames_.pop_back();
        return put(objectValue(std::move(frame.object)));
    }
    bool start_array(std::size_t) override
    {
        frames_.emplace_back();
        return true;
    }
    bool end_array() override
    {
        Frame frame = std::move(frames_.back());
        frames_.pop_back();
        return put(ConvexValue::ofArray(std::move(frame.array)));
    }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &error) override
    {
        if (error.id == 406) // a number literal past the double range: JSON, but no value of ours
            throw DecodingError(DecodingError::Kind::typeMismatch, cannotDecode);
        // Throwing carries a syntax error out of sax_parse, so fromJSON() has no need to look at
        // the returned bool.
        throw DecodingError(DecodingError::Kind::dataCorrupted, error.what());
    }

private:
    struct Frame {
        bool isObject = false;
        std::string key;
        ConvexValue::Object object;
        ConvexValue::Array array;
    };

    // Decides whether a closed object is a tagged value. Tags are tried in the order below and the
    // first that decodes wins, with other members then dropped: {"$integer":"AQAAAAAAAAA="}
    // becomes the integer 1. A tag whose value is not a string, or not valid base64, does not
    // count, and the object stays an ordinary one.
    static ConvexValue objectValue(ConvexValue::Object members)
    {
        if (members.empty())
            return ConvexValue::ofObject({});
        auto tagPayload = [&members](const char *tag) -> std::optional<QByteArray> {
            auto found = members.find(tag);
            if (found == members.end() || !found->second.utf8())
                return std::nullopt;
            return strictBase64(*found->second.utf8());
        };
        if (auto bytes = tagPayload("$integer"))
            return ConvexValue::ofInteger(std::int64_t(littleEndianWord(*bytes)));
        // The bits are taken over as they are, which is how infinities, NaN and negative zero
        // arrive.
        if (auto bytes = tagPayload("$float"))
            return ConvexValue::ofNumber(std::bit_cast<double>(littleEndianWord(*bytes)));
        if (auto bytes = tagPayload("$bytes"))
            return ConvexValue::ofBytes(std::move(*bytes));
        return ConvexValue::ofObject(std::move(members));
    }

    bool put(ConvexValue value)
    {
        if (frames_.empty()) {
            root = std::move(value);
        } else if (Frame &top = frames_.back(); top.isObject) {
            // A repeated key replaces the earlier value: {"a":1,"a":2} keeps 2.
            top.object.insert_or_assign(std::move(top.key), std::move(value));
        } else {
            top.array.push_back(std::move(value));
        }
        return true;
    }

    // Open containers, innermost last; empty while the top-level value is read.
    std::vector<Frame> frames_;
};

void appendDouble(std::string &out, double value)
{
    if (std::isnan(value)) {
        out += "nan";
    } else if (std::isinf(value)) {
        // NaN and infinity are dealt with first, as the integer cast below is undefined for them.
        // The 1e15 bound keeps that cast in range and the digits exact: 3.0 prints as 3, while
        // 1e15 goes to to_chars and prints as 1e+15.
        out += value > 0 ? "inf" : "-inf";
    } else if (value == std::trunc(value) && std::fabs(value) < 1e15) {
        out += std::to_string(std::int64_t(value));
    } else {
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        out.append(buffer, result.ptr);
    }
}

void appendDescription(std::string &out, const ConvexValue &value)
{
    // The dereferences below rely on kind and payload agreeing, which the factory functions
    // ensure.
    switch (value.kind()) {
    case ConvexValue::Kind::Bool:
        out += *value.boolValue() ? "true" : "false";
        break;
    case ConvexValue::Kind::Number:
        if (value.isExactInteger())
            out += std::to_string(*value.intValue());
        else
            appendDouble(out, *value.numberValue());
        break;
    case ConvexValue::Kind::String:
        out += '"';
        // Text and keys are not escaped, so the result is for reading and is not JSON.
        out += *value.utf8();
        out += '"';
        break;
    case ConvexValue::Kind::Bytes:
        out += '<';
        // Only the length is shown: three bytes print as <3 bytes>.
        out += std::to_string(value.bytesValue()->size());
        out += " bytes>";
        break;
    case ConvexValue::Kind::Array: {
        out += '[';
        bool first = true;
        for (const auto &element : *value.arrayValue()) {
            if (!first)
                out += ", ";
            first = false;
            appendDescription(out, element);
        }
        out += ']';
        break;
    }
    case ConvexValue::Kind::Object: {
        out += '{';
        bool first = true;
        for (const auto &[key, member] : *value.objectValue()) {
            if (!first)
                out += ", ";
            first = false;
            out += '"';
            out += key;
            out += "\": ";
            appendDescription(out, member);
        }
        out += '}';
        break;
    }
    case ConvexValue::Kind::Null:
        out += "null";
        break;
    }
}

} // namespace

ConvexValue ConvexValue::fromJSON(std::string_view text)
{
    Builder builder;
    // The whole text must be one JSON value; anything but whitespace after it is a parse error.
    nlohmann::json::sax_parse(text, &builder);
    return std::move(builder.root);
}

std::optional<QString> ConvexValue::stringValue() const
{
    if (const std::string *text = utf8())
        return QString::fromStdString(*text);
    return std::nullopt;
}

// Points into this value, so it is valid only while the value lives and is not assigned to.
const std::string *ConvexValue::utf8() const noexcept { return std::get_if<std::string>(&payload_); }

std::optional<bool> ConvexValue::boolValue() const noexcept
{
    if (const bool *value = std::get_if<bool>(&payload_))
        return *value;
    return std::nullopt;
}

std::optional<double> ConvexValue::numberValue() const noexcept
{
    if (const double *value = std::get_if<double>(&payload_))
        return *value;
    // Integers beyond 2^53 in magnitude may be rounded here; intValue() returns them exactly.
    if (const std::int64_t *value = std::get_if<std::int64_t>(&payload_))
        return double(*value);
    return std::nullopt;
}

std::optional<std::int64_t> ConvexValue::intValue() const noexcept
{
    if (const std::int64_t *value = std::get_if<std::int64_t>(&payload_))
        return *value;
    // A double qualifies only when it is whole and in range: 3.0 gives 3, 3.5 gives nullopt. The
    // range must be checked before the cast, which is undefined outside it.
    if (const double *value = std::get_if<double>(&payload_)) {
        // -2^63 is exact as a double; 2^63 is the first value out of range.
        if (std::isfinite(*value) && *value == std::trunc(*value) && *value >= -9223372036854775808.0 &&
            *value < 9223372036854775808.0)
            return std::int64_t(*value);
    }
    return std::nullopt;
}

std::optional<QByteArray> ConvexValue::bytesValue() const
{
    if (const QByteArray *value = std::get_if<QByteArray>(&payload_))
        return *value;
    return std::nullopt;
}

const ConvexValue::Array *ConvexValue::arrayValue() const noexcept
{
    auto *value = std::get_if<std::shared_ptr<const Array>>(&payload_);
    // Null means the value is not an array; an empty array gives a pointer to an empty container.
    return value ? value->get() : nullptr;
}

const ConvexValue::Object *ConvexValue::objectValue() const noexcept
{
    auto *value = std::get_if<std::shared_ptr<const Object>>(&payload_);
    return value ? value->get() : nullptr;
}

// Null covers both a value that is not an object and a missing key. A member that holds JSON null
// is found, and gives a pointer to a Null value.
const ConvexValue *ConvexValue::operator[](std::string_view key) const
{
    const Object *members = objectValue();
    if (!members)
        return nullptr;
    auto found = members->find(std::string(key));
    return found == members->end() ? nullptr : &found->second;
}

const ConvexValue *ConvexValue::operator[](qsizetype index) const
{
    const Array *elements = arrayValue();
    // The negative test must come before the cast to size_t, which would turn -1 into a huge
    // index.
    if (!elements || index < 0 || std::size_t(index) >= elements->size())
        return nullptr;
    return &(*elements)[std::size_t(index)];
}

QVariant ConvexValue::anyValue() const
{
    switch (kind_) {
    case Kind::Bool:
        return *boolValue();
    case Kind::Number:
        // Exact integers stay integers in the QVariant. The cast names Qt's own 64-bit type, which
        // std::int64_t need not be on every platform.
        if (isExactInteger())
            return qint64(*intValue());
        return *numberValue();
    case Kind::String:
        return QString::fromStdString(*utf8());
    case Kind::Bytes:
        return *bytesValue();
    case Kind::Array: {
        QVariantList list;
        list.reserve(qsizetype(arrayValue()->size()));
        for (const auto &element : *arrayValue())
            list.push_back(element.anyValue());
        return list;
    }
    case Kind::Object: {
        QVariantMap map;
        for (const auto &[key, member] : *objectValue())
            map.insert(QString::fromStdString(key), member.anyValue());
        return map;
    }
    case Kind::Null:
        break;
    }
    // JSON null becomes a valid QVariant holding nullptr, distinct from a default-constructed,
    // invalid one.
    return QVariant::fromValue(nullptr);
}

std::string ConvexValue::description() const
{
    std::string out;
    appendDescription(out, *this);
    return out;
}

bool operator==(const ConvexValue &a, const ConvexValue &b)
{
    if (a.kind_ != b.kind_)
        return false;
    switch (a.kind_) {
    case ConvexValue::Kind::Number:
        // Compared as integers because as doubles 2^53 and 2^53 + 1 would be equal. Otherwise both
        // sides compare as doubles, so NaN does not equal itself.
        if (a.isExactInteger() && b.isExactInteger())
            return *a.intValue() == *b.intValue();
        return *a.numberValue() == *b.numberValue();
    case ConvexValue::Kind::String:
        // Canonically equivalent texts are equal.
        return *a.utf8() == *b.utf8() ||
               QString::fromStdString(*a.utf8()).normalized(QString::NormalizationForm_C) ==
                   QString::fromStdString(*b.utf8()).normalized(QString::NormalizationForm_C);
    case ConvexValue::Kind::Array:
        // Compares the elements, recursing through this operator; comparing payload_ would compare
        // the shared pointers' addresses.
        return *a.arrayValue() == *b.arrayValue();
    case ConvexValue::Kind::Object:
        return *a.objectValue() == *b.objectValue();
    default:
        // Null, Bool and Bytes remain, whose payloads compare by value.
        return a.payload_ == b.payload_;
    }
}

} // namespace vorn::DeployLink
