#pragma once

#include "Database/DatabaseSchemaResult.h"
#include "Protocols/DatabaseWrapper.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace vorn {

// The texts the AI features send as system prompts for a PostgreSQL connection.
class PostgreSQLPrompts {
public:
    // A table's columns, one line each; "No schema found for <table>\n" when they could not be
    // read.
    static QString schemaPrompt(const QString &table, const std::optional<DatabaseSchemaResult> &schema);
    // Natural language to one SELECT over one table.
    static QString systemPrompt(const QString &schemaPrompt, const QDateTime &now);
    // The query editor's quick action, listing the objects of the schema public.
    static QString aiCommandPrompt(const QList<CollectionHandle> &objects, const QDateTime &now);
};

} // namespace vorn
