#pragma once

#include <QString>
#include <QStringView>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <optional>

namespace vorn {

// Reads the members of one JSON object with strict types, as the stored block texts are read:
// a required member that is missing or null, or any present member of the wrong type, marks
// the whole read failed; an optional member that is missing or null is absent. Callers read
// every member, then ask ok().
class JSONObjectReader {
public:
    using Json = nlohmann::ordered_json;

    // A reader over `json`; failed at once unless it is an object.
    explicit JSONObjectReader(const Json &json) : json_(json), ok_(json.is_object()) {}

    bool ok() const { return ok_; }
    void fail() { ok_ = false; }

    // The member when present and not null; otherwise null (and, when required, failed).
    const Json *member(const char *key, bool required)
    {
        if (!ok_)
            return nullptr;
        const auto found = json_.find(key);
        if (found == json_.end() || found->is_null()) {
            ok_ = ok_ && !required;
            return nullptr;
        }
        return &*found;
    }

    QString requiredString(const char *key) { return optionalString(key, true).value_or(QString()); }
    std::optional<QString> optionalString(const char *key, bool required = false)
    {
        const Json *found = member(key, required);
        if (!found)
            return std::nullopt;
        return stringOf(*found);
    }

    qint64 requiredInteger(const char *key) { return optionalInteger(key, true).value_or(0); }
    std::optional<qint64> optionalInteger(const char *key, bool required = false)
    {
        const Json *found = member(key, required);
        if (!found)
            return std::nullopt;
        return integerOf(*found);
    }

    std::optional<bool> optionalBoolean(const char *key)
    {
        const Json *found = member(key, false);
        if (!found)
            return std::nullopt;
        if (!found->is_boolean()) {
            fail();
            return std::nullopt;
        }
        return found->get<bool>();
    }

    double requiredNumber(const char *key)
    {
        const Json *found = member(key, true);
        if (!found)
            return 0;
        if (!found->is_number()) {
            fail();
            return 0;
        }
        return found->get<double>();
    }

    // A string's text; fails the read for anything else.
    std::optional<QString> stringOf(const Json &value)
    {
        if (!value.is_string()) {
            fail();
            return std::nullopt;
        }
        const auto &text = value.get_ref<const std::string &>();
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    }

    // A whole number within the signed 64-bit range (a number written with a fraction counts
    // when it has none); fails the read for anything else.
    std::optional<qint64> integerOf(const Json &value)
    {
        if (value.is_number_unsigned()) {
            const auto number = value.get<std::uint64_t>();
            if (number <= std::uint64_t(std::numeric_limits<qint64>::max()))
                return qint64(number);
        } else if (value.is_number_integer()) {
            return value.get<std::int64_t>();
        } else if (value.is_number_float()) {
            const double number = value.get<double>();
            if (std::trunc(number) == number && number >= -9223372036854775808.0 && number < 9223372036854775808.0)
                return qint64(number);
        }
        fail();
        return std::nullopt;
    }

    // The JSON object in `text`; none for empty text, text that is not JSON, or other JSON.
    static std::optional<Json> parseObject(QStringView text)
    {
        if (text.isEmpty())
            return std::nullopt;
        const QByteArray utf8 = text.toUtf8();
        Json json = Json::parse(utf8.constData(), utf8.constData() + utf8.size(), nullptr, false);
        if (json.is_discarded() || !json.is_object())
            return std::nullopt;
        return json;
    }

    // Compact JSON text; none when nlohmann refuses (it throws for text that is not UTF-8).
    static std::optional<QString> compactText(const Json &json)
    {
        try {
            const std::string text = json.dump();
            return QString::fromUtf8(text.data(), qsizetype(text.size()));
        } catch (const nlohmann::json::exception &) {
            return std::nullopt;
        }
    }

    static Json string(const QString &text) { return Json(text.toStdString()); }

private:
    const Json &json_;
    bool ok_;
};

} // namespace vorn
