#include "Drivers/PostgreSQL/PostgreSQLValueDecoder.h"

#include "Drivers/PostgreSQL/PostgreSQLTypeNames.h"
#include "Drivers/PostgreSQL/PostgresTimeOfDayValue.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <charconv>
#include <cmath>
#include <limits>

namespace vorn {

namespace {

QString text(const char *bytes, int length)
{
    return QString::fromUtf8(bytes, length);
}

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
    if (view.size() < 19 || view.ends_with(" BC"))
        return false;
    static constexpr char shape[] = "dddd-dd-dd dd:dd:dd";
    for (size_t i = 0; i < 19; ++i) {
        if (shape[i] == 'd' ? !isDigit(view[i]) : view[i] != shape[i])
            return false;
    }
    return view.size() == 19 || view[19] == '.' || view[19] == '+' || view[19] == '-';
}

int number(std::string_view view, size_t from, size_t count)
{
    int value = 0;
    for (size_t i = from; i < from + count; ++i)
        value = value * 10 + (view[i] - '0');
    return value;
}

// "+01", "-08", "+0530", or "Z" at offset zero.
QString offsetText(int seconds)
{
    if (seconds == 0)
        return QStringLiteral("Z");
    const QChar sign = seconds < 0 ? QLatin1Char('-') : QLatin1Char('+');
    const int minutes = std::abs(seconds) / 60;
    QString result = sign + QStringLiteral("%1").arg(minutes / 60, 2, 10, QLatin1Char('0'));
    if (minutes % 60)
        result += QStringLiteral("%1").arg(minutes % 60, 2, 10, QLatin1Char('0'));
    return result;
}

// The server writes timestamptz in its session zone ("2024-03-01 13:05:09.5+00", "+05:30");
// the grid shows it in the user's zone, without fraction.
std::optional<QString> localTimestamp(std::string_view view)
{
    if (!hasPlainTimestampPrefix(view))
        return std::nullopt;
    size_t at = 19;
    if (at < view.size() && view[at] == '.') {
        ++at;
        while (at < view.size() && isDigit(view[at]))
            ++at;
    }
    if (at + 3 > view.size() || (view[at] != '+' && view[at] != '-') || !isDigit(view[at + 1]) || !isDigit(view[at + 2]))
        return std::nullopt;
    const int sign = view[at] == '-' ? -1 : 1;
    int offset = number(view, at + 1, 2) * 3600;
    at += 3;
    for (int part = 0; part < 2 && at < view.size(); ++part) {
        if (at + 3 > view.size() || view[at] != ':' || !isDigit(view[at + 1]) || !isDigit(view[at + 2]))
            return std::nullopt;
        offset += number(view, at + 1, 2) * (part == 0 ? 60 : 1);
        at += 3;
    }
    if (at != view.size())
        return std::nullopt;
    const QDate date(number(view, 0, 4), number(view, 5, 2), number(view, 8, 2));
    const QTime time(number(view, 11, 2), number(view, 14, 2), number(view, 17, 2));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const qint64 epoch = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch() - sign * offset;
    const QDateTime local = QDateTime::fromSecsSinceEpoch(epoch, Qt::LocalTime);
    return local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + offsetText(local.offsetFromUtc());
}

// "{1,2,3}" as "[1, 2, 3]"; none for NULL elements or nested arrays.
std::optional<QString> integerArray(std::string_view view)
{
    if (view.size() < 2 || view.front() != '{' || view.back() != '}')
        return std::nullopt;
    const std::string_view inner = view.substr(1, view.size() - 2);
    QString result = QStringLiteral("[");
    size_t start = 0;
    bool first = true;
    while (start <= inner.size() && !inner.empty()) {
        size_t end = inner.find(',', start);
        if (end == std::string_view::npos)
            end = inner.size();
        const std::string_view element = inner.substr(start, end - start);
        if (!integer<qint32>(element.data(), int(element.size())))
            return std::nullopt;
        if (!first)
            result += QStringLiteral(", ");
        result += QLatin1String(element.data(), qsizetype(element.size()));
        first = false;
        start = end + 1;
    }
    return result + QLatin1Char(']');
}

// lc_monetary=C writes "$1,234.56" and "-$0.05"; shown as plain decimal text "1234.56",
// "-0.05", "1.5", "1".
std::optional<QString> money(std::string_view view)
{
    QString digits;
    digits.reserve(qsizetype(view.size()));
    for (char c : view) {
        if (isDigit(c) || c == '.' || (c == '-' && digits.isEmpty()))
            digits += QLatin1Char(c);
        else if (c != '$' && c != ',')
            return std::nullopt;
    }
    if (digits.isEmpty() || digits == QLatin1String("-"))
        return std::nullopt;
    if (digits.contains(QLatin1Char('.'))) {
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        if (digits.endsWith(QLatin1Char('.')))
            digits.chop(1);
    }
    if (digits == QLatin1String("-0"))
        digits = QStringLiteral("0");
    return digits;
}

std::optional<QByteArray> hexBytes(std::string_view view)
{
    if (!view.starts_with("\\x"))
        return std::nullopt;
    return QByteArray::fromHex(QByteArray::fromRawData(view.data() + 2, qsizetype(view.size() - 2)));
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
    const std::string_view view(bytes, size_t(length));
    switch (type) {
    case 16:
        if (view == "t" || view == "f")
            return DatabaseValue::ofBool(view == "t");
        break;
    case 21:
        if (auto value = integer<qint16>(bytes, length))
            return DatabaseValue::ofInt(*value);
        break;
    case 23:
        if (auto value = integer<qint32>(bytes, length))
            return DatabaseValue::ofInt64(*value);
        break;
    case 20:
        if (auto value = integer<qint64>(bytes, length))
            return DatabaseValue::ofInt64(*value);
        break;
    case 700:
    case 701:
        if (auto value = floating(bytes, length, type == 700))
            return DatabaseValue::ofDouble(*value);
        break;
    case 1007:
        if (auto value = integerArray(view))
            return DatabaseValue::ofString(*value);
        break;
    case 1114:
        if (hasPlainTimestampPrefix(view))
            return DatabaseValue::ofString(QString::fromLatin1(bytes, 19));
        break;
    case 1184:
        if (auto value = localTimestamp(view))
            return DatabaseValue::ofString(*value);
        break;
    case 1083:
        if (auto value = PostgresTimeOfDayValue::fromServerText(text(bytes, length)))
            return DatabaseValue::ofString(value->description());
        break;
    case 17:
        if (auto value = hexBytes(view))
            return DatabaseValue::ofData(*value);
        break;
    case 790:
        if (auto value = money(view))
            return DatabaseValue::ofString(*value);
        break;
    default:
        break;
    }
    // Text types, json, jsonb, uuid, date, numeric, the arrays of text, every range ("[1,10)",
    // the literal the server takes back), and whatever the cases above did not expect: the
    // server's own text.
    return DatabaseValue::ofString(text(bytes, length));
}

QueryRowInfo PostgreSQLValueDecoder::decode(Oid type, const char *bytes, int length, bool isNull)
{
    if (isNull)
        return QueryRowInfo{.value = std::nullopt, .dataType = QStringLiteral("nil")};
    return QueryRowInfo{.value = decodeText(type, bytes, length), .dataType = cellLabel(type),
                        .format = QStringLiteral("text")};
}

} // namespace vorn
