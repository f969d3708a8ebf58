#include "Utilities/ConnectionURLParser.h"

#include <QUrl>

#include <gtest/gtest.h>

#include <optional>

using namespace vorn;
using SSLMode = ParsedConnectionURL::SSLMode;

namespace {

ParsedConnectionURL tcp(QString host, int port, QString user, std::optional<QString> password,
                        std::optional<QString> database, SSLMode mode)
{
    ParsedConnectionURL url;
    url.scheme = QStringLiteral("mysql");
    url.hostname = std::move(host);
    url.port = port;
    url.username = std::move(user);
    url.password = std::move(password);
    url.database = std::move(database);
    url.sslMode = mode;
    return url;
}

ParsedConnectionURL socket(QString path, QString user, std::optional<QString> password,
                           std::optional<QString> database, SSLMode mode)
{
    ParsedConnectionURL url = tcp(QStringLiteral("localhost"), 3306, std::move(user),
                                  std::move(password), std::move(database), mode);
    url.isUnixSocket = true;
    url.unixSocketPath = std::move(path);
    return url;
}

struct ValidCase {
    const char *text;
    ParsedConnectionURL expected;
};

struct ErrorCase {
    const char *text;
    ConnectionURLParserError::Kind kind;
    const char *description;
};

} // namespace

namespace vorn {
// Found by GoogleTest through argument-dependent lookup.
void PrintTo(const ParsedConnectionURL &url, std::ostream *out)
{
    *out << url.scheme.toStdString() << " host=" << url.hostname.toStdString() << " port=" << url.port
         << " user=" << url.username.toStdString()
         << " password=" << (url.password ? url.password->toStdString() : "(none)")
         << " database=" << (url.database ? url.database->toStdString() : "(none)")
         << " mode=" << ParsedConnectionURL::rawValue(url.sslMode).toStdString()
         << " socket=" << (url.unixSocketPath ? url.unixSocketPath->toStdString() : "(none)");
}
} // namespace vorn

TEST(ConnectionURLParser, ReadsTcpAndSocketURLs)
{
    const ValidCase cases[] = {
        {"mysql://root@dbhost/shop", tcp("dbhost", 3306, "root", std::nullopt, "shop", SSLMode::require)},
        {"MYSQL+TCP://u@h:3307/?SSLMODE=Disabled",
         tcp("h", 3307, "u", std::nullopt, std::nullopt, SSLMode::disable)},
        {"mysql://u@h/d?ssl=true&tls-mode=verify_ca", tcp("h", 3306, "u", std::nullopt, "d", SSLMode::verifyCa)},
        {"mysql://u@h/a/b", tcp("h", 3306, "u", std::nullopt, "b", SSLMode::require)},
        {"mysql://u@h/a/b/", tcp("h", 3306, "u", std::nullopt, "b", SSLMode::require)},
        {"mysql://u@h", tcp("h", 3306, "u", std::nullopt, std::nullopt, SSLMode::require)},
        {"mysql://u@h:/d", tcp("h", 3306, "u", std::nullopt, "d", SSLMode::require)},
        // Credentials and database are percent-decoded; an empty user and password are kept.
        {"mysql://r%40ot:p%3As%2Fs%20w%C3%B6rd@h/my%20db",
         tcp("h", 3306, "r@ot", "p:s/s w\u00f6rd", "my db", SSLMode::require)},
        {"mysql://u:@h/d", tcp("h", 3306, "u", "", "d", SSLMode::require)},
        {"mysql://@h/d", tcp("h", 3306, "", std::nullopt, "d", SSLMode::require)},
        {"mysql://u@[::1]:3310/d", tcp("::1", 3310, "u", std::nullopt, "d", SSLMode::require)},
        {"//u@h/d", tcp("h", 3306, "u", std::nullopt, "d", SSLMode::require)},
        // Every alias of every mode, in any case; a key without a value means the default.
        {"mysql://u@h/d?tls=false", tcp("h", 3306, "u", std::nullopt, "d", SSLMode::disable)},
        {"mysql://u@h/d?ssl-mode=disable", tcp("h", 3306, "u", std::nullopt, "d", SSLMode::disable)},
        {"mysql://u@h/d?TlsMode=ALLOW", tcp("h", 3306, "u", std::nullopt, "d", SSLMode::allow)},
        {"mysql://u@h/d?sslmode=preferred", tcp("h", 3306, "u", std::nullopt, "d", SSLMode::prefer)},
        {"mysql://u@h/d?sslmode=prefer", tcp("h", 3306, "u", std::nullopt, "d", SSLMode::prefer)},
        {"mysql://u@h/d?sslmode=required", tcp("h", 3306, "u", std::nullopt, "d", SSLMode::require)},
        {"mysql://u@h/d?sslmode=verify-ca", tcp("h", 3306, "u", std::nullopt, "d", SSLMode::verifyCa)},
        {"mysql://u@h/d?sslmode=verify-full", tcp("h", 3306, "u", std::nullopt, "d", SSLMode::verifyFull)},
        {"mysql://u@h/d?sslmode=verify_full", tcp("h", 3306, "u", std::nullopt, "d", SSLMode::verifyFull)},
        {"mysql://u@h/d?sslmode=Verify-Identity", tcp("h", 3306, "u", std::nullopt, "d", SSLMode::verifyFull)},
        {"mysql://u@h/d?sslmode=disable&ssl", tcp("h", 3306, "u", std::nullopt, "d", SSLMode::require)},
        {"mysql://u@h/d?charset=utf8mb4&sslmode=disable",
         tcp("h", 3306, "u", std::nullopt, "d", SSLMode::disable)},
        {"mysql+uds://u@localhost/var/run/mysqld/mysqld.sock#shop",
         socket("/var/run/mysqld/mysqld.sock", "u", std::nullopt, "shop", SSLMode::disable)},
        {"mysql+uds://u:pw@/tmp/my%20sql.sock?ssl-mode=require",
         socket("/tmp/my sql.sock", "u", "pw", std::nullopt, SSLMode::require)},
    };
    for (const ValidCase &c : cases) {
        SCOPED_TRACE(c.text);
        try {
            EXPECT_EQ(ConnectionURLParser::parseMySQL(QString::fromUtf8(c.text)), c.expected);
        } catch (const ConnectionURLParserError &error) {
            ADD_FAILURE() << error.what();
        }
    }
}

