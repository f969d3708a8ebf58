#pragma once

#include <QCollator>
#include <QLocale>

namespace vorn {

// The user's locale-aware, case-insensitive comparison (with digit runs compared by value when
// `numeric`). Qt's collator of the C locale compares code points only, so a process without a
// language of its own compares as English does.
inline QCollator localizedCollator(bool numeric)
{
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(numeric);
    return collator;
}

} // namespace vorn
