/*
 * Turns the values a Convex deployment sends into typed ConvexValue objects, grid cells and
 * DatabaseValue trees, and reads the field types of a schema. For a cell, inferKind picks the
 * kind, convexDisplay::typeOf maps it to a display type, and convexDisplay::format produces the
 * value, falling back to toDatabaseValue when value and type disagree. ConvexValue::from and
 * inferKind apply the same classification rules and have to be changed together. Dates are shown
 * by formatTimestamp and read back by parseTimestamp with one shared pattern, and dateStringLike
 * then restores the layout of the stored text.
 */
#include "Drivers/Convex/ConvexValueTypes.h"

#include "Database/BSON2JSONSerializer.h"
#include "Drivers/Convex/ConvexDisplay.h"
#include "Drivers/Convex/ConvexError.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <bit>
#include <charconv>
#include <cmath>

namespace vorn {

namespace {

using Source = DeployLink::ConvexValue;

// Strict standard base64 of exactly 8 bytes, read as a little-endian word.
std::optional<std::uint64_t> eightByteWord(const Source *text)
{
    if (!text || !text->utf8())
        return std::nullopt;
    const std::string &encoded = *text->utf8();
    // fromRawData does not copy: the bytes stay owned by the string inside text, which outlives
    // this call.
    auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromRawData(encoded.data(), qsizetype(encoded.size())),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != 8)
        return std::nullopt;
    // "AQAAAAAAAAA=" decodes to 01 followed by seven zero bytes and gives 1. The cast to uint8_t
    // matters where char is signed: a byte of 0x80 or more would otherwise be sign-extended and
    // set all higher bits of the word.
    std::uint64_t word = 0;
    for (int i = 0; i < 8; ++i)
        word |= std::uint64_t(std::uint8_t(decoded.decoded[i])) << (8 * i);
    return word;
}

// The single "$..." member of an object, or null.
const std::pair<const std::string, Source> *taggedMember(const Source &value)
{
    // rfind with position 0 looks at the first character alone, so this is a prefix test. An
    // object with a second member beside "$integer" is ordinary data. The returned pointer refers
    // into value's own map.
    const Source::Object *members = value.objectValue();
    if (!members || members->size() != 1 || members->begin()->first.rfind('$', 0) != 0)
        return nullptr;
    return &*members->begin();
}

// Drops the fraction toward zero (-3.7 gives -3) and refuses what qint64 cannot hold.
std::optional<qint64> truncatedInteger(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double whole = std::trunc(value);
    // The upper bound is exclusive because 2^63 is exact as a double while the largest qint64,
    // 2^63 - 1, is not. Converting an out-of-range double to an integer is undefined, so the test
    // has to precede the cast.
    if (whole < -9223372036854775808.0 || whole >= 9223372036854775808.0)
        return std::nullopt;
    return qint64(whole);
}

qsizetype codePointCount(const std::string &utf8)
{
    // Counts the bytes that are not UTF-8 continuation bytes (binary 10xxxxxx), so a two-byte "é"
    // counts once.
    qsizetype count = 0;
    for (const char c : utf8)
        count += (std::uint8_t(c) & 0xC0) != 0x80;
    return count;
}

// Goes by form alone: a leading "j" and at least 21 code points. No table is consulted.
bool looksLikeId(const std::string &utf8) { return !utf8.empty() && utf8.front() == 'j' && codePointCount(utf8) > 20; }

const QString &typeNameText(ConvexValue::Kind kind)
{
    // Indexed by the number of the enumerator, so the order here has to follow the declaration of
    // Kind, and a new kind needs its name at the same position.
    static const QString names[] = {QStringLiteral("id"),     QStringLiteral("int64"),  QStringLiteral("float64"),
                                    QStringLiteral("boolean"), QStringLiteral("string"), QStringLiteral("bytes"),
                                    QStringLiteral("array"),  QStringLiteral("object"), QStringLiteral("record"),
                                    QStringLiteral("null")};
    return names[int(kind)];
}

// False when the value has no JSON form (bytes, a non-finite number).
bool appendJSON(std::string &out, const Source &value)
{
    // Appends as it goes, so after a false result out holds an unfinished fragment that the caller
    // must discard, as compactifyJSON does.
    switch (value.kind()) {
    case Source::Kind::Null:
        out += "null";
        return true;
    case Source::Kind::Bool:
        out += *value.boolValue() ? "true" : "false";
        return true;
    case Source::Kind::Number: {
        if (value.isExactInteger()) {
            out += std::to_string(*value.intValue());
            return true;
        }
        const double number = *value.numberValue();
        if (!std::isfinite(number))
            return false;
        char buffer[64];
        // Whole numbers below 2^53 go through the integer form because the shortest floating form
        // may use an exponent: 100000.0 would come out as "1e+05" instead of "100000". Larger or
        // fractional numbers get the shortest text that reads back as the same double.
        const auto written = std::fabs(number) < 9007199254740992.0 && number == std::trunc(number)
                                 ? std::to_chars(buffer, buffer + sizeof buffer, std::int64_t(number))
                                 : std::to_chars(buffer, buffer + sizeof buffer, number);
        out.append(buffer, written.ptr);
        return true;
    }
    case Source::Kind::String:
        BSON2JSONSerializer::appendEscapedString(out, *value.utf8());
        return true;
    case Source::Kind::Bytes:
        return false;
    case Source::Kind::Array: {
        out += '[';
        bool first = true;
        for (const Source &element : *value.arrayValue()) {
            if (!first)
                out += ',';
            first = false;
            // One value without a JSON form, at any depth, fails the whole text.
            if (!appendJSON(out, element))
                return false;
        }
        out += ']';
        return true;
    }
    case Source::Kind::Object: {
        out += '{';
        bool first = true;
        for (const auto &[key, member] : *value.objectValue()) { // std::map: code-point order
            if (!first)
                out += ',';
            first = false;
            BSON2JSONSerializer::appendEscapedString(out, key);
            out += ':';
            if (!appendJSON(out, member))
                return false;
        }
        out += '}';
        return true;
    }
    }
    return false;
}

// ---- dates ----

class Scanner {
public:
    // A cursor that moves only forward over text it does not own. It cannot be rewound, so each
    // date parser starts with a fresh one.
    explicit Scanner(QStringView text) : text_(text) {}
    bool number(int minDigits, int maxDigits, int &out)
    {
        // Takes ASCII digits greedily up to maxDigits: with limits 1 and 2, "123" yields 12 and
        // leaves "3" for the next step to reject. Without any digit, out is 0. Digits already read
        // stay consumed when the result is false.
        int digits = 0;
        out = 0;
        while (digits < maxDigits && at_ < text_.size() && text_[at_] >= u'0' && text_[at_] <= u'9') {
            out = out * 10 + (text_[at_].unicode() - u'0');
            ++at_;
            ++digits;
        }
        return digits >= minDigits;
    }
    bool literal(char16_t c)
    {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool atEnd() const { return at_ == text_.size(); }

private:
    QStringView text_;
    qsizetype at_ = 0;
};

std::optional<QDateTime> localDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    // An impossible date such as February 30 is refused, not rolled over into March.
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::LocalTime);
}

