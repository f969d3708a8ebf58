/*
 * Turns BSON into indented Extended JSON by walking it with libbson iterators and appending to one
 * string. serialize reserves that string and hands it to a Writer, whose document method recurses
 * through nested documents and arrays and passes other values to primitive. primitive knows
 * nothing of indentation, so primitiveValue can use it alone and inlineDocument can reuse it for
 * one-line scopes. The chosen form is consulted in primitive alone, which keeps the layout the
 * same for both. Member keys and text values go through appendEscapedString, which also adds the
 * quotes.
 */
#include "Database/BSON2JSONSerializer.h"

#include "Database/BSONDecimal128.h"
#include "Database/EpochDate.h"
#include "Utilities/ShortestDouble.h"

#include <QByteArray>
#include <QDate>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace vorn {

namespace {

// Not-finite values take the $numberDouble form, the only one the reader accepts for them.
void appendDouble(std::string &out, double value)
{
    // JSON has no literal for NaN or the infinities, so they must be caught before the
    // shortest-digits path. NaN is written without a sign; an infinity keeps its own.
    if (std::isnan(value)) {
        out += R"({ "$numberDouble": "NaN" })";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? R"({ "$numberDouble": "-Infinity" })" : R"({ "$numberDouble": "Infinity" })";
        return;
    }
    appendShortestDouble(out, value);
}

template <typename Integer>
void appendInteger(std::string &out, Integer value)
{
    // The longest 64-bit value, -9223372036854775808, takes 20 characters, so to_chars cannot run
    // out of room. It writes no terminator, hence the append up to result.ptr.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// Milliseconds since 1970 as "yyyy-MM-ddTHH:mm:ss[.SSS]Z"; false outside years 1 to 9999.
bool appendISODate(std::string &out, std::int64_t milliseconds, bool withMilliseconds)
{
    // The hour below takes no modulo, so rest has to be the milliseconds within one day, under
    // 86400000. For example, 45296789 splits into 12:34:56 and 789 ms.
    const auto [date, rest] = epochDate(milliseconds);
    const int year = date.year();
    // Tested before anything is appended, so a false result leaves out as it was passed in.
    if (!date.isValid() || year < 1 || year > 9999)
        return false;
    const int month = date.month();
    const int day = date.day();
    const int millisecond = static_cast<int>(rest % 1000);
    const int second = static_cast<int>(rest / 1000 % 60);
    const int minute = static_cast<int>(rest / 60000 % 60);
    const int hour = static_cast<int>(rest / 3600000);
    char buffer[40];
    int length = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", year,
                               month, day, hour, minute, second);
    // A whole second gets no fraction even when milliseconds are wanted: 12:34:56.000 is written
    // as 12:34:56Z, and reading it back loses nothing.
    if (withMilliseconds && millisecond != 0)
        length += std::snprintf(buffer + length, sizeof buffer - static_cast<std::size_t>(length),
                                ".%03d", millisecond);
    out.append(buffer, static_cast<std::size_t>(length));
    out += 'Z';
    return true;
}

void appendBase64(std::string &out, const std::uint8_t *data, std::uint32_t length)
{
    // fromRawData wraps the bytes without copying them. That holds here because the wrapper is
    // gone by the end of this statement, while the encoded copy owns its memory.
    const QByteArray encoded =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(length))
            .toBase64();
    out.append(encoded.constData(), static_cast<std::size_t>(encoded.size()));
}

void appendOid(std::string &out, const bson_oid_t *oid)
{
    // Twelve bytes give 24 hex digits, and bson_oid_to_string adds a terminator, which is why the
    // buffer has 25 places and only 24 are appended.
    char hex[25];
    bson_oid_to_string(oid, hex);
    out += R"({ "$oid": ")";
    out.append(hex, 24);
    out += "\" }";
}

// One serialization into one output buffer.
class Writer {
public:
    // Keeps references to both arguments, so the settings and the output string must outlive the
    // Writer.
    Writer(const BSON2JSONSerializer &settings, std::string &out) : settings_(settings), out_(out) {}

