#pragma once

#include "Database/DatabaseError.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace vorn {

// One statement of a text as PostgreSQL's own parser reads it: its text as written (without the
// semicolon that ends it and the blanks around it) and its raw parse tree, names already folded
// and clipped as the server does.
struct PostgreSQLStatement {
    QString text;
    // The statement's node, one key naming its kind: {"SelectStmt": {...}}.
    nlohmann::json node;

    QString kind() const;
    const nlohmann::json &body() const;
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
};

} // namespace vorn
