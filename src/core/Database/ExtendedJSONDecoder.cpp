/*
 * Turns JSON text into a BSON document, giving MongoDB Extended JSON markers such as {"$oid": ...}
 * their BSON types. The text is parsed into a tree of values first; convertJSONToDocument then
 * walks an object's members and convertToPrimitive appends each value to its parent, going back
 * into the former for embedded documents. Objects with one "$" key go to handleExtendedJSON, and
 * code with a scope goes to appendCodeWithScope. One key path is shared by the whole descent, with
 * each push matched by a pop, so that an error can name the place of the bad value.
 */
#include "Database/ExtendedJSONDecoder.h"

#include "Database/BSONDecimal128.h"
#include "Database/DatabaseError.h"
#include "Database/DecodingError.h"

#include <QDate>

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <optional>
#include <unordered_set>

namespace vorn {

namespace {

using Value = JSONDecoder::Value;
using Object = JSONDecoder::Object;
using KeyPath = ExtendedJSONDecoder::KeyPath;

// Joins the keys with dots, array positions included, so the path a, 0, b reads "a.0.b".
QString keyPathText(const KeyPath &keyPath)
{
    QString text;
    for (std::string_view key : keyPath) {
        if (!text.isEmpty())
            text += QLatin1Char('.');
        text += QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
    }
    return text;
}

// The numbers follow the order of the alternatives in the value's variant; reordering those
// without changing this switch would give wrong type names in error messages.
const char *kindName(const Value &value)
{
    switch (value.storage.index()) {
    case 0: return "null";
    case 1: return "boolean";
    case 2: return "unsigned integer";
    case 3: return "signed integer";
    case 4: return "double";
    case 5: return "text";
    case 6: return "array";
    default: return "document";
    }
}

// Throws in every case. Callers count on that: they dereference pointers and optionals right after
// a failed check without a branch of their own.
[[noreturn]] void failAt(const KeyPath &keyPath, const QString &message,
                         std::optional<QString> details = std::nullopt)
{
    throw DatabaseError::operationFailed(
        message + QStringLiteral(" at \"") + keyPathText(keyPath) + QLatin1Char('"'),
        std::move(details));
}

// Names the marker, the JSON type found and the path; `details` carries a further reason where one
// is known.
[[noreturn]] void failInvalidMarker(std::string_view marker, const Value &value,
                                    const KeyPath &keyPath,
                                    std::optional<QString> details = std::nullopt)
{
    failAt(keyPath,
           QStringLiteral("Invalid ") +
               QString::fromUtf8(marker.data(), static_cast<qsizetype>(marker.size())) +
               QStringLiteral(" format with value of type ") + QLatin1String(kindName(value)),
           std::move(details));
}

// Null when the value is of another type, so a type test and the access are one step for the
// callers. asObject does the same for objects.
const std::string *asText(const Value &value)
{
    return std::get_if<std::string>(&value.storage);
}

const Object *asObject(const Value &value)
{
    return std::get_if<Object>(&value.storage);
}

// The value of the last member named `key`, the one that counts when a key repeats.
const Value *lastMember(const Object &object, std::string_view key)
{
    for (auto pair = object.rbegin(); pair != object.rend(); ++pair)
        if (pair->key == key)
            return &pair->value;
    return nullptr;
}

// BSON keys are NUL-terminated on the wire.
void checkKey(std::string_view key, const KeyPath &keyPath)
{
    if (key.find('\0') != std::string_view::npos)
        failAt(keyPath, QStringLiteral("A key contains a NUL character, which BSON cannot store"));
}

// libbson tells of a failed append only through its return value. The appends below all pass their
// result through here, since a dropped false would leave a member out of the document unnoticed.
void checkAppended(bool appended, const KeyPath &keyPath)
{
    if (!appended)
        failAt(keyPath, QStringLiteral("The document exceeds the largest BSON document size"));
}

// Optional "+" or "-", then one or more ASCII digits, within the range of Integer.
template <typename Integer>
std::optional<Integer> parseInteger(std::string_view text)
{
    const char *begin = text.data();
    const char *end = begin + text.size();
    // from_chars understands a minus but not a plus, so the plus is stepped over first.
    if (begin != end && *begin == '+')
        ++begin;
    const char *digits = begin != end && *begin == '-' ? begin + 1 : begin;
    if (digits == end || *digits < '0' || *digits > '9')
        return std::nullopt;
    Integer value{};
    const auto result = std::from_chars(begin, end, value);
    // A number outside the range sets an error, and trailing characters leave the pointer short of
    // the end: for a 32-bit Integer both "2147483648" and "12a" give no value.
    if (result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value;
}

// The whole text as a C-locale double (decimal or hexadecimal, infinity, NaN); no white space.
std::optional<double> parseDouble(const std::string &text)
{
    // strtod follows the locale of the process, where the decimal separator may be a comma. The C
    // locale is created on the first call and then reused.
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    // strtod skips leading white space by itself, so it has to be refused beforehand.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front())))
        return std::nullopt;
    char *end = nullptr;
    const double value = strtod_l(text.c_str(), &end, cLocale);
    // Anything left over, such as trailing white space, refuses the text. A NUL inside it does
    // too, as strtod stops there while the size counts on.
    if (end != text.c_str() + text.size())
        return std::nullopt;
    return value;
}

// RFC 3339 internet date-time, with or without fractional seconds, to milliseconds since
// 1970. Fraction digits beyond milliseconds are dropped, as BSON keeps milliseconds only.
std::optional<std::int64_t> parseInternetDateTime(std::string_view text)
{
    // The position shared by both helpers below. Each moves it only on success, so the steps that
    // follow read the text strictly from left to right.
    std::size_t at = 0;
    // Reads exactly the given number of digits, so "2024-1-5" fails at the month.
    auto number = [&](std::size_t digits) -> std::optional<int> {
        if (at + digits > text.size())
            return std::nullopt;
        int value = 0;
        for (std::size_t i = 0; i < digits; ++i) {
            const char c = text[at + i];
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + (c - '0');
        }
        at += digits;
        return value;
    };
    auto literal = [&](char c) {
        if (at < text.size() && text[at] == c) {
            ++at;
            return true;
        }
        return false;
    };
    const auto year = number(4);
    if (!year || !literal('-'))
        return std::nullopt;
    const auto month = number(2);
    if (!month || !literal('-'))
        return std::nullopt;
    const auto day = number(2);
    if (!day || !literal('T'))
        return std::nullopt;
    const auto hour = number(2);
    if (!hour || !literal(':'))
        return std::nullopt;
    const auto minute = number(2);
    if (!minute || !literal(':'))
        return std::nullopt;
    const auto second = number(2);
    if (!second)
        return std::nullopt;
    int millisecond = 0;
    if (literal('.')) {
        const std::size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            // Only the first three digits count, but the position moves past all of them, so
            // ".12345" gives 123.
            if (at - start < 3)
                millisecond = millisecond * 10 + (text[at] - '0');
            ++at;
        }
        if (at == start)
            return std::nullopt;
        // Scales short fractions up to milliseconds: ".5" is read as 5 and becomes 500.
        for (std::size_t digits = at - start; digits < 3; ++digits)
            millisecond *= 10;
    }
    int offsetMinutes = 0;
    if (!literal('Z')) {
        int sign = 0;
        if (literal('+'))
            sign = 1;
        else if (literal('-'))
            sign = -1;
        else
            return std::nullopt;
        const auto offsetHour = number(2);
        if (!offsetHour || !literal(':'))
            return std::nullopt;
        const auto offsetMinute = number(2);
        if (!offsetMinute || *offsetHour > 23 || *offsetMinute > 59)
            return std::nullopt;
        // Minutes ahead of UTC, negative for zones behind it: "+05:30" gives 330 and "-01:00"
        // gives -60.
        offsetMinutes = sign * (*offsetHour * 60 + *offsetMinute);
    }
    if (at != text.size())
        return std::nullopt;
    // The digits alone allow month 13 or February 30, so the calendar is checked here. A leap
    // second, written as second 60, is refused.
    if (!QDate::isValid(*year, *month, *day) || *hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;
    // The Julian day number of 1970-01-01, which turns QDate's day count into days since then.
    constexpr std::int64_t julianDayOf1970 = 2440588;
    const std::int64_t days = QDate(*year, *month, *day).toJulianDay() - julianDayOf1970;
    // The offset is subtracted to get to UTC. "1970-01-02T00:00:00.5+01:00" is 1 day less 3600
    // seconds, so 82800 seconds and, with the fraction, 82800500. Days before 1970 are negative,
    // and the time of day still counts forward from them.
    const std::int64_t seconds =
        days * 86400 + *hour * 3600 + *minute * 60 + *second - offsetMinutes * 60;
    return seconds * 1000 + millisecond;
}

// Standard base64 with padding and nothing else.
std::optional<QByteArray> decodeBase64(const std::string &text)
{
    // Padded base64 comes in groups of four characters. Empty text passes and decodes to no bytes.
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::size_t padding = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                              (c >= '0' && c <= '9') || c == '+' || c == '/';
        // "=" may stand only in the last two places, and nothing but another "=" may follow it:
        // "TQ==" passes, "TQ=A" does not.
        if (c == '=' && i + 2 >= text.size()) {
            ++padding;
            continue;
        }
        if (!alphabet || padding > 0)
            return std::nullopt;
    }
    // Without this option Qt skips characters it does not know instead of failing. The raw array
    // only borrows the text, which outlives the call.
    auto result = QByteArray::fromBase64Encoding(
        QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())),
        QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return std::move(result.decoded);
}

// A hexadecimal number from 0 to 255.
std::optional<int> parseSubtype(const std::string &text)
{
    int value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    // from_chars reads a minus sign, so "-0" would pass the range test as 0; the look at the first
    // character refuses it. A "0x" prefix fails because parsing ends at the "x". "80" gives 128.
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() ||
        value < 0 || value > 255 || text.front() == '-' || text.front() == '+')
        return std::nullopt;
    return value;
}

