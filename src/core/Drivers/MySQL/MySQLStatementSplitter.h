#pragma once

#include <QString>
#include <QStringList>

namespace vorn {

// Cuts a script into its statements at semicolons outside quotes ('...', "..." with backslash
// escapes and doubled quotes), backtick names and comments ("-- ", "#", "/* */"). Each piece is
// trimmed, without its semicolon; pieces that hold only comments or white space are dropped.
QStringList splitMySQLStatements(const QString &text);

} // namespace vorn
