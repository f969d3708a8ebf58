/*
 * Holds the settings of one database connection and turns them into the URI to connect with, a URI
 * to copy and a display text with the password masked. A connection is described either by
 * separate fields or by a stored URL; the fields win once host, port and user are all filled in.
 * The password is no stored field: it lives in the keychain under keychainId_, splitPassword takes
 * it out of a URL and joinPassword puts it back. URLs are cut by splitURI and URIQuery without
 * decoding, so parts that nobody changes come back exactly as they were.
 */
#include "Models/Connection.h"

#include "Models/DatabaseType.h"

namespace vorn {
// The engine is stored by its raw value, like the other enumerations.
static const auto &allCasesOf(DatabaseType)
{
    return allDatabaseTypes;
}
} // namespace vorn

#include "Platform/ModelSchema.h"
#include "Services/BookmarkManager.h"
#include "Utilities/KeychainHelper.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

#include <limits>

namespace vorn {

namespace {

// RFC 3986 sub-delimiters: allowed unescaped in user, password and path.
const QByteArray subDelimiters = "!$&'()*+,;=";

// Colon, at sign and slash are not in the list and get escaped, as they would otherwise end the
// user name or the authority: "p@ss:1" becomes "p%40ss%3A1".
QString encodeCredential(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, subDelimiters));
}

// A slash stays as it is, but "?" and "#" are escaped, so a database name cannot start a query or
// fragment.
QString encodePath(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, subDelimiters + ":@/"));
}

QString encodeHost(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, subDelimiters + ":[]"));
}

// An IPv6 address typed without brackets: a URI's authority needs them around it, or its colons
// read as the port's.
bool isBareIPv6(const QString &host)
{
    // The address check is needed besides the colon: "::1" qualifies, while "db:5432" has a colon
    // but is no address.
    return host.contains(u':') && !host.startsWith(u'[') && QHostAddress(host).protocol() == QAbstractSocket::IPv6Protocol;
}

