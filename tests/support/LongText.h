#pragma once

#include <QString>

namespace vorn::test {

// `length` hex digits without a blank, as a stored hash or binary value prints: one run that no
// word wrap can break.
inline QString unbrokenHex(int length)
{
    static const char16_t digits[] = u"0123456789abcdef";
    QString text(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i)
        text[i] = QChar(digits[(i * 7 + i / 16) % 16]);
    return text;
}

} // namespace vorn::test
