#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace vorn {

// Where crash reports go, named by the build's DSN: "https://<project key>@<host>[:<port>]/<path>".
// Reports are posted to the DSN without its user part; the project key, when there is one,
// travels in the "X-Vorn-Crash-Key" header rather than in the address. Plain http is taken only
// for a loopback host, since reports must not cross the network in the clear.
struct CrashReportingEndpoint {
    QUrl url;
    QString key;

    // None for an empty or malformed DSN, another scheme, or a DSN holding a password.
    static std::optional<CrashReportingEndpoint> fromDSN(const QString &dsn);

    static constexpr const char *keyHeader = "X-Vorn-Crash-Key";
};

} // namespace vorn
