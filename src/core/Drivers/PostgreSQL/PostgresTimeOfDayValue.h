#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <optional>

namespace vorn {

// A PostgreSQL `time` (time of day without zone): microseconds since midnight, 0 to
// 86,400,000,000 (24:00:00 included).
struct PostgresTimeOfDayValue {
    qint64 microseconds = 0;

    // "HH:mm:ss", with ".ffffff" when the fraction is not zero.
    QString description() const;

    // The inverse of description for 00:00:00 to 23:59:59.999999: "H:mm:ss" or "HH:mm:ss" with an
    // optional fraction of 1 to 6 digits. None for anything else (24:00:00 included).
    static std::optional<PostgresTimeOfDayValue> fromString(QStringView text);
    // As fromString, throwing DecodingError "Unable to decode time string".
    static PostgresTimeOfDayValue decode(QStringView text);
    // What the server writes for a `time` in text: as fromString, plus 24:00:00.
    static std::optional<PostgresTimeOfDayValue> fromServerText(QStringView text);

    // The binary wire form: 8 bytes, big-endian signed microseconds. None when fewer bytes.
    static std::optional<PostgresTimeOfDayValue> fromBinary(const char *bytes, qsizetype length);
    QByteArray toBinary() const;

    friend bool operator==(const PostgresTimeOfDayValue &, const PostgresTimeOfDayValue &) = default;

private:
    static std::optional<qint64> parse(QStringView text);
};

inline size_t qHash(const PostgresTimeOfDayValue &value, size_t seed = 0) noexcept
{
    return qHashMulti(seed, value.microseconds);
}

} // namespace vorn
