#pragma once

#include "Models/DatabaseType.h"

#include <QString>

#include <optional>

namespace vorn {

// The naming rules a new table or collection name passes before any request is sent, shared by
// the create sheets, the sidebar's inline rename and the list sections. Each check answers the
// message of the first rule broken, or none when the name passes.
class CollectionNameRules {
public:
    // PostgreSQL and Supabase keep only the first 63 bytes of a name and drop the rest without
    // an error; every other engine has no such limit here.
    static bool exceedsIdentifierBytes(const QString &name, DatabaseType engine);

    // PostgreSQL, Supabase, MySQL, SQLite and Convex: not empty; shorter than 64 characters
    // (on PostgreSQL and Supabase at most 63 UTF-8 bytes); no digit first; letters, marks,
    // numbers and underscores only; no reserved word in any letter case.
    static std::optional<QString> validateSQLTableName(const QString &name, DatabaseType engine);
    // MongoDB: at most 120 characters; not "system." first; none of / \ . space " * < > : | ? $.
    static std::optional<QString> validateMongoDBCollectionName(const QString &name);
    // The engine's rule set of the two above.
    static std::optional<QString> validateCollectionName(const QString &name, DatabaseType engine);
};

} // namespace vorn