// A JSON integer from 0 to 2^32 - 1: a timestamp's seconds or increment.
std::optional<std::uint32_t> unsigned32(const Value *value)
{
    // A missing member arrives as null, so callers can pass the result of lastMember straight in.
    if (!value)
        return std::nullopt;
    // Only the unsigned alternative is accepted; a negative number, a double or a number in quotes
    // gives no value.
    if (const auto *number = std::get_if<std::uint64_t>(&value->storage);
        number && *number <= std::numeric_limits<std::uint32_t>::max())
        return static_cast<std::uint32_t>(*number);
    return std::nullopt;
}

// {"$code": text, "$scope": object}, in either order: JavaScript code with its scope.
bool isCodeWithScope(const Object &object)
{
    if (object.size() != 2)
        return false;
    const auto &a = object.front();
    const auto &b = object.back();
    // Both keys have to be there, so an object that repeats "$code" twice does not match.
    return (a.key == "$code" && b.key == "$scope") || (a.key == "$scope" && b.key == "$code");
}

// A text BSON keeps NUL-terminated (a regular expression's parts, a collection name).
bool isCString(const std::string *text)
{
    // Null counts as no match, so a caller that gets true may dereference the pointer.
    return text && text->find('\0') == std::string::npos;
}

} // namespace

// Expects a pair that isCodeWithScope has accepted; with other keys the two lookups below would
// pick the wrong member. It checks its own append, so the caller has nothing left to check.
void ExtendedJSONDecoder::appendCodeWithScope(const JSONDecoder::Object &pair, KeyPath &keyPath,
                                              bson_t *parent, std::string_view key)
{
    const Value &codeValue = pair.front().key == "$code" ? pair.front().value : pair.back().value;
    const Value &scopeValue = pair.front().key == "$scope" ? pair.front().value : pair.back().value;
    const std::string *code = asText(codeValue);
    const Object *scopeMembers = asObject(scopeValue);
    if (!code)
        failInvalidMarker("$code", codeValue, keyPath);
    if (!scopeMembers)
        failInvalidMarker("$scope", scopeValue, keyPath);
    // BSON stores the scope as a complete document inside the value, so it is built separately
    // first. Going through convertJSONToDocument lets markers inside the scope get their types as
    // well.
    BSONDocumentPointer scope(bson_new());
    keyPath.push_back("$scope");
    convertJSONToDocument(*scopeMembers, keyPath, scope.get());
    keyPath.pop_back();
    bson_value_t value{};
    value.value_type = BSON_TYPE_CODEWSCOPE;
    // bson_value_t has non-const pointers even for input, hence the casts. They point into the
    // parsed text and into `scope`, and bson_append_value copies both, so the two need to live
    // only until that call returns.
    value.value.v_codewscope.code = const_cast<char *>(code->c_str());
    value.value.v_codewscope.code_len = static_cast<std::uint32_t>(code->size());
    value.value.v_codewscope.scope_data = const_cast<std::uint8_t *>(bson_get_data(scope.get()));
    value.value.v_codewscope.scope_len = scope.get()->len;
    checkAppended(bson_append_value(parent, key.data(), static_cast<int>(key.size()), &value), keyPath);
}

