#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace vorn {

// Everything needed to open one connection: where, as whom, and how TLS is used.
struct PostgreSQLClientConfiguration {
    enum class TLS { disabled, opportunistic, required };
    enum class CertificateCheck { none, chainOnly, full };

    // A host name or address; a path starting with "/" is a Unix-socket directory.
    QString host;
    int port = 5432;
    QString user;
    std::optional<QString> password;
    // Absent: the server's default (the user's name).
    std::optional<QString> database;
    TLS tls = TLS::disabled;
    CertificateCheck certificateCheck = CertificateCheck::none;
    // Files the client library reads itself.
    std::optional<QString> rootCertificateFile;
    std::optional<QString> clientCertificateFile;
    std::optional<QString> clientKeyFile;

    bool isUnixSocket() const { return host.startsWith(QLatin1Char('/')); }

    // libpq's keywords and values for this configuration, without start-up parameters.
    std::vector<std::pair<QByteArray, QByteArray>> libpqParameters() const;

    friend bool operator==(const PostgreSQLClientConfiguration &, const PostgreSQLClientConfiguration &) = default;
};

} // namespace vorn
