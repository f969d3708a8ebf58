#include "Views/Notebook/Shared/IcuNumberFormat.h"

#include <QLocale>

#include <unicode/unumberformatter.h>

#include <memory>

namespace vorn::IcuNumberFormat {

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
    if (U_FAILURE(status))
        return {};
    // Most texts fit the first try; a longer one (a number of a hundred digits) is read again
    // into a string of its length.
    QString text(128, Qt::Uninitialized);
    int32_t length = unumf_resultToString(result.get(), reinterpret_cast<UChar *>(text.data()), int32_t(text.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        text.resize(length);
        length = unumf_resultToString(result.get(), reinterpret_cast<UChar *>(text.data()), int32_t(text.size()), &status);
    }
    if (U_FAILURE(status) || length > text.size())
        return {};
    text.truncate(length);
    return text;
}

} // namespace

QString formatDouble(double value, const char16_t *skeleton, const QByteArray &locale)
{
    return formatted(skeleton, locale,
                     [value](UNumberFormatter *f, UFormattedNumber *r, UErrorCode *s) { unumf_formatDouble(f, value, r, s); });
}

QString formatInteger(qint64 value, const char16_t *skeleton, const QByteArray &locale)
{
    return formatted(skeleton, locale,
                     [value](UNumberFormatter *f, UFormattedNumber *r, UErrorCode *s) { unumf_formatInt(f, value, r, s); });
}

} // namespace vorn::IcuNumberFormat
