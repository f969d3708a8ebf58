/*
 * Turns a connection string into a PostgreSQLClientConfiguration in two stages. parse() splits the
 * text into optional fields, applying the query parameters first through setQueryParam() and then
 * filling gaps from the URL's user info, host and port, and lets postProcessSSL() translate
 * sslmode into flags. build() then requires a host, supplies defaults and decides on TLS and the
 * certificate check. An unset optional means "not given" throughout, and the later steps depend on
 * telling that apart from an empty or false value.
 */
#include "Drivers/PostgreSQL/PostgreSQLConnectionStringParser.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>
#include <QUrlQuery>

namespace vorn {

namespace {

using Error = PostgreSQLConnectionStringParserError;

QString percentDecoded(const QString &text)
{
    return QUrl::fromPercentEncoding(text.toUtf8());
}

// The whole text must be a base 10 number that fits an int: "010" gives 10, while "54x2" gives
// nullopt.
std::optional<int> decimalInteger(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

// Strict mode rejects malformed text where the default tolerant mode would try to correct it, so
// parse() has to encode spaces beforehand.
std::optional<QUrl> strictUrl(const QString &text)
{
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// The host as written: QUrl lower-cases host names, and "LOCALHOST" is not a loopback name.
QString hostAsWritten(const QString &text, const QUrl &url)
{
    const QString normalised = url.host(QUrl::FullyEncoded);
    qsizetype start = text.indexOf(QLatin1String("://"));
    if (start < 0)
        return normalised;
    start += 3;
    qsizetype end = start;
    while (end < text.size() && text[end] != QLatin1Char('/') && text[end] != QLatin1Char('?') &&
           text[end] != QLatin1Char('#'))
        ++end;
    QString authority = text.mid(start, end - start);
    // Drops the user info by cutting after the last '@'; without one, lastIndexOf gives -1 and the
    // whole authority is kept.
    authority = authority.mid(authority.lastIndexOf(QLatin1Char('@')) + 1);
    QString host;
    // An IPv6 address has colons of its own, so its end is the bracket, not the first colon:
    // "[::1]:5432" has ']' at 4 and gives the 3 characters "::1".
    if (authority.startsWith(QLatin1Char('['))) {
        host = authority.mid(1, authority.indexOf(QLatin1Char(']')) - 1);
    } else {
        const qsizetype colon = authority.indexOf(QLatin1Char(':'));
        host = colon < 0 ? authority : authority.left(colon);
    }
    // The hand-cut host is used only if it differs from QUrl's in case alone; otherwise QUrl's
    // reading stands.
    return host.compare(normalised, Qt::CaseInsensitive) == 0 ? host : normalised;
}

} // namespace

// A directory, a file that cannot be opened and bytes that are not valid UTF-8 give nullopt, just
// as a missing file does.
std::optional<QString> PostgreSQLConnectionStringParser::readFileIfExists(const QString &path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // Stateless makes a sequence cut off at the end of the file an error instead of holding it for
    // a further call. The error is known only after the conversion to QString below.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Applies one query item to `config`. Names match in any case, a repeated name overwrites the
// earlier value, and an item without a value changes nothing.
void PostgreSQLConnectionStringParser::setQueryParam(const QString &name, const std::optional<QString> &value,
                                                     PostgreSQLParsedConfig &config)
{
    if (!value)
        return;
    const QString key = name.toLower();
    // Creates the record on first use. Its mere presence matters: build() leaves TLS alone when
    // there is none.
    auto ssl = [&config]() -> PostgreSQLParsedConfig::SSLConfig & {
        if (!config.ssl)
            config.ssl.emplace();
        return *config.ssl;
    };
    if (key == QLatin1String("host")) {
        config.host = *value;
    } else if (key == QLatin1String("port")) {
        // Text that is not a number leaves the port unset, so parse() can still take the one in
        // the URL.
        if (auto port = decimalInteger(*value))
            config.port = *port;
    } else if (key == QLatin1String("user")) {
        config.user = *value;
    } else if (key == QLatin1String("password")) {
        config.password = *value;
    } else if (key == QLatin1String("db") || key == QLatin1String("database")) {
        config.database = *value;
    } else if (key == QLatin1String("encoding") || key == QLatin1String("client_encoding")) {
        config.clientEncoding = *value;
    } else if (key == QLatin1String("ssl")) {
        auto &record = ssl();
        if (*value == QLatin1String("true") || *value == QLatin1String("1"))
            record.enabled = true;
        else if (*value == QLatin1String("0"))
            record.enabled = false;
    } else if (key == QLatin1String("sslcert")) {
        auto &record = ssl();
        record.cert = readFileIfExists(*value);
        // The path is kept only if the file could be read, so build() does not pass on a path that
        // failed here. The key and root certificate follow the same rule.
        record.certFile = record.cert ? std::optional<QString>(*value) : std::nullopt;
    } else if (key == QLatin1String("sslkey")) {
        auto &record = ssl();
        record.key = readFileIfExists(*value);
        record.keyFile = record.key ? std::optional<QString>(*value) : std::nullopt;
    } else if (key == QLatin1String("sslrootcert")) {
        auto &record = ssl();
        record.ca = readFileIfExists(*value);
        record.caFile = record.ca ? std::optional<QString>(*value) : std::nullopt;
    } else if (key == QLatin1String("sslmode")) {
        ssl().mode = *value;
    } else if (key == QLatin1String("no-verify")) {
        ssl().rejectUnauthorized = false;
    }
    // "uselibpqcompat" and anything else: no effect.
}

// Translates sslmode into the enabled and rejectUnauthorized flags. Without useLibpqCompat only
// "disable" and "no-verify" change them; the other modes take effect when build() reads the mode
// itself. Runs after all query items are applied, since "require" depends on whether a root
// certificate was given.
PostgreSQLParsedConfig PostgreSQLConnectionStringParser::postProcessSSL(PostgreSQLParsedConfig config,
                                                                        PostgreSQLParseOptions options)
{
    if (!config.ssl || !config.ssl->mode)
        return config;
    auto &ssl = *config.ssl;
    const QString mode = ssl.mode->toLower();
    if (mode == QLatin1String("disable")) {
        ssl.enabled = false;
    } else if (!options.useLibpqCompat) {
        if (mode == QLatin1String("no-verify")) {
            ssl.enabled = true;
            ssl.rejectUnauthorized = false;
        }
    } else if (mode == QLatin1String("prefer")) {
        // Clears an explicit ssl setting, so build() decides by the mode: "ssl=0&sslmode=prefer"
        // still tries TLS here, but stays without it when useLibpqCompat is off.
        ssl.enabled.reset();
        ssl.rejectUnauthorized = false;
    } else if (mode == QLatin1String("require")) {
        // Without a root certificate, "require" encrypts but does not check the certificate; with
        // one, the check stays on.
        if (!ssl.ca)
            ssl.rejectUnauthorized = false;
        ssl.enabled = true;
    } else if (mode == QLatin1String("verify-ca") || mode == QLatin1String("verify-full")) {
        ssl.enabled = true;
    }
    return config;
}

PostgreSQLParsedConfig PostgreSQLConnectionStringParser::parse(const QString &connectionString,
                                                               PostgreSQLParseOptions options)
{
    PostgreSQLParsedConfig config;
    // A socket directory, optionally followed by a space and the database: "/tmp mydb" gives host
    // "/tmp" and database "mydb". It is not read as a URL, so '?' and '%' have no special meaning.
    if (connectionString.startsWith(QLatin1Char('/'))) {
        const qsizetype space = connectionString.indexOf(QLatin1Char(' '));
        config.host = connectionString.left(space < 0 ? connectionString.size() : space);
        if (space >= 0 && space + 1 < connectionString.size())
            config.database = connectionString.mid(space + 1);
        return config;
    }

    QString text = connectionString;
    text.replace(QLatin1Char(' '), QLatin1String("%20"));
    // Without a scheme, "localhost/mydb" would parse as a relative path and have no host.
    if (!text.contains(QLatin1String("://")))
        text.prepend(QLatin1String("postgres://"));

    bool dummyHost = false;
    std::optional<QUrl> url = strictUrl(text);
    if (!url) {
        QString withHost = text;
        withHost.replace(QLatin1String("@/"), QLatin1String("@dummyhost/"));
        url = strictUrl(withHost);
        dummyHost = true;
        if (!url)
            throw Error(Error::Case::invalidURL);
    }

    const QUrlQuery query(*url);
    const auto items = query.queryItems(QUrl::FullyDecoded);
    const QString rawQuery = url->query(QUrl::FullyEncoded);
    for (const auto &[name, value] : items) {
        // QUrlQuery gives "" for both "a" and "a="; only the second has a value.
        const bool hasValue = rawQuery.contains(QUrl::toPercentEncoding(name) + '=') || !value.isEmpty();
        setQueryParam(name, hasValue ? std::optional<QString>(value) : std::nullopt, config);
    }

    if (!config.user && !url->userName().isEmpty())
        config.user = url->userName(QUrl::FullyDecoded);
    if (!config.password && !url->password().isEmpty())
        config.password = url->password(QUrl::FullyDecoded);

    if (url->scheme().toLower() == QLatin1String("socket")) {
        config.host = percentDecoded(url->path(QUrl::FullyEncoded));
        std::optional<QString> database;
        std::optional<QString> encoding;
        for (const auto &[name, value] : items) {
            if (!database && name == QLatin1String("db"))
                database = value;
            if (!encoding && name == QLatin1String("encoding"))
                encoding = value;
        }
        config.database = database;
        config.clientEncoding = encoding;
        return postProcessSSL(std::move(config), options);
    }

    const QString hostText = dummyHost ? QString() : hostAsWritten(text, *url);
    QString path = url->path(QUrl::FullyEncoded);
    if (!config.host) {
        config.host = percentDecoded(hostText);
    } else if (!hostText.isEmpty() && hostText.startsWith(QLatin1String("%2f"), Qt::CaseInsensitive)) {
        path = hostText + path;
    }
    // QUrl reports -1 when the URL names no port.
    if (!config.port && url->port() >= 0)
        config.port = url->port();

    // Removes just the separator, and before decoding, so that an encoded slash in the name
    // survives: "/a%2Fb" becomes "a/b".
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    const QString database = percentDecoded(path);
    // The path has the last word here, replacing a database set by the query.
    config.database = database.isEmpty() ? std::nullopt : std::optional<QString>(database);
    return postProcessSSL(std::move(config), options);
}

// Settles what parse() left open. Empty user, password and database count as not given, whereas a
// missing or empty host is an error.
PostgreSQLClientConfiguration PostgreSQLConnectionStringParser::build(const PostgreSQLParsedConfig &parsed)
{
    using TLS = PostgreSQLClientConfiguration::TLS;
    using Check = PostgreSQLClientConfiguration::CertificateCheck;
    if (!parsed.host || parsed.host->isEmpty())
        throw Error(Error::Case::invalidHost);

    PostgreSQLClientConfiguration configuration;
    configuration.host = *parsed.host;
    configuration.port = parsed.port.value_or(5432);
    configuration.user = parsed.user && !parsed.user->isEmpty() ? *parsed.user : QStringLiteral("postgres");
    if (parsed.password && !parsed.password->isEmpty())
        configuration.password = parsed.password;
    if (parsed.database && !parsed.database->isEmpty())
        configuration.database = parsed.database;

    if (!parsed.ssl || configuration.isUnixSocket())
        return configuration;
    const auto &ssl = *parsed.ssl;
    const std::optional<QString> mode = ssl.mode ? std::optional<QString>(ssl.mode->toLower()) : std::nullopt;
    // An explicit flag decides first; otherwise the presence of the ssl record asks for TLS unless
    // the mode is "disable".
    const bool wanted = ssl.enabled ? *ssl.enabled : !(mode && *mode == QLatin1String("disable"));
    const QString &host = configuration.host;
    const bool loopback = host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") ||
                          host == QLatin1String("::1");
    // On a loopback host only an explicit sslmode asks for TLS.
    if ((loopback && !mode) || !wanted)
        return configuration;

    // True only for an explicit false; an unset flag keeps verification on.
    const bool noVerify = ssl.rejectUnauthorized == std::optional<bool>(false);
    Check check = Check::full;
    // "ssl=true" on a remote host gives full, and adding "no-verify=1" gives none. "verify-full"
    // and unrecognised modes match no branch and keep full.
    if (!mode || *mode == QLatin1String("require"))
        check = noVerify ? Check::none : Check::full;
    else if (*mode == QLatin1String("prefer") || *mode == QLatin1String("no-verify"))
        check = Check::none;
    else if (*mode == QLatin1String("verify-ca"))
        check = Check::chainOnly;

    // Only "prefer" makes TLS optional; any other request that gets this far requires it.
    configuration.tls = mode && *mode == QLatin1String("prefer") ? TLS::opportunistic : TLS::required;
    configuration.certificateCheck = check;
    configuration.rootCertificateFile = ssl.caFile;
    configuration.clientCertificateFile = ssl.certFile;
    configuration.clientKeyFile = ssl.keyFile;
    return configuration;
}

// Throws invalidURL from parse() or invalidHost from build().
PostgreSQLClientConfiguration PostgreSQLConnectionStringParser::parseClientConfiguration(
    const QString &connectionString, PostgreSQLParseOptions options)
{
    return build(parse(connectionString, options));
}

PostgreSQLClientConfiguration PostgreSQLConnectionStringParser::parseConfiguration(const QString &connectionString,
                                                                                   PostgreSQLParseOptions options)
{
    // The client library builds the TLS context when it connects; its failure is a connection
    // error there.
    return build(parse(connectionString, options));
}

} // namespace vorn
