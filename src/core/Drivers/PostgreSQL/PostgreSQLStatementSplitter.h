#pragma once

#include <QString>
#include <QStringList>

namespace vorn {

// Cuts SQL text the server's parser cannot read (newer syntax, or a text the server will refuse)
// into statements at semicolons outside quotes ('', E'', "", $tag$) and comments (--, nested
// /* */); the parser's own split (PostgreSQLParser) serves every text it reads. Each statement is trimmed and keeps its comments and quotes as written;
// pieces holding nothing but comments and white space are dropped. Never fails: an open
// quotation or comment runs to the end.
class PostgreSQLStatementSplitter {
public:
    static QStringList split(const QString &text);
    // The statement's first bare word in upper case, past blanks, comments and opening
    // parentheses; empty when there is none. Names what a query tab's statement was, for its
    // messages only.
    static QString firstWord(const QString &statement);
};

} // namespace vorn