TEST(ConnectionURLParser, ReportsTheFirstFaultInCheckOrder)
{
    using Kind = ConnectionURLParserError::Kind;
    const ErrorCase cases[] = {
        {"mysql://u@h/d?sslmode=Strict", Kind::invalidSSLMode, "Invalid SSL mode: Strict"},
        {"mysql://u@h/d?sslmode=", Kind::invalidSSLMode, "Invalid SSL mode: "},
        {"mysql://h/d", Kind::missingUsername, "Connection URL must include a username"},
        {"postgres://u@h/d", Kind::unsupportedScheme, "Unsupported URL scheme: postgres"},
        {"PostgreSQL://u@h/d", Kind::unsupportedScheme, "Unsupported URL scheme: postgresql"},
        {"postgres://h/d", Kind::missingUsername, "Connection URL must include a username"},
        {"mysql://u@/d", Kind::missingHost, "Connection URL must include a hostname"},
        {"mysql://u@/d?sslmode=Strict", Kind::missingHost, "Connection URL must include a hostname"},
        {"mysql+uds://u@dbhost/tmp/mysql.sock", Kind::invalidURL, "Invalid connection URL format"},
        {"mysql+uds://u@localhost:3306/tmp/mysql.sock", Kind::invalidURL, "Invalid connection URL format"},
        {"mysql+uds://u@localhost/", Kind::invalidURL, "Invalid connection URL format"},
        {"mysql+uds://u@localhost", Kind::invalidURL, "Invalid connection URL format"},
        {"mysql+uds://u@localhost/tmp/s?tls=maybe", Kind::invalidSSLMode, "Invalid SSL mode: maybe"},
        // Texts that are no URL.
        {"", Kind::invalidURL, "Invalid connection URL format"},
        {"mysql://u@h:port/d", Kind::invalidURL, "Invalid connection URL format"},
        {"mysql://u@h:70000/d", Kind::invalidURL, "Invalid connection URL format"},
        {"mysql://u:pass word@h/d", Kind::invalidURL, "Invalid connection URL format"},
        {"mysql://u:p@ss@h/d", Kind::invalidURL, "Invalid connection URL format"},
        {"mysql://u@h/d%zz", Kind::invalidURL, "Invalid connection URL format"},
        {"mysql://u:%FF@h/d", Kind::invalidURL, "Invalid connection URL format"},
        {"mysql://u@[::1/d", Kind::invalidURL, "Invalid connection URL format"},
        {"mysql://u@h/d#a#b", Kind::invalidURL, "Invalid connection URL format"},
    };
    for (const ErrorCase &c : cases) {
        SCOPED_TRACE(c.text);
        try {
            ConnectionURLParser::parseMySQL(QString::fromUtf8(c.text));
            ADD_FAILURE() << "no error";
        } catch (const ConnectionURLParserError &error) {
            EXPECT_EQ(error.kind(), c.kind);
            EXPECT_EQ(error.errorDescription(), QString::fromUtf8(c.description));
            EXPECT_STREQ(error.what(), c.description);
        }
    }
}

TEST(ConnectionURLParser, ReadsAParsedURLAsItsText)
{
    const QUrl url(QStringLiteral("mysql://root:s%23cret@dbhost:3307/shop?tls=verify-full"));
    EXPECT_EQ(ConnectionURLParser::parseMySQL(url),
              tcp("dbhost", 3307, "root", "s#cret", "shop", SSLMode::verifyFull));
    EXPECT_THROW(ConnectionURLParser::parseMySQL(QUrl()), ConnectionURLParserError);
}

TEST(ConnectionURLParser, SSLModeRawValuesRoundTrip)
{
    for (SSLMode mode : {SSLMode::disable, SSLMode::allow, SSLMode::prefer, SSLMode::require,
                         SSLMode::verifyCa, SSLMode::verifyFull})
        EXPECT_EQ(ParsedConnectionURL::sslModeFromRawValue(ParsedConnectionURL::rawValue(mode)), mode);
    EXPECT_EQ(ParsedConnectionURL::rawValue(SSLMode::verifyCa), u"verify-ca");
    EXPECT_EQ(ParsedConnectionURL::sslModeFromRawValue(u"Require"), std::nullopt);
}
