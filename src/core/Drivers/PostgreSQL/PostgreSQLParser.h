#pragma once

#include "Database/DatabaseError.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vorn {

// A function call as written: its name's parts (a schema first where one is given) and how
// many arguments it passes.
struct PostgreSQLCall {
    QStringList name;
    int arguments = 0;

    bool operator==(const PostgreSQLCall &) const = default;
};

// One statement of a text as PostgreSQL's own parser reads it: its text as written (without the
// semicolon that ends it and the blanks around it) and what its raw parse tree says, names
// already folded and clipped as the server does.
struct PostgreSQLStatement {
    QString text;
    // The UTF-8 of `text`, cut from the very bytes the parser read: what goes to the server.
    QByteArray bytes;
    // False for a statement the parser could not read alone (PostgreSQLParser::parseEach): it has
    // only its text and bytes.
    bool read = true;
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
    // The names the server resolves in the catalog, each as written (a schema first where one
    // is given), each once: the functions called, the relations read, the operators applied,
    // the types cast to, and the last name of each qualified column reference, which the
    // server also reads as a function of the row (column notation).
    QList<PostgreSQLCall> calls;
    QList<QStringList> relations;
    QList<QStringList> operators;
    QList<QStringList> types;
    QStringList columnFunctions;
};

// A text read by libpg_query, PostgreSQL 15's scanner and grammar, so that what a check sees is
// what the server will see: no lexer of ours can disagree with it on quotes, comments, dollar
// tags or Unicode names. The text is encoded to UTF-8 once (a lone surrogate, which UTF-8 cannot
// carry, as U+FFFD; nothing past a NUL, where libpq and the library both stop) and every
// statement's bytes are cut from the bytes that were read.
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

    // The statements of `text` as the server splits them, or the parser's error and none. Never
    // throws.
    static Parsed parse(const QString &text);
    // As parse where the parser reads the whole text. Where it cannot, the library's scanner
    // cuts the text into statements (at semicolons outside parentheses, pieces joined again
    // where the grammar reads them as one, as a BEGIN ATOMIC body) and each is read alone: one
    // it cannot read comes back with `read` false, and `error` is the whole text's.
    static Parsed parseEach(const QString &text);
    // The statements' bytes as a query tab sends them: the text as written, cut where parseEach
    // cuts it, at a fraction of its cost. Never fails.
    static QList<QByteArray> split(const QString &text);
    // The SQL a PL/pgSQL function runs, read from its whole CREATE FUNCTION text by the
    // language's own parser: each statement's and expression's text as the language holds it
    // (an expression bare, an assignment as "target := expression"). None where the parser
    // cannot read it or a statement runs SQL built at run time (EXECUTE, FOR ... EXECUTE, OPEN
    // ... FOR EXECUTE, RETURN QUERY EXECUTE).
    static std::optional<QStringList> routineQueries(const QString &definition);
    // The statement's first word in upper case as the library's scanner reads it, past comments
    // and opening parentheses; empty when it starts otherwise. Names a statement in messages.
    static QString firstWord(const QByteArray &statement);
};

} // namespace vorn