// ISO 8601 as the platform's default parser takes it: date, "T", time, and "Z" or an offset.
std::optional<QDateTime> parseISO8601(QStringView text)
{
    Scanner s(text);
    int year, month, day, hour, minute, second;
    // The fields have fixed widths and fractional seconds are not accepted: after "10:00:00" the
    // next character must be "Z" or a sign.
    if (!(s.number(4, 4, year) && s.literal(u'-') && s.number(2, 2, month) && s.literal(u'-') && s.number(2, 2, day) &&
          s.literal(u'T') && s.number(2, 2, hour) && s.literal(u':') && s.number(2, 2, minute) && s.literal(u':') &&
          s.number(2, 2, second)))
        return std::nullopt;
    int offsetSeconds = 0;
    if (!s.literal(u'Z')) {
        const bool minus = s.literal(u'-');
        if (!minus && !s.literal(u'+'))
            return std::nullopt;
        int offsetHours, offsetMinutes = 0;
        if (!s.number(2, 2, offsetHours))
            return std::nullopt;
        // The colon and the minutes may both be missing, in which case number() has set
        // offsetMinutes to 0. "+05:30" and "+0530" give 19800 seconds, "+05" gives 18000 and
        // "-08:00" gives -28800.
        s.literal(u':');
        s.number(2, 2, offsetMinutes);
        offsetSeconds = (minus ? -1 : 1) * (offsetHours * 3600 + offsetMinutes * 60);
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    // The text must be used up, so trailing characters make it a non-date.
    if (!s.atEnd() || !date.isValid() || !time.isValid())
        return std::nullopt;
    // The result keeps the offset it was written with; dateStringLike relies on that to write a
    // changed date back in the same offset.
    return QDateTime(date, time, Qt::OffsetFromUTC, offsetSeconds);
}

// "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd'T'HH:mm:ss" and "yyyy-MM-dd", in the local zone.
std::optional<QDateTime> parseDashed(QStringView text, std::optional<char16_t> separator)
{
    Scanner s(text);
    int year, month, day, hour = 0, minute = 0, second = 0;
    // Month and day may have one digit, so "2024-3-5" passes.
    if (!(s.number(4, 4, year) && s.literal(u'-') && s.number(1, 2, month) && s.literal(u'-') && s.number(1, 2, day)))
        return std::nullopt;
    // Without a separator no time is read and the result is midnight; a text that does have a time
    // then fails at the atEnd test below.
    if (separator && !(s.literal(*separator) && s.number(1, 2, hour) && s.literal(u':') && s.number(1, 2, minute) &&
                       s.literal(u':') && s.number(1, 2, second)))
        return std::nullopt;
    if (!s.atEnd())
        return std::nullopt;
    return localDateTime(year, month, day, hour, minute, second);
}

// "MM/dd/yyyy" or, with dayFirst, "dd/MM/yyyy", in the local zone.
std::optional<QDateTime> parseSlashed(QStringView text, bool dayFirst)
{
    Scanner s(text);
    int first, second, year;
    if (!(s.number(1, 2, first) && s.literal(u'/') && s.number(1, 2, second) && s.literal(u'/') && s.number(4, 4, year) &&
          s.atEnd()))
        return std::nullopt;
    // "25/12/2024" is refused when read month first, since there is no month 25, and accepted day
    // first. "03/04/2024" is valid both ways, so the order in which callers try the two decides
    // it.
    return dayFirst ? localDateTime(year, second, first) : localDateTime(year, first, second);
}

} // namespace

