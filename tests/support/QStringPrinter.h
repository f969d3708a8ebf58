#pragma once

#include <QString>

#include <gtest/gtest-printers.h>

#include <ostream>

// googletest prints a QString as its text. Every test source is compiled with this header
// included first (tests/CMakeLists.txt): googletest's printer for a type is a template that each
// file instantiates with the PrintTo it sees, and the linker keeps one of them, so a printer that
// only some files see is as good as none.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

// A failed comparison prints a C string as its address unless the other side is a string,
// which googletest knows only of std::string: beside a QString it is the UTF-8 text Qt reads it as.
namespace testing::internal {
template <>
class FormatForComparison<const char *, QString> {
public:
    static std::string Format(const char *value) { return PrintToString(QString::fromUtf8(value)); }
};
template <>
class FormatForComparison<char *, QString> : public FormatForComparison<const char *, QString> {
};
} // namespace testing::internal
