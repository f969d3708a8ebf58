#include "Database/JSONDecoder.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace vorn {

namespace {

// Builds the value tree from SAX events with an explicit stack, so parsing itself never
// recurses. Each open container is the last element of `stack_`; object members are appended
// with an empty value under the key just seen and filled when the value arrives.
class TreeBuilder final : public nlohmann::json_sax<nlohmann::json> {
public:
    using Value = JSONDecoder::Value;

    bool null() override { return add(Value{nullptr}); }
    bool boolean(bool value) override { return add(Value{value}); }
    bool number_integer(number_integer_t value) override
    {
        return add(Value{static_cast<std::int64_t>(value)});
    }
    bool number_unsigned(number_unsigned_t value) override
    {
        return add(Value{static_cast<std::uint64_t>(value)});
    }
    bool number_float(number_float_t value, const string_t &) override { return add(Value{value}); }
    bool string(string_t &value) override { return add(Value{std::move(value)}); }
    bool binary(binary_t &) override { return false; }

    bool start_object(std::size_t) override { return open(Value{JSONDecoder::Object{}}); }
    bool key(string_t &value) override
    {
        std::get<JSONDecoder::Object>(stack_.back()->storage)
            .push_back(JSONDecoder::Pair{std::move(value), Value{}});
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(Value{JSONDecoder::Array{}}); }
    bool end_array() override { return close(); }

    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override
    {
        return false;
    }

    std::optional<Value> takeRoot() { return std::move(root_); }

private:
    // Places `value` where the innermost open container expects it; returns its new address.
    Value *place(Value &&value)
    {
        if (stack_.empty()) {
            root_ = std::move(value);
            return &*root_;
        }
        Value *container = stack_.back();
        if (auto *array = std::get_if<JSONDecoder::Array>(&container->storage)) {
            array->push_back(std::move(value));
            return &array->back();
        }
        auto &object = std::get<JSONDecoder::Object>(container->storage);
        object.back().value = std::move(value);
        return &object.back().value;
    }

    bool add(Value &&value)
    {
        place(std::move(value));
        return true;
    }

    // Addresses in `stack_` stay valid: only the innermost container grows, and an outer
    // container's element that holds an inner one is never moved while the inner one is open.
    bool open(Value &&container)
    {
        if (static_cast<int>(stack_.size()) >= JSONDecoder::maximumDepth)
            return false;
        stack_.push_back(place(std::move(container)));
        return true;
    }

    bool close()
    {
        stack_.pop_back();
        return true;
    }

    std::vector<Value *> stack_;
    std::optional<Value> root_;
};

} // namespace

JSONDecoder::JSONDecoder(QByteArray data) : data_(std::move(data))
{
    parseJSON();
}

void JSONDecoder::parseJSON()
{
    const char *begin = data_.constData();
    if (begin == nullptr) {
        error_.emplace(DecodingError::Kind::dataCorrupted, couldNotAccessDataBuffer);
        return;
    }
    TreeBuilder builder;
    // Strict: the whole input is one value, comments are refused; the lexer rejects trailing
    // commas, NaN and Infinity literals and ill-formed UTF-8.
    const bool parsed = nlohmann::json::sax_parse(begin, begin + data_.size(), &builder,
                                                  nlohmann::json::input_format_t::json,
                                                  /*strict=*/true, /*ignore_comments=*/false);
    if (!parsed) {
        error_.emplace(DecodingError::Kind::dataCorrupted, failedToParseJSON);
        return;
    }
    parsedResult_ = builder.takeRoot();
    if (!parsedResult_)
        error_.emplace(DecodingError::Kind::dataCorrupted, failedToGetRootValue);
}

const JSONDecoder::Object &JSONDecoder::jsonKeyValuePairs() const
{
    if (error_)
        throw *error_;
    if (const auto *object = std::get_if<Object>(&parsedResult_->storage))
        return *object;
    throw DecodingError(DecodingError::Kind::dataCorrupted, rootIsNotAJSONObject);
}

} // namespace vorn