// ---- ConvexValue ----

QString ConvexValue::typeName(Kind kind) { return typeNameText(kind); }

// The accessors never convert: asked for a type the payload does not hold, they return an empty or
// zero result, so integer() on a float64 value is 0. Those returning references hand out a static
// empty object in that case, so the reference stays valid.
const QString &ConvexValue::text() const noexcept
{
    static const QString empty;
    const QString *value = std::get_if<QString>(&payload_);
    return value ? *value : empty;
}
qint64 ConvexValue::integer() const noexcept
{
    const qint64 *value = std::get_if<qint64>(&payload_);
    return value ? *value : 0;
}
double ConvexValue::number() const noexcept
{
    const double *value = std::get_if<double>(&payload_);
    return value ? *value : 0;
}
bool ConvexValue::boolean() const noexcept
{
    const bool *value = std::get_if<bool>(&payload_);
    return value && *value;
}
const QByteArray &ConvexValue::bytes() const noexcept
{
    static const QByteArray empty;
    const QByteArray *value = std::get_if<QByteArray>(&payload_);
    return value ? *value : empty;
}
const ConvexValue::Array &ConvexValue::elements() const noexcept
{
    static const Array empty;
    const auto *value = std::get_if<std::shared_ptr<const Array>>(&payload_);
    // Two dereferences, pointer to variant member and then shared_ptr, so a stored shared_ptr must
    // not be null; from() creates them with make_shared.
    return value ? **value : empty;
}
const ConvexValue::Object &ConvexValue::members() const noexcept
{
    static const Object empty;
    const auto *value = std::get_if<std::shared_ptr<const Object>>(&payload_);
    return value ? **value : empty;
}

