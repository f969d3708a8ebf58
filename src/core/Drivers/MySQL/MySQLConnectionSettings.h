#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace vorn {

// Where and as whom a MySQL connection opens, read from its URI.
struct MySQLConnectionInfo {
    QString host;
    int port = 3306;
    QString username;
    std::optional<QString> password;
    // Empty when the URI names none.
    QString database;
    // The URI as parsed ("mysql://" put in front when it had no scheme), for its TLS mode.
    QUrl url;

    // Throws DatabaseError invalidConnectionString with the URL parser's message.
    static MySQLConnectionInfo parse(const QString &uri);
};

// How a connection uses TLS.
struct MySQLSSLConfiguration {
    enum class CertificateCheck { none, chain, chainAndHost };

    bool enabled = false;
    // A failed TLS attempt ends the opening.
    bool required = false;
    // Meaningful only when enabled.
    CertificateCheck check = CertificateCheck::none;

    // The URI's TLS mode; a URI without one tries TLS and falls back, as "prefer" does.
    static MySQLSSLConfiguration parse(const QUrl &url);
    friend bool operator==(const MySQLSSLConfiguration &, const MySQLSSLConfiguration &) = default;
};

// A numeric IPv4 or IPv6 address, as inet_pton reads one.
bool isIPAddress(const QString &text);
// The name a TLS attempt to `host` sends and checks: none for a numeric address.
std::optional<QString> tlsServerName(const QString &host);

} // namespace vorn
