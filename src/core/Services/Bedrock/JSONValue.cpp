#include "Services/Bedrock/JSONValue.h"

#include "Database/DecodingError.h"

#include <QHashFunctions>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace vorn {

namespace {

// Whole numbers of the signed 64-bit range read as int, whatever their written form.
JSONValue number(double value)
{
    constexpr double lowest = -9223372036854775808.0; // -2^63, exact
    if (std::isfinite(value) && value >= lowest && value < -lowest && std::trunc(value) == value)
        return JSONValue(static_cast<qint64>(value));
    return JSONValue(value);
}

// Builds the value straight from the parser's events: containers under construction sit on a
// stack, each closed one becomes a member or element of the one below.
class Builder final : public nlohmann::json_sax<nlohmann::json> {
public:
    std::optional<JSONValue> root;
    std::optional<std::string> failure;
    bool tooDeep = false;

    bool null() override { return add(JSONValue()); }
    bool boolean(bool value) override { return add(JSONValue(value)); }
    bool number_integer(number_integer_t value) override { return add(JSONValue(qint64(value))); }
    bool number_unsigned(number_unsigned_t value) override
    {
        if (value <= number_unsigned_t(std::numeric_limits<qint64>::max()))
            return add(JSONValue(qint64(value)));
        return add(JSONValue(double(value)));
    }
    bool number_float(number_float_t value, const string_t &) override { return add(number(value)); }
    bool string(string_t &value) override { return add(JSONValue(QString::fromStdString(value))); }
    bool binary(binary_t &) override
    {
        failure = "Unsupported JSON value";
        return false;
    }
    bool start_object(std::size_t) override
    {
        if (tooDeepToOpen())
            return false;
        stack_.push_back({JSONValue::Object(), {}, true, {}});
        return true;
    }
    bool key(string_t &value) override
    {
        stack_.back().key = QString::fromStdString(value);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override
    {
        if (tooDeepToOpen())
            return false;
        stack_.push_back({{}, JSONValue::Array(), false, {}});
        return true;
    }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override
    {
        failure = "The given data was not valid JSON.";
        return false;
    }

private:
    bool tooDeepToOpen()
    {
        if (stack_.size() < JSONValue::maximumDepth)
            return false;
        failure = "The JSON nests deeper than " + std::to_string(JSONValue::maximumDepth) + " levels.";
        tooDeep = true;
        return true;
    }

    struct Open {
        JSONValue::Object object;
        JSONValue::Array array;
        bool isObject;
        QString key;
    };

    bool add(JSONValue value)
    {
        if (stack_.empty()) {
            root = std::move(value);
        } else if (stack_.back().isObject) {
            // A repeated key keeps its last value, as a map-based reader does.
            stack_.back().object.insert_or_assign(std::move(stack_.back().key), std::move(value));
        } else {
            stack_.back().array.push_back(std::move(value));
        }
        return true;
    }
    bool close()
    {
        Open open = std::move(stack_.back());
        stack_.pop_back();
        return open.isObject ? add(JSONValue(std::move(open.object))) : add(JSONValue(std::move(open.array)));
    }

    std::vector<Open> stack_;
};

} // namespace

const JSONValue::Array *JSONValue::arrayValue() const
{
    const auto *array = std::get_if<std::shared_ptr<const Array>>(&storage_);
    return array ? array->get() : nullptr;
}

const JSONValue::Object *JSONValue::objectValue() const
{
    const auto *object = std::get_if<std::shared_ptr<const Object>>(&storage_);
    return object ? object->get() : nullptr;
}

JSONValue JSONValue::parse(QByteArrayView json)
{
    Builder builder;
    const char *begin = json.data();
    const bool parsed = nlohmann::json::sax_parse(begin, begin + json.size(), &builder);
    if (builder.tooDeep)
        throw JSONDepthError(DecodingError::Kind::dataCorrupted, *builder.failure);
    if (!parsed || !builder.root)
        throw DecodingError(DecodingError::Kind::dataCorrupted,
                            builder.failure.value_or("The given data was not valid JSON."));
    return std::move(*builder.root);
}

nlohmann::ordered_json JSONValue::toJSON() const
{
    switch (kind()) {
    case Kind::null:
        return nullptr;
    case Kind::boolean:
        return *boolValue();
    case Kind::integer:
        return *intValue();
    case Kind::real:
        return *doubleValue();
    case Kind::string:
        return stringValue()->toStdString();
    case Kind::array: {
        auto json = nlohmann::ordered_json::array();
        for (const JSONValue &element : *arrayValue())
            json.push_back(element.toJSON());
        return json;
    }
    case Kind::object: {
        auto json = nlohmann::ordered_json::object();
        for (const auto &[key, member] : *objectValue())
            json[key.toStdString()] = member.toJSON();
        return json;
    }
    }
    return nullptr;
}

QVariant JSONValue::toSendable() const
{
    switch (kind()) {
    case Kind::null:
        return QVariant::fromValue(nullptr);
    case Kind::boolean:
        return QVariant(*boolValue());
    case Kind::integer:
        return QVariant(*intValue());
    case Kind::real:
        return QVariant(*doubleValue());
    case Kind::string:
        return QVariant(*stringValue());
    case Kind::array: {
        QVariantList list;
        list.reserve(qsizetype(arrayValue()->size()));
        for (const JSONValue &element : *arrayValue())
            list.append(element.toSendable());
        return list;
    }
    case Kind::object: {
        QVariantMap map;
        for (const auto &[key, member] : *objectValue())
            map.insert(key, member.toSendable());
        return map;
    }
    }
    return {};
}

bool operator==(const JSONValue &a, const JSONValue &b)
{
    if (a.kind() != b.kind())
        return false;
    switch (a.kind()) {
    case JSONValue::Kind::array:
        return *a.arrayValue() == *b.arrayValue();
    case JSONValue::Kind::object:
        return *a.objectValue() == *b.objectValue();
    default:
        return a.storage_ == b.storage_;
    }
}

size_t qHash(const JSONValue &value, size_t seed)
{
    seed = qHashMulti(seed, int(value.kind()));
    switch (value.kind()) {
    case JSONValue::Kind::null:
        return seed;
    case JSONValue::Kind::boolean:
        return ::qHash(int(*value.boolValue()), seed);
    case JSONValue::Kind::integer:
        return ::qHash(*value.intValue(), seed);
    case JSONValue::Kind::real:
        // 0.0 and -0.0 compare equal, so they must hash alike.
        return ::qHash(*value.doubleValue() == 0.0 ? 0.0 : *value.doubleValue(), seed);
    case JSONValue::Kind::string:
        return ::qHash(*value.stringValue(), seed);
    case JSONValue::Kind::array:
        for (const JSONValue &element : *value.arrayValue())
            seed = qHash(element, seed);
        return seed;
    case JSONValue::Kind::object:
        // Sorted by key, so equal maps hash alike whatever order they were built in.
        for (const auto &[key, member] : *value.objectValue())
            seed = qHash(member, ::qHash(key, seed));
        return seed;
    }
    return seed;
}

} // namespace vorn