// The field name is considered before the value: "_id" is an id whatever was sent, with empty text
// unless it was a string. After that, the kind of the value decides.
ConvexValue ConvexValue::from(const Source *value, QStringView fieldName)
{
    if (fieldName == u"_id")
        return {Kind::id, value && value->utf8() ? QString::fromStdString(*value->utf8()) : QString()};
    // Unlike other numbers, this field stays an int64 even with a fraction: 1700000000000.25
    // becomes 1700000000000. A number qint64 cannot hold, or NaN, becomes 0.
    if (fieldName == u"_creationTime" && value && value->kind() == Source::Kind::Number) {
        if (value->isExactInteger())
            return {Kind::int64, qint64(*value->intValue())};
        return {Kind::int64, truncatedInteger(*value->numberValue()).value_or(0)};
    }
    if (!value)
        return {};
    switch (value->kind()) {
    case Source::Kind::Null:
        return {};
    case Source::Kind::String:
        return {looksLikeId(*value->utf8()) ? Kind::id : Kind::string, QString::fromStdString(*value->utf8())};
    case Source::Kind::Number: {
        if (value->isExactInteger())
            return {Kind::int64, qint64(*value->intValue())};
        const double number = *value->numberValue();
        // A whole double becomes an int64, so 5.0 is stored as 5 while 5.5 stays a float64. 1e300
        // is whole too, but truncatedInteger refuses it and it also stays a float64.
        if (std::isfinite(number) && number == std::trunc(number))
            if (const auto whole = truncatedInteger(number))
                return {Kind::int64, *whole};
        return {Kind::float64, number};
    }
    case Source::Kind::Bool:
        return {Kind::boolean, *value->boolValue()};
    case Source::Kind::Bytes:
        return {Kind::bytes, *value->bytesValue()};
    case Source::Kind::Array: {
        Array elements;
        elements.reserve(value->arrayValue()->size());
        // Elements are converted without a field name, so the "_id" and "_creationTime" rules do
        // not reach into nested values; the members of an object below are treated alike.
        for (const Source &element : *value->arrayValue())
            elements.push_back(from(&element));
        return {Kind::array, std::make_shared<const Array>(std::move(elements))};
    }
    case Source::Kind::Object: {
        // Tagged scalars must be recognised before the general object conversion. {"$integer":
        // "AQAAAAAAAAA="} becomes the int64 1, and for "$float" the same kind of word is taken as
        // the bits of a double. A tag whose content does not decode falls through and is kept as
        // an ordinary object.
        if (const auto *tagged = taggedMember(*value)) {
            if (tagged->first == "$integer")
                if (const auto word = eightByteWord(&tagged->second))
                    return {Kind::int64, qint64(*word)};
            if (tagged->first == "$float")
                if (const auto word = eightByteWord(&tagged->second))
                    return {Kind::float64, std::bit_cast<double>(*word)};
            if (tagged->first == "$bytes" && tagged->second.utf8()) {
                const std::string &encoded = *tagged->second.utf8();
                auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(encoded),
                                                              QByteArray::AbortOnBase64DecodingErrors);
                if (decoded)
                    return {Kind::bytes, std::move(decoded.decoded)};
            }
        }
        Object members;
        for (const auto &[key, member] : *value->objectValue())
            members.emplace(QString::fromStdString(key), from(&member));
        return {Kind::object, std::make_shared<const Object>(std::move(members))};
    }
    }
    return {Kind::string, QString::fromStdString(value->description())};
}

// Gives the kind from() would choose without building the payload. If the two differed, a column's
// type name would not match its values.
ConvexValue::Kind ConvexValue::inferKind(const Source *value, QStringView fieldName)
{
    if (fieldName == u"_id")
        return Kind::id;
    if (fieldName == u"_creationTime" && value && value->kind() == Source::Kind::Number)
        return Kind::int64;
    if (!value)
        return Kind::null;
    switch (value->kind()) {
    case Source::Kind::Null:
        return Kind::null;
    case Source::Kind::String:
        return looksLikeId(*value->utf8()) ? Kind::id : Kind::string;
    case Source::Kind::Number: {
        if (value->isExactInteger())
            return Kind::int64;
        const double number = *value->numberValue();
        // The last test keeps whole numbers outside the qint64 range as float64.
        return std::isfinite(number) && number == std::trunc(number) && truncatedInteger(number) ? Kind::int64 : Kind::float64;
    }
    case Source::Kind::Bool:
        return Kind::boolean;
    case Source::Kind::Bytes:
        return Kind::bytes;
    case Source::Kind::Array:
        return Kind::array;
    case Source::Kind::Object:
        if (const auto *tagged = taggedMember(*value)) {
            // A tag counts only if its content decodes; otherwise the value is an object, as in
            // from().
            if ((tagged->first == "$integer" || tagged->first == "$float") && eightByteWord(&tagged->second))
                return tagged->first == "$integer" ? Kind::int64 : Kind::float64;
            if (tagged->first == "$bytes" && tagged->second.utf8() &&
                QByteArray::fromBase64Encoding(QByteArray::fromStdString(*tagged->second.utf8()),
                                               QByteArray::AbortOnBase64DecodingErrors))
                return Kind::bytes;
        }
        return Kind::object;
    }
    return Kind::string;
}

