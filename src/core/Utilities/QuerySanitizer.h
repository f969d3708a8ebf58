#pragma once

#include "Models/QueryType.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vorn {

// Redacts secrets and personal numbers from statement text before it is kept in the query
// history, classifies statements and guesses their table. Its expressions are compiled once,
// on first use; any thread may call it, several at once. The statement sent to the database is
// never altered: only the history's copy is.
class QuerySanitizer {
public:
    struct SanitizationResult {
        QString sanitizedQuery;
        // At least one rule changed the text.
        bool wasSanitized = false;
        // The values taken out, as written (quoted values without their quotes).
        QStringList redactedValues;
    };

    QuerySanitizer() = delete;

    static SanitizationResult sanitize(const QString &query);
    // A message about the statement (a server's error quotes the statement, or a value of it):
    // the rules applied to it, and every value they took out of the statement taken out of it too.
    static QString sanitizeMessage(const QString &message, const SanitizationResult &statement);
    // By the first keyword of the trimmed, upper-cased text (a plain prefix test): the raw value
    // of the history's query type, "SELECT", "INSERT", "UPDATE", "DELETE", "DDL" or "RAW".
    static QueryType detectQueryType(const QString &query);
    // The word after FROM, INTO, UPDATE or TABLE, else after JOIN; none when neither occurs.
    static std::optional<QString> extractTableName(const QString &query);
};

} // namespace vorn