// A decimal integer with an optional sign, nothing else; absent on overflow.
std::optional<qint64> parseInteger(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    bool negative = false;
    if (text[0] == u'+' || text[0] == u'-') {
        negative = text[0] == u'-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    quint64 magnitude = 0;
    // The negative range reaches one further than the positive one, so the smallest qint64 can be
    // read too.
    const quint64 bound = negative ? quint64(std::numeric_limits<qint64>::max()) + 1 : quint64(std::numeric_limits<qint64>::max());
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const quint64 digit = quint64(c.unicode() - u'0');
        // Tested before multiplying, so the product cannot overflow. With the positive bound
        // 9223372036854775807 and 922337203685477580 read so far, a 7 still fits, as (bound - 7) /
        // 10 is that same number; for an 8 the quotient is one less and the text is refused.
        if (magnitude > (bound - digit) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    // Negating while still unsigned is well defined for every magnitude, including the smallest
    // qint64, whose positive counterpart does not fit the signed type.
    return negative ? qint64(0 - magnitude) : qint64(magnitude);
}

bool isPostgresLike(DatabaseType type)
{
    return type == DatabaseType::postgres || type == DatabaseType::supabase || type == DatabaseType::convex;
}

// A hierarchical URI cut into its parts without decoding anything, so that hosts lists
// ("mongodb://a:1,b:2/db"), which URL classes refuse, keep working.
struct URIParts {
    QString scheme;
    std::optional<QString> userinfo;
    QString hostAndPort;
    QString path;
    QString queryAndFragment;

    QString text() const
    {
        return scheme + QStringLiteral("://") + (userinfo ? *userinfo + u'@' : QString()) + hostAndPort + path + queryAndFragment;
    }
};

std::optional<URIParts> splitURI(const QString &text)
{
    const qsizetype separator = text.indexOf(QStringLiteral("://"));
    // An index of 0 would mean an empty scheme; refusing it also guarantees that the first
    // character exists.
    if (separator <= 0 || !text[0].isLetter())
        return std::nullopt;
    URIParts parts;
    parts.scheme = text.left(separator);
    for (const QChar c : std::as_const(parts.scheme)) {
        // Keeps out key-value strings that merely contain "://" in a value, since "=" and spaces
        // are not allowed in a scheme.
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'+' && c != u'-' && c != u'.')
            return std::nullopt;
    }
    const qsizetype authorityStart = separator + 3;
    qsizetype authorityEnd = authorityStart;
    while (authorityEnd < text.size() && text[authorityEnd] != u'/' && text[authorityEnd] != u'?' && text[authorityEnd] != u'#')
        ++authorityEnd;
    const QString authority = text.mid(authorityStart, authorityEnd - authorityStart);
    // The last at sign separates, so an unescaped one inside a password survives: "u:p@ss@h"
    // splits into "u:p@ss" and "h".
    if (const qsizetype at = authority.lastIndexOf(u'@'); at >= 0) {
        parts.userinfo = authority.left(at);
        parts.hostAndPort = authority.mid(at + 1);
    } else {
        parts.hostAndPort = authority;
    }
    qsizetype pathEnd = authorityEnd;
    while (pathEnd < text.size() && text[pathEnd] != u'?' && text[pathEnd] != u'#')
        ++pathEnd;
    parts.path = text.mid(authorityEnd, pathEnd - authorityEnd);
    parts.queryAndFragment = text.mid(pathEnd);
    return parts;
}

// The static helpers know only the URI and not the engine, so the scheme decides whether a
// "password" query item has a special meaning.
bool isPostgresScheme(const QString &scheme)
{
    return scheme.compare(QLatin1String("postgres"), Qt::CaseInsensitive) == 0 ||
           scheme.compare(QLatin1String("postgresql"), Qt::CaseInsensitive) == 0;
}

// The query of a URI as its raw "&"-separated items, and the fragment after it; put back
// together unchanged unless an item is changed.
struct URIQuery {
    QStringList items;
    QString fragment;
    // Tells a lone "?" from no query at all, so that text() gives back either one unchanged.
    bool present = false;

    explicit URIQuery(const QString &queryAndFragment)
    {
        const qsizetype hash = queryAndFragment.indexOf(u'#');
        const QString query = queryAndFragment.left(hash < 0 ? queryAndFragment.size() : hash);
        fragment = hash < 0 ? QString() : queryAndFragment.mid(hash);
        present = query.startsWith(u'?');
        if (present)
            items = query.mid(1).split(u'&');
    }
    QString text() const { return (present ? u'?' + items.join(u'&') : QString()) + fragment; }

    // The items that the PostgreSQL driver reads as the password: named "password" in any letter
    // case (the name percent-decoded) and given a value, even an empty one.
    static bool isPassword(const QString &item)
    {
        const qsizetype equals = item.indexOf(u'=');
        // "PASSWORD=" matches, but "password" without an equals sign does not.
        return equals >= 0 &&
               QUrl::fromPercentEncoding(item.left(equals).toUtf8()).compare(QLatin1String("password"), Qt::CaseInsensitive) == 0;
    }
    // The last such item, which the driver uses; -1 when there is none.
    qsizetype lastPassword() const
    {
        for (qsizetype i = items.size() - 1; i >= 0; --i)
            if (isPassword(items[i]))
                return i;
        return -1;
    }
    // This and withValue expect an item with an equals sign; callers make sure of it by testing
    // isPassword first.
    static QString value(const QString &item) { return QUrl::fromPercentEncoding(item.mid(item.indexOf(u'=') + 1).toUtf8()); }
    static QString withValue(const QString &item, const QString &encoded) { return item.left(item.indexOf(u'=') + 1) + encoded; }
};

QString newKeychainId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

bool presentAndNotEmpty(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

} // namespace

// The clock is read once, so the three dates of a new connection are equal. This relies on
// createdAt_ being declared before the other two, as members are initialised in declaration order.
Connection::Connection(DatabaseType databaseType, QString url, QString name, ConnectionColor color,
                       ConnectionEnvironment environment, std::optional<QString> defaultDatabase)
    : name_(std::move(name)), databaseType_(databaseType), color_(color), environment_(environment), url_(std::move(url)),
      defaultDatabase_(std::move(defaultDatabase)), createdAt_(QDateTime::currentDateTimeUtc()),
      lastOpenedAt_(createdAt_), updatedAt_(createdAt_), keychainId_(newKeychainId())
{
}

// Leaves url_ unset, so with incomplete fields there is no stored URL to fall back on.
Connection::Connection(const Fields &fields)
    : name_(fields.name), databaseType_(fields.databaseType), color_(fields.color), environment_(fields.environment),
      defaultDatabase_(fields.database), createdAt_(QDateTime::currentDateTimeUtc()), lastOpenedAt_(createdAt_),
      updatedAt_(createdAt_), hostname_(fields.hostname), port_(fields.port), username_(fields.username),
      sslMode_(fields.sslMode), keychainId_(newKeychainId())
{
    // Written before the record can be saved, so a saved connection never lacks its secret.
    if (presentAndNotEmpty(fields.password))
        setPassword(fields.password);
}

const ModelSchema &Connection::modelSchema()
{
    // The quoted names are the stored keys and must not change along with the members. The
    // password is left out on purpose of the list: only keychainId_, which leads to it, is stored.
    static const ModelSchema schema{
        QStringLiteral("Connection"),
        {
            storedField(QStringLiteral("name"), &Connection::name_),
            storedField(QStringLiteral("databaseType"), &Connection::databaseType_),
            storedField(QStringLiteral("color"), &Connection::color_),
            storedField(QStringLiteral("environment"), &Connection::environment_),
            storedField(QStringLiteral("url"), &Connection::url_),
            storedField(QStringLiteral("defaultDatabase"), &Connection::defaultDatabase_),
            storedField(QStringLiteral("createdAt"), &Connection::createdAt_),
            storedField(QStringLiteral("lastOpenedAt"), &Connection::lastOpenedAt_),
            storedField(QStringLiteral("updatedAt"), &Connection::updatedAt_),
            storedField(QStringLiteral("hostname"), &Connection::hostname_),
            storedField(QStringLiteral("port"), &Connection::port_),
            storedField(QStringLiteral("username"), &Connection::username_),
            storedField(QStringLiteral("sslMode"), &Connection::sslMode_),
            storedField(QStringLiteral("keychainId"), &Connection::keychainId_),
        },
        [] { return std::shared_ptr<PersistentModel>(new Connection(Loading{})); },
    };
    return schema;
}

std::optional<QString> Connection::password() const
{
    return KeychainHelper::shared().retrieve(keychainId_);
}

// Absent and empty mean the same and remove the entry, so an empty password is never stored.
void Connection::setPassword(const std::optional<QString> &password)
{
    if (presentAndNotEmpty(password))
        KeychainHelper::shared().store(*password, keychainId_);
    else
        KeychainHelper::shared().deletePassword(keychainId_);
}

// Asks only whether an entry exists, which lets the display methods show a mask without fetching
// the secret.
bool Connection::hasPassword() const
{
    return KeychainHelper::shared().passwordExists(keychainId_);
}

// Looks at presence alone, so empty texts count. fieldsComplete is the stricter test that decides
// which URI is built: with an empty host this one is true, yet the stored URL is used.
bool Connection::usesFieldBasedConnection() const
{
    return hostname_ && port_ && username_;
}

bool Connection::fieldsComplete() const
{
    return presentAndNotEmpty(hostname_) && presentAndNotEmpty(port_) && presentAndNotEmpty(username_);
}

QString Connection::connectionUri() const
{
    // For this engine the secret itself is the whole result, which is also why displayUrl shows
    // nothing for it.
    if (databaseType_ == DatabaseType::convex)
        return password().value_or(QString());
    if (fieldsComplete())
        return constructURIFromFields();
    const QString stored = storedUrlWithSecret();
    if (presentAndNotEmpty(defaultDatabase_)) {
        // The database replaces the URI's path; its query and fragment stay where they are.
        // A text that is no URI (a file path, a key-value string) is left as it is.
        if (auto parts = splitURI(stored)) {
            parts->path = u'/' + encodePath(*defaultDatabase_);
            return parts->text();
        }
        // No URI at all (incomplete fields): the database alone, as "/shop".
        if (stored.isEmpty())
            return u'/' + *defaultDatabase_;
    }
    return stored;
}

std::optional<QString> Connection::namedDatabase() const
{
    // As connectionUri() puts it together: the default database wins wherever it is put in.
    if (databaseType_ == DatabaseType::convex || databaseType_ == DatabaseType::sqlite)
        return std::nullopt;
    const QString stored = url_.value_or(QString());
    const auto parts = splitURI(stored);
    // Mirrors the cases in which connectionUri puts the default database in. A key-value string is
    // not one of them, so there its own dbname counts; change the two methods together.
    if (presentAndNotEmpty(defaultDatabase_) && (fieldsComplete() || parts || stored.isEmpty()))
        return defaultDatabase_;
    // A URI built from fields without a database has no path, and the stored URL plays no part in
    // it.
    if (fieldsComplete())
        return std::nullopt;
    if (parts) {
        // Both an empty path and a lone slash name no database.
        if (parts->path.size() <= 1)
            return std::nullopt;
        return QUrl::fromPercentEncoding(parts->path.mid(1).toUtf8());
    }
    // A key-value string: its dbname, bare or single-quoted with backslash escapes.
    static const QRegularExpression dbname(QStringLiteral("(?:^|\\s)dbname\\s*=\\s*(?:'((?:[^'\\\\]|\\\\.)+)'|([^\\s']+))"));
    const QRegularExpressionMatch match = dbname.match(stored);
    if (!match.hasMatch())
        return std::nullopt;
    // Group 2 is the bare form and needs no unescaping; the quoted form is in group 1.
    if (match.hasCaptured(2))
        return match.captured(2);
    // Drops each escaping backslash and keeps the character after it, so it\'s becomes it's.
    static const QRegularExpression escape(QStringLiteral("\\\\(.)"));
    return match.captured(1).replace(escape, QStringLiteral("\\1"));
}

// Like connectionUri, except that the default database is not put into a stored URL, which keeps
// the path it was entered with.
QString Connection::copyableConnectionUri() const
{
    if (databaseType_ == DatabaseType::convex)
        return password().value_or(QString());
    if (fieldsComplete())
        return constructURIFromFields();
    return storedUrlWithSecret();
}

std::pair<QString, std::optional<QString>> Connection::splitPassword(const QString &uri)
{
    auto parts = splitURI(uri);
    if (!parts)
        return {uri, std::nullopt};
    bool changed = false;
    std::optional<QString> password;
    if (parts->userinfo) {
        // The first colon separates, as a password may contain further ones: "u:a:b" is user "u"
        // with password "a:b".
        if (const qsizetype colon = parts->userinfo->indexOf(u':'); colon >= 0) {
            password = QUrl::fromPercentEncoding(parts->userinfo->mid(colon + 1).toUtf8());
            parts->userinfo = parts->userinfo->left(colon);
            changed = true;
        }
    }
    if (isPostgresScheme(parts->scheme)) {
        // A "password" query item wins over the userinfo's. Its value is emptied, not the item
        // removed: the empty item marks where joinPassword puts the secret back, and it is what
        // an edit shows, so an empty one means "keep the secret", never "no password".
        URIQuery query(parts->queryAndFragment);
        if (const qsizetype last = query.lastPassword(); last >= 0) {
            const QString value = URIQuery::value(query.items[last]);
            // Replaces what the userinfo gave even when the item is empty, because the item takes
            // precedence whatever its value.
            password = value.isEmpty() ? std::nullopt : std::optional(value);
            // Empties every password item, not only the deciding one, so none stays behind in the
            // URL: "?password=a&password=b" becomes "?password=&password=" and yields "b".
            for (QString &item : query.items) {
                // An item that is empty already is no change, so such a URL can still be returned
                // as it came.
                if (URIQuery::isPassword(item) && item.indexOf(u'=') + 1 < item.size()) {
                    item = URIQuery::withValue(item, QString());
                    changed = true;
                }
            }
            parts->queryAndFragment = query.text();
        }
    }
    if (!changed)
        return {uri, std::nullopt};
    return {parts->text(), password};
}

// The reverse of splitPassword, with the same precedence: an emptied query item of a PostgreSQL
// URI gets the secret, otherwise the userinfo does. The secret is passed as a function so that it
// is fetched only once a place for it has been found.
QString Connection::joinPassword(const QString &uri, const std::function<std::optional<QString>()> &secret)
{
    auto parts = splitURI(uri);
    if (!parts)
        return uri;
    if (isPostgresScheme(parts->scheme)) {
        URIQuery query(parts->queryAndFragment);
        if (const qsizetype last = query.lastPassword(); last >= 0) {
            // A password item of its own is used as it is; an emptied one gets the secret.
            if (!URIQuery::value(query.items[last]).isEmpty())
                return uri;
            const auto password = secret();
            if (!presentAndNotEmpty(password))
                return uri;
            // Encoded without exceptions, unlike in the userinfo, as "&" would end the item here:
            // "a&b" is written "a%26b".
            query.items[last] = URIQuery::withValue(query.items[last], QString::fromLatin1(QUrl::toPercentEncoding(*password)));
            parts->queryAndFragment = query.text();
            return parts->text();
        }
    }
    // Without a user name there is nothing to attach a password to, and one already present wins
    // over the stored secret.
    if (!parts->userinfo || parts->userinfo->isEmpty() || parts->userinfo->contains(u':'))
        return uri;
    const auto password = secret();
    if (!presentAndNotEmpty(password))
        return uri;
    *parts->userinfo += u':' + encodeCredential(*password);
    return parts->text();
}

QString Connection::storedUrlWithSecret() const
{
    // An unset URL becomes an empty text, which joinPassword returns unchanged; connectionUri
    // relies on that for its database-only case.
    return joinPassword(url_.value_or(QString()), [this] { return password(); });
}

QString Connection::constructURIFromFields() const
{
    // Callers have checked fieldsComplete already; this keeps the dereferences below valid for a
    // caller that has not.
    if (!hostname_ || !port_ || !username_)
        return url_.value_or(QString());
    return uriFromFields({.databaseType = databaseType_, .hostname = *hostname_, .port = *port_, .username = *username_,
                          .password = password(), .database = defaultDatabase_, .sslMode = sslMode_});
}

// Host "h", port "5432", user "ann", password "p@ss", database "shop" and SSL mode "require" on
// PostgreSQL give the engine's scheme followed by "://ann:p%40ss@h:5432/shop?sslmode=require".
QString Connection::uriFromFields(const Fields &fields)
{
    QString uri = fieldURIScheme(fields.databaseType) + QStringLiteral("://");
    const QString host = fields.hostname.isEmpty() ? QStringLiteral("localhost") : fields.hostname;
    // A port that is empty, no number or too large for the integer type falls back to the engine's
    // default.
    const qint64 port = parseInteger(fields.port).value_or(defaultPort(fields.databaseType));
    if (!fields.username.isEmpty()) {
        uri += encodeCredential(fields.username);
        // A password is written only together with a user name.
        if (presentAndNotEmpty(fields.password))
            uri += u':' + encodeCredential(*fields.password);
        uri += u'@';
    }
    // A zone's "%" is escaped, as the drivers decode the host.
    uri += (isBareIPv6(host) ? u'[' + QString(host).replace(u'%', QStringLiteral("%25")) + u']' : host) + u':' + QString::number(port);
    if (presentAndNotEmpty(fields.database))
        uri += u'/' + encodePath(*fields.database);
    if (isPostgresLike(fields.databaseType) && fields.sslMode)
        uri += QStringLiteral("?sslmode=") + QString::fromLatin1(QUrl::toPercentEncoding(*fields.sslMode));
    return uri;
}

// Chooses between fields and stored URL as connectionUri does, but works on the URL without its
// secret. Nothing is returned when there is nothing to show.
std::optional<QString> Connection::displayUrl() const
{
    if (databaseType_ == DatabaseType::convex)
        return std::nullopt;
    if (fieldsComplete())
        return constructDisplayURLFromFields();
    if (!presentAndNotEmpty(url_))
        return std::nullopt;
    if (databaseType_ == DatabaseType::sqlite)
        return extractSQLiteFilePath(*url_);
    return sanitizeURLForDisplay(*url_);
}

QString Connection::constructDisplayURLFromFields() const
{
    if (!hostname_ || !port_ || !username_)
        return QStringLiteral("Invalid connection");
    QString text = displayURIScheme(databaseType_) + QStringLiteral("://");
    if (!username_->isEmpty()) {
        text += encodeCredential(*username_);
        // The mask has a fixed length, so it does not give away how long the password is.
        if (hasPassword())
            text += QStringLiteral(":****");
        text += u'@';
    }
    // Encoding escapes a zone's percent sign as well: "fe80::1%eth0" is shown as
    // "[fe80::1%25eth0]".
    text += encodeHost(isBareIPv6(*hostname_) ? u'[' + *hostname_ + u']' : *hostname_);
    // A port that cannot be read is left out here, whereas uriFromFields puts in the default.
    if (const auto port = parseInteger(*port_))
        text += u':' + QString::number(*port);
    if (presentAndNotEmpty(defaultDatabase_))
        text += u'/' + encodePath(*defaultDatabase_);
    return text;
}

QString Connection::sanitizeURLForDisplay(const QString &url) const
{
    static const QString mask = QStringLiteral("****");
    auto parts = splitURI(url);
    if (!parts) {
        // A key-value string's password: bare, or single-quoted with backslash escapes.
        static const QRegularExpression keyValue(QStringLiteral("(^|\\s)(password\\s*=\\s*)('(?:[^'\\\\]|\\\\.)*'?|\\S*)"),
                                                 QRegularExpression::CaseInsensitiveOption);
        QString text = url;
        // "host=a password='x y' user=b" becomes "host=a password=**** user=b". The closing quote
        // is optional in the pattern, so an unfinished value is masked as well.
        return text.replace(keyValue, QStringLiteral("\\1\\2") + mask);
    }
    bool changed = false;
    // A password item in the query is masked whatever the engine; an emptied one of a PostgreSQL
    // URI stands for the secret in the Secret Service.
    URIQuery query(parts->queryAndFragment);
    bool secretInQuery = false;
    for (QString &item : query.items) {
        if (URIQuery::isPassword(item) && !URIQuery::value(item).isEmpty()) {
            item = URIQuery::withValue(item, mask);
            changed = true;
        }
    }
    if (isPostgresScheme(parts->scheme)) {
        if (const qsizetype last = query.lastPassword(); last >= 0) {
            // Set even when the item is empty and no secret is stored. It stops the userinfo from
            // getting a mask below, as joinPassword would not put the secret there either.
            secretInQuery = true;
            if (URIQuery::value(query.items[last]).isEmpty() && hasPassword()) {
                query.items[last] = URIQuery::withValue(query.items[last], mask);
                changed = true;
            }
        }
    }
    parts->queryAndFragment = query.text();
    if (parts->userinfo) {
        // "ann:pw" is shown as "ann:****" in any case, plain "ann" only when a password is stored
        // and does not belong in the query.
        const qsizetype colon = parts->userinfo->indexOf(u':');
        if (colon >= 0) {
            *parts->userinfo = parts->userinfo->left(colon) + u':' + mask;
            changed = true;
        } else if (!secretInQuery && !parts->userinfo->isEmpty() && hasPassword()) {
            *parts->userinfo += u':' + mask;
            changed = true;
        }
    }
    return changed ? parts->text() : url;
}

QString Connection::extractSQLiteFilePath(const QString &url)
{
    if (url.startsWith(QStringLiteral("bookmark:"))) {
        const QStringList pieces = url.mid(9).split(u'|');
        if (pieces.size() >= 2) {
            // The second piece between the bars is looked up; if that finds no path, the whole
            // text is returned as it is.
            if (auto path = BookmarkManager::markedPath(pieces[1]))
                return *path;
        }
        return url;
    }
    if (url.startsWith(QStringLiteral("sqlite://"))) {
        const QString rest = url.mid(9);
        return rest.isEmpty() ? QStringLiteral(":memory:") : rest;
    }
    if (url.startsWith(QStringLiteral("file:")))
        return url.mid(5);
    return url;
}

} // namespace vorn
