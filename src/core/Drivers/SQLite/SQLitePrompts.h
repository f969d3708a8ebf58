#pragma once

#include "Database/DatabaseSchemaResult.h"
#include "Protocols/DatabaseWrapper.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace vorn {

// The texts the AI features send as system prompts for a SQLite connection.
class SQLitePrompts {
public:
    // A table's columns, one line each; "No schema found for <table>\n" without a description.
    static QString schemaPrompt(const QString &table, const std::optional<DatabaseSchemaResult> &schema);
    // Natural language to one SELECT over one table.
    static QString systemPrompt(const QString &schemaPrompt, const QDateTime &now);
    // The query editor's quick command; no table list means the listing failed.
    static QString aiCommandPrompt(const std::optional<QList<CollectionHandle>> &tables, const QDateTime &now);
};

} // namespace vorn
