/*
 * Turns text into an integer of the caller's type, or nothing when the text is not a plain decimal
 * number that fits.
 */
#pragma once

#include <QByteArray>
#include <QString>

#include <charconv>
#include <optional>

namespace vorn {

// An optional sign and decimal digits only (no spaces), within the type's range.
template <typename T>
std::optional<T> readDecimalInteger(const QString &text)
{
    const QByteArray latin = text.toLatin1();
    if (latin.isEmpty() || text.size() != latin.size())
        return std::nullopt;
    const char *begin = latin.constData();
    const char *end = begin + latin.size();
    // std::from_chars takes no leading plus, so it is stepped over here; "+42" is parsed as "42".
    if (*begin == '+')
        ++begin;
    if (begin == end || (*begin == '-' && begin + 1 == end))
        return std::nullopt;
    for (const char *c = (*begin == '-') ? begin + 1 : begin; c != end; ++c) {
        if (*c < '0' || *c > '9')
            return std::nullopt;
    }
    T value{};
    const auto [stop, error] = std::from_chars(begin, end, value);
    // A well-formed number can still fail here: "70000" for a 16-bit type, or "-5" for an unsigned
    // one.
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

} // namespace vorn
