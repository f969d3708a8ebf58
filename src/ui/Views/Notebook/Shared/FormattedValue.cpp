/*
 * Picks the text form of a number by testing limits from the largest down, then lets ICU write it.
 */
#include "Views/Notebook/Shared/FormattedValue.h"

#include "Views/Notebook/Shared/IcuNumberFormat.h"

#include <cmath>

namespace vorn {

namespace {

using IcuNumberFormat::formatDouble;

QString formatInteger(qint64 value, const QByteArray &locale)
{
    return IcuNumberFormat::formatInteger(value, u"precision-integer", locale);
}

} // namespace

QString abbreviatedString(double x, const QByteArray &locale)
{
    if (x >= 1'000'000)
        return formatDouble(x / 1'000'000, u".0", locale) + u'M';
    if (x >= 10'000)
        return formatDouble(x / 1'000, u"precision-integer", locale) + u'K';
    // In English, 1,250 gives 1.25, which ties to even as "1.2K"; 9,999 gives "10.0K".
    if (x >= 1'000)
        return formatDouble(x / 1'000, u".0", locale) + u'K';
    // NaN differs from itself, so it takes the fractional rule.
    if (x != std::round(x))
        return formatDouble(x, u".00", locale);
    // Whole values from here down to -2^63 fit a qint64; smaller ones, with minus infinity, stay
    // doubles.
    if (x >= -9'223'372'036'854'775'808.0)
        return formatInteger(qint64(x), locale);
    return formatDouble(x, u"precision-integer", locale);
}

} // namespace vorn
