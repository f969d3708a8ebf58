/*
 * Implements one tagged value for a database cell, with its conversions to and from QVariant, its
 * display text, equality, hashing and JSON, plus a record identifier that pairs a column name with
 * such a value. Factories set the kind and the payload together, and the accessors read the
 * payload back with a neutral result when the type does not fit. Arrays and objects hold further
 * values, so conversion, display, comparison, hashing and coding recurse. Equality and hashing
 * have to change together, because equal values must hash alike. Unconvertible input gives nullopt
 * from a QVariant but throws DecodingError from JSON.
 */
#include "Database/DatabaseValue.h"

#include "Database/DecimalNumber.h"
#include "Database/DecodingError.h"
#include "Database/UnicodeText.h"
#include "Utilities/ShortestDouble.h"

#include <QDateTime>
#include <QSequentialIterable>
#include <QStringList>
#include <QTimeZone>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

namespace vorn {

namespace {

// The seed is shifted into the sum, so order counts: mixing in 1 and then 2 generally differs from
// 2 and then 1. Unsigned arithmetic wraps, so no input overflows.
constexpr size_t hashCombine(size_t seed, size_t value) noexcept
{
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// The hashing rule's case numbers, which differ from the declaration order.
constexpr size_t caseNumber(DatabaseValue::Kind kind) noexcept
{
    using Kind = DatabaseValue::Kind;
    // The number is mixed in before the payload, so Int 1 and Int64 1, which compare unequal,
    // continue from different seeds.
    switch (kind) {
    case Kind::Null: return 0;
    case Kind::Bool: return 1;
    case Kind::Int: return 2;
    case Kind::Int64: return 3;
    case Kind::Double: return 4;
    case Kind::String: return 5;
    case Kind::Date: return 6;
    case Kind::Data: return 7;
    case Kind::Uuid: return 8;
    case Kind::DecimalString: return 9;
    case Kind::ObjectID: return 10;
    case Kind::Array: return 11;
    case Kind::Object: return 12;
    }
    return 0;
}

// Both zeros hash alike because they compare equal.
size_t doubleHash(double value) noexcept
{
    // The hash is taken from the bits, and -0.0 differs from 0.0 in the sign bit, so both are
    // replaced by one zero first.
    const double canonical = value == 0.0 ? 0.0 : value;
    return ::qHash(std::bit_cast<quint64>(canonical));
}

// These names are the JSON keys that encode writes and kindFromCaseName reads. After a rename,
// JSON written with the old name no longer decodes.
const char *caseName(DatabaseValue::Kind kind) noexcept
{
    using Kind = DatabaseValue::Kind;
    switch (kind) {
    case Kind::Bool: return "bool";
    case Kind::Int: return "int";
    case Kind::Int64: return "int64";
    case Kind::Double: return "double";
    case Kind::String: return "string";
    case Kind::Date: return "date";
    case Kind::Data: return "data";
    case Kind::Uuid: return "uuid";
    case Kind::DecimalString: return "decimalString";
    case Kind::ObjectID: return "objectID";
    case Kind::Array: return "array";
    case Kind::Object: return "object";
    case Kind::Null: return "null";
    }
    return "null";
}

std::optional<DatabaseValue::Kind> kindFromCaseName(std::string_view name) noexcept
{
    using Kind = DatabaseValue::Kind;
    // The list has to name every kind. One left out would still be written by encode but skipped
    // as an unknown key by decode.
    for (Kind kind : {Kind::Bool, Kind::Int, Kind::Int64, Kind::Double, Kind::String, Kind::Date,
                      Kind::Data, Kind::Uuid, Kind::DecimalString, Kind::ObjectID, Kind::Array,
                      Kind::Object, Kind::Null}) {
        if (name == caseName(kind))
            return kind;
    }
    return std::nullopt;
}

// QUuid writes lower-case digits; upper-casing them here gives display, stringValue and JSON the
// same form.
QString canonicalUuidText(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

// The display form of a double: the shortest round-trip text, "inf", "-inf" and "nan".
QString formatDouble(double value)
{
    return shortestDoubleText(value);
}

QString formatDate(DatabaseDate date)
{
    const double seconds = date.secondsSinceReferenceDate;
    // Checked before the cast below, which is undefined for NaN, infinity and values past qint64.
    // Such a date shows as an empty text.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 9.0e12)
        return QString();
    // Fractional seconds are not shown: the second the instant falls in.
    const auto wholeSeconds = static_cast<qint64>(std::floor(seconds));
    // Rounding down matters before the reference date: -0.5 becomes -1 and shows 2000-12-31
    // 23:59:59 +0000, where truncation would show the first second of 2001.
    const QDateTime dateTime = QDateTime::fromSecsSinceEpoch(
        wholeSeconds + static_cast<qint64>(DatabaseDate::unixEpochOffset), QTimeZone::utc());
    return dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1String(" +0000");
}

// QChar::isDigit would also accept digits of other scripts, which from_chars cannot read.
bool isAsciiDigit(char16_t c) noexcept
{
    return c >= u'0' && c <= u'9';
}

// A whole text that is a decimal floating-point number: optional sign, digits with an
// optional fraction, optional exponent; no white space, no hexadecimal, infinity or NaN.
std::optional<double> parseDecimalDouble(QStringView text)
{
    // The scan checks the grammar itself, leaves the value to from_chars and counts digits on the
    // way for the out-of-range case. "12.50" and "-3e2" pass; "1e", "0x10" and " 1" do not.
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // from_chars takes no leading plus, so the conversion starts after the sign, and the sign is
    // applied at the very end.
    const qsizetype mantissaStart = i;
    qsizetype integerDigits = 0;
    qsizetype leadingZeros = 0;
    bool seenNonZero = false;
    // Only zeros before the first other digit count as leading: "0012" has four integer digits
    // with two leading zeros, and "100" has none.
    while (i < n && isAsciiDigit(text[i].unicode())) {
        if (text[i] != u'0')
            seenNonZero = true;
        else if (!seenNonZero)
            ++leadingZeros;
        ++integerDigits;
        ++i;
    }
    qsizetype fractionDigits = 0;
    qsizetype fractionLeadingZeros = 0;
    if (i < n && text[i] == u'.') {
        ++i;
        // seenNonZero carries over from the integer part, so 1.05 counts no leading fraction zeros
        // while 0.05 counts one.
        while (i < n && isAsciiDigit(text[i].unicode())) {
            if (text[i] != u'0')
                seenNonZero = true;
            else if (!seenNonZero)
                ++fractionLeadingZeros;
            ++fractionDigits;
            ++i;
        }
    }
    // "5." and ".5" are accepted, but a lone point or sign has no digit at all.
    if (integerDigits == 0 && fractionDigits == 0)
        return std::nullopt;
    long long exponent = 0;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool exponentNegative = false;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) {
            exponentNegative = text[i] == u'-';
            ++i;
        }
        const qsizetype exponentStart = i;
        while (i < n && isAsciiDigit(text[i].unicode())) {
            // Adding digits stops once the exponent reaches 1,000,000,000, so it stays below ten
            // billion and cannot overflow. Further digits are still consumed, because the text as
            // a whole has to match.
            if (exponent < 1'000'000'000)
                exponent = exponent * 10 + (text[i].unicode() - u'0');
            ++i;
        }
        if (i == exponentStart)
            return std::nullopt;
        if (exponentNegative)
            exponent = -exponent;
    }
    // Anything left over, a trailing space included, refuses the whole text.
    if (i != n)
        return std::nullopt;

    const std::string ascii = text.sliced(mantissaStart).toLatin1().toStdString();
    double value = 0.0;
    const auto [end, error] =
        std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Past the binary64 range: overflow reads as infinity, underflow as zero, as a
        // correctly rounding reader gives.
        const long long magnitude = integerDigits > leadingZeros
                                        ? (integerDigits - leadingZeros) + exponent
                                        : exponent - fractionLeadingZeros;
        // The magnitude is the decimal position of the first significant digit. For 1e400 it is 1
        // + 400 = 401, which gives infinity; for 0.001e-400 it is -400 - 2 = -402, which gives
        // zero.
        value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (error != std::errc() || end != ascii.data() + ascii.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

// Looks keys up exactly first and builds a map of normalized keys only when one is not found, so
// the usual comparison needs no extra memory.
bool objectsEqual(const DatabaseValue::Object &a, const DatabaseValue::Object &b)
{
    if (a.size() != b.size())
        return false;
    bool needsCanonicalKeys = false;
    for (auto it = a.constBegin(); it != a.constEnd(); ++it) {
        const auto other = b.constFind(it.key());
        if (other == b.constEnd()) {
            // This is not a mismatch yet: one side may hold é as U+00E9 and the other as e
            // followed by U+0301. The second pass starts again from the first member.
            needsCanonicalKeys = true;
            break;
        }
        if (!(it.value() == other.value()))
            return false;
    }
    if (!needsCanonicalKeys)
        return true;
    // Keys in another Unicode composition name the same member.
    QHash<QString, const DatabaseValue *> canonical;
    // The map holds pointers to the values in b, not copies; b is constant here and outlives them.
    canonical.reserve(b.size());
    for (auto it = b.constBegin(); it != b.constEnd(); ++it)
        canonical.insert(it.key().normalized(QString::NormalizationForm_C), &it.value());
    // Two keys of b that normalize to the same text collapse into one entry, and the sizes then
    // differ.
    if (canonical.size() != a.size())
        return false;
    for (auto it = a.constBegin(); it != a.constEnd(); ++it) {
        const auto other =
            canonical.constFind(it.key().normalized(QString::NormalizationForm_C));
        if (other == canonical.constEnd() || !(it.value() == *other.value()))
            return false;
    }
    return true;
}

// One element without a conversion fails the whole list, so a caller is not handed a shortened
// array.
std::optional<DatabaseValue> arrayFromUntyped(const QVariantList &list)
{
    DatabaseValue::Array elements;
    elements.reserve(list.size());
    for (const QVariant &element : list) {
        auto converted = DatabaseValue::fromUntyped(element);
        if (!converted)
            return std::nullopt;
        elements.append(std::move(*converted));
    }
    return DatabaseValue::ofArray(std::move(elements));
}

// Serves both QVariantMap and QVariantHash. As with lists, one member without a conversion fails
// the whole object.
template <typename Map>
std::optional<DatabaseValue> objectFromUntyped(const Map &map)
{
    DatabaseValue::Object members;
    members.reserve(map.size());
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        auto converted = DatabaseValue::fromUntyped(it.value());
        if (!converted)
            return std::nullopt;
        members.insert(it.key(), std::move(*converted));
    }
    return DatabaseValue::ofObject(std::move(members));
}

// Integer payloads are signed, so a number above 9223372036854775807 is refused instead of
// wrapping to a negative one.
std::optional<DatabaseValue> unsignedFromUntyped(quint64 value)
{
    if (value > static_cast<quint64>(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return DatabaseValue::ofInt64(static_cast<qint64>(value));
}

// JSON coding -------------------------------------------------------------------------------

template <typename Json>
Json encode(const DatabaseValue &value);

// Produces what goes under "_0". Int and Int64 give the same sort of JSON number, and the three
// text kinds the same sort of string, so only the case name added by encode tells them apart on
// reading.
template <typename Json>
Json encodePayload(const DatabaseValue &value)
{
    using Kind = DatabaseValue::Kind;
    switch (value.kind()) {
    case Kind::Bool: return Json(value.asBool());
    case Kind::Int:
    case Kind::Int64: return Json(static_cast<std::int64_t>(value.asInteger()));
    case Kind::Double: return Json(value.asDouble());
    case Kind::String:
    case Kind::DecimalString:
    case Kind::ObjectID: return Json(value.asText().toStdString());
    // Written as seconds since the reference date, not as a formatted date, so fractions below a
    // millisecond are kept.
    case Kind::Date: return Json(value.asDate().secondsSinceReferenceDate);
    case Kind::Data: return Json(value.asData().toBase64().toStdString());
    case Kind::Uuid: return Json(canonicalUuidText(value.asUuid()).toStdString());
    case Kind::Array: {
        Json array = Json::array();
        for (const DatabaseValue &element : value.asArray())
            array.push_back(encode<Json>(element));
        return array;
    }
    case Kind::Object: {
        // Members in code-point order so that the text is the same from run to run.
        const DatabaseValue::Object &members = value.asObject();
        QStringList keys = members.keys();
        // Plain QString ordering compares UTF-16 units and would put U+1F600, stored as D83D DE00,
        // ahead of U+FF01.
        std::sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) {
            return UnicodeText::codePointLess(a, b);
        });
        // ordered_json keeps the order of insertion, which is why sorting the keys first has an
        // effect; nlohmann::json orders its keys itself.
        Json object = Json::object();
        for (const QString &key : keys)
            object[key.toStdString()] = encode<Json>(members.value(key));
        return object;
    }
    case Kind::Null: break;
    }
    // encode does not ask for the payload of a null, so this only completes the function.
    return Json::object();
}

// Wraps the payload under its case name: Int 5 becomes {"int":{"_0":5}} and a null becomes
// {"null":{}}. Elements and members are wrapped the same way, so nested values keep their kinds
// too.
template <typename Json>
Json encode(const DatabaseValue &value)
{
    Json container = Json::object();
    if (value.kind() != DatabaseValue::Kind::Null)
        container["_0"] = encodePayload<Json>(value);
    Json json = Json::object();
    json[caseName(value.kind())] = std::move(container);
    return json;
}

// Serves messages such as "found an array instead" or "found a string instead"; null stands
// without an article.
std::string withArticle(const char *typeName)
{
    const std::string name(typeName);
    if (name == "null")
        return name;
    const bool vowel =
        !name.empty() && std::string_view("aeiou").find(name[0]) != std::string_view::npos;
    return (vowel ? "an " : "a ") + name;
}

// Does not return, which lets callers read the value right after their type check without an else
// branch.
template <typename Json>
[[noreturn]] void throwTypeMismatch(const char *expected, const Json &found)
{
    throw DecodingError(DecodingError::Kind::typeMismatch,
                        std::string("Expected to decode ") + expected + " but found "
                            + withArticle(found.type_name()) + " instead.");
}

// Returns a reference into the object, which has to outlive the use of the result. Callers check
// is_object first, since find on another JSON type reports no match and the error would then speak
// of a missing key.
template <typename Json>
const Json &requireMember(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end())
        throw DecodingError(DecodingError::Kind::keyNotFound,
                            std::string("No value associated with key \"") + key + "\".");
    return *it;
}

template <typename Json>
QString decodeString(const Json &json)
{
    if (!json.is_string())
        throwTypeMismatch("String", json);
    // get_ref reads the stored UTF-8 string in place, so the conversion to QString is the only
    // copy.
    return QString::fromStdString(json.template get_ref<const std::string &>());
}

// Takes a JSON number that is exactly a qint64, however it is written: 3 and 3.0 both give 3. A
// fraction such as 3.5 or a number out of range is corrupted data, while something other than a
// number is a type mismatch.
template <typename Json>
qint64 decodeInteger(const Json &json)
{
    // Asked first because is_number_integer is true for unsigned numbers as well, and the parser
    // stores non-negative integers as unsigned. A value above the qint64 maximum falls through to
    // the throw at the end.
    if (json.is_number_unsigned()) {
        const auto value = json.template get<std::uint64_t>();
        if (value <= static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return static_cast<qint64>(value);
    } else if (json.is_number_integer()) {
        return json.template get<std::int64_t>();
    } else if (json.is_number_float()) {
        const double value = json.template get<double>();
        // The upper bound is exclusive: 2 to the power 63 is a valid double but one more than the
        // largest qint64, whereas its negative fits. NaN fails the first comparison, because it
        // does not equal itself.
        if (std::trunc(value) == value && value >= -9223372036854775808.0
            && value < 9223372036854775808.0)
            return static_cast<qint64>(value);
    } else {
        throwTypeMismatch("Int", json);
    }
    throw DecodingError(DecodingError::Kind::dataCorrupted,
                        "Parsed JSON number <" + json.dump() + "> does not fit in Int.");
}

template <typename Json>
double decodeDouble(const Json &json)
{
    // Integers pass as well, so a double written as 2 reads back as 2.0.
    if (!json.is_number())
        throwTypeMismatch("Double", json);
    return json.template get<double>();
}

// Accepts hexadecimal digits of either letter case in groups of 8, 4, 4, 4 and 12, joined by
// hyphens and without braces.
bool isCanonicalUuidShape(QStringView text)
{
    if (text.size() != 36)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool hyphenPosition = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = isAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (hyphenPosition ? c != u'-' : !hex)
            return false;
    }
    return true;
}

// Reverses encode: finds the one member whose key is a case name, then reads "_0" inside it as
// that kind demands, so {"int":{"_0":5}} gives Int 5. Members with other keys are ignored. A
// mismatch at any depth throws, and no partial value comes back.
template <typename Json>
DatabaseValue decode(const Json &json)
{
    using Kind = DatabaseValue::Kind;
    if (!json.is_object())
        throwTypeMismatch("Dictionary", json);
    std::optional<Kind> kind;
    const Json *container = nullptr;
    for (auto it = json.begin(); it != json.end(); ++it) {
        const auto memberKind = kindFromCaseName(it.key());
        if (!memberKind)
            continue;
        // A second case name is refused, because nothing would say which of the two holds.
        if (kind)
            throw DecodingError(DecodingError::Kind::typeMismatch,
                                "Invalid number of keys found, expected one.");
        kind = memberKind;
        container = &it.value();
    }
    if (!kind)
        throw DecodingError(DecodingError::Kind::typeMismatch,
                            "Invalid number of keys found, expected one.");
    if (!container->is_object())
        throwTypeMismatch("Dictionary", *container);
    // Tested after the container's type, so a null still needs an object beside its name, but the
    // members of that object are not read.
    if (*kind == Kind::Null)
        return DatabaseValue::null();

    const Json &payload = requireMember(*container, "_0");
    switch (*kind) {
    case Kind::Bool:
        if (!payload.is_boolean())
            throwTypeMismatch("Bool", payload);
        return DatabaseValue::ofBool(payload.template get<bool>());
    case Kind::Int: return DatabaseValue::ofInt(decodeInteger(payload));
    case Kind::Int64: return DatabaseValue::ofInt64(decodeInteger(payload));
    case Kind::Double: return DatabaseValue::ofDouble(decodeDouble(payload));
    case Kind::String: return DatabaseValue::ofString(decodeString(payload));
    case Kind::DecimalString: return DatabaseValue::ofDecimalString(decodeString(payload));
    case Kind::ObjectID: return DatabaseValue::ofObjectID(decodeString(payload));
    case Kind::Date: return DatabaseValue::ofDate(DatabaseDate{decodeDouble(payload)});
    case Kind::Data: {
        const QString text = decodeString(payload);
        // The abort option turns a stray character into an error; by default Qt would skip it and
        // return different bytes.
        auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            throw DecodingError(DecodingError::Kind::dataCorrupted,
                                "Encountered Data is not valid Base64.");
        return DatabaseValue::ofData(std::move(*decoded));
    }
    case Kind::Uuid: {
        const QString text = decodeString(payload);
        // QUuid::fromString also takes braces and answers unreadable text with a null UUID instead
        // of an error, so the shape is checked first.
        if (!isCanonicalUuidShape(text))
            throw DecodingError(DecodingError::Kind::dataCorrupted,
                                "Attempted to decode UUID from invalid UUID string.");
        return DatabaseValue::ofUuid(QUuid::fromString(text));
    }
    case Kind::Array: {
        if (!payload.is_array())
            throwTypeMismatch("Array", payload);
        DatabaseValue::Array elements;
        elements.reserve(static_cast<qsizetype>(payload.size()));
        for (const Json &element : payload)
            elements.append(decode(element));
        return DatabaseValue::ofArray(std::move(elements));
    }
    case Kind::Object: {
        if (!payload.is_object())
            throwTypeMismatch("Dictionary", payload);
        DatabaseValue::Object members;
        members.reserve(static_cast<qsizetype>(payload.size()));
        for (auto it = payload.begin(); it != payload.end(); ++it)
            members.insert(QString::fromStdString(it.key()), decode(it.value()));
        return DatabaseValue::ofObject(std::move(members));
    }
    case Kind::Null: break;
    }
    // A null has already returned before the switch, so control does not get here for it.
    return DatabaseValue::null();
}

// Column id with Int 5 gives {"columnName":"id","value":{"int":{"_0":5}}}; the value keeps its
// tagged form so that its kind survives.
template <typename Json>
Json encodeRecordID(const DatabaseRecordID &id)
{
    Json json = Json::object();
    json["columnName"] = id.columnName.toStdString();
    json["value"] = encode<Json>(id.value);
    return json;
}

template <typename Json>
DatabaseRecordID decodeRecordID(const Json &json)
{
    if (!json.is_object())
        throwTypeMismatch("Dictionary", json);
    // Read before the value, so when both members are missing the error names columnName.
    QString columnName = decodeString(requireMember(json, "columnName"));
    return DatabaseRecordID{std::move(columnName), decode(requireMember(json, "value"))};
}

} // namespace

// Construction --------------------------------------------------------------------------------

DatabaseValue::DatabaseValue() noexcept : kind_(Kind::Null) {}

// Kind and payload have to agree, since the kind chooses the accessor and each accessor looks for
// one payload type. Int and Int64 share a payload type, as do String, DecimalString and ObjectID.
DatabaseValue::DatabaseValue(Kind kind, Payload payload) noexcept
    : kind_(kind), payload_(std::move(payload))
{
}

DatabaseValue DatabaseValue::null() noexcept
{
    return DatabaseValue();
}

DatabaseValue DatabaseValue::ofBool(bool value) noexcept
{
    return DatabaseValue(Kind::Bool, value);
}

DatabaseValue DatabaseValue::ofInt(qint64 value) noexcept
{
    return DatabaseValue(Kind::Int, value);
}

// Holds the same payload as ofInt; the kind alone makes the two unequal and gives them different
// JSON names.
DatabaseValue DatabaseValue::ofInt64(qint64 value) noexcept
{
    return DatabaseValue(Kind::Int64, value);
}

DatabaseValue DatabaseValue::ofDouble(double value) noexcept
{
    return DatabaseValue(Kind::Double, value);
}

DatabaseValue DatabaseValue::ofString(QString value) noexcept
{
    return DatabaseValue(Kind::String, std::move(value));
}

DatabaseValue DatabaseValue::ofDate(DatabaseDate value) noexcept
{
    return DatabaseValue(Kind::Date, value);
}

DatabaseValue DatabaseValue::ofData(QByteArray value) noexcept
{
    return DatabaseValue(Kind::Data, std::move(value));
}

DatabaseValue DatabaseValue::ofUuid(const QUuid &value) noexcept
{
    return DatabaseValue(Kind::Uuid, value);
}

// The text is stored as given, with no check that it is a number; doubleValue finds that out when
// asked.
DatabaseValue DatabaseValue::ofDecimalString(QString value) noexcept
{
    return DatabaseValue(Kind::DecimalString, std::move(value));
}

DatabaseValue DatabaseValue::ofObjectID(QString value) noexcept
{
    return DatabaseValue(Kind::ObjectID, std::move(value));
}

// Moves the elements into shared constant storage: copies of the value share one list, and no
// holder can change it under the others. The allocation may throw, so this is not noexcept like
// the simpler factories.
DatabaseValue DatabaseValue::ofArray(Array value)
{
    return DatabaseValue(Kind::Array, std::make_shared<const Array>(std::move(value)));
}

// Shared and constant like an array's elements, so changing a member means building a new object
// value.
DatabaseValue DatabaseValue::ofObject(Object value)
{
    return DatabaseValue(Kind::Object, std::make_shared<const Object>(std::move(value)));
}

// Payload access ------------------------------------------------------------------------------

bool DatabaseValue::asBool() const noexcept
{
    // Another payload type reads as false, so a caller that has to tell false from "not a boolean"
    // looks at the kind first.
    const bool *value = std::get_if<bool>(&payload_);
    return value && *value;
}

qint64 DatabaseValue::asInteger() const noexcept
{
    // Serves Int and Int64. A stored double is not converted: Double 2.5 gives 0 here.
    const qint64 *value = std::get_if<qint64>(&payload_);
    return value ? *value : 0;
}

double DatabaseValue::asDouble() const noexcept
{
    const double *value = std::get_if<double>(&payload_);
    return value ? *value : 0.0;
}

const QString &DatabaseValue::asText() const noexcept
{
    // The static string gives the reference a target when the payload is not text. Otherwise the
    // reference points into this value and must not outlive it.
    static const QString empty;
    const QString *value = std::get_if<QString>(&payload_);
    return value ? *value : empty;
}

DatabaseDate DatabaseValue::asDate() const noexcept
{
    // Another kind gives the reference date itself, which looks like a real instant, so the kind
    // has to be checked first.
    const DatabaseDate *value = std::get_if<DatabaseDate>(&payload_);
    return value ? *value : DatabaseDate{};
}

const QByteArray &DatabaseValue::asData() const noexcept
{
    static const QByteArray empty;
    const QByteArray *value = std::get_if<QByteArray>(&payload_);
    return value ? *value : empty;
}

QUuid DatabaseValue::asUuid() const noexcept
{
    const QUuid *value = std::get_if<QUuid>(&payload_);
    return value ? *value : QUuid();
}

const DatabaseValue::Array &DatabaseValue::asArray() const noexcept
{
    // With the static empty array, callers can loop over a value of another kind and simply get no
    // elements.
    static const Array empty;
    const auto *value = std::get_if<std::shared_ptr<const Array>>(&payload_);
    return value ? **value : empty;
}

const DatabaseValue::Object &DatabaseValue::asObject() const noexcept
{
    static const Object empty;
    const auto *value = std::get_if<std::shared_ptr<const Object>>(&payload_);
    return value ? **value : empty;
}

// Untyped values ------------------------------------------------------------------------------

std::optional<DatabaseValue> DatabaseValue::fromUntyped(const QVariant &value)
{
    // An invalid QVariant is the null value; nullopt is kept for types and contents that have no
    // conversion.
    if (!value.isValid())
        return null();
    const QMetaType type = value.metaType();
    // The stored type decides, not what QVariant could convert it to, so the text "5" becomes a
    // String and not a number.
    switch (type.id()) {
    case QMetaType::Nullptr: return null();
    case QMetaType::Bool: return ofBool(value.toBool());
    // long gives Int and long long gives Int64, the same pairing that anyValue uses in the other
    // direction.
    case QMetaType::Long: return ofInt(value.value<long>());
    case QMetaType::LongLong: return ofInt64(value.value<qlonglong>());
    // int gives Int64 while the narrower signed types give Int. The difference is visible to
    // callers, because Int 1 and Int64 1 are unequal.
    case QMetaType::Int: return ofInt64(value.value<int>());
    case QMetaType::Short: return ofInt(value.value<short>());
    case QMetaType::SChar: return ofInt(value.value<signed char>());
    case QMetaType::Char:
        // Whether char is signed depends on the platform; each branch keeps the number that the
        // char holds there.
        if constexpr (std::is_signed_v<char>)
            return ofInt(value.value<char>());
        else
            return ofInt(static_cast<unsigned char>(value.value<char>()));
    // unsigned long may be 64 bits wide, so it takes the range check together with unsigned long
    // long; the narrower unsigned types fit as they are.
    case QMetaType::ULong: return unsignedFromUntyped(value.value<ulong>());
    case QMetaType::ULongLong: return unsignedFromUntyped(value.value<qulonglong>());
    case QMetaType::UInt: return ofInt64(value.value<uint>());
    case QMetaType::UShort: return ofInt(value.value<ushort>());
    case QMetaType::UChar: return ofInt(value.value<uchar>());
    case QMetaType::Double: return ofDouble(value.value<double>());
    // Widening keeps the exact float, so 0.1f becomes about 0.10000000149 and does not equal
    // Double 0.1.
    case QMetaType::Float: return ofDouble(static_cast<double>(value.value<float>()));
    case QMetaType::QString: return ofString(value.toString());
    case QMetaType::QDateTime: {
        const QDateTime dateTime = value.toDateTime();
        // Checked here because fromDateTime would turn an invalid date into the reference date.
        if (!dateTime.isValid())
            return std::nullopt;
        return ofDate(DatabaseDate::fromDateTime(dateTime));
    }
    case QMetaType::QByteArray: return ofData(value.toByteArray());
    case QMetaType::QUuid: return ofUuid(value.toUuid());
    case QMetaType::QVariantList: return arrayFromUntyped(value.toList());
    case QMetaType::QStringList: {
        const QStringList strings = value.toStringList();
        Array elements;
        elements.reserve(strings.size());
        for (const QString &string : strings)
            elements.append(ofString(string));
        return ofArray(std::move(elements));
    }
    case QMetaType::QVariantMap: return objectFromUntyped(value.toMap());
    case QMetaType::QVariantHash: return objectFromUntyped(value.toHash());
    default: break;
    }

    // These types get their ids at run time, so they cannot be case labels and are compared as
    // QMetaType objects.
    if (type == QMetaType::fromType<DatabaseValue>())
        return value.value<DatabaseValue>();
    if (type == QMetaType::fromType<DatabaseDate>())
        return ofDate(value.value<DatabaseDate>());
    if (type == QMetaType::fromType<DecimalNumber>()) {
        auto text = value.value<DecimalNumber>().plainText();
        // A number for which plainText gives nothing has no conversion.
        if (!text)
            return std::nullopt;
        return ofDecimalString(std::move(*text));
    }
    if (type == QMetaType::fromType<Array>())
        return ofArray(value.value<Array>());
    if (type == QMetaType::fromType<Object>())
        return ofObject(value.value<Object>());
    // Other lists (QList<int>, ...): element by element like a QVariantList.
    if (QMetaType::canView(type, QMetaType::fromType<QSequentialIterable>())) {
        const auto iterable = value.value<QSequentialIterable>();
        Array elements;
        for (const QVariant &element : iterable) {
            auto converted = fromUntyped(element);
            if (!converted)
                return std::nullopt;
            elements.append(std::move(*converted));
        }
        return ofArray(std::move(elements));
    }
    return std::nullopt;
}

// Goes back to plain Qt types where there is one, and dates stay DatabaseDate. The kind is not
// fully kept: DecimalString and ObjectID come out as QString, which fromUntyped would read as
// String.
QVariant DatabaseValue::anyValue() const
{
    switch (kind_) {
    case Kind::Bool: return QVariant(asBool());
    case Kind::Int: return QVariant::fromValue(static_cast<long>(asInteger()));
    case Kind::Int64: return QVariant::fromValue(static_cast<qlonglong>(asInteger()));
    case Kind::Double: return QVariant(asDouble());
    case Kind::String:
    case Kind::DecimalString:
    case Kind::ObjectID: return QVariant(asText());
    case Kind::Date: return QVariant::fromValue(asDate());
    case Kind::Data: return QVariant(asData());
    case Kind::Uuid: return QVariant(asUuid());
    case Kind::Array: {
        QVariantList list;
        list.reserve(asArray().size());
        for (const DatabaseValue &element : asArray()) {
            QVariant untyped = element.anyValue();
            // Null elements are left out, so [1, NULL, 2] gives a list of two and later positions
            // move up. Object members keep a null as an invalid QVariant under their key.
            if (untyped.isValid())
                list.append(std::move(untyped));
        }
        return list;
    }
    case Kind::Object: {
        QVariantHash map;
        map.reserve(asObject().size());
        for (auto it = asObject().constBegin(); it != asObject().constEnd(); ++it)
            map.insert(it.key(), it.value().anyValue());
        return map;
    }
    case Kind::Null: break;
    }
    return QVariant();
}

// Conversions and display ---------------------------------------------------------------------

std::optional<QString> DatabaseValue::stringValue() const
{
    // Only the text kinds and UUIDs count as strings here. Numbers, booleans and dates give
    // nullopt, whereas description renders them too.
    switch (kind_) {
    case Kind::String:
    case Kind::DecimalString:
    case Kind::ObjectID: return asText();
    case Kind::Uuid: return canonicalUuidText(asUuid());
    default: return std::nullopt;
    }
}

std::optional<double> DatabaseValue::doubleValue() const
{
    // Integers beyond 2 to the power 53 may round: 9007199254740993 gives 9007199254740992. Text
    // has to be a number as a whole, so "12 kg" gives nullopt, and so does an ObjectID even if it
    // is all digits.
    switch (kind_) {
    case Kind::Int:
    case Kind::Int64: return static_cast<double>(asInteger());
    case Kind::Double: return asDouble();
    case Kind::String:
    case Kind::DecimalString: return parseDecimalDouble(asText());
    default: return std::nullopt;
    }
}

QString DatabaseValue::description() const
{
    // Strings stand without quotes and a nested null shows as NULL, as in {a: 1, b: [true, NULL]}.
    // The text is for reading and cannot be parsed back, since String "1" and Int 1 look the same.
    switch (kind_) {
    case Kind::Bool: return asBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::Int:
    case Kind::Int64: return QString::number(asInteger());
    case Kind::Double: return formatDouble(asDouble());
    case Kind::String:
    case Kind::DecimalString:
    case Kind::ObjectID: return asText();
    case Kind::Date: return formatDate(asDate());
    case Kind::Data: return QString::fromLatin1(asData().toBase64());
    case Kind::Uuid: return canonicalUuidText(asUuid());
    case Kind::Array: {
        QString text = QStringLiteral("[");
        bool first = true;
        for (const DatabaseValue &element : asArray()) {
            if (!first)
                text += QLatin1String(", ");
            first = false;
            text += element.description();
        }
        return text + u']';
    }
    case Kind::Object: {
        QStringList entries;
        entries.reserve(asObject().size());
        for (auto it = asObject().constBegin(); it != asObject().constEnd(); ++it)
            entries.append(it.key() + QLatin1String(": ") + it.value().description());
        // The hash gives its members in no fixed order, so the entries are sorted. The comparison
        // covers the whole "key: value" text, not the key alone.
        std::sort(entries.begin(), entries.end(), [](const QString &a, const QString &b) {
            return UnicodeText::codePointLess(a, b);
        });
        return u'{' + entries.join(QLatin1String(", ")) + u'}';
    }
    case Kind::Null: break;
    }
    return QStringLiteral("NULL");
}

// Equality and hashing ------------------------------------------------------------------------

bool operator==(const DatabaseValue &a, const DatabaseValue &b)
{
    using Kind = DatabaseValue::Kind;
    // Kinds are not converted for comparison: Int 1, Int64 1 and Double 1.0 are three unequal
    // values.
    if (a.kind_ != b.kind_)
        return false;
    switch (a.kind_) {
    case Kind::Null: return true;
    case Kind::Bool: return a.asBool() == b.asBool();
    case Kind::Int:
    case Kind::Int64: return a.asInteger() == b.asInteger();
    // 0.0 equals -0.0, and NaN equals nothing, itself included, so a value holding NaN is not
    // found again as a hash key.
    case Kind::Double: return a.asDouble() == b.asDouble();
    case Kind::String:
    case Kind::DecimalString:
    case Kind::ObjectID: return UnicodeText::canonicallyEqual(a.asText(), b.asText());
    case Kind::Date:
        return a.asDate().secondsSinceReferenceDate == b.asDate().secondsSinceReferenceDate;
    case Kind::Data: return a.asData() == b.asData();
    case Kind::Uuid: return a.asUuid() == b.asUuid();
    case Kind::Array: return a.asArray() == b.asArray();
    case Kind::Object: return objectsEqual(a.asObject(), b.asObject());
    }
    return false;
}

size_t DatabaseValue::hash(size_t seed) const
{
    // Each case below has to follow the matching case of operator==: whatever compares equal there
    // must feed the same numbers in here.
    size_t h = hashCombine(seed, caseNumber(kind_));
    switch (kind_) {
    case Kind::Null: return h;
    case Kind::Bool: return hashCombine(h, asBool() ? 1 : 0);
    case Kind::Int:
    case Kind::Int64: return hashCombine(h, ::qHash(asInteger()));
    case Kind::Double: return hashCombine(h, doubleHash(asDouble()));
    case Kind::String:
    case Kind::DecimalString:
    // Pairs with canonicallyEqual in operator==. Hashing the raw characters would separate strings
    // that differ only in Unicode composition.
    case Kind::ObjectID: return hashCombine(h, UnicodeText::canonicalHash(asText()));
    case Kind::Date: return hashCombine(h, doubleHash(asDate().secondsSinceReferenceDate));
    case Kind::Data: return hashCombine(h, ::qHash(asData()));
    case Kind::Uuid: return hashCombine(h, ::qHash(asUuid()));
    case Kind::Array:
        // The length goes in before the elements, so [[1], 2] and [[1, 2]] feed different
        // sequences. Each result seeds the next element, which makes their order count.
        h = hashCombine(h, static_cast<size_t>(asArray().size()));
        for (const DatabaseValue &element : asArray())
            h = element.hash(h);
        return h;
    case Kind::Object: {
        // A sum of the pairs' hashes does not depend on the map's iteration order.
        size_t pairs = 0;
        // The key's hash seeds the value's hash and so ties the two together: {a: 1, b: 2} and {a:
        // 2, b: 1} add up different pairs.
        for (auto it = asObject().constBegin(); it != asObject().constEnd(); ++it)
            pairs += it.value().hash(UnicodeText::canonicalHash(it.key()));
        return hashCombine(h, pairs);
    }
    }
    return h;
}

// QHash and QSet find this overload by argument type, which lets values serve as keys.
size_t qHash(const DatabaseValue &value, size_t seed)
{
    return value.hash(seed);
}

// JSON ----------------------------------------------------------------------------------------

nlohmann::ordered_json DatabaseValue::toJson() const
{
    // The ordered type keeps the member order chosen by encode, so equal input gives repeatable
    // text.
    return encode<nlohmann::ordered_json>(*this);
}

DatabaseValue DatabaseValue::fromJson(const nlohmann::json &json)
{
    return decode(json);
}

DatabaseValue DatabaseValue::fromJson(const nlohmann::ordered_json &json)
{
    return decode(json);
}

// The JSON library finds to_json and from_json by argument-dependent lookup, so a value can be
// assigned to JSON directly. nlohmann::json and ordered_json are separate types, hence an overload
// for each.
void to_json(nlohmann::json &json, const DatabaseValue &value)
{
    json = encode<nlohmann::json>(value);
}

void to_json(nlohmann::ordered_json &json, const DatabaseValue &value)
{
    json = encode<nlohmann::ordered_json>(value);
}

void from_json(const nlohmann::json &json, DatabaseValue &value)
{
    // decode finishes before the assignment, so value keeps its old content when the JSON is
    // refused.
    value = decode(json);
}

void from_json(const nlohmann::ordered_json &json, DatabaseValue &value)
{
    value = decode(json);
}

// DatabaseRecordID ----------------------------------------------------------------------------

bool operator==(const DatabaseRecordID &a, const DatabaseRecordID &b)
{
    // Names are compared like string values, not byte for byte, and hash() uses canonicalHash on
    // the name to match.
    return UnicodeText::canonicallyEqual(a.columnName, b.columnName) && a.value == b.value;
}

size_t DatabaseRecordID::hash(size_t seed) const
{
    // The name's hash becomes the seed for the value's, so the same value under two column names
    // continues from different seeds.
    return value.hash(hashCombine(seed, UnicodeText::canonicalHash(columnName)));
}

size_t qHash(const DatabaseRecordID &id, size_t seed)
{
    return id.hash(seed);
}

nlohmann::ordered_json DatabaseRecordID::toJson() const
{
    return encodeRecordID<nlohmann::ordered_json>(*this);
}

DatabaseRecordID DatabaseRecordID::fromJson(const nlohmann::json &json)
{
    return decodeRecordID(json);
}

DatabaseRecordID DatabaseRecordID::fromJson(const nlohmann::ordered_json &json)
{
    return decodeRecordID(json);
}

// columnName precedes value in either JSON type: one keeps the insertion order, and the other
// sorts the keys to the same order.
void to_json(nlohmann::json &json, const DatabaseRecordID &id)
{
    json = encodeRecordID<nlohmann::json>(id);
}

void to_json(nlohmann::ordered_json &json, const DatabaseRecordID &id)
{
    json = encodeRecordID<nlohmann::ordered_json>(id);
}

void from_json(const nlohmann::json &json, DatabaseRecordID &id)
{
    // id is replaced only after both members have decoded, so a refused JSON leaves it as it was.
    id = decodeRecordID(json);
}

void from_json(const nlohmann::ordered_json &json, DatabaseRecordID &id)
{
    id = decodeRecordID(json);
}

} // namespace vorn
