#pragma once

#include <QString>

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace vorn {

// Appends the shortest text that reads back to the same finite binary64, as values are shown
// and written everywhere here: fixed notation with at least one fraction digit ("3.0", "0.0001")
// from 1e-4 up to 1e16, exponent form with a sign and two digits at least ("1e-05", "1e+16")
// outside. Not-finite values are each caller's own form.
inline void appendShortestDouble(std::string &out, double finiteValue)
{
    char buffer[64];
    const double magnitude = std::fabs(finiteValue);
    const bool exponentForm = magnitude != 0.0 && (magnitude < 1e-4 || magnitude >= 1e16);
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, finiteValue,
                                      exponentForm ? std::chars_format::scientific : std::chars_format::fixed);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    out += text;
    if (!exponentForm && text.find('.') == std::string_view::npos)
        out += ".0";
}

// The shortest round-trip text of any double: as above, and "inf", "-inf" and "nan".
inline QString shortestDoubleText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    std::string text;
    appendShortestDouble(text, value);
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace vorn
