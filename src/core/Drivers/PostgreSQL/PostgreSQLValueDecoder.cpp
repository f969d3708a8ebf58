/*
 * Reads a result cell's server text by type OID and gives a database value, or writes straight
 * into a result store's cell. readScalar hands booleans, integers and floats to a sink, so
 * decodeText and decodeInto share one parser and differ only in where the scalar lands. What it
 * refuses goes to readOtherType, which returns a finished value, bytes left in a scratch string,
 * or neither. Neither means that the server's text is shown, so a helper that meets unexpected
 * input simply returns false or nullopt.
 */
#include "Drivers/PostgreSQL/PostgreSQLValueDecoder.h"

#include "Drivers/PostgreSQL/PostgreSQLTypeNames.h"
#include "Drivers/PostgreSQL/PostgresTimeOfDayValue.h"


#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace vorn {

namespace {

QString text(const char *bytes, int length)
{
    return QString::fromUtf8(bytes, length);
}

// Accepts the text only if all of it is one number that fits T. from_chars stops at the first
// foreign character, so for "12ab" it reads 12 and `end` falls short of the length, giving
// nullopt. Read as qint16, "40000" fails through `error` instead.
template <typename T>
std::optional<T> integer(const char *bytes, int length)
{
    T value{};
    const auto [end, error] = std::from_chars(bytes, bytes + length, value);
    if (error != std::errc() || end != bytes + length)
        return std::nullopt;
    return value;
}

std::optional<double> floating(const char *bytes, int length, bool single)
{
    const std::string_view view(bytes, size_t(length));
    if (view == "NaN")
        return std::numeric_limits<double>::quiet_NaN();
    if (view == "Infinity")
        return std::numeric_limits<double>::infinity();
    if (view == "-Infinity")
        return -std::numeric_limits<double>::infinity();
    // A float4 is parsed as a float and then widened, which keeps the value the server holds:
    // "0.1" becomes 0.1f, about 0.10000000149 as a double. Parsing it as a double would give a
    // number that no float4 can hold.
    if (single) {
        float value{};
        const auto [end, error] = std::from_chars(bytes, bytes + length, value);
        if (error != std::errc() || end != bytes + length)
            return std::nullopt;
        return double(value);
    }
    double value{};
    const auto [end, error] = std::from_chars(bytes, bytes + length, value);
    if (error != std::errc() || end != bytes + length)
        return std::nullopt;
    return value;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// "yyyy-MM-dd HH:mm:ss" at the start, a four-digit year, no era suffix.
bool hasPlainTimestampPrefix(std::string_view view)
{
    // The length test comes first because the loop below reads view[0] to view[18] unchecked.
    if (view.size() < 19 || view.ends_with(" BC"))
        return false;
    // Only digits and separators are compared, so "2024-99-99 99:99:99" passes and ranges are left
    // to the caller. A five-digit year fails at index 4, where the dash should be.
    static constexpr char shape[] = "dddd-dd-dd dd:dd:dd";
    for (size_t i = 0; i < 19; ++i) {
        if (shape[i] == 'd' ? !isDigit(view[i]) : view[i] != shape[i])
            return false;
    }
    return view.size() == 19 || view[19] == '.' || view[19] == '+' || view[19] == '-';
}

// Checks nothing: the caller must have made sure that the `count` characters from `from` are
// digits within the view.
int number(std::string_view view, size_t from, size_t count)
{
    int value = 0;
    for (size_t i = from; i < from + count; ++i)
        value = value * 10 + (view[i] - '0');
    return value;
}

// Writes `value` as exactly `width` digits (0 <= value < 10^width) and returns the end.
char *putDigits(char *at, int value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        at[i] = char('0' + value % 10);
        value /= 10;
    }
    return at + width;
}

// "+01", "-08", "+0530", or "Z" at offset zero.
char *putOffset(char *at, int seconds)
{
    if (seconds == 0) {
        *at++ = 'Z';
        return at;
    }
    *at++ = seconds < 0 ? '-' : '+';
    // Odd seconds of the offset are dropped. 19800 is 330 minutes: 330 / 60 gives "05" and 330 %
    // 60 gives "30", so "+0530". For -28800 the remainder is 0 and the text ends at "-08".
    const int minutes = std::abs(seconds) / 60;
    at = putDigits(at, minutes / 60 % 100, 2);
    if (minutes % 60)
        at = putDigits(at, minutes % 60, 2);
    return at;
}

// Days from 1970-01-01 to a proleptic Gregorian date.
qint64 daysFromCivil(int year, int month, int day)
{
    // The year is counted from March, so January and February belong to the year before and a leap
    // day falls last, where it shifts no later month. For 1970-01-01 the year becomes 1969.
    year -= month <= 2;
    // Rounds down for negative years too, which keeps yearOfEra within 0 to 399; plain integer
    // division would round toward zero.
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = int(year - era * 400);
    // With March as month 0, (153 * m + 2) / 5 is the number of days before month m: 0 for March,
    // 31 for April, 61 for May.
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // For 1970-01-01: era 4, yearOfEra 369, dayOfYear 306 and dayOfEra 135080, so 584388 + 135080
    // - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// `month` must be 1 to 12, since it indexes the table; localTimestamp tests it before this call.
int daysInMonth(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// The server writes timestamptz in its session zone ("2024-03-01 13:05:09.5+00", "+05:30");
// the grid shows it in the user's zone, without fraction.
bool localTimestamp(std::string_view view, const PostgreSQLLocalZone &zone, std::string &out)
{
    if (!hasPlainTimestampPrefix(view))
        return false;
    size_t at = 19;
    if (at < view.size() && view[at] == '.') {
        ++at;
        while (at < view.size() && isDigit(view[at]))
            ++at;
    }
    if (at + 3 > view.size() || (view[at] != '+' && view[at] != '-') || !isDigit(view[at + 1]) || !isDigit(view[at + 2]))
        return false;
    const int sign = view[at] == '-' ? -1 : 1;
    int offset = number(view, at + 1, 2) * 3600;
    at += 3;
    // Up to two more parts may follow, minutes with weight 60 and then seconds with weight 1:
    // "+05:30" gives 18000 + 1800 = 19800.
    for (int part = 0; part < 2 && at < view.size(); ++part) {
        if (at + 3 > view.size() || view[at] != ':' || !isDigit(view[at + 1]) || !isDigit(view[at + 2]))
            return false;
        offset += number(view, at + 1, 2) * (part == 0 ? 60 : 1);
        at += 3;
    }
    if (at != view.size())
        return false;
    const int year = number(view, 0, 4), month = number(view, 5, 2), day = number(view, 8, 2);
    const int hour = number(view, 11, 2), minute = number(view, 14, 2), second = number(view, 17, 2);
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 ||
        minute > 59 || second > 59)
        return false;
    // Clock time minus offset is UTC: 13:05:09 at +05:30 is 07:35:09 UTC. The sign is applied to
    // the whole offset, so the minutes of a negative one count in the same direction as its hours.
    const qint64 epoch = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - sign * offset;
    const auto local = zone.toLocal(epoch);
    if (!local)
        return false;
    // Year 0 and before have no four-digit form: the server's text stands.
    if (local->year < 1 || local->year > 99999)
        return false;
    // The longest result, a five-digit year with an offset like "+0530", takes 25 characters.
    char text[32];
    char *end = putDigits(text, local->year, local->year > 9999 ? 5 : 4);
    *end++ = '-';
    end = putDigits(end, local->month, 2);
    *end++ = '-';
    end = putDigits(end, local->day, 2);
    *end++ = ' ';
    end = putDigits(end, local->hour, 2);
    *end++ = ':';
    end = putDigits(end, local->minute, 2);
    *end++ = ':';
    end = putDigits(end, local->second, 2);
    end = putOffset(end, local->offsetSeconds);
    out.assign(text, size_t(end - text));    return true;
}

// "{1,2,3}" as "[1, 2, 3]"; none for NULL elements or nested arrays.
bool integerArray(std::string_view view, std::string &result)
{
    if (view.size() < 2 || view.front() != '{' || view.back() != '}')
        return false;
    const std::string_view inner = view.substr(1, view.size() - 2);
    result += '[';
    size_t start = 0;
    bool first = true;
    // The `<=` lets a trailing comma be noticed: for "1," the second round starts at the end,
    // finds an empty element and fails. The last element sets start to size + 1, which ends the
    // loop. An empty array skips the loop and gives "[]".
    while (start <= inner.size() && !inner.empty()) {
        size_t end = inner.find(',', start);
        if (end == std::string_view::npos)
            end = inner.size();
        const std::string_view element = inner.substr(start, end - start);
        // This check is what refuses NULL and the braces of nested arrays. On refusal `result`
        // keeps a partial text, which the caller ignores.
        if (!integer<qint32>(element.data(), int(element.size())))
            return false;
        if (!first)
            result += ", ";
        result += element;
        first = false;
        start = end + 1;
    }
    result += ']';
    return true;
}

// lc_monetary=C writes "$1,234.56" and "-$0.05"; shown as plain decimal text "1234.56",
// "-0.05", "1.5", "1".
bool money(std::string_view view, std::string &digits)
{
    // A minus counts only before anything else was kept, and an unexpected character, such as
    // another currency sign, refuses the whole text. From "-$0.05" the '-' is kept, the '$' is
    // dropped and "0.05" follows.
    for (char c : view) {
        if (isDigit(c) || c == '.' || (c == '-' && digits.empty()))
            digits += c;
        else if (c != '$' && c != ',')
            return false;
    }
    if (digits.empty() || digits == "-")
        return false;
    // Trailing zeros go only behind a decimal point, so "$100" keeps its zeros while "1.50"
    // becomes "1.5" and "1.00" becomes "1". The point itself stops the loop.
    if (digits.find('.') != std::string::npos) {
        while (digits.back() == '0')
            digits.pop_back();
        if (digits.back() == '.')
            digits.pop_back();
    }
    // Reached by "-$0.00", whose last zeros and point were just removed.
    if (digits == "-0")
        digits = "0";
    return true;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "\\x0aff" as its bytes, read as QByteArray::fromHex does (other characters skipped, an odd
// digit count taken as a leading zero).
bool hexBytes(std::string_view view, std::string &out)
{
    if (!view.starts_with("\\x"))
        return false;
    const std::string_view digits = view.substr(2);
    // The server writes pairs of digits and nothing else: read them in pairs, through a table.
    if (digits.size() % 2 == 0) {
        static constexpr auto table = [] {
            std::array<signed char, 256> values{};
            values.fill(-1);
            for (int c = 0; c < 10; ++c)
                values[size_t('0' + c)] = static_cast<signed char>(c);
            for (int c = 0; c < 6; ++c) {
                values[size_t('a' + c)] = static_cast<signed char>(10 + c);
                values[size_t('A' + c)] = static_cast<signed char>(10 + c);
            }
            return values;
        }();
        const size_t pairs = digits.size() / 2;
        out.resize(pairs);
        const auto *in = reinterpret_cast<const unsigned char *>(digits.data());
        size_t i = 0;
        for (; i < pairs; ++i) {
            const int high = table[in[2 * i]];
            const int low = table[in[2 * i + 1]];
            // -1 has its sign bit set, so the OR is negative when either digit is invalid and one
            // test covers both.
            if ((high | low) < 0)
                break;
            out[i] = char((high << 4) | low);
        }
        if (i == pairs)
            return true;
    }
    // The slower way, for an odd count or a stray character. Bytes left by the broken-off loop
    // above are overwritten or erased.
    out.resize(digits.size() / 2 + 1);
    // From the end, as fromHex reads.
    size_t at = out.size();
    bool odd = false;
    // The low digit is stored first, then the high one is merged in. The digits "aff" give 0x0f,
    // then 0xff, then 0x0a in front, so the bytes are 0a ff.
    for (size_t i = digits.size(); i-- > 0;) {
        const int value = hexDigit(digits[i]);
        if (value < 0)
            continue;
        if (odd) {
            out[at] = char(uchar(out[at]) | uchar(value << 4));
            odd = false;
        } else {
            out[--at] = char(value);
            odd = true;
        }
    }
    out.erase(0, at);
    return true;
}

// What a type with a reading of its own reads as: a value, or display text (or, for bytea, the
// bytes) written into `bytes`. Neither where the server's text is shown as it is.
struct Reading {
    std::optional<DatabaseValue> value;
    enum class Bytes { none, text, data } bytes = Bytes::none;
};

// Booleans, integers and floats, handed to `sink` as bool(bool), integer(qint64, Kind) or
// real(double); false for a type or text it does not read.
template <typename Sink>
bool readScalar(Oid type, const char *bytes, int length, Sink &&sink)
{
    // Each case calls the sink only after the whole text was read, so false means that nothing was
    // stored and the caller may still store something else for the cell.
    switch (type) {
    case 16:
        if (length != 1 || (bytes[0] != 't' && bytes[0] != 'f'))
            return false;
        sink.boolean(bytes[0] == 't');
        return true;
    case 21:
        if (auto value = integer<qint16>(bytes, length)) {
            sink.integer(*value, DatabaseValue::Kind::Int);
            return true;
        }
        return false;
    case 23:
        if (auto value = integer<qint32>(bytes, length)) {
            sink.integer(*value, DatabaseValue::Kind::Int64);
            return true;
        }
        return false;
    case 20:
        if (auto value = integer<qint64>(bytes, length)) {
            sink.integer(*value, DatabaseValue::Kind::Int64);
            return true;
        }
        return false;
    case 700:
    case 701:
        if (auto value = floating(bytes, length, type == 700)) {
            sink.real(*value);
            return true;
        }
        return false;
    default:
        return false;
    }
}

// The scalar as a value object.
struct ValueSink {
    std::optional<DatabaseValue> &value;
    void boolean(bool read) { value = DatabaseValue::ofBool(read); }
    void integer(qint64 read, DatabaseValue::Kind kind)
    {
        value = kind == DatabaseValue::Kind::Int ? DatabaseValue::ofInt(read) : DatabaseValue::ofInt64(read);
    }
    void real(double read) { value = DatabaseValue::ofDouble(read); }
};

// The scalar straight into a store's cell, without a value object.
struct StoreSink {
    QueryResultStore &store;
    qsizetype column;
    void boolean(bool read) { store.setBool(column, read); }
    void integer(qint64 read, DatabaseValue::Kind kind) { store.setInteger(column, read, kind); }
    void real(double read) { store.setDouble(column, read); }
};

// The readings of the types readScalar does not read.
Reading readOtherType(Oid type, const char *bytes, int length, const PostgreSQLLocalZone &zone, std::string &out)
{
    const std::string_view view(bytes, size_t(length));
    // Turns a helper's success into display text and its failure into "show the server's text",
    // whatever the helper left in `out`.
    const auto text = [](bool read) { return Reading{std::nullopt, read ? Reading::Bytes::text : Reading::Bytes::none}; };
    switch (type) {
    case 1007:
        return text(integerArray(view, out));
    case 1114:
        if (!hasPlainTimestampPrefix(view))
            break;
        out.assign(bytes, 19);
        return text(true);
    case 1184:
        return text(localTimestamp(view, zone, out));
    case 1083:
        if (auto value = PostgresTimeOfDayValue::fromServerText(QString::fromUtf8(bytes, length)))
            return {DatabaseValue::ofString(value->description())};
        break;
    case 17:
        if (hexBytes(view, out))
            return Reading{std::nullopt, Reading::Bytes::data};
        break;
    case 790:
        if (money(view, out))
            return text(true);
        break;
    default:
        break;
    }
    // Text types, json, jsonb, uuid, date, numeric, the arrays of text, every range ("[1,10)",
    // the literal the server takes back), and whatever the cases above did not expect: the
    // server's own text.
    return {};
}

Reading readAsType(Oid type, const char *bytes, int length, const PostgreSQLLocalZone &zone, std::string &out)
{
    // integerArray and money append, and money takes a '-' only while the string is empty, so
    // leftovers would corrupt the result.
    out.clear();
    if (std::optional<DatabaseValue> value; readScalar(type, bytes, length, ValueSink{value}))
        return {std::move(value)};
    return readOtherType(type, bytes, length, zone, out);
}

} // namespace

QString PostgreSQLValueDecoder::cellLabel(Oid type)
{
    switch (type) {
    case 16:
        return QStringLiteral("bool");
    case 21:
        return QStringLiteral("int2");
    case 23:
        return QStringLiteral("int4");
    case 20:
        return QStringLiteral("int8");
    case 700:
        return QStringLiteral("float4");
    case 701:
        return QStringLiteral("float8");
    case 1082:
        return QStringLiteral("date");
    case 2950:
        return QStringLiteral("uuid");
    case 17:
        return QStringLiteral("bytea");
    case 1700:
        return QStringLiteral("numeric");
    case 790:
        return QStringLiteral("money");
    default:
        return PostgreSQLTypeNames::sqlName(type);
    }
}

DatabaseValue PostgreSQLValueDecoder::decodeText(Oid type, const char *bytes, int length)
{
    return decodeText(type, bytes, length, PostgreSQLLocalZone());
}

DatabaseValue PostgreSQLValueDecoder::decodeText(Oid type, const char *bytes, int length, const PostgreSQLLocalZone &zone)
{
    std::string scratch;
    Reading reading = readAsType(type, bytes, length, zone, scratch);
    if (reading.value)
        return std::move(*reading.value);
    switch (reading.bytes) {
    case Reading::Bytes::text: return DatabaseValue::ofString(QString::fromUtf8(scratch.data(), qsizetype(scratch.size())));
    case Reading::Bytes::data: return DatabaseValue::ofData(QByteArray(scratch.data(), qsizetype(scratch.size())));
    case Reading::Bytes::none: break;
    }
    return DatabaseValue::ofString(text(bytes, length));
}

// Follows the same steps as decodeText, but spares the value object for scalars and display texts;
// only a time of day still passes through one.
void PostgreSQLValueDecoder::decodeInto(QueryResultStore &store, qsizetype column, Oid type, const char *bytes,
                                        int length, const PostgreSQLLocalZone &zone, std::string &scratch)
{
    if (readScalar(type, bytes, length, StoreSink{store, column}))
        return;
    scratch.clear();
    Reading reading = readOtherType(type, bytes, length, zone, scratch);
    if (reading.value)
        return store.setValue(column, std::move(*reading.value));
    switch (reading.bytes) {
    case Reading::Bytes::text: return store.setText(column, scratch.data(), qsizetype(scratch.size()));
    case Reading::Bytes::data: return store.setData(column, scratch.data(), qsizetype(scratch.size()));
    case Reading::Bytes::none: break;
    }
    store.setText(column, bytes, length);
}

QueryRowInfo PostgreSQLValueDecoder::decode(Oid type, const char *bytes, int length, bool isNull)
{
    // Must be tested first: libpq returns an empty string for NULL, so the bytes alone cannot tell
    // NULL from empty text.
    if (isNull)
        return QueryRowInfo{.value = std::nullopt, .dataType = QStringLiteral("nil")};
    return QueryRowInfo{.value = decodeText(type, bytes, length), .dataType = cellLabel(type),
                        .format = QStringLiteral("text")};
}

} // namespace vorn