    // Writes one document or array over several lines: members at padding + 1, the closing bracket
    // at padding. The iterator comes by value, so advancing it here does not move the caller's.
    // padSelf is for text that begins a fresh line, as nested values do; without it the opening
    // bracket goes wherever the output stands.
    void document(bson_iter_t children, bool isArray, std::optional<std::string_view> key,
                  int padding, bool padSelf)
    {
        const std::size_t padLength = static_cast<std::size_t>(padding * settings_.whitespacesPerPadding);
        const std::size_t innerLength =
            static_cast<std::size_t>((padding + 1) * settings_.whitespacesPerPadding);
        if (padSelf)
            out_.append(padLength, ' ');
        if (key) {
            BSON2JSONSerializer::appendEscapedString(out_, *key);
            out_ += ": ";
        }
        out_ += isArray ? "[\n" : "{\n";
        // Reads one member ahead, because JSON allows no comma after the last one. current is a
        // copy taken before children advances, so it still points at the member being written
        // while more tells whether another follows.
        bool more = bson_iter_next(&children);
        while (more) {
            bson_iter_t current = children;
            more = bson_iter_next(&children);
            const std::string_view memberKey(bson_iter_key(&current), bson_iter_key_len(&current));
            const bson_type_t type = bson_iter_type(&current);
            if (type == BSON_TYPE_DOCUMENT || type == BSON_TYPE_ARRAY) {
                bson_iter_t grandChildren;
                bson_iter_recurse(&current, &grandChildren);
                // BSON arrays store their positions as keys ("0", "1" and so on). Passing no key
                // drops them, since a JSON array has none.
                document(grandChildren, type == BSON_TYPE_ARRAY,
                         isArray ? std::nullopt : std::optional<std::string_view>(memberKey),
                         padding + 1, true);
            } else {
                out_.append(innerLength, ' ');
                if (!isArray) {
                    BSON2JSONSerializer::appendEscapedString(out_, memberKey);
                    out_ += ": ";
                }
                primitive(current);
            }
            out_ += more ? ",\n" : "\n";
        }
        out_.append(padLength, ' ');
        out_ += isArray ? ']' : '}';
    }

