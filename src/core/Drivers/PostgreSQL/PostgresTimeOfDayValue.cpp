/*
 * Converts a time of day between microseconds since midnight, text and eight bytes. All text input
 * ends in parse: fromString wraps its result, decode turns a miss into an exception, and
 * fromServerText lets 24:00:00 through first. The binary pair moves the number as it is, in
 * network byte order.
 */
#include "Drivers/PostgreSQL/PostgresTimeOfDayValue.h"

#include "Database/DecodingError.h"

#include <QRegularExpression>
#include <QtEndian>

namespace vorn {

namespace {
QString twoDigits(qint64 value)
{
    // For 0 to 99: 7 gives "07", and 12 gives "012", cut to "12".
    return (QStringLiteral("0") + QString::number(value)).right(2);
}
} // namespace

QString PostgresTimeOfDayValue::description() const
{
    const qint64 hours = microseconds / 3'600'000'000LL;
    // The seconds left after whole hours: 3,661,000,000 gives 1 hour and 61 seconds, hence
    // "01:01:01".
    const qint64 seconds = microseconds / 1'000'000 - hours * 3600;
    const qint64 fraction = microseconds % 1'000'000;
    QString text = twoDigits(hours) + QLatin1Char(':') + twoDigits(seconds / 60) + QLatin1Char(':') +
                   twoDigits(seconds % 60);
    // Five zeros are enough, as the number has at least one digit: 1500 gives "001500".
    const QString six = (QStringLiteral("00000") + QString::number(fraction)).right(6);
    if (six != QLatin1String("000000"))
        text += QLatin1Char('.') + six;
    return text;
}

std::optional<qint64> PostgresTimeOfDayValue::parse(QStringView text)
{
    // The pattern settles digits and ranges, so the parts below are converted without checks of
    // their own.
    static const QRegularExpression pattern(QStringLiteral(R"(^(?:0?\d|1\d|2[0-3]):[0-5]\d:[0-5]\d(?:\.\d{1,6})?$)"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    const auto parts = text.split(QLatin1Char(':'));
    const qint64 hour = parts[0].toLongLong();
    const qint64 minute = parts[1].toLongLong();
    const QStringView secondPart = parts[2];
    const qsizetype dot = secondPart.indexOf(QLatin1Char('.'));
    const qint64 second = (dot < 0 ? secondPart : secondPart.left(dot)).toLongLong();
    qint64 micro = 0;
    // Padded on the right, as these are decimal places: ".5" becomes 500000.
    if (dot >= 0)
        micro = (secondPart.mid(dot + 1).toString() + QStringLiteral("00000")).left(6).toLongLong();
    return ((hour * 3600) + (minute * 60) + second) * 1'000'000 + micro;
}

std::optional<PostgresTimeOfDayValue> PostgresTimeOfDayValue::fromString(QStringView text)
{
    if (auto micro = parse(text))
        return PostgresTimeOfDayValue{*micro};
    return std::nullopt;
}

PostgresTimeOfDayValue PostgresTimeOfDayValue::decode(QStringView text)
{
    if (auto value = fromString(text))
        return *value;
    throw DecodingError(DecodingError::Kind::dataCorrupted, "Unable to decode time string");
}

std::optional<PostgresTimeOfDayValue> PostgresTimeOfDayValue::fromServerText(QStringView text)
{
    // Taken apart because the pattern stops at hour 23.
    if (text == QLatin1String("24:00:00"))
        return PostgresTimeOfDayValue{86'400'000'000LL};
    return fromString(text);
}

std::optional<PostgresTimeOfDayValue> PostgresTimeOfDayValue::fromBinary(const char *bytes, qsizetype length)
{
    if (length < 8)
        return std::nullopt;
    return PostgresTimeOfDayValue{qFromBigEndian<qint64>(bytes)};
}

QByteArray PostgresTimeOfDayValue::toBinary() const
{
    QByteArray bytes(8, Qt::Uninitialized);
    qToBigEndian<qint64>(microseconds, bytes.data());
    return bytes;
}

} // namespace vorn
