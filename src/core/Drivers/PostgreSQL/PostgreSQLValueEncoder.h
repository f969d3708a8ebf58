#pragma once

#include "Database/DatabaseValue.h"

#include <QByteArray>
#include <QString>

#include <libpq-fe.h>

#include <optional>

namespace vorn {

// Turns a cell value into the text of a bound parameter for a column of a given type: checked
// as the type demands and written in the server's own literal form, so that exact numbers,
// dates and array elements arrive as typed. None means SQL NULL. Throws DatabaseError
// operationFailed.
class PostgreSQLValueEncoder {
public:
    static std::optional<QByteArray> encode(const DatabaseValue &value, const QString &columnName, Oid columnType);
    // The rules for a value given as text.
    static std::optional<QByteArray> encode(const QString &text, const QString &columnName, Oid columnType);

    // "column" = $n with the cast the column's type needs ("::numeric", "::"acc"."mood_kind"" for
    // a user type whose name, and schema, are given).
    static QString buildSetClause(const QString &columnName, int parameterIndex, Oid columnType,
                                  const std::optional<QString> &userTypeName,
                                  const std::optional<QString> &userTypeSchema = std::nullopt);
    // The cast alone, or empty.
    static QString castFor(Oid columnType, const std::optional<QString> &userTypeName,
                           const std::optional<QString> &userTypeSchema = std::nullopt);

    // The first OID of user-defined types (enums, domains, composites).
    static constexpr Oid firstUserTypeOid = 16384;
};

} // namespace vorn