QString ConvexValue::inferDataType(const Source *value, QStringView fieldName) { return typeNameText(inferKind(value, fieldName)); }

QueryRowInfo ConvexValue::createQueryRowInfo(const Source *value, QStringView fieldName)
{
    // The kind is inferred once and serves both the cell and its type name. A missing "_id"
    // therefore gives a null cell that still has the type "id".
    const Kind kind = inferKind(value, fieldName);
    auto display = convexDisplay::format(value, fieldName, convexDisplay::typeOf(kind), convexDisplay::dateLike(fieldName));
    return {.value = display ? std::move(*display) : DatabaseValue::null(), .dataType = typeNameText(kind)};
}

QueryColumnInfo ConvexValue::createQueryColumnInfo(QString name, const Source *value, qint64 index)
{
    // Has to be computed before name is moved into the result, because inferDataType reads it.
    QString dataType = inferDataType(value, name);
    return {.name = std::move(name), .dataType = std::move(dataType), .format = std::nullopt, .index = index};
}

// The type comes from the caller as text and need not fit the value; format() falls back to the
// value's own form when it does not.
std::optional<DatabaseValue> ConvexValue::formatValueForDisplay(const Source *value, QStringView fieldName, QStringView dataType)
{
    return convexDisplay::format(value, fieldName, convexDisplay::typeOf(dataType), convexDisplay::dateLike(fieldName));
}

bool ConvexValue::isReasonableTimestamp(qint64 milliseconds) noexcept
{
    // Both ends are included. In an int64 column 1700000000000 lies inside and is shown as a date,
    // while 1700000000 lies below and stays a number.
    return milliseconds >= 1000000000001LL && milliseconds <= 4099999999999LL;
}

QString ConvexValue::formatTimestamp(double milliseconds)
{
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    // floor rounds down for negative values as well, so -0.5 becomes -1 and not 0. The text is in
    // the local time zone and ends at seconds, so milliseconds are lost when it is read back.
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(qint64(std::floor(milliseconds)), Qt::LocalTime);
    return english.toString(moment, QStringLiteral("M/d/yyyy, h:mm:ss AP"));
}

std::optional<qint64> ConvexValue::parseTimestamp(const QString &text)
{
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    // Pattern and locale must equal those of formatTimestamp, or displayed dates could not be read
    // back. The text is taken as local time.
    const QDateTime moment = english.toDateTime(text.trimmed(), QStringLiteral("M/d/yyyy, h:mm:ss AP"));
    if (!moment.isValid())
        return std::nullopt;
    return moment.toMSecsSinceEpoch();
}

bool ConvexValue::isDateFieldName(QStringView fieldName)
{
    static const char *const markers[] = {"_time",  "time",  "date",     "created",  "updated",   "modified", "timestamp",
                                          "at",     "on",    "_at",      "_on",      "_date",     "_created", "_updated",
                                          "_modified", "last_update", "create_date", "payment_date", "rental_date",
                                          "return_date"};
    if (fieldName.isEmpty())
        return false;
    // Matches a marker anywhere in the lower-cased name: "createdAt" becomes "createdat" and
    // contains "created". The order of the markers does not affect the result.
    const QString lower = fieldName.toString().toLower();
    for (const char *marker : markers)
        if (lower.contains(QLatin1String(marker)))
            return true;
    return false;
}

