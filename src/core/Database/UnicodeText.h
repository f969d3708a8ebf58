#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>

namespace vorn::UnicodeText {

// Texts that are canonically equivalent (the same characters, composed or decomposed) count as
// equal wherever a value compares texts; hashing agrees with that.
bool canonicallyEqual(const QString &a, const QString &b);
size_t canonicalHash(const QString &text, size_t seed = 0);

// Orders by Unicode code point, not by UTF-16 unit (they differ past U+FFFF).
bool codePointLess(QStringView a, QStringView b) noexcept;

// The Unicode general categories of letters, marks and numbers, by code point.
bool isLetterMarkOrNumber(char32_t codePoint) noexcept;

} // namespace vorn::UnicodeText