BSONDocumentPointer ExtendedJSONDecoder::documentFromJSON(const QString &text)
{
    // Tested before the conversion because toUtf8 puts a replacement character in place of an
    // unpaired surrogate, which would silently change the stored text.
    if (!text.isValidUtf16())
        throw DecodingError(DecodingError::Kind::dataCorrupted, failedToConvertJSONStringToData);
    return decodeDocument(text.toUtf8());
}

BSONDocumentPointer ExtendedJSONDecoder::decodeDocument(const QByteArray &data)
{
    const JSONDecoder decoder(data);
    BSONDocumentPointer document(bson_new());
    // Starts empty at the root, so the paths in error messages are relative to the whole document.
    // When a conversion throws, the keys still on it are dropped along with it.
    KeyPath keyPath;
    convertJSONToDocument(decoder.jsonKeyValuePairs(), keyPath, document.get());
    return document;
}

// Serves the root, embedded documents and code scopes alike, so the rule for repeated keys holds
// at each level. {"a": 1, "b": 2, "a": 3} becomes b: 2, a: 3. A replaced pair is skipped before
// conversion, so an invalid marker inside it raises no error.
void ExtendedJSONDecoder::convertJSONToDocument(const JSONDecoder::Object &pairs, KeyPath &keyPath,
                                                bson_t *document)
{
    // A repeated key keeps its last value in the last one's place: skip every pair that a later
    // pair with the same key replaces. Small objects compare directly, large ones hash.
    constexpr std::size_t directLimit = 16;
    // Filled, and later read, only for objects above the limit; smaller ones do without the
    // allocation.
    std::vector<bool> replaced;
    if (pairs.size() > directLimit) {
        replaced.assign(pairs.size(), false);
        std::unordered_set<std::string_view> later;
        later.reserve(pairs.size());
        // Walks from the back, so a key that is already in the set belongs to a later pair. The
        // set holds views of the keys, which stay unchanged during the walk.
        for (std::size_t i = pairs.size(); i-- > 0;)
            replaced[i] = !later.insert(pairs[i].key).second;
    }
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto &pair = pairs[i];
        if (pairs.size() > directLimit) {
            if (replaced[i])
                continue;
        } else {
            bool isReplaced = false;
            // At most 120 comparisons for 16 pairs, and the search ends at the first match.
            for (std::size_t j = i + 1; j < pairs.size() && !isReplaced; ++j)
                isReplaced = pairs[j].key == pair.key;
            if (isReplaced)
                continue;
        }
        keyPath.push_back(pair.key);
        convertToPrimitive(pair.value, keyPath, document, pair.key);
        keyPath.pop_back();
    }
}

