#pragma once

#include <QString>

#include <ostream>

// Readable failure messages for texts; internal linkage, so other test files may have their own.
static inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
