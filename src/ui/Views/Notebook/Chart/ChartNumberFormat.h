#pragma once

#include <QByteArray>
#include <QString>

namespace vorn {

// The value labels of the charts, in a locale's number formats (the current one when none is
// given). QLocale has no compact notation, so both go through ICU's number formatter.
namespace ChartNumberFormat {

// Compact-name notation: 1500 reads "1.5K", 2000000 "2M" in English.
QString compact(double value, const QByteArray &locale = {});
// A fraction as a percentage: 0.25 reads "25%".
QString percent(double fraction, const QByteArray &locale = {});

} // namespace ChartNumberFormat

} // namespace vorn
