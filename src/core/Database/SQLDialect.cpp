/*
 * Maps each dialect to a fixed lower-case name, which SQLFormatter::formatSQL splices between
 * quotes into its script, so no name may contain a quote or a backslash.
 */
#include "Database/SQLDialect.h"

namespace vorn {

QString rawValue(SQLDialect dialect)
{
    // With no default case, a compiler that checks enum switches can point out a dialect added
    // without a name here.
    switch (dialect) {
    case SQLDialect::sqlite:
        return QStringLiteral("sqlite");
    case SQLDialect::postgresql:
        return QStringLiteral("postgresql");
    case SQLDialect::mysql:
        return QStringLiteral("mysql");
    case SQLDialect::mariadb:
        return QStringLiteral("mariadb");
    case SQLDialect::bigquery:
        return QStringLiteral("bigquery");
    case SQLDialect::redshift:
        return QStringLiteral("redshift");
    case SQLDialect::spark:
        return QStringLiteral("spark");
    case SQLDialect::snowflake:
        return QStringLiteral("snowflake");
    case SQLDialect::tsql:
        return QStringLiteral("tsql");
    case SQLDialect::plsql:
        return QStringLiteral("plsql");
    case SQLDialect::transactsql:
        return QStringLiteral("transactsql");
    case SQLDialect::hive:
        return QStringLiteral("hive");
    case SQLDialect::n1ql:
        return QStringLiteral("n1ql");
    case SQLDialect::db2:
        return QStringLiteral("db2");
    case SQLDialect::singlestoredb:
        return QStringLiteral("singlestoredb");
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return QStringLiteral("sql");
}

} // namespace vorn
