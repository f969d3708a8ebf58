#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace vorn {

// One-dimensional PostgreSQL array literals, read and written with the server's quoting: an
// element in double quotes may hold commas, braces and blanks, a backslash takes the next
// character as it is, and an unquoted NULL is a NULL element.
class PostgreSQLArrayLiteral {
public:
    using Elements = QList<std::optional<QString>>;

    // The elements of text the user typed: "{a, "b,c"}", "[1,2]" or "1, 2" (the brackets are
    // optional). Blanks around unquoted elements go, empty unquoted elements are dropped, and
    // blank text is the empty array. None when a quote is left open or arrays are nested.
    static std::optional<Elements> parse(QStringView text);
    // "{"a","b,c",NULL}": every element quoted, so that it reads back exactly.
    static QString write(const Elements &elements);
};

} // namespace vorn
