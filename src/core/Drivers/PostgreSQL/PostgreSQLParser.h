#pragma once

#include "Database/DatabaseError.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vorn {

// One statement of a text as PostgreSQL's own parser reads it: its text as written (without the
// semicolon that ends it and the blanks around it) and what its raw parse tree says, names
// already folded and clipped as the server does.
struct PostgreSQLStatement {
    QString text;
    // The tree's node: "SelectStmt" (SELECT, VALUES, TABLE, set operations), "CopyStmt", ...
    QString kind;
    // The statement an EXPLAIN or a PREPARE holds.
    QString innerKind;
    // A TransactionStmt's kind: "TRANS_STMT_COMMIT", ...
    QString transactionKind;
    // An INSERT, UPDATE, DELETE or MERGE node, an INTO or a locking clause anywhere in the tree.
    bool writes = false;
    // The top query has an ORDER BY.
    bool ordered = false;
    // Every function call's name in the tree (a qualified name's last part), each once, in text order.
    QStringList functions;
};

// A text read by libpg_query, PostgreSQL 15's scanner and grammar, so that what a check sees is
// what the server will see: no lexer of ours can disagree with it on quotes, comments, dollar
// tags or Unicode names.
class PostgreSQLParser {
public:
    struct SyntaxError {
        QString message;
        // 1-based, in characters, as the server gives an error's position.
        qint64 position = 0;
    };
    struct Parsed {
        QList<PostgreSQLStatement> statements;
        std::optional<SyntaxError> error;

        // operationFailed with the parser's message and position, carrying `text`.
        DatabaseError errorFor(const QString &text) const;
        QStringList texts() const;
    };

    // The statements of `text` as the server splits them, or the parser's error. Never throws.
    static Parsed parse(const QString &text);
    // Only the statements' texts, as parse gives them, at a fraction of its cost; none where the
    // parser cannot read the text.
    static std::optional<QStringList> split(const QString &text);
};

} // namespace vorn
