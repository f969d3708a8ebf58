#include "Views/Notebook/Shared/FormattedValue.h"

#include <QLocale>

#include <unicode/unumberformatter.h>

#include <cmath>
#include <memory>

namespace vorn {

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
    if (name == QLatin1String("C") || name.isEmpty())
        return QByteArrayLiteral("en_US");
    return name.toLatin1();
}

// ICU rounds half-even by default and groups as the locale does; QLocale rounds half away.
template <typename Format>
QString formatted(const char16_t *skeleton, const QByteArray &locale, Format format)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UNumberFormatter, FormatterCloser> formatter(
        unumf_openForSkeletonAndLocale(skeleton, -1, localeName(locale).constData(), &status));
    std::unique_ptr<UFormattedNumber, ResultCloser> result(unumf_openResult(&status));
    if (U_FAILURE(status))
        return {};
    format(formatter.get(), result.get(), &status);
    UChar buffer[128];
    const int32_t length = unumf_resultToString(result.get(), buffer, 128, &status);
    if (U_FAILURE(status) || length > 128)
        return {};
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer), length);
}

QString formatDouble(double value, const char16_t *skeleton, const QByteArray &locale)
{
    return formatted(skeleton, locale, [value](UNumberFormatter *f, UFormattedNumber *r, UErrorCode *s) { unumf_formatDouble(f, value, r, s); });
}

QString formatInteger(qint64 value, const QByteArray &locale)
{
    return formatted(u"precision-integer", locale,
                     [value](UNumberFormatter *f, UFormattedNumber *r, UErrorCode *s) { unumf_formatInt(f, value, r, s); });
}

} // namespace

QString abbreviatedString(double x, const QByteArray &locale)
{
    if (x >= 1'000'000)
        return formatDouble(x / 1'000'000, u".0", locale) + u'M';
    if (x >= 10'000)
        return formatDouble(x / 1'000, u"precision-integer", locale) + u'K';
    if (x >= 1'000)
        return formatDouble(x / 1'000, u".0", locale) + u'K';
    // NaN differs from itself, so it takes the fractional rule.
    if (x != std::round(x))
        return formatDouble(x, u".00", locale);
    if (x >= -9'223'372'036'854'775'808.0)
        return formatInteger(qint64(x), locale);
    return formatDouble(x, u"precision-integer", locale);
}

} // namespace vorn
