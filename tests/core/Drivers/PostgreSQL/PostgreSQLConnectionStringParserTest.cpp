#include "Drivers/PostgreSQL/PostgreSQLConnectionStringParser.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vorn {
namespace {

using TLS = PostgreSQLClientConfiguration::TLS;
using Check = PostgreSQLClientConfiguration::CertificateCheck;

struct Case {
    const char *input;
    const char *host;
    int port;
    const char *user;
    const char *password; // nullptr: none
    const char *database; // nullptr: none
    TLS tls;
    Check check;
};

class ConnectionStringTable : public testing::TestWithParam<Case> {};

TEST_P(ConnectionStringTable, BuildsTheClientConfiguration)
{
    const Case &c = GetParam();
    const auto configuration = PostgreSQLConnectionStringParser::parseClientConfiguration(QString::fromUtf8(c.input));
    EXPECT_EQ(configuration.host, QString::fromUtf8(c.host));
    EXPECT_EQ(configuration.port, c.port);
    EXPECT_EQ(configuration.user, QString::fromUtf8(c.user));
    EXPECT_EQ(configuration.password, c.password ? std::optional<QString>(QString::fromUtf8(c.password)) : std::nullopt);
    EXPECT_EQ(configuration.database, c.database ? std::optional<QString>(QString::fromUtf8(c.database)) : std::nullopt);
    EXPECT_EQ(configuration.tls, c.tls);
    EXPECT_EQ(configuration.certificateCheck, c.check);
}

constexpr auto off = TLS::disabled;
constexpr auto prefer = TLS::opportunistic;
constexpr auto required = TLS::required;

INSTANTIATE_TEST_SUITE_P(
    PostgreSQLConnectionStringParser, ConnectionStringTable,
    testing::Values(
        Case{"localhost:5432/mydb", "localhost", 5432, "postgres", nullptr, "mydb", off, Check::none},
        Case{"postgres://u:p%40ss@db.example.com:6000/app", "db.example.com", 6000, "u", "p@ss", "app", off, Check::none},
        Case{"postgres://u:my pass@h/d", "h", 5432, "u", "my pass", "d", off, Check::none},
        Case{"postgresql://u@h/d?host=other&port=7000&user=v", "other", 7000, "v", nullptr, "d", off, Check::none},
        Case{"postgres://h/?database=x", "h", 5432, "postgres", nullptr, nullptr, off, Check::none},
        Case{"postgres://h/real?db=x", "h", 5432, "postgres", nullptr, "real", off, Check::none},
        Case{"postgres://h/d?dbname=x&port=abc", "h", 5432, "postgres", nullptr, "d", off, Check::none},
        Case{"postgres://h/d?ssl=true", "h", 5432, "postgres", nullptr, "d", required, Check::full},
        Case{"postgres://h/d?ssl=0", "h", 5432, "postgres", nullptr, "d", off, Check::none},
        Case{"postgres://h/d?ssl=false", "h", 5432, "postgres", nullptr, "d", required, Check::full},
        Case{"postgres://h/d?sslmode=require", "h", 5432, "postgres", nullptr, "d", required, Check::full},
        // A parameter without a value is ignored.
        Case{"postgres://h/d?sslmode=require&no-verify", "h", 5432, "postgres", nullptr, "d", required, Check::full},
        Case{"postgres://h/d?sslmode=require&no-verify=1", "h", 5432, "postgres", nullptr, "d", required, Check::none},
        Case{"postgres://h/d?sslmode=prefer", "h", 5432, "postgres", nullptr, "d", prefer, Check::none},
        Case{"postgres://h/d?sslmode=disable", "h", 5432, "postgres", nullptr, "d", off, Check::none},
        Case{"postgres://h/d?sslmode=verify-ca", "h", 5432, "postgres", nullptr, "d", required, Check::chainOnly},
        Case{"postgres://h/d?sslmode=verify-full", "h", 5432, "postgres", nullptr, "d", required, Check::full},
        Case{"postgres://h/d?sslmode=no-verify", "h", 5432, "postgres", nullptr, "d", required, Check::none},
        Case{"postgres://h/d?sslmode=allow", "h", 5432, "postgres", nullptr, "d", required, Check::full},
        Case{"postgres://h/d?sslmode=REQUIRE&uselibpqcompat=true", "h", 5432, "postgres", nullptr, "d", required, Check::full},
        // Loopback names: TLS only when the string sets sslmode explicitly.
        Case{"postgres://localhost/d?ssl=true", "localhost", 5432, "postgres", nullptr, "d", off, Check::none},
        Case{"postgres://127.0.0.1/d?ssl=1", "127.0.0.1", 5432, "postgres", nullptr, "d", off, Check::none},
        Case{"postgres://[::1]/d?ssl=1", "::1", 5432, "postgres", nullptr, "d", off, Check::none},
        Case{"postgres://127.0.0.1/d?sslmode=verify-full", "127.0.0.1", 5432, "postgres", nullptr, "d", required, Check::full},
        Case{"postgres://LOCALHOST/d?ssl=true", "LOCALHOST", 5432, "postgres", nullptr, "d", required, Check::full},
        // Socket forms never use TLS.
        Case{"/var/run/postgresql my db", "/var/run/postgresql", 5432, "postgres", nullptr, "my db", off, Check::none},
        Case{"socket:///tmp/pg?db=app&encoding=UTF8&sslmode=require", "/tmp/pg", 5432, "postgres", nullptr, "app", off, Check::none},
        Case{"postgres://u:pw@/app?host=/tmp/sock", "/tmp/sock", 5432, "u", "pw", "app", off, Check::none}));

TEST(PostgreSQLConnectionStringParser, ParsesSocketUriAndSlashForm)
{
    auto socket = PostgreSQLConnectionStringParser::parse(QStringLiteral("socket:///tmp/pg?db=app&encoding=LATIN1"));
    EXPECT_EQ(socket.host, QStringLiteral("/tmp/pg"));
    EXPECT_EQ(socket.database, QStringLiteral("app"));
    EXPECT_EQ(socket.clientEncoding, QStringLiteral("LATIN1"));

    auto slash = PostgreSQLConnectionStringParser::parse(QStringLiteral("/run/pg?sslmode=require"));
    EXPECT_EQ(slash.host, QStringLiteral("/run/pg?sslmode=require"));
    EXPECT_FALSE(slash.ssl.has_value());
    EXPECT_FALSE(slash.database.has_value());
}

TEST(PostgreSQLConnectionStringParser, MissingHostAndBadTextFail)
{
    using Error = PostgreSQLConnectionStringParserError;
    for (const char *text : {"", "postgres:///db", "postgres://u:p@/db"}) {
        SCOPED_TRACE(text);
        EXPECT_NO_THROW(PostgreSQLConnectionStringParser::parse(QString::fromUtf8(text)));
        try {
            PostgreSQLConnectionStringParser::parseClientConfiguration(QString::fromUtf8(text));
            ADD_FAILURE() << "no error";
        } catch (const Error &error) {
            EXPECT_EQ(error.errorCase(), Error::Case::invalidHost);
            EXPECT_EQ(error.errorDescription(), QStringLiteral("Invalid PostgreSQL connection string: host is missing"));
        }
    }
    try {
        PostgreSQLConnectionStringParser::parse(QStringLiteral("postgres://h:99999999999/d"));
        ADD_FAILURE() << "no error";
    } catch (const Error &error) {
        EXPECT_EQ(error.errorDescription(), QStringLiteral("Invalid PostgreSQL connection string"));
    }
}

TEST(PostgreSQLConnectionStringParser, ReadsTlsFilesAndPassesTheirPathsOn)
{
    QTemporaryDir dir;
    const QString ca = dir.filePath(QStringLiteral("ca.pem"));
    QFile file(ca);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("-----BEGIN CERTIFICATE-----\n");
    file.close();
    const QString missing = dir.filePath(QStringLiteral("missing.pem"));

    const auto parsed = PostgreSQLConnectionStringParser::parse(
        QStringLiteral("postgres://h/d?sslmode=verify-full&sslrootcert=%1&sslcert=%2").arg(ca, missing));
    ASSERT_TRUE(parsed.ssl.has_value());
    EXPECT_EQ(parsed.ssl->ca, QStringLiteral("-----BEGIN CERTIFICATE-----\n"));
    EXPECT_FALSE(parsed.ssl->cert.has_value());

    const auto configuration = PostgreSQLConnectionStringParser::build(parsed);
    EXPECT_EQ(configuration.rootCertificateFile, ca);
    EXPECT_FALSE(configuration.clientCertificateFile.has_value());
    bool sawRoot = false;
    for (const auto &[key, value] : configuration.libpqParameters()) {
        if (key == "sslrootcert") {
            EXPECT_EQ(value, ca.toUtf8());
            sawRoot = true;
        }
        if (key == "sslmode")
            EXPECT_EQ(value, "verify-full");
    }
    EXPECT_TRUE(sawRoot);
}

TEST(PostgreSQLConnectionStringParser, LibpqCompatModes)
{
    PostgreSQLParseOptions compat{.useLibpqCompat = true};
    auto prefer = PostgreSQLConnectionStringParser::parse(QStringLiteral("postgres://h/d?ssl=1&sslmode=prefer"), compat);
    EXPECT_FALSE(prefer.ssl->enabled.has_value());
    EXPECT_EQ(prefer.ssl->rejectUnauthorized, false);
    auto require = PostgreSQLConnectionStringParser::parse(QStringLiteral("postgres://h/d?sslmode=require"), compat);
    EXPECT_EQ(require.ssl->enabled, true);
    EXPECT_EQ(require.ssl->rejectUnauthorized, false);
    auto plain = PostgreSQLConnectionStringParser::parse(QStringLiteral("postgres://h/d?sslmode=prefer"));
    EXPECT_FALSE(plain.ssl->enabled.has_value());
    EXPECT_FALSE(plain.ssl->rejectUnauthorized.has_value());
}

} // namespace
} // namespace vorn
