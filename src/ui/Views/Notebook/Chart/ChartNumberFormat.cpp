/*
 * Turns chart values into label text by passing ICU number skeletons to a shared formatter.
 */
#include "Views/Notebook/Chart/ChartNumberFormat.h"

#include "Views/Notebook/Shared/IcuNumberFormat.h"

#include <QLocale>

namespace vorn::ChartNumberFormat {

namespace {

QString format(const char16_t *skeleton, double value, const QByteArray &locale)
{
    const QString text = IcuNumberFormat::formatDouble(value, skeleton, locale);
    // An empty result falls back to the default locale's plain number, without the skeleton's
    // notation.
    return text.isEmpty() ? QLocale().toString(value) : text;
}

} // namespace

QString compact(double value, const QByteArray &locale)
{
    return format(u"compact-short", value, locale);
}

QString percent(double fraction, const QByteArray &locale)
{
    return format(u"percent scale/100", fraction, locale);
}

} // namespace vorn::ChartNumberFormat
