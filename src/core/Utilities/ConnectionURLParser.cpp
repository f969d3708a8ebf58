/*
 * Turns a MySQL connection URL into a ParsedConnectionURL in two stages. parseComponents cuts the
 * text at its delimiters, checks the characters of the pieces before decoding them, and returns
 * nothing for malformed text. parseMySQL then applies the rules of the scheme and throws the
 * matching error. Query items and the database name are split out while still percent-encoded,
 * because an escaped delimiter must count as data; that is why two raw views travel beside the
 * decoded parts.
 */
#include "Utilities/ConnectionURLParser.h"

#include "Utilities/StrictUTF8.h"

#include <QList>
#include <QUrl>

#include <optional>

namespace vorn {

namespace {

using SSLMode = ParsedConnectionURL::SSLMode;

// The parts of a URL; user, password, host, path and fragment decoded, the query raw so that
// its items can be split before decoding.
struct URLComponents {
    std::optional<QString> scheme;
    std::optional<QString> user;
    std::optional<QString> password;
    std::optional<QString> host;
    std::optional<int> port;
    // This view and rawQuery point into the text given to parseComponents, so that text must
    // outlive the struct.
    QStringView rawPath;
    QString path;
    std::optional<QStringView> rawQuery;
    std::optional<QString> fragment;
};

// ASCII only, unlike QChar::isLetter. Accented letters therefore never pass validation, which lets
// decode convert to Latin-1 without loss.
bool isAlpha(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isHexDigit(QChar c)
{
    return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool isUnreservedOrSubDelimiter(QChar c)
{
    return isAlpha(c) || isDigit(c) || QStringView(u"-._~!$&'()*+,;=").contains(c);
}

// Every character is unreserved, a sub-delimiter, one of `extra`, or a well-formed %HH.
bool isValidComponent(QStringView text, QStringView extra)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'%') {
            // The bound comes first so that neither digit is read past the end: in "ab%4" the '%'
            // is at 2 and 2 + 2 reaches the size 4, so it is refused.
            if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2]))
                return false;
            i += 2;
        } else if (!isUnreservedOrSubDelimiter(c) && !extra.contains(c)) {
            return false;
        }
    }
    return true;
}

// Percent-decodes an already validated component; nothing when the bytes are not UTF-8.
std::optional<QString> decode(QStringView text)
{
    if (!text.contains(u'%'))
        return text.toString();
    // Several escapes can form one character, so all bytes are gathered before the UTF-8 check:
    // "%C3%A9" gives one letter, a lone "%C3" gives nothing.
    const QByteArray bytes = QByteArray::fromPercentEncoding(text.toLatin1());
    return strictUTF8(bytes);
}

// Splits the authority ("user:password@host:port") into `components`.
bool parseAuthority(QStringView authority, URLComponents &components)
{
    // The first '@' ends the user info. In "u:p@x@h" the rest is "x@h", which the host check
    // refuses, so an '@' in a password must be written %40.
    const qsizetype at = authority.indexOf(u'@');
    if (at >= 0) {
        const QStringView userInfo = authority.first(at);
        if (!isValidComponent(userInfo, u":"))
            return false;
        // Only the first colon separates: "u:a:b" has the password "a:b". "u:" has an empty
        // password and "u" has none.
        const qsizetype colon = userInfo.indexOf(u':');
        components.user = decode(colon >= 0 ? userInfo.first(colon) : userInfo);
        if (!components.user)
            return false;
        if (colon >= 0) {
            components.password = decode(userInfo.sliced(colon + 1));
            if (!components.password)
                return false;
        }
        authority = authority.sliced(at + 1);
    }

    QStringView portText;
    bool hasPort = false;
    // A bracketed address is handled apart because its own colons are not port separators:
    // "[::1]:3307" gives host "::1" and port 3307.
    if (authority.startsWith(u'[')) {
        const qsizetype close = authority.indexOf(u']');
        if (close < 0)
            return false;
        const QStringView literal = authority.sliced(1, close - 1);
        if (literal.isEmpty())
            return false;
        for (const QChar c : literal) {
            if (!isHexDigit(c) && c != u':' && c != u'.')
                return false;
        }
        components.host = literal.toString();
        const QStringView rest = authority.sliced(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(u':'))
                return false;
            hasPort = true;
            portText = rest.sliced(1);
        }
    } else {
        // With no brackets, a second colon stays in the host and is refused there, as with
        // "h:1:2", whose host part would be "h:1".
        const qsizetype colon = authority.lastIndexOf(u':');
        const QStringView host = colon >= 0 ? authority.first(colon) : authority;
        if (!isValidComponent(host, u""))
            return false;
        components.host = decode(host);
        if (!components.host)
            return false;
        if (colon >= 0) {
            hasPort = true;
            portText = authority.sliced(colon + 1);
        }
    }

    // An empty port ("host:") is no port.
    if (hasPort && !portText.isEmpty()) {
        // Five digits are at most 99999, so toInt cannot overflow and the range test below sees
        // the true value.
        if (portText.size() > 5)
            return false;
        for (const QChar c : portText) {
            if (!isDigit(c))
                return false;
        }
        const int port = portText.toInt();
        if (port > 65535)
            return false;
        components.port = port;
    }
    return true;
}

