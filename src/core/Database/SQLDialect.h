#pragma once

#include <QString>

#include <array>

namespace vorn {

// The SQL languages sql-formatter knows; callers pick one from their connection's engine.
enum class SQLDialect {
    sqlite,
    postgresql,
    mysql,
    mariadb,
    bigquery,
    redshift,
    spark,
    snowflake,
    tsql,
    plsql,
    transactsql,
    hive,
    n1ql,
    db2,
    singlestoredb,
};

inline constexpr std::array<SQLDialect, 15> allSQLDialects{
    SQLDialect::sqlite,      SQLDialect::postgresql, SQLDialect::mysql,     SQLDialect::mariadb,
    SQLDialect::bigquery,    SQLDialect::redshift,   SQLDialect::spark,     SQLDialect::snowflake,
    SQLDialect::tsql,        SQLDialect::plsql,      SQLDialect::transactsql, SQLDialect::hive,
    SQLDialect::n1ql,        SQLDialect::db2,        SQLDialect::singlestoredb};

// sql-formatter's language name, which is also the case's name ("postgresql", "tsql", ...).
QString rawValue(SQLDialect dialect);

} // namespace vorn
