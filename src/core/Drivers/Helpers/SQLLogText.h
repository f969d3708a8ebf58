#pragma once

#include <QString>

namespace vorn {

// What a driver may log of a statement: its leading keyword and its length, never its text,
// whose literals can hold the user's data or secrets.
class SQLLogText {
public:
    // "SELECT statement, 42 characters"; "statement, 7 characters" when it opens with no known
    // statement keyword.
    static QString describe(const QString &sql);
};

} // namespace vorn