std::optional<URLComponents> parseComponents(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    URLComponents components;
    QStringView rest = text;

    qsizetype schemeLength = 0;
    if (isAlpha(rest[0])) {
        schemeLength = 1;
        while (schemeLength < rest.size()
               && (isAlpha(rest[schemeLength]) || isDigit(rest[schemeLength])
                   || QStringView(u"+-.").contains(rest[schemeLength])))
            ++schemeLength;
    }
    // Without a colon after the scan there is no scheme and nothing is consumed. A URL with no
    // scheme needs the leading "//": "//root@db/app" has none, whereas "root:pw@db" takes "root"
    // as its scheme.
    if (schemeLength > 0 && schemeLength < rest.size() && rest[schemeLength] == u':') {
        components.scheme = rest.first(schemeLength).toString();
        rest = rest.sliced(schemeLength + 1);
    }

    // The fragment is cut off before the query since it may contain a '?' itself: "/s#a?b" has the
    // fragment "a?b" and no query.
    const qsizetype hash = rest.indexOf(u'#');
    if (hash >= 0) {
        const QStringView fragment = rest.sliced(hash + 1);
        if (!isValidComponent(fragment, u":@/?"))
            return std::nullopt;
        components.fragment = decode(fragment);
        if (!components.fragment)
            return std::nullopt;
        rest = rest.first(hash);
    }
    const qsizetype question = rest.indexOf(u'?');
    if (question >= 0) {
        const QStringView query = rest.sliced(question + 1);
        if (!isValidComponent(query, u":@/?"))
            return std::nullopt;
        components.rawQuery = query;
        rest = rest.first(question);
    }
    if (rest.startsWith(u"//")) {
        rest = rest.sliced(2);
        const qsizetype slash = rest.indexOf(u'/');
        const QStringView authority = slash >= 0 ? rest.first(slash) : rest;
        if (!parseAuthority(authority, components))
            return std::nullopt;
        rest = slash >= 0 ? rest.sliced(slash) : QStringView();
    }
    if (!isValidComponent(rest, u":@/"))
        return std::nullopt;
    const std::optional<QString> path = decode(rest);
    if (!path)
        return std::nullopt;
    components.rawPath = rest;
    components.path = *path;
    return components;
}

// The last path segment, ignoring trailing slashes; nothing when that is empty.
std::optional<QString> extractDatabase(QStringView rawPath)
{
    // For "/a/app/" this yields "app". With an escaped slash, "/a%2Fb" is one segment and yields
    // "a/b".
    while (rawPath.endsWith(u'/'))
        rawPath.chop(1);
    const QStringView segment = rawPath.sliced(rawPath.lastIndexOf(u'/') + 1);
    if (segment.isEmpty())
        return std::nullopt;
    return decode(segment);
}