// Appends one element to `parent` under `key`, in the BSON type that fits the JSON value. Array
// elements and operator values come back here recursively.
void ExtendedJSONDecoder::convertToPrimitive(const JSONDecoder::Value &value, KeyPath &keyPath,
                                             bson_t *parent, std::string_view key)
{
    // Comes before any append, and so covers the helpers called below with the same key.
    checkKey(key, keyPath);
    const char *k = key.data();
    const int kl = static_cast<int>(key.size());
    bool appended = true;
    std::visit(
        [&](const auto &v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::nullptr_t>) {
                appended = bson_append_null(parent, k, kl);
            } else if constexpr (std::is_same_v<T, bool>) {
                appended = bson_append_bool(parent, k, kl, v);
            } else if constexpr (std::is_same_v<T, double>) {
                appended = bson_append_double(parent, k, kl, v);
            } else if constexpr (std::is_same_v<T, std::string>) {
                appended = bson_append_utf8(parent, k, kl, v.data(), static_cast<int>(v.size()));
            } else if constexpr (std::is_same_v<T, std::uint64_t>) {
                // The narrowest type that holds the number is chosen: 2147483647 is stored as
                // 32-bit, 2147483648 as 64-bit, and 9223372036854775808 fails.
                if (v <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
                    appended = bson_append_int32(parent, k, kl, static_cast<std::int32_t>(v));
                else if (v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                    appended = bson_append_int64(parent, k, kl, static_cast<std::int64_t>(v));
                else
                    // Clamping would store a different number than the one typed.
                    failAt(keyPath, QStringLiteral("The integer %1 is larger than a 64-bit BSON integer").arg(v));
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                // Only the lower bound is tested, which is enough as long as this alternative
                // holds negative numbers and the others arrive as unsigned. -2147483648 is still
                // 32-bit, -2147483649 is 64-bit.
                if (v >= std::numeric_limits<std::int32_t>::min())
                    appended = bson_append_int32(parent, k, kl, static_cast<std::int32_t>(v));
                else
                    appended = bson_append_int64(parent, k, kl, v);
            } else if constexpr (std::is_same_v<T, JSONDecoder::Array>) {
                // A BSON array is a document with the keys "0", "1" and so on. Until the matching
                // end call the child writes into the parent's buffer, so nothing else may be
                // appended to the parent in between.
                bson_t child;
                appended = bson_append_array_begin(parent, k, kl, &child);
                checkAppended(appended, keyPath);
                char buffer[16];
                for (std::size_t i = 0; i < v.size(); ++i) {
                    const char *indexKey = nullptr;
                    const std::size_t length = bson_uint32_to_string(
                        static_cast<std::uint32_t>(i), &indexKey, buffer, sizeof buffer);
                    // The text of the index may lie in `buffer`, which the next round overwrites;
                    // it is therefore used and taken off the path within the same round.
                    const std::string_view position(indexKey, length);
                    keyPath.push_back(position);
                    convertToPrimitive(v[i], keyPath, &child, position);
                    keyPath.pop_back();
                }
                appended = bson_append_array_end(parent, &child);
            } else {
                // Only a sole "$" member makes a marker: {"$oid": "...", "x": 1} stays an ordinary
                // document. The test for an empty key has to come before the look at its first
                // character.
                if (v.size() == 1 && !v.front().key.empty() && v.front().key.front() == '$') {
                    // The helper checks its own append. The return leaves only the lambda, with
                    // `appended` still true, so the check at the end passes.
                    handleExtendedJSON(v.front().key, v.front().value, keyPath, parent, key);
                    return;
                }
                // Has to come before the general case, which would store the pair as a plain
                // document with two members.
                if (isCodeWithScope(v)) {
                    appendCodeWithScope(v, keyPath, parent, key);
                    return;
                }
                bson_t child;
                appended = bson_append_document_begin(parent, k, kl, &child);
                checkAppended(appended, keyPath);
                convertJSONToDocument(v, keyPath, &child);
                appended = bson_append_document_end(parent, &child);
            }
        },
        value.storage);
    checkAppended(appended, keyPath);
}

// Appends the typed value for one marker under `key`. The branches first check the shape of the
// value and fail with the path if it is wrong; a marker that matches no branch is kept as an
// ordinary member.
void ExtendedJSONDecoder::handleExtendedJSON(std::string_view marker,
                                             const JSONDecoder::Value &value, KeyPath &keyPath,
                                             bson_t *parent, std::string_view key)
{
    const char *k = key.data();
    const int kl = static_cast<int>(key.size());
    const std::string *text = asText(value);
    const Object *object = asObject(value);
    // Always throws, so the branches below may dereference their optionals and pointers once they
    // are past their checks.
    auto invalid = [&](std::optional<QString> details = std::nullopt) {
        failInvalidMarker(marker, value, keyPath, std::move(details));
    };
    bool appended = true;

    if (marker == "$numberInt") {
        // The number has to be quoted: {"$numberInt": "5"} is accepted, {"$numberInt": 5} is not.
        // The same goes for "$numberLong" and "$numberDouble".
        const auto number = text ? parseInteger<std::int32_t>(*text) : std::nullopt;
        if (!number)
            invalid();
        appended = bson_append_int32(parent, k, kl, *number);
    } else if (marker == "$numberLong") {
        const auto number = text ? parseInteger<std::int64_t>(*text) : std::nullopt;
        if (!number)
            invalid();
        appended = bson_append_int64(parent, k, kl, *number);
    } else if (marker == "$numberDouble") {
        const auto number = text ? parseDouble(*text) : std::nullopt;
        if (!number)
            invalid();
        appended = bson_append_double(parent, k, kl, *number);
    } else if (marker == "$oid") {
        // bson_oid_init_from_string returns no result and reads 24 characters, so the length and
        // the hexadecimal digits have to be checked before it runs.
        if (!text || !bson_oid_is_valid(text->data(), text->size()) || text->size() != 24)
            invalid();
        bson_oid_t oid;
        bson_oid_init_from_string(&oid, text->c_str());
        appended = bson_append_oid(parent, k, kl, &oid);
    } else if (marker == "$numberDecimal") {
        if (!text)
            invalid();
        // The constructor rejects bad text by throwing. The error is turned into the same kind as
        // for other markers, with the path added and the original reason kept as details.
        try {
            const BSONDecimal128 decimal(QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size())));
            const bson_decimal128_t bits = decimal.toBSON();
            appended = bson_append_decimal128(parent, k, kl, &bits);
        } catch (const BSONError::InvalidArgumentError &error) {
            invalid(QString::fromStdString(error.message()));
        }
    } else if (marker == "$date") {
        // Takes either date-time text or {"$numberLong": "..."} with milliseconds since 1970,
        // which also reaches dates outside four-digit years. Any other key in the object leaves
        // this empty and so fails.
        std::optional<std::int64_t> milliseconds;
        if (text) {
            milliseconds = parseInternetDateTime(*text);
        } else if (object && !object->empty()) {
            bool onlyNumberLong = true;
            for (const auto &pair : *object)
                onlyNumberLong = onlyNumberLong && pair.key == "$numberLong";
            const Value *count = onlyNumberLong ? lastMember(*object, "$numberLong") : nullptr;
            if (const std::string *digits = count ? asText(*count) : nullptr)
                milliseconds = parseInteger<std::int64_t>(*digits);
        }
        if (!milliseconds)
            invalid();
        appended = bson_append_date_time(parent, k, kl, *milliseconds);
    } else if (marker == "$timestamp") {
        // Both parts are required; a missing or oversized one fails, and members other than "t"
        // and "i" are ignored.
        const auto seconds = object ? unsigned32(lastMember(*object, "t")) : std::nullopt;
        const auto increment = object ? unsigned32(lastMember(*object, "i")) : std::nullopt;
        if (!seconds || !increment)
            invalid();
        appended = bson_append_timestamp(parent, k, kl, *seconds, *increment);
    } else if (marker == "$binary") {
        // Each lookup passes a null on to the next, so a missing member, a wrong type and
        // undecodable text all end in the single check below.
        const Value *base64 = object ? lastMember(*object, "base64") : nullptr;
        const Value *subtypeValue = object ? lastMember(*object, "subType") : nullptr;
        const std::string *base64Text = base64 ? asText(*base64) : nullptr;
        const std::string *subtypeText = subtypeValue ? asText(*subtypeValue) : nullptr;
        const auto bytes = base64Text ? decodeBase64(*base64Text) : std::nullopt;
        const auto subtype = subtypeText ? parseSubtype(*subtypeText) : std::nullopt;
        if (!bytes || !subtype)
            invalid();
        appended = bson_append_binary(parent, k, kl, static_cast<bson_subtype_t>(*subtype),
                                      reinterpret_cast<const std::uint8_t *>(bytes->constData()),
                                      static_cast<std::uint32_t>(bytes->size()));
    } else if ((marker == "$regex" || marker == "$regularExpression") && object) {
        // Both members are required, though the options may be empty text.
        const Value *pattern = lastMember(*object, "pattern");
        const Value *options = lastMember(*object, "options");
        const std::string *patternText = pattern ? asText(*pattern) : nullptr;
        const std::string *optionsText = options ? asText(*options) : nullptr;
        // Both are NUL-terminated in BSON.
        if (!isCString(patternText) || !isCString(optionsText))
            invalid();
        appended = bson_append_regex_w_len(parent, k, kl, patternText->data(),
                                           static_cast<int>(patternText->size()),
                                           optionsText->c_str());
    } else if (marker == "$minKey") {
        // The marker alone decides here; its value is not looked at, and the same holds for
        // "$maxKey".
        appended = bson_append_minkey(parent, k, kl);
    } else if (marker == "$maxKey") {
        appended = bson_append_maxkey(parent, k, kl);
    } else if (marker == "$code") {
        if (!text)
            invalid();
        // Code without a scope; the pair with "$scope" has two members and is handled before this
        // method is reached. The append copies the text.
        bson_value_t code{};
        code.value_type = BSON_TYPE_CODE;
        code.value.v_code.code = const_cast<char *>(text->c_str());
        code.value.v_code.code_len = static_cast<std::uint32_t>(text->size());
        appended = bson_append_value(parent, k, kl, &code);
    } else if (marker == "$symbol") {
        if (!text)
            invalid();
        appended = bson_append_symbol(parent, k, kl, text->data(), static_cast<int>(text->size()));
    } else if (marker == "$undefined") {
        // Only {"$undefined": true} is accepted, not false or any other type.
        if (!std::get_if<bool>(&value.storage) || !std::get<bool>(value.storage))
            invalid();
        appended = bson_append_undefined(parent, k, kl);
    } else if (marker == "$dbPointer") {
        const Value *reference = object ? lastMember(*object, "$ref") : nullptr;
        const Value *id = object ? lastMember(*object, "$id") : nullptr;
        const std::string *collection = reference ? asText(*reference) : nullptr;
        const Object *idObject = id ? asObject(*id) : nullptr;
        // "$id" has to be an object whose only member is "$oid", as in {"$ref": "c", "$id":
        // {"$oid": "..."}}.
        const Value *hex = idObject && idObject->size() == 1 ? lastMember(*idObject, "$oid") : nullptr;
        const std::string *hexText = hex ? asText(*hex) : nullptr;
        if (!isCString(collection) || !hexText || hexText->size() != 24 ||
            !bson_oid_is_valid(hexText->data(), hexText->size()))
            invalid();
        bson_oid_t oid;
        bson_oid_init_from_string(&oid, hexText->c_str());
        appended = bson_append_dbpointer(parent, k, kl, collection->c_str(), &oid);
    } else {
        // A query operator ("$gt", "$in", "$regex" with a pattern text, ...): an ordinary
        // member whose value is converted as any other, so markers inside it stay typed.
        bson_t child;
        // For {"age": {"$gt": {"$numberLong": "5"}}} a child document is opened under "age", and
        // the call below appends "$gt" to it as a 64-bit 5. An error in that value is reported at
        // "age.$gt".
        checkAppended(bson_append_document_begin(parent, k, kl, &child), keyPath);
        keyPath.push_back(marker);
        convertToPrimitive(value, keyPath, &child, marker);
        keyPath.pop_back();
        appended = bson_append_document_end(parent, &child);
    }
    checkAppended(appended, keyPath);
}

} // namespace vorn
