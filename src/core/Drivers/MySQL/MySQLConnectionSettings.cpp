/*
 * Turns a MySQL URI into the settings a connection opens with. The address and login are read
 * first, and the QUrl stored with them is the input for the second step, which picks the TLS mode
 * from the query items. A URI the parser rejects therefore fails before TLS is considered. Two
 * helpers tell numeric hosts from names for the TLS handshake.
 */
#include "Drivers/MySQL/MySQLConnectionSettings.h"

#include "Database/DatabaseError.h"
#include "Utilities/ConnectionURLParser.h"
#include "Utilities/ConnectionURLParserError.h"


#include <arpa/inet.h>

namespace vorn {

MySQLConnectionInfo MySQLConnectionInfo::parse(const QString &uri)
{
    const QString text = uri.contains(QLatin1String("://")) ? uri : QStringLiteral("mysql://") + uri;
    ParsedConnectionURL parsed;
    try {
        parsed = ConnectionURLParser::parseMySQL(text);
    } catch (const ConnectionURLParserError &error) {
        throw DatabaseError::invalidConnectionString(error.errorDescription());
    }
    MySQLConnectionInfo info;
    info.host = parsed.hostname;
    info.port = parsed.port;
    info.username = parsed.username;
    info.password = parsed.password;
    info.database = parsed.database.value_or(QString());
    info.url = QUrl(text);
    return info;
}

MySQLSSLConfiguration MySQLSSLConfiguration::parse(const QUrl &url)
{
    using Check = CertificateCheck;
    // Enabled but not required: MySQLDriver::connectToMySQL retries without TLS when the first
    // attempt fails.
    const MySQLSSLConfiguration prefer{true, false, Check::none};
    if (!url.hasQuery())
        return prefer;
    std::optional<std::pair<QString, bool>> mode; // value, whether it had "="
    // Split while still percent-encoded, so a "%26" or "%3D" inside a value is not taken for a
    // separator; name and value are decoded afterwards.
    const QString raw = url.query(QUrl::FullyEncoded);
    for (const QString &item : raw.split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype equals = item.indexOf(u'=');
        const QString name = QUrl::fromPercentEncoding(item.left(equals < 0 ? item.size() : equals).toUtf8()).toLower();
        static const QStringList names{QStringLiteral("ssl-mode"), QStringLiteral("sslmode"), QStringLiteral("tls-mode"),
                                       QStringLiteral("tlsmode"),  QStringLiteral("ssl"),     QStringLiteral("tls")};
        if (!names.contains(name))
            continue;
        // A later mode item replaces an earlier one: "ssl-mode=disable&tls=true" ends as require.
        if (equals < 0)
            mode = std::pair{QString(), false};
        else
            mode = std::pair{QUrl::fromPercentEncoding(item.mid(equals + 1).toUtf8()), true};
    }
    // No mode item is the same as no query: a charset or timeout item must not turn TLS off.
    if (!mode)
        return prefer;
    if (!mode->second)
        return {};
    const QString value = mode->first.toLower();
    if (value == u"disable" || value == u"false")
        return {};
    if (value == u"require" || value == u"required" || value == u"true")
        return {true, true, Check::none};
    if (value == u"verify-ca" || value == u"verify_ca")
        return {true, true, Check::chain};
    if (value == u"verify-full" || value == u"verify_full" || value == u"verify-identity")
        return {true, true, Check::chainAndHost};
    return prefer;
}

bool isIPAddress(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // Sized for IPv6, so it holds the shorter IPv4 result too; only inet_pton's verdict is used.
    unsigned char buffer[sizeof(in6_addr)];
    return inet_pton(AF_INET, bytes.constData(), buffer) == 1 || inet_pton(AF_INET6, bytes.constData(), buffer) == 1;
}

std::optional<QString> tlsServerName(const QString &host)
{
    if (isIPAddress(host))
        return std::nullopt;
    return host;
}

} // namespace vorn
