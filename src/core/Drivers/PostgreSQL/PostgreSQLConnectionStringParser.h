#pragma once

#include "Drivers/PostgreSQL/PostgreSQLClientConfiguration.h"
#include "Drivers/PostgreSQL/PostgreSQLConnectionStringParserError.h"
#include "Drivers/PostgreSQL/PostgreSQLParseOptions.h"
#include "Drivers/PostgreSQL/PostgreSQLParsedConfig.h"

#include <QString>

#include <optional>

namespace vorn {

// PostgreSQL connection strings: URIs (postgres:// assumed without "://"), "socket" URIs, and
// "/socket/dir database". Stateless; reads only the certificate files the string names.
// Throws PostgreSQLConnectionStringParserError.
class PostgreSQLConnectionStringParser {
public:
    static PostgreSQLParsedConfig parse(const QString &connectionString, PostgreSQLParseOptions options = {});
    // For the pooled client.
    static PostgreSQLClientConfiguration parseClientConfiguration(const QString &connectionString,
                                                                  PostgreSQLParseOptions options = {});
    // For one connection outside the pool (ping, per-database counts).
    static PostgreSQLClientConfiguration parseConfiguration(const QString &connectionString,
                                                            PostgreSQLParseOptions options = {});

    // The builders' step after parsing: defaults and the TLS decision.
    static PostgreSQLClientConfiguration build(const PostgreSQLParsedConfig &parsed);

private:
    static void setQueryParam(const QString &name, const std::optional<QString> &value, PostgreSQLParsedConfig &config);
    static PostgreSQLParsedConfig postProcessSSL(PostgreSQLParsedConfig config, PostgreSQLParseOptions options);
    static std::optional<QString> readFileIfExists(const QString &path);
};

} // namespace vorn