// Names are matched after decoding and without regard to case; unrelated items are skipped, though
// one whose name is not valid UTF-8 still fails the whole URL.
SSLMode parseSSLMode(const std::optional<QStringView> &rawQuery, QStringView defaultMode)
{
    static constexpr QStringView keys[] = {u"ssl-mode", u"sslmode", u"tls-mode",
                                           u"tlsmode",  u"ssl",     u"tls"};
    QString modeText = defaultMode.toString();
    if (rawQuery) {
        for (const QStringView item : rawQuery->split(u'&')) {
            const qsizetype equals = item.indexOf(u'=');
            const std::optional<QString> name = decode(equals >= 0 ? item.first(equals) : item);
            if (!name)
                throw ConnectionURLParserError::invalidURL();
            bool isModeKey = false;
            for (const QStringView key : keys)
                isModeKey = isModeKey || name->compare(key, Qt::CaseInsensitive) == 0;
            if (!isModeKey)
                continue;
            // The last mode item wins; one without a value means the default.
            if (equals < 0) {
                modeText = defaultMode.toString();
                continue;
            }
            // An item ending in '=' differs from one without it: "ssl-mode=" yields empty text,
            // which matches no alias and throws invalidSSLMode.
            const std::optional<QString> value = decode(item.sliced(equals + 1));
            if (!value)
                throw ConnectionURLParserError::invalidURL();
            modeText = *value;
        }
    }

    struct Alias {
        QStringView text;
        SSLMode mode;
    };
    // Here "?ssl=true" means prefer, while a TCP URL with no mode item falls back to require.
    static constexpr Alias aliases[] = {
        {u"disable", SSLMode::disable},         {u"disabled", SSLMode::disable},
        {u"false", SSLMode::disable},           {u"allow", SSLMode::allow},
        {u"prefer", SSLMode::prefer},           {u"preferred", SSLMode::prefer},
        {u"true", SSLMode::prefer},             {u"require", SSLMode::require},
        {u"required", SSLMode::require},        {u"verify-ca", SSLMode::verifyCa},
        {u"verify_ca", SSLMode::verifyCa},      {u"verify-full", SSLMode::verifyFull},
        {u"verify_full", SSLMode::verifyFull},  {u"verify-identity", SSLMode::verifyFull},
    };
    // Only the winning text reaches this table, so "sslmode=x&sslmode=require" is accepted. The
    // lowered copy serves the comparison alone and the error keeps the original spelling.
    const QString lowered = modeText.toLower();
    for (const Alias &alias : aliases) {
        if (lowered == alias.text)
            return alias.mode;
    }
    throw ConnectionURLParserError::invalidSSLMode(modeText);
}

} // namespace

ParsedConnectionURL ConnectionURLParser::parseMySQL(const QString &text)
{
    std::optional<URLComponents> components = parseComponents(text);
    if (!components)
        throw ConnectionURLParserError::invalidURL();
    if (!components->user)
        throw ConnectionURLParserError::missingUsername();
    const QString scheme =
        components->scheme ? components->scheme->toLower() : QStringLiteral("mysql");

    ParsedConnectionURL result;
    result.scheme = QStringLiteral("mysql");
    result.username = std::move(*components->user);
    result.password = std::move(components->password);

    if (scheme == u"mysql" || scheme == u"mysql+tcp") {
        if (!components->host || components->host->isEmpty())
            throw ConnectionURLParserError::missingHost();
        result.sslMode = parseSSLMode(components->rawQuery, u"require");
        result.database = extractDatabase(components->rawPath);
        result.hostname = std::move(*components->host);
        result.port = components->port.value_or(3306);
        result.isUnixSocket = false;
        return result;
    }

    if (scheme == u"mysql+uds") {
        if (components->host && !components->host->isEmpty() && *components->host != u"localhost")
            throw ConnectionURLParserError::invalidURL();
        if (components->port)
            throw ConnectionURLParserError::invalidURL();
        if (components->path.isEmpty() || components->path == u"/")
            throw ConnectionURLParserError::invalidURL();
        result.sslMode = parseSSLMode(components->rawQuery, u"disable");
        result.hostname = QStringLiteral("localhost");
        result.port = 3306;
        result.database = std::move(components->fragment);
        result.isUnixSocket = true;
        result.unixSocketPath = std::move(components->path);
        return result;
    }

    throw ConnectionURLParserError::unsupportedScheme(scheme);
}

ParsedConnectionURL ConnectionURLParser::parseMySQL(const QUrl &url)
{
    if (!url.isValid())
        throw ConnectionURLParserError::invalidURL();
    // FullyEncoded keeps escapes and non-ASCII characters in percent form, which the text overload
    // requires; the default format may decode them.
    return parseMySQL(url.toString(QUrl::FullyEncoded));
}

} // namespace vorn
