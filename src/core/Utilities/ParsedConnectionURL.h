#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace vorn {

// A MySQL connection URL taken apart: where to connect, as whom, to which database, with which
// TLS mode.
struct ParsedConnectionURL {
    enum class SSLMode { disable, allow, prefer, require, verifyCa, verifyFull };

    // "disable", "allow", "prefer", "require", "verify-ca", "verify-full".
    static QString rawValue(SSLMode mode);
    // Exact match of a raw value.
    static std::optional<SSLMode> sslModeFromRawValue(QStringView text);

    // Always "mysql", also for the "mysql+tcp" and "mysql+uds" schemes.
    QString scheme;
    // "localhost" for a socket URL.
    QString hostname;
    int port = 3306;
    QString username;
    std::optional<QString> password;
    std::optional<QString> database;
    SSLMode sslMode = SSLMode::require;
    bool isUnixSocket = false;
    std::optional<QString> unixSocketPath;

    friend bool operator==(const ParsedConnectionURL &, const ParsedConnectionURL &) = default;
};

} // namespace vorn
