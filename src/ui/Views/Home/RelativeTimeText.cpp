/*
 * Turns the time between two dates into a phrase for a row or a card. The two text functions
 * answer gaps under 60 seconds, future dates included, with a fixed English text and pass longer
 * ones to relativeDateTimePhrase. That function lets offsetAndUnit pick the unit and ICU word it.
 * When ICU fails, the date itself is shown in the locale's short format.
 */
#include "Views/Home/RelativeTimeText.h"

#include <QLocale>

#include <unicode/ureldatefmt.h>
#include <unicode/ustring.h>

#include <array>
#include <memory>

namespace vorn {

namespace {

struct FormatterCloser {
    void operator()(URelativeDateTimeFormatter *formatter) const { ureldatefmt_close(formatter); }
};

QByteArray icuLocaleName()
{
    const QString name = QLocale().name();
    // The C locale has no phrases of its own; ICU's root would give abbreviations.
    if (name == QLatin1String("C") || name.isEmpty())
        return QByteArrayLiteral("en_US");
    return name.toLatin1();
}

// The largest whole unit that fits, counted back from now (negative offsets lie in the past).
std::pair<double, URelativeDateTimeUnit> offsetAndUnit(qint64 secondsAgo)
{
    const qint64 magnitude = secondsAgo < 0 ? -secondsAgo : secondsAgo;
    const double sign = secondsAgo < 0 ? 1.0 : -1.0;
    struct Step {
        qint64 seconds;
        URelativeDateTimeUnit unit;
    };
    // Ordered from largest to smallest, because the first step that fits wins. Months count 30
    // days and years 365, so 364 days give 12 months and 365 days give 1 year.
    static constexpr std::array<Step, 6> steps{{{365LL * 86400, UDAT_REL_UNIT_YEAR},
                                                {30LL * 86400, UDAT_REL_UNIT_MONTH},
                                                {7LL * 86400, UDAT_REL_UNIT_WEEK},
                                                {86400, UDAT_REL_UNIT_DAY},
                                                {3600, UDAT_REL_UNIT_HOUR},
                                                {60, UDAT_REL_UNIT_MINUTE}}};
    for (const Step &step : steps) {
        // Integer division drops the remainder: 10,000 seconds ago become 2 hours, returned as -2.
        if (magnitude >= step.seconds)
            return {sign * double(magnitude / step.seconds), step.unit};
    }
    return {sign * double(magnitude), UDAT_REL_UNIT_SECOND};
}

} // namespace

QString relativeDateTimePhrase(const QDateTime &date, const QDateTime &now)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<URelativeDateTimeFormatter, FormatterCloser> formatter(
        ureldatefmt_open(icuLocaleName().constData(), nullptr, UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE, &status));
    if (U_FAILURE(status))
        return QLocale().toString(date, QLocale::ShortFormat);
    const auto [offset, unit] = offsetAndUnit(date.secsTo(now));
    std::array<UChar, 128> buffer{};
    // ICU reports a phrase too long for the buffer as a failure in status, so the check below
    // covers that case too.
    const int32_t length = ureldatefmt_format(formatter.get(), offset, unit, buffer.data(), int32_t(buffer.size()), &status);
    if (U_FAILURE(status))
        return QLocale().toString(date, QLocale::ShortFormat);
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer.data()), length);
}

QString relativeTimeText(const QDateTime &date, const QDateTime &now)
{
    if (date.secsTo(now) < 60)
        return QStringLiteral("a moment ago");
    return relativeDateTimePhrase(date, now);
}

QString recentCardTimeText(const QDateTime &date, const QDateTime &now)
{
    if (date.secsTo(now) < 60)
        return QStringLiteral("Just now");
    return relativeDateTimePhrase(date, now);
}

} // namespace vorn