    // Writes a single value with neither key nor padding. The first switch holds the types that
    // both forms can show, with small differences; whatever falls out of its default is
    // "unsupported_type" in the display form and goes on to the second switch in the editable one.
    void primitive(const bson_iter_t &value)
    {
        const bool editable = settings_.form == BSON2JSONSerializer::Form::editable;
        switch (bson_iter_type(&value)) {
        case BSON_TYPE_OID: appendOid(out_, bson_iter_oid(&value)); return;
        case BSON_TYPE_INT64: {
            // In the editable form 5 becomes { "$numberLong": "5" }, while 5000000000 stays bare
            // because it cannot be taken for a 32-bit integer. The display form writes both bare.
            const std::int64_t number = bson_iter_int64(&value);
            // A small 64-bit integer written bare would read back as a 32-bit one.
            if (editable && number >= std::numeric_limits<std::int32_t>::min() &&
                number <= std::numeric_limits<std::int32_t>::max()) {
                out_ += R"({ "$numberLong": ")";
                appendInteger(out_, number);
                out_ += "\" }";
            } else {
                appendInteger(out_, number);
            }
            return;
        }
        case BSON_TYPE_INT32: appendInteger(out_, bson_iter_int32(&value)); return;
        case BSON_TYPE_DOUBLE: appendDouble(out_, bson_iter_double(&value)); return;
        case BSON_TYPE_DECIMAL128: {
            bson_decimal128_t decimal;
            bson_iter_decimal128(&value, &decimal);
            // Quoted as text, so trailing zeros such as those of 1.50 and the values NaN and
            // Infinity survive, which a bare JSON number could not promise.
            out_ += R"({ "$numberDecimal": ")";
            out_ += BSONDecimal128(decimal).toStdString();
            out_ += "\" }";
            return;
        }
        case BSON_TYPE_UTF8: {
            std::uint32_t length = 0;
            const char *text = bson_iter_utf8(&value, &length);
            BSON2JSONSerializer::appendEscapedString(out_, std::string_view(text, length));
            return;
        }
        case BSON_TYPE_BOOL: out_ += bson_iter_bool(&value) ? "true" : "false"; return;
        case BSON_TYPE_NULL: out_ += "null"; return;
        case BSON_TYPE_BINARY: {
            bson_subtype_t subtype;
            std::uint32_t length = 0;
            const std::uint8_t *data = nullptr;
            bson_iter_binary(&value, &subtype, &length, &data);
            out_ += R"({ "$binary": { "base64": ")";
            appendBase64(out_, data, length);
            char subtypeText[8];
            // Two digits with a leading zero: subtype 4 gives "04" and 128 gives "80".
            std::snprintf(subtypeText, sizeof subtypeText, "%02x", static_cast<unsigned>(subtype) & 0xFF);
            out_ += R"(", "subType": ")";
            out_ += subtypeText;
            out_ += "\" } }";
            return;
        }
        case BSON_TYPE_DATE_TIME: {
            const std::int64_t milliseconds = bson_iter_date_time(&value);
            out_ += R"({ "$date": )";
            // Remembers the place before the opening quote, so that a refused date can be cut back
            // to here and replaced by an object. 253402300800000, the first millisecond of year
            // 10000, ends up as { "$date": { "$numberLong": "253402300800000" } }.
            const std::size_t mark = out_.size();
            out_ += '"';
            if (appendISODate(out_, milliseconds, editable)) {
                out_ += "\" }";
            } else {
                // No four-digit year: the millisecond count, which the reader also takes.
                out_.resize(mark);
                out_ += R"({ "$numberLong": ")";
                appendInteger(out_, milliseconds);
                out_ += "\" } }";
            }
            return;
        }
        case BSON_TYPE_TIMESTAMP: {
            // Both halves stay unsigned all the way into appendInteger, so values above 2147483647
            // do not turn negative.
            std::uint32_t seconds = 0;
            std::uint32_t increment = 0;
            bson_iter_timestamp(&value, &seconds, &increment);
            out_ += R"({ "$timestamp": { "t": )";
            appendInteger(out_, seconds);
            out_ += R"(, "i": )";
            appendInteger(out_, increment);
            out_ += " } }";
            return;
        }
        case BSON_TYPE_REGEX: {
            const char *options = nullptr;
            const char *pattern = bson_iter_regex(&value, &options);
            if (editable) {
                out_ += R"({ "$regularExpression": { "pattern": )";
                BSON2JSONSerializer::appendEscapedString(out_, pattern);
                out_ += R"(, "options": )";
                BSON2JSONSerializer::appendEscapedString(out_, options);
                out_ += " } }";
            } else {
                // Joined first and escaped once as a whole, so the result is one valid JSON
                // string: the pattern \d+ with option i shows as "/\\d+/i". Slashes inside the
                // pattern are left alone, so this text cannot always be split back into its parts.
                std::string text = "/";
                text += pattern;
                text += '/';
                text += options;
                BSON2JSONSerializer::appendEscapedString(out_, text);
            }
            return;
        }
        case BSON_TYPE_MINKEY: out_ += R"({ "$minKey": 1 })"; return;
        case BSON_TYPE_MAXKEY: out_ += R"({ "$maxKey": 1 })"; return;
        default: break;
        }
        // From here on only the editable form remains, so the second switch need not test for it,
        // and inlineDocument is reached in that form alone.
        if (!editable) {
            out_ += R"("unsupported_type")";
            return;
        }
        switch (bson_iter_type(&value)) {
        case BSON_TYPE_CODE: {
            std::uint32_t length = 0;
            const char *code = bson_iter_code(&value, &length);
            textMarker("$code", std::string_view(code, length));
            return;
        }
        case BSON_TYPE_CODEWSCOPE: {
            std::uint32_t length = 0;
            std::uint32_t scopeLength = 0;
            const std::uint8_t *scopeData = nullptr;
            const char *code = bson_iter_codewscope(&value, &length, &scopeLength, &scopeData);
            out_ += R"({ "$code": )";
            BSON2JSONSerializer::appendEscapedString(out_, std::string_view(code, length));
            out_ += R"(, "$scope": )";
            // A read-only view over the scope bytes inside the value; nothing is copied, so it is
            // valid only while the enclosing document is. If the view or its iterator cannot be
            // set up, an empty object keeps the surrounding JSON well formed. A scope may itself
            // hold code with scope, in which case primitive and inlineDocument call each other.
            bson_t scope;
            bson_iter_t members;
            if (bson_init_static(&scope, scopeData, scopeLength) && bson_iter_init(&members, &scope))
                inlineDocument(members, false);
            else
                out_ += "{}";
            out_ += " }";
            return;
        }
        case BSON_TYPE_SYMBOL: {
            std::uint32_t length = 0;
            const char *symbol = bson_iter_symbol(&value, &length);
            textMarker("$symbol", std::string_view(symbol, length));
            return;
        }
        case BSON_TYPE_UNDEFINED: out_ += R"({ "$undefined": true })"; return;
        case BSON_TYPE_DBPOINTER: {
            std::uint32_t length = 0;
            const char *collection = nullptr;
            const bson_oid_t *oid = nullptr;
            bson_iter_dbpointer(&value, &length, &collection, &oid);
            out_ += R"({ "$dbPointer": { "$ref": )";
            // The collection name is escaped like any other text, while the id reuses appendOid
            // and so becomes a nested { "$oid": ... } object.
            BSON2JSONSerializer::appendEscapedString(out_, std::string_view(collection, length));
            out_ += R"(, "$id": )";
            appendOid(out_, oid);
            out_ += " } }";
            return;
        }
        default:
            // No other kind exists; an unknown one (a newer BSON) still yields valid JSON.
            out_ += R"("unsupported_type")";
            return;
        }
    }

