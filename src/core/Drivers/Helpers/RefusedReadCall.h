#pragma once

#include "Database/DatabaseError.h"

#include <QString>

#include <optional>

namespace vorn {

// The refusal of a read that calls a function acting outside the query (a server file, other
// sessions, replication), in one wording for every SQL engine.
class RefusedReadCall {
public:
    // operationFailed "A read may not call NAME(): it can act outside the query", carrying the
    // statement that calls it; `through`, where given, names the object whose definition calls
    // it ("... outside the query (through the view `d`.`v`)").
    static DatabaseError error(const QString &name, std::optional<QString> statement, const QString &through = QString());
    // operationFailed "A read may not read NAME: it can act outside the query", for a relation
    // whose reading reaches past the database (server files, another server).
    static DatabaseError read(const QString &name, std::optional<QString> statement);
    // operationFailed "A read may not reach NAME: what it runs cannot be read", for an object
    // the read would run whose definition no check can read.
    static DatabaseError unreadable(const QString &name, std::optional<QString> statement);
};

} // namespace vorn