QString ConvexValue::formatDateString(const QString &text)
{
    // The accepted layouts all begin with a digit, so other text skips the six attempts.
    if (text.isEmpty() || !text.front().isDigit())
        return text;
    // The order matters. ISO 8601 comes first as the form that carries a zone; the others are read
    // as local time. Month first precedes day first, so "03/04/2024" is March 4. Text that fits
    // none is returned unchanged, which dateStringLike uses as its test.
    std::optional<QDateTime> parsed = parseISO8601(text);
    if (!parsed)
        parsed = parseDashed(text, u' ');
    if (!parsed)
        parsed = parseDashed(text, u'T');
    if (!parsed)
        parsed = parseDashed(text, std::nullopt);
    if (!parsed)
        parsed = parseSlashed(text, false);
    if (!parsed)
        parsed = parseSlashed(text, true);
    if (!parsed)
        return text;
    return formatTimestamp(double(parsed->toMSecsSinceEpoch()));
}

std::optional<QString> ConvexValue::dateStringLike(const QString &shown, const QString &stored)
{
    const auto milliseconds = parseTimestamp(shown);
    // Comparing with the input works as a parse test: a recognised date is returned in the
    // "M/d/yyyy, h:mm:ss AP" layout, which none of the accepted layouts equals.
    if (!milliseconds || formatDateString(stored) == stored)
        return std::nullopt;
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(*milliseconds, Qt::LocalTime);
    if (const auto instant = parseISO8601(stored)) {
        // Stored text keeps its zone: with "Z" the new moment is written in UTC, and with "+02:00"
        // it is converted to that offset, so the instant stays the same.
        if (stored.endsWith(u'Z'))
            return moment.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
        return moment.toOffsetFromUtc(instant->offsetFromUtc()).toString(Qt::ISODate);
    }
    // Tries the layouts in the same order as formatDateString, so that the text is written in the
    // layout it was read by. The last branch needs no test because stored is already known to
    // parse. Fields are padded: a stored "2024-3-5" comes back as "yyyy-MM-dd", without the edited
    // time.
    const char *pattern = parseDashed(stored, u' ')           ? "yyyy-MM-dd HH:mm:ss"
                          : parseDashed(stored, u'T')         ? "yyyy-MM-dd'T'HH:mm:ss"
                          : parseDashed(stored, std::nullopt) ? "yyyy-MM-dd"
                          : parseSlashed(stored, false)       ? "MM/dd/yyyy"
                                                              : "dd/MM/yyyy";
    return moment.toString(QString::fromLatin1(pattern));
}

QString ConvexValue::compactifyJSON(const Source &value)
{
    std::string out;
    // Bytes or a non-finite number anywhere inside make the whole value fall back to its
    // description; the partial text is dropped.
    if (!appendJSON(out, value))
        return QString::fromStdString(value.description());
    return QString::fromStdString(out);
}

// ---- display ----

