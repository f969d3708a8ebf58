#pragma once

#include <QByteArray>
#include <QString>

namespace vorn {

// The big number of a single-value block as short text: millions with "M" and one decimal,
// ten thousands and up with "K" and none, thousands with "K" and one decimal, other values in
// full (two decimals when not whole). Negative values are always written in full. Separators,
// grouping and the minus sign follow the locale (the current one when none is given); the last
// digit rounds to nearest, ties to even.
QString abbreviatedString(double value, const QByteArray &locale = {});

} // namespace vorn
