#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vorn {

// Cuts a script into its statements at semicolons outside quotes ('...', "..." with backslash
// escapes and doubled quotes), backtick names and comments ("-- ", "#", "/* */"). Each piece is
// trimmed, without its semicolon; pieces that hold only comments or white space are dropped.
QStringList splitMySQLStatements(const QString &text);
// Where in `text` the semicolons that end statements stand, as the splitter reads them.
QList<qsizetype> mysqlStatementEnds(const QString &text);

// What in `text` would change the session that runs it, as the end of a sentence ("it calls
// GET_LOCK", "it assigns a user variable", "it sets LAST_INSERT_ID"); none when nothing would.
// Strings and ordinary comments are skipped, and names but those quoted as a plain word, which
// the server calls as it calls the bare word; executable comments ("/*! */", "/*M! */", with or
// without a version) are read as the code the server runs.
std::optional<QString> mysqlSessionChange(const QString &text);
// The first function `text` calls that acts outside the database (LOAD_FILE reads a file of the
// server's host), in capitals; none when it calls none. Read as mysqlSessionChange reads.
std::optional<QString> mysqlOutsideCall(const QString &text);

} // namespace vorn
