#include "Drivers/PostgreSQL/PostgreSQLClientConfiguration.h"

namespace vorn {

namespace {
// Verification without a CA of the string's own uses the system's trust store: libpq 15 has no
// "system" root of its own.
const char systemTrustStore[] = "/etc/ssl/certs/ca-certificates.crt";

QByteArray sslMode(const PostgreSQLClientConfiguration &configuration)
{
    using TLS = PostgreSQLClientConfiguration::TLS;
    using Check = PostgreSQLClientConfiguration::CertificateCheck;
    switch (configuration.tls) {
    case TLS::disabled:
        return "disable";
    case TLS::opportunistic:
        return "prefer";
    case TLS::required:
        break;
    }
    switch (configuration.certificateCheck) {
    case Check::none:
        return "require";
    case Check::chainOnly:
        return "verify-ca";
    case Check::full:
        return "verify-full";
    }
    return "require";
}
} // namespace

std::vector<std::pair<QByteArray, QByteArray>> PostgreSQLClientConfiguration::libpqParameters() const
{
    std::vector<std::pair<QByteArray, QByteArray>> parameters;
    parameters.emplace_back("host", host.toUtf8());
    parameters.emplace_back("port", QByteArray::number(port));
    parameters.emplace_back("user", user.toUtf8());
    // Never fall back to ~/.pgpass or PGPASSWORD: the string's password or none.
    parameters.emplace_back("password", password ? password->toUtf8() : QByteArray());
    parameters.emplace_back("passfile", "/dev/null/none");
    if (database)
        parameters.emplace_back("dbname", database->toUtf8());
    const QByteArray mode = sslMode(*this);
    parameters.emplace_back("sslmode", mode);
    parameters.emplace_back("gssencmode", "disable");
    if (tls != TLS::disabled) {
        const bool verifies = mode.startsWith("verify");
        if (verifies)
            parameters.emplace_back("sslrootcert", rootCertificateFile ? rootCertificateFile->toUtf8()
                                                                       : QByteArray(systemTrustStore));
        else
            // libpq verifies against ~/.postgresql/root.crt when that exists; no check means none.
            parameters.emplace_back("sslrootcert", "/dev/null/none");
        if (clientCertificateFile)
            parameters.emplace_back("sslcert", clientCertificateFile->toUtf8());
        if (clientKeyFile)
            parameters.emplace_back("sslkey", clientKeyFile->toUtf8());
    }
    return parameters;
}

} // namespace vorn