private:
    // { "<marker>": "<text>" }
    void textMarker(const char *marker, std::string_view text)
    {
        // The marker is copied without escaping, so it has to be a plain name free of quotes and
        // backslashes; only the text is escaped.
        out_ += "{ \"";
        out_ += marker;
        out_ += "\": ";
        BSON2JSONSerializer::appendEscapedString(out_, text);
        out_ += " }";
    }

    // A document on one line, as a code's scope is written: { "a": 1, "b": [ 2 ] }.
    void inlineDocument(bson_iter_t members, bool isArray)
    {
        out_ += isArray ? "[" : "{";
        // The separator goes before each member, so no reading ahead is needed. first also decides
        // the closing space: an empty document gives {} and one member gives { "a": 1 }.
        bool first = true;
        while (bson_iter_next(&members)) {
            out_ += first ? " " : ", ";
            first = false;
            if (!isArray) {
                BSON2JSONSerializer::appendEscapedString(
                    out_, std::string_view(bson_iter_key(&members), bson_iter_key_len(&members)));
                out_ += ": ";
            }
            const bson_type_t type = bson_iter_type(&members);
            bson_iter_t children;
            // A nested value that cannot be entered falls through to primitive, which has no case
            // for documents or arrays and writes "unsupported_type", so the output is still valid
            // JSON.
            if ((type == BSON_TYPE_DOCUMENT || type == BSON_TYPE_ARRAY) && bson_iter_recurse(&members, &children))
                inlineDocument(children, type == BSON_TYPE_ARRAY);
            else
                primitive(members);
        }
        out_ += first ? "" : " ";
        out_ += isArray ? "]" : "}";
    }

    const BSON2JSONSerializer &settings_;
    std::string &out_;
};

} // namespace

std::string BSON2JSONSerializer::jsonString(const bson_t &document)
{
    // With padding 1 and two spaces per level, members are indented by four spaces and the closing
    // brace by two, while the opening brace starts at column zero.
    return BSON2JSONSerializer().serialize(document, false, std::nullopt, 1, false);
}

std::string BSON2JSONSerializer::displayJSONString(const bson_t &document)
{
    BSON2JSONSerializer serializer;
    serializer.form = Form::display;
    return serializer.serialize(document, false, std::nullopt, 1, false);
}

std::string BSON2JSONSerializer::serialize(const bson_t &document, bool isArray,
                                           std::optional<std::string_view> key, int padding,
                                           bool padSelf) const
{
    std::string out;
    // An estimate of half again the BSON size, which only spares reallocations; the string still
    // grows when keys, padding or markers need more.
    out.reserve(document.len + document.len / 2);
    bson_iter_t children;
    // When the BSON cannot be iterated, the result is an empty container without the key or any
    // padding, so the caller sees no error.
    if (!bson_iter_init(&children, &document))
        return isArray ? "[\n]" : "{\n}";
    Writer(*this, out).document(children, isArray, key, padding, padSelf);
    return out;
}

std::string BSON2JSONSerializer::primitiveValue(const bson_iter_t &value) const
{
    // A document or array passed here yields "unsupported_type" in either form, because primitive
    // does not descend into them.
    std::string out;
    Writer(*this, out).primitive(value);
    return out;
}

void BSON2JSONSerializer::appendEscapedString(std::string &out, std::string_view text)
{
    static constexpr char hexDigits[] = "0123456789abcdef";
    out += '"';
    // Unescaped stretches are copied in one go; plainStart marks the first byte not yet written.
    // For a"b the quote at index 1 flushes a, writes \" and moves plainStart to 2, and the append
    // after the loop adds b.
    std::size_t plainStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The unsigned type matters: where char is signed, UTF-8 bytes from 0x80 up would be
        // negative, fail the test below and be escaped one by one. As it is, they pass through
        // unchanged.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(text, plainStart, i - plainStart);
        plainStart = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            out += "\\u00";
            out += hexDigits[c >> 4];
            out += hexDigits[c & 0xF];
        }
    }
    // Writes what follows the last escape, or the whole text if nothing was escaped. plainStart is
    // at most text.size(), so the append is in range even for empty text.
    out.append(text, plainStart, text.size() - plainStart);
    out += '"';
}

} // namespace vorn
