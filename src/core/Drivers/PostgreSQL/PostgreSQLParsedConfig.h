#pragma once

#include <QString>

#include <optional>

namespace vorn {

// What a PostgreSQL connection string says, before defaults and the TLS decision.
struct PostgreSQLParsedConfig {
    struct SSLConfig {
        std::optional<bool> enabled;
        // false: do not verify the server's certificate.
        std::optional<bool> rejectUnauthorized;
        // The contents of the files that sslcert, sslkey and sslrootcert name.
        std::optional<QString> cert;
        std::optional<QString> key;
        std::optional<QString> ca;
        // The sslmode value as written.
        std::optional<QString> mode;
        // The paths of those files, for the client library, which reads them itself. Set only
        // when the file could be read.
        std::optional<QString> certFile;
        std::optional<QString> keyFile;
        std::optional<QString> caFile;

        friend bool operator==(const SSLConfig &, const SSLConfig &) = default;
    };

    std::optional<QString> host;
    std::optional<int> port;
    std::optional<QString> user;
    std::optional<QString> password;
    std::optional<QString> database;
    std::optional<QString> clientEncoding;
    std::optional<SSLConfig> ssl;

    friend bool operator==(const PostgreSQLParsedConfig &, const PostgreSQLParsedConfig &) = default;
};

} // namespace vorn
