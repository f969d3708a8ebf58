#include "Views/Notebook/Chart/ChartNumberFormat.h"

#include <QLocale>

#include <unicode/unumberformatter.h>

#include <memory>

namespace vorn::ChartNumberFormat {

namespace {

struct FormatterCloser {
    void operator()(UNumberFormatter *formatter) const { unumf_close(formatter); }
};
struct ResultCloser {
    void operator()(UFormattedNumber *result) const { unumf_closeResult(result); }
};

QByteArray localeName(const QByteArray &given)
{
    if (!given.isEmpty())
        return given;
    const QString name = QLocale().name();
    // ICU's root locale writes compact numbers without their abbreviations.
    if (name == QLatin1String("C") || name.isEmpty())
        return QByteArrayLiteral("en_US");
    return name.toLatin1();
}

QString format(const char16_t *skeleton, double value, const QByteArray &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UNumberFormatter, FormatterCloser> formatter(
        unumf_openForSkeletonAndLocale(skeleton, -1, localeName(locale).constData(), &status));
    std::unique_ptr<UFormattedNumber, ResultCloser> result(unumf_openResult(&status));
    if (U_FAILURE(status))
        return QLocale().toString(value);
    unumf_formatDouble(formatter.get(), value, result.get(), &status);
    UChar buffer[64];
    const int32_t length = unumf_resultToString(result.get(), buffer, 64, &status);
    if (U_FAILURE(status) || length > 64)
        return QLocale().toString(value);
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer), length);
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
