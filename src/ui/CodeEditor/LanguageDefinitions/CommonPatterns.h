#pragma once

#include <QString>

namespace vorn::patterns {

// The components every definition builds its number pattern from.
// Decimal digits, each followed by any underscores.
inline QString decimalDigits() { return QStringLiteral("(?:[0-9]_*)+"); }
inline QString hexadecimalDigits() { return QStringLiteral("(?:[0-9A-Fa-f]_*)+"); }
inline QString exponent() { return QStringLiteral("[eE][+-]?") + decimalDigits(); }

// An optional minus, then the first of: hexadecimal, a point and digits, digits with a
// fraction, digits with an exponent, plain digits.
inline QString number()
{
    const QString d = decimalDigits(), e = exponent();
    return QStringLiteral("-?(?:0[xX]%1|\\.%2(?:%3)?|%2\\.%2(?:%3)?|%2%3|%2)").arg(hexadecimalDigits(), d, e);
}

} // namespace vorn::patterns
