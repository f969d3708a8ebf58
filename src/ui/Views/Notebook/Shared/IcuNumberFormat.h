#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace vorn::IcuNumberFormat {

// A number in ICU's number-skeleton notation (u"compact-short", u".00", ...) for a locale, the
// current one when none is given. Empty when ICU cannot format it; callers choose the fallback.
QString formatDouble(double value, const char16_t *skeleton, const QByteArray &locale = {});
QString formatInteger(qint64 value, const char16_t *skeleton, const QByteArray &locale = {});

} // namespace vorn::IcuNumberFormat
