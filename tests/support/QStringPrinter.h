#pragma once

#include <QString>

#include <ostream>

// googletest prints a QString as its text. Every test source is compiled with this header
// included first (tests/CMakeLists.txt): googletest's printer for a type is a template that each
// file instantiates with the PrintTo it sees, and the linker keeps one of them, so a printer that
// only some files see is as good as none.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