namespace convexDisplay {

Type typeOf(ConvexValue::Kind kind)
{
    switch (kind) {
    case ConvexValue::Kind::id: return Type::id;
    case ConvexValue::Kind::int64: return Type::int64;
    case ConvexValue::Kind::float64: return Type::float64;
    case ConvexValue::Kind::boolean: return Type::boolean;
    case ConvexValue::Kind::string: return Type::string;
    case ConvexValue::Kind::bytes: return Type::bytes;
    case ConvexValue::Kind::array: return Type::array;
    // Records are displayed like objects, so there is no display type of their own.
    case ConvexValue::Kind::object:
    case ConvexValue::Kind::record: return Type::object;
    case ConvexValue::Kind::null: return Type::null;
    }
    return Type::other;
}

Type typeOf(QStringView name)
{
    if (name == u"int64") return Type::int64;
    // "number" is the schema's word for float64 and can arrive here through parseUnionType, which
    // returns member names unmapped.
    if (name == u"float64" || name == u"number") return Type::float64;
    if (name == u"boolean") return Type::boolean;
    if (name == u"string") return Type::string;
    if (name == u"id") return Type::id;
    if (name == u"bytes") return Type::bytes;
    if (name == u"array") return Type::array;
    if (name == u"object" || name == u"record") return Type::object;
    if (name == u"null") return Type::null;
    // Names without a case of their own, such as "union", end here; format() then goes by the
    // shape of the value.
    return Type::other;
}

bool dateLike(QStringView fieldName) { return ConvexValue::isDateFieldName(fieldName); }

// The type guides the display but is not trusted to fit: a value that does not match it is mostly
// passed to toDatabaseValue. An empty result means null, which createQueryRowInfo turns into a
// null cell.
std::optional<DatabaseValue> format(const Source *value, QStringView fieldName, Type type, bool dateLikeName)
{
    if (!value || value->isNull())
        return std::nullopt;
    const auto compact = [&] { return DatabaseValue::ofString(ConvexValue::compactifyJSON(*value)); };
    switch (type) {
    case Type::int64: {
        // Three sources are tried in turn: an exact integer, another number cut to its whole part
        // (5.9 shows as 5), and an undecoded "$integer" object.
        std::optional<qint64> integer;
        if (value->isExactInteger())
            integer = *value->intValue();
        else if (const auto number = value->numberValue())
            integer = truncatedInteger(*number);
        else if (const auto *tagged = taggedMember(*value); tagged && tagged->first == "$integer")
            if (const auto word = eightByteWord(&tagged->second))
                integer = qint64(*word);
        if (!integer)
            return toDatabaseValue(*value);
        // "_creationTime" is shown as a date whatever its size; another int64 has to lie in the
        // timestamp range, so 42 stays a number.
        if (fieldName == u"_creationTime" || ConvexValue::isReasonableTimestamp(*integer))
            return DatabaseValue::ofString(ConvexValue::formatTimestamp(double(*integer)));
        return DatabaseValue::ofInt64(*integer);
    }
    case Type::float64: {
        std::optional<double> number;
        if (const auto *tagged = taggedMember(*value); tagged && tagged->first == "$float") {
            if (const auto word = eightByteWord(&tagged->second))
                number = std::bit_cast<double>(*word);
        } else if (value->kind() == Source::Kind::Number && !value->isExactInteger()) {
            // The bridge decodes "$float" itself: its non-finite values are shown the same way.
            if (!std::isfinite(*value->numberValue()))
                number = *value->numberValue();
        }
        // Ordinary finite numbers arrive here with number unset, and toDatabaseValue keeps exact
        // integers as integers. What goes on is a decoded "$float" or a non-finite number, the
        // latter shown as text.
        if (!number)
            return toDatabaseValue(*value);
        if (std::isnan(*number))
            return DatabaseValue::ofString(QStringLiteral("NaN"));
        if (std::isinf(*number))
            return DatabaseValue::ofString(*number > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity"));
        return DatabaseValue::ofDouble(*number);
    }
    case Type::boolean:
        // Shown as the text "true" or "false", whereas toDatabaseValue would give a boolean.
        if (const auto flag = value->boolValue())
            return DatabaseValue::ofString(*flag ? QStringLiteral("true") : QStringLiteral("false"));
        return toDatabaseValue(*value);
    case Type::string:
        // Both the column's name and the value decide: text in a column not named like a date is
        // never reformatted, even if it looks like one.
        if (dateLikeName && value->utf8())
            return DatabaseValue::ofString(ConvexValue::formatDateString(QString::fromStdString(*value->utf8())));
        return toDatabaseValue(*value);
    case Type::id:
        return toDatabaseValue(*value);
    case Type::bytes:
        // The tagged form already holds base64 and is shown as it stands; real bytes are encoded
        // below, so both forms look alike in the grid.
        if (const auto *tagged = taggedMember(*value); tagged && tagged->first == "$bytes" && tagged->second.utf8())
            return DatabaseValue::ofString(QString::fromStdString(*tagged->second.utf8()));
        if (const auto bytes = value->bytesValue())
            return DatabaseValue::ofString(QString::fromLatin1(bytes->toBase64()));
        return compact();
    case Type::array:
        return value->arrayValue() ? compact() : toDatabaseValue(*value);
    case Type::object:
        return value->objectValue() ? compact() : toDatabaseValue(*value);
    case Type::null:
        return std::nullopt;
    case Type::other:
        // With no known type, containers become compact JSON and scalars keep their native form.
        return value->arrayValue() || value->objectValue() ? compact() : toDatabaseValue(*value);
    }
    return toDatabaseValue(*value);
}

} // namespace convexDisplay

// Converts by the kind of the value alone, with no display rules: numbers never become dates, and
// a "$integer" object stays an object. Arrays and objects are converted recursively.
DatabaseValue toDatabaseValue(const Source &value)
{
    switch (value.kind()) {
    case Source::Kind::Null:
        return DatabaseValue::null();
    case Source::Kind::Bool:
        return DatabaseValue::ofBool(*value.boolValue());
    case Source::Kind::Number:
        if (value.isExactInteger())
            return DatabaseValue::ofInt64(*value.intValue());
        return DatabaseValue::ofDouble(*value.numberValue());
    case Source::Kind::String:
        return DatabaseValue::ofString(QString::fromStdString(*value.utf8()));
    case Source::Kind::Bytes:
        return DatabaseValue::ofData(*value.bytesValue());
    case Source::Kind::Array: {
        DatabaseValue::Array elements;
        elements.reserve(qsizetype(value.arrayValue()->size()));
        for (const Source &element : *value.arrayValue())
            elements.append(toDatabaseValue(element));
        return DatabaseValue::ofArray(std::move(elements));
    }
    case Source::Kind::Object: {
        DatabaseValue::Object members;
        members.reserve(qsizetype(value.objectValue()->size()));
        for (const auto &[key, member] : *value.objectValue())
            members.insert(QString::fromStdString(key), toDatabaseValue(member));
        return DatabaseValue::ofObject(std::move(members));
    }
    }
    return DatabaseValue::null();
}

// ---- ConvexFieldType ----

ConvexFieldType::ConvexFieldType(const nlohmann::json &specification)
{
    // The lambda only builds the error; each failed check throws it. The required shape is
    // {"fieldType": {"type": "..."}}, while the members read after that are optional and are
    // skipped when their type is wrong.
    const auto invalid = [] { return ConvexError::decodingError(QStringLiteral("Invalid field type structure")); };
    if (!specification.is_object())
        throw invalid();
    const auto fieldType = specification.find("fieldType");
    if (fieldType == specification.end() || !fieldType->is_object())
        throw invalid();
    const auto typeName = fieldType->find("type");
    if (typeName == fieldType->end() || !typeName->is_string())
        throw invalid();
    type = QString::fromStdString(typeName->get<std::string>());
    // Kept as raw JSON, since its meaning depends on type; parseUnionType expects an array of
    // member types here.
    if (const auto member = fieldType->find("value"); member != fieldType->end())
        value = *member;
    if (const auto flag = specification.find("optional"); flag != specification.end() && flag->is_boolean())
        optional = flag->get<bool>();
    // Two spellings are accepted. The first one that holds a string wins, so "tableName" takes
    // precedence over "table_name".
    for (const char *key : {"tableName", "table_name"}) {
        if (const auto table = fieldType->find(key); table != fieldType->end() && table->is_string()) {
            referencedTableName = QString::fromStdString(table->get<std::string>());
            break;
        }
    }
    // An "id" without a table name is not a foreign key, and a table name on another type is
    // recorded without making it one.
    isForeignKey = type == QLatin1String("id") && referencedTableName.has_value();
}

QString ConvexFieldType::parseUnionType() const
{
    // The first member that is not "null" names the whole union: null and string give "string",
    // and so do string and number in that order. Malformed members are skipped, and with nothing
    // left the name is "union".
    if (value && value->is_array()) {
        for (const auto &member : *value) {
            if (!member.is_object())
                continue;
            const auto memberType = member.find("type");
            if (memberType == member.end() || !memberType->is_string())
                continue;
            if (memberType->get<std::string>() != "null")
                return QString::fromStdString(memberType->get<std::string>());
        }
    }
    return QStringLiteral("union");
}

QString ConvexFieldType::displayTypeName() const
{
    if (type == QLatin1String("number"))
        return QStringLiteral("float64");
    // The member's name is returned as the schema spells it, so a union of null and number yields
    // "number" and not "float64"; typeOf accepts both.
    if (type == QLatin1String("union"))
        return parseUnionType();
    return type;
}

} // namespace vorn
