#pragma once

#include <QMetaType>
#include <QString>

#include <optional>

namespace vorn {

// An exact decimal number as a driver hands it over untyped (a NUMERIC or Decimal128 cell):
// decimal text that must never pass through binary floating point.
struct DecimalNumber {
    QString text;

    // The number in plain notation: optional "-", digits, optional "." and digits, no exponent
    // ("1.5E+3" gives "1500", "1e-3" gives "0.001"). Fraction digits are kept as written, so
    // "1.10" stays "1.10". None for text that is not a finite decimal number, or whose exponent
    // would expand past any engine's decimal range.
    std::optional<QString> plainText() const;

    friend bool operator==(const DecimalNumber &, const DecimalNumber &) = default;
};

} // namespace vorn

Q_DECLARE_METATYPE(vorn::DecimalNumber)
