/*
 * Checks how a Connection turns its stored form, either separate fields or a URI, into the text
 * that drivers open, the text a user copies and the masked text on display. The tables run many
 * inputs through the same few checks and name the failing case in the message. Passwords are held
 * apart from the model in the secret service, so the fixture remembers the connections it builds
 * and clears their secrets at the end. The tests without the fixture use static or password-free
 * paths and need no secret service.
 */
#include "Drivers/MySQL/MySQLConnectionSettings.h"
#include "Drivers/PostgreSQL/PostgreSQLConnectionStringParser.h"
#include "Models/Connection.h"
#include "Models/StoreSchema.h"
#include "Platform/ModelContainer.h"
#include "Platform/ModelContext.h"
#include "Services/BookmarkManager.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vorn;

namespace {

// Connections whose secrets these tests write; their items are removed again afterwards.
class ConnectionTest : public ::testing::Test {
protected:
    // Setting no password takes the stored item away. It runs after a failed assertion too, so an
    // aborted test does not leave its secrets behind.
    void TearDown() override
    {
        for (const auto &connection : made_)
            connection->setPassword(std::nullopt);
    }

    // Builds the field form. A password among the fields is stored as part of construction, so the
    // connection must go through keep() to be tidied up.
    std::shared_ptr<Connection> fields(Connection::Fields fields)
    {
        return keep(std::make_shared<Connection>(fields));
    }
    // Builds the URI form. Its constructor takes no secret, so one is set afterwards, and without
    // one the secret is left untouched.
    std::shared_ptr<Connection> uri(DatabaseType type, const QString &url, std::optional<QString> database = std::nullopt,
                                    std::optional<QString> secret = std::nullopt)
    {
        auto connection = keep(std::make_shared<Connection>(type, url, QStringLiteral("c"), ConnectionColor::teal,
                                                            ConnectionEnvironment::local, std::move(database)));
        if (secret)
            connection->setPassword(secret);
        return connection;
    }

private:
    // Shares ownership until TearDown(), which needs the objects alive to clear their secrets even
    // when the test has dropped them.
    std::shared_ptr<Connection> keep(std::shared_ptr<Connection> connection)
    {
        made_.push_back(connection);
        return connection;
    }
    std::vector<std::shared_ptr<Connection>> made_;
};

} // namespace

// In the field form the text to open is always complete, with the engine's own port when the typed
// one is unusable, while the display text shows no port that the user did not validly give.
TEST_F(ConnectionTest, FieldFormBuildsEncodedURIsWithThePortFallbackPerEngine)
{
    // The Secret Service is reached over the D-Bus session bus, which is why the tests that use
    // the fixture ask for its address.
    VORN_REQUIRE_SERVER("DBUS_SESSION_BUS_ADDRESS");
    struct Case {
        const char *name;
        Connection::Fields fields;
        QString connectionUri;
        QString displayUrl;
    };
    // Fills in the name, which has no influence on the URIs checked here. It serves the cases of
    // the other engines as well as PostgreSQL.
    const auto pg = [](Connection::Fields f) {
        f.name = QStringLiteral("n");
        return f;
    };
    // The user "a b" becomes a%20b, and a password has its delimiters escaped, @ as %40 and / as
    // %2F, so that it cannot end the userinfo early. A slash in the database name stays as it is.
    // The port 99999999999999999999 does not fit an integer and counts as unparsable, giving 27017
    // for MongoDB, while "+6543" parses and loses its sign. The TLS mode becomes a query item for
    // PostgreSQL and Supabase, not for MySQL, and is left out on display.
    const std::vector<Case> cases{
        {"user with a space, database with a slash, TLS mode",
         pg({.databaseType = DatabaseType::postgres, .hostname = "db", .port = "5433", .username = "a b",
             .database = QStringLiteral("x/y"), .sslMode = QStringLiteral("require")}),
         "postgresql://a%20b@db:5433/x/y?sslmode=require", "postgresql://a%20b@db:5433/x/y"},
        {"a secret with URI delimiters",
         pg({.databaseType = DatabaseType::supabase, .hostname = "db", .port = "5433", .username = "a b",
             .password = QStringLiteral("p@ss:w/rd#?"), .sslMode = QStringLiteral("require")}),
         "postgresql://a%20b:p%40ss%3Aw%2Frd%23%3F@db:5433?sslmode=require", "postgresql://a%20b:****@db:5433"},
        {"PostgreSQL port that does not parse",
         pg({.databaseType = DatabaseType::postgres, .hostname = "h", .port = "abc", .username = "u"}),
         "postgresql://u@h:5432", "postgresql://u@h"},
        {"MySQL port that does not parse, TLS mode not sent",
         pg({.databaseType = DatabaseType::mysql, .hostname = "h", .port = "abc", .username = "u",
             .sslMode = QStringLiteral("require")}),
         "mysql://u@h:3306", "mysql://u@h"},
        {"MongoDB port that overflows falls back to MongoDB's port",
         pg({.databaseType = DatabaseType::mongodb, .hostname = "h", .port = "99999999999999999999", .username = "u",
             .database = QStringLiteral("app")}),
         "mongodb://u@h:27017/app", "mongodb://u@h/app"},
        {"signed port", pg({.databaseType = DatabaseType::postgres, .hostname = "h", .port = "+6543", .username = "u"}),
         "postgresql://u@h:6543", "postgresql://u@h:6543"},
        {"an IPv6 host", pg({.databaseType = DatabaseType::postgres, .hostname = "::1", .port = "5432", .username = "u"}),
         "postgresql://u@[::1]:5432", "postgresql://u@[::1]:5432"},
        {"SQLite fields show the sqlite scheme",
         pg({.databaseType = DatabaseType::sqlite, .hostname = "h", .port = "1", .username = "u"}),
         "postgresql://u@h:1", "sqlite://u@h:1"},
    };
    for (const Case &c : cases) {
        auto connection = fields(c.fields);
        EXPECT_TRUE(connection->usesFieldBasedConnection()) << c.name;
        EXPECT_EQ(connection->connectionUri(), c.connectionUri) << c.name;
        // In this form there is no stored URI to copy, so the copied text is built from the fields
        // and equals the one that is opened, password included.
        EXPECT_EQ(connection->copyableConnectionUri(), c.connectionUri) << c.name << ": copied text is a valid URI";
        EXPECT_EQ(connection->displayUrl(), c.displayUrl) << c.name;
        // A field-based connection has no stored URI, and the absent value is what sets it apart
        // from an empty one.
        EXPECT_FALSE(connection->url().has_value()) << c.name;
    }
}

// The three texts differ on purpose. The one to open carries the secret and the chosen database,
// the copied one carries the secret but keeps the stored path, and the displayed one keeps the
// path and masks the password.
TEST_F(ConnectionTest, URIFormPutsTheSecretBackAndSetsTheDatabaseAsThePath)
{
    VORN_REQUIRE_SERVER("DBUS_SESSION_BUS_ADDRESS");
    struct Case {
        const char *name;
        DatabaseType type;
        QString url;
        std::optional<QString> database;
        std::optional<QString> secret;
        QString connectionUri;
        QString copyable;
        // Optional because Convex has nothing to show: its whole connection text is the secret.
        std::optional<QString> displayUrl;
    };
    // For the stored path db and the database x, only the text to open changes to /x, and the
    // query keeps its place behind it. The secret s@cret goes in as s%40cret after the user name,
    // so a URI without a user takes none. A password already in the URI beats the stored secret,
    // as u:pw shows with the secret "other". Key-value text passes through untouched, even when a
    // database is chosen.
    const std::vector<Case> cases{
        {"the database replaces the path", DatabaseType::postgres, "postgresql://h/db", QStringLiteral("other"), {},
         "postgresql://h/other", "postgresql://h/db", "postgresql://h/db"},
        {"the query stays after the path", DatabaseType::postgres, "postgresql://u@h:5432/db?sslmode=require",
         QStringLiteral("x"), QStringLiteral("s@cret"), "postgresql://u:s%40cret@h:5432/x?sslmode=require",
         "postgresql://u:s%40cret@h:5432/db?sslmode=require", "postgresql://u:****@h:5432/db?sslmode=require"},
        {"a URI without a path gets one", DatabaseType::postgres, "postgresql://h?sslmode=require", QStringLiteral("d b"), {},
         "postgresql://h/d%20b?sslmode=require", "postgresql://h?sslmode=require", "postgresql://h?sslmode=require"},
        {"a host list", DatabaseType::mongodb, "mongodb://u@a:1,b:2/?replicaSet=rs", QStringLiteral("app"), {},
         "mongodb://u@a:1,b:2/app?replicaSet=rs", "mongodb://u@a:1,b:2/?replicaSet=rs", "mongodb://u@a:1,b:2/?replicaSet=rs"},
        {"a stored password is kept and masked", DatabaseType::mysql, "mysql://u:pw@h/db", {}, QStringLiteral("other"),
         "mysql://u:pw@h/db", "mysql://u:pw@h/db", "mysql://u:****@h/db"},
        {"no user: the secret is not put in", DatabaseType::postgres, "postgresql://h/db", {}, QStringLiteral("s"),
         "postgresql://h/db", "postgresql://h/db", "postgresql://h/db"},
        {"a key-value string is never appended to", DatabaseType::postgres, "host=h dbname=a", QStringLiteral("b"), {},
         "host=h dbname=a", "host=h dbname=a", "host=h dbname=a"},
        {"in-memory SQLite", DatabaseType::sqlite, "sqlite://", {}, {}, "sqlite://", "sqlite://", QStringLiteral(":memory:")},
        {"SQLite file URL", DatabaseType::sqlite, "file:///a/b", {}, {}, "file:///a/b", "file:///a/b", QStringLiteral("///a/b")},
        {"Convex is its secret", DatabaseType::convex, "ignored", {}, QStringLiteral("prod:key|token"), "prod:key|token",
         "prod:key|token", std::nullopt},
        {"Convex without a secret", DatabaseType::convex, "ignored", {}, {}, "", "", std::nullopt},
    };
    for (const Case &c : cases) {
        // No port or host is validated on this path. The text is stored as typed, and the checks
        // below look at what is derived from it.
        auto connection = uri(c.type, c.url, c.database, c.secret);
        EXPECT_FALSE(connection->usesFieldBasedConnection()) << c.name;
        EXPECT_EQ(connection->connectionUri(), c.connectionUri) << c.name;
        EXPECT_EQ(connection->copyableConnectionUri(), c.copyable) << c.name;
        EXPECT_EQ(connection->displayUrl(), c.displayUrl) << c.name;
    }

    // A file picked through a bookmark is stored as encoded text that also carries its path. The
    // display must give the path back, not the encoded text.
    const QString bookmark = BookmarkManager::shared().encodeBookmark("data", QStringLiteral("/music/chinook.db"));
    EXPECT_EQ(uri(DatabaseType::sqlite, bookmark)->displayUrl(), QStringLiteral("/music/chinook.db"));
    // This text starts like a bookmark but lacks the mark in front of the path, so the part after
    // the bar must not be taken for one.
    const QString unmarked = QStringLiteral("bookmark:ZGF0YQ==|/plain/path.db");
    EXPECT_EQ(uri(DatabaseType::sqlite, unmarked)->displayUrl(), unmarked) << "no marked path: the text itself";
}

// A URI saved as the setup sheet saves it: split into the stored text and the secret, which
// goes back where it was taken from when the connection opens; neither text shown nor text
// stored holds it.
TEST_F(ConnectionTest, AURIsPasswordLeavesTheStoredTextWhereverItIsGiven)
{
    VORN_REQUIRE_SERVER("DBUS_SESSION_BUS_ADDRESS");
    // Here typed is the user's input, stored and secret are the two halves it is split into, and
    // the last two are what a connection made from those halves opens and shows.
    struct Case {
        const char *name;
        DatabaseType type;
        QString typed;
        QString stored;
        std::optional<QString> secret;
        QString connectionUri;
        QString displayUrl;
    };
    // A password taken from the query leaves its empty item behind, and password= marks where the
    // secret goes back. Item names are compared after decoding and without regard to case, so
    // pass%77ord counts, %77 being w. With u:old, password=a and pass%77ord=b the last one wins: b
    // is the secret, the others are dropped, and b returns to the last item. An empty last item
    // means no password, even if the userinfo had one. For MySQL the query item is not a password
    // to split off, but the display masks it.
    const std::vector<Case> cases{
        {"userinfo", DatabaseType::postgres, "postgresql://u:p%40w@h/db", "postgresql://u@h/db", QStringLiteral("p@w"),
         "postgresql://u:p%40w@h/db", "postgresql://u:****@h/db"},
        {"query item after the user", DatabaseType::postgres, "postgresql://u@h:5432/db?password=p%26w&sslmode=disable",
         "postgresql://u@h:5432/db?password=&sslmode=disable", QStringLiteral("p&w"),
         "postgresql://u@h:5432/db?password=p%26w&sslmode=disable", "postgresql://u@h:5432/db?password=****&sslmode=disable"},
        {"query user and password, no userinfo", DatabaseType::supabase, "postgres://h/db?user=u&PassWord=pw#f",
         "postgres://h/db?user=u&PassWord=#f", QStringLiteral("pw"), "postgres://h/db?user=u&PassWord=pw#f",
         "postgres://h/db?user=u&PassWord=****#f"},
        {"the last query item wins over the userinfo and earlier items", DatabaseType::postgres,
         "postgresql://u:old@h/db?password=a&pass%77ord=b", "postgresql://u@h/db?password=&pass%77ord=", QStringLiteral("b"),
         "postgresql://u@h/db?password=&pass%77ord=b", "postgresql://u@h/db?password=&pass%77ord=****"},
        {"an empty query item means no password, as the driver reads it", DatabaseType::postgres,
         "postgresql://u:old@h/db?password=", "postgresql://u@h/db?password=", std::nullopt, "postgresql://u@h/db?password=",
         "postgresql://u@h/db?password="},
        {"an item without a value is no password", DatabaseType::postgres, "postgresql://u@h/db?password", "postgresql://u@h/db?password",
         std::nullopt, "postgresql://u@h/db?password", "postgresql://u@h/db?password"},
        {"MySQL reads the userinfo only; a query item is still not shown", DatabaseType::mysql,
         "mysql://u:pw@h/db?password=x", "mysql://u@h/db?password=x", QStringLiteral("pw"), "mysql://u:pw@h/db?password=x",
         "mysql://u:****@h/db?password=****"},
        {"MongoDB host list", DatabaseType::mongodb, "mongodb://u:pw@a:1,b:2/app?replicaSet=rs", "mongodb://u@a:1,b:2/app?replicaSet=rs",
         QStringLiteral("pw"), "mongodb://u:pw@a:1,b:2/app?replicaSet=rs", "mongodb://u:****@a:1,b:2/app?replicaSet=rs"},
    };
    for (const Case &c : cases) {
        // Only the text is passed in, not the database type, so the different treatment of a MySQL
        // query item has to come from the text itself.
        const auto [stored, secret] = Connection::splitPassword(c.typed);
        EXPECT_EQ(stored, c.stored) << c.name;
        EXPECT_EQ(secret, c.secret) << c.name;
        // Rebuilding a connection from the two halves closes the circle: what it opens must carry
        // the password that was split off, encoded again for the place it returns to.
        auto connection = uri(c.type, stored, std::nullopt, secret);
        EXPECT_EQ(connection->connectionUri(), c.connectionUri) << c.name;
        EXPECT_EQ(connection->displayUrl(), c.displayUrl) << c.name;
    }

    // Stored before the secret left the query, or as key-value text: it opens as it is, and is
    // shown masked.
    auto older = uri(DatabaseType::postgres, QStringLiteral("postgresql://u@h/db?password=pw"), std::nullopt, QStringLiteral("other"));
    EXPECT_EQ(older->connectionUri(), QStringLiteral("postgresql://u@h/db?password=pw"));
    EXPECT_EQ(older->displayUrl(), QStringLiteral("postgresql://u@h/db?password=****"));
    // The masking has to read the key-value syntax: a quoted value with a blank inside is one
    // value, blanks may stand around the equals sign, and keys match in any case. The rest of the
    // text keeps its spacing.
    auto keyValue = uri(DatabaseType::postgres, QStringLiteral("host=h password='p w' user=u PASSWORD = x dbname=d"));
    EXPECT_EQ(keyValue->displayUrl(), QStringLiteral("host=h password=**** user=u PASSWORD = **** dbname=d"));
}

// With an empty host no URI can be built from the fields, so the code falls back to the stored
// URI, and a field-based connection has none.
TEST_F(ConnectionTest, IncompleteFieldsFallBackToTheStoredURI)
{
    VORN_REQUIRE_SERVER("DBUS_SESSION_BUS_ADDRESS");
    auto emptyHost = fields({.databaseType = DatabaseType::postgres, .name = "n", .hostname = "", .port = "5432",
                             .username = "u", .database = QStringLiteral("shop")});
    EXPECT_TRUE(emptyHost->usesFieldBasedConnection());
    // The chosen database is still appended as a path to that empty text, which leaves "/shop".
    // Without a database, as in the next connection, nothing is left at all.
    EXPECT_EQ(emptyHost->connectionUri(), QStringLiteral("/shop"));
    EXPECT_EQ(emptyHost->copyableConnectionUri(), QString()) << "the stored URI alone, which is none";
    auto noDatabase = fields({.databaseType = DatabaseType::postgres, .name = "n", .hostname = "", .port = "5432", .username = "u"});
    EXPECT_EQ(noDatabase->connectionUri(), QString());
    // No host means nothing useful to show, so the value is absent and not an empty string.
    EXPECT_EQ(emptyHost->displayUrl(), std::nullopt);

    auto badPort = fields({.databaseType = DatabaseType::postgres, .name = "n", .hostname = "h", .port = "x", .username = "u"});
    // The display leaves an unusable port out, where the text to open would carry the default
    // 5432.
    EXPECT_EQ(badPort->displayUrl(), QStringLiteral("postgresql://u@h")) << "no port, no password part";
}

// Typed in the host field, an IPv6 address must come out of the builder as one host the
// drivers read back, whichever engine builds it.
TEST(ConnectionFieldsTest, AnIPv6HostIsBracketedOnceForEveryEngine)
{
    // The authority is the host as it must stand in the URI, and host is what a driver's parser
    // must read back from it.
    struct Case {
        QString typed;
        QString authority;
        QString host;
    };
    // Brackets are added to a bare IPv6 address but not doubled on one typed with them, and a name
    // or an IPv4 address gets none. The percent sign before a zone is escaped, so fe80::1%eth0
    // becomes fe80::1%25eth0 inside the brackets and reads back with the plain sign.
    const std::vector<Case> cases{
        {"::1", "[::1]", "::1"},
        {"[::1]", "[::1]", "::1"},
        {"2001:db8::5", "[2001:db8::5]", "2001:db8::5"},
        {"fe80::1%eth0", "[fe80::1%25eth0]", "fe80::1%eth0"},
        {"127.0.0.1", "127.0.0.1", "127.0.0.1"},
        {"db.example.com", "db.example.com", "db.example.com"},
    };
    for (const DatabaseType type : {DatabaseType::postgres, DatabaseType::supabase, DatabaseType::mysql, DatabaseType::mongodb}) {
        // Supabase shares PostgreSQL's scheme, so it falls into the last branch.
        const QString scheme = type == DatabaseType::mysql ? "mysql" : type == DatabaseType::mongodb ? "mongodb" : "postgresql";
        for (const Case &c : cases) {
            // A port and a password are given so that the brackets are tested between other
            // colons: a wrong split of u:p@[::1]:7001 would show up in the host or in the port.
            const QString uri = Connection::uriFromFields(
                {.databaseType = type, .hostname = c.typed, .port = "7001", .username = "u", .password = QStringLiteral("p")});
            EXPECT_EQ(uri, scheme + "://u:p@" + c.authority + ":7001") << c.typed.toStdString();
            // MySQL's URL reading takes no zone at all.
            if (type == DatabaseType::mysql && !c.typed.contains(u'%')) {
                const auto info = MySQLConnectionInfo::parse(uri);
                EXPECT_EQ(info.host, c.host) << uri.toStdString();
                EXPECT_EQ(info.port, 7001) << uri.toStdString();
            } else if (type != DatabaseType::mongodb && type != DatabaseType::mysql) {
                const auto parsed = PostgreSQLConnectionStringParser::parse(uri);
                EXPECT_EQ(parsed.host, c.host) << uri.toStdString();
                EXPECT_EQ(parsed.port, 7001) << uri.toStdString();
            }
        }
    }
}

// Saves a field-based and a URI-based connection with the same secret, then searches the raw bytes
// on disk for it. Looking at the bytes catches a leak that reading the model back would not show.
TEST_F(ConnectionTest, TheSecretLivesOnlyInTheSecretService)
{
    VORN_REQUIRE_SERVER("DBUS_SESSION_BUS_ADDRESS");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The random part makes the text unique to this run, so a match in the file can only come from
    // this secret.
    const QString secret = QStringLiteral("hunter2-%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    const QString path = folder.filePath(QStringLiteral("secrets.store"));
    auto connection = fields({.databaseType = DatabaseType::postgres, .name = "n", .hostname = "h", .port = "5432",
                              .username = "u", .password = secret});
    EXPECT_TRUE(connection->hasPassword());
    EXPECT_EQ(connection->password(), secret);
    auto uriForm = uri(DatabaseType::postgres, QStringLiteral("postgresql://u@h/db"), std::nullopt, secret);
    {
        // The inner scope closes the context and the container before the files are read, so that
        // the search sees what they finally wrote.
        auto container = StoreSchema::makeContainer(path);
        ModelContext context(*container);
        context.insert(connection);
        context.insert(uriForm);
        context.save();
        // A second save after a change makes the store write an update as well as the first
        // insert, since either could carry the secret along.
        connection->setName(QStringLiteral("renamed"));
        context.save();
    }
    QByteArray bytes;
    // Takes in whatever files the store has put in the folder, not just the one it was given, so a
    // copy in a file beside it would be found too.
    for (const QString &name : QDir(folder.path()).entryList(QDir::Files)) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        bytes += file.readAll();
    }
    EXPECT_FALSE(bytes.isEmpty());
    // Guards the check that follows. Finding the id as plain bytes proves that the records were
    // written and can be searched this way. Without it, an empty or encoded file would pass as
    // holding no secret.
    EXPECT_TRUE(bytes.contains(connection->keychainId().toUtf8()));
    EXPECT_FALSE(bytes.contains(secret.toUtf8())) << "the store file holds the secret";

    // An empty string counts as no password: it reads back as an absent value, and the URI has no
    // colon after the user name.
    connection->setPassword(QString());
    EXPECT_FALSE(connection->hasPassword());
    EXPECT_EQ(connection->password(), std::nullopt);
    EXPECT_EQ(connection->connectionUri(), QStringLiteral("postgresql://u@h:5432"));
}

// Built directly and without a secret, so nothing has to be tidied up. Two connections with like
// values are needed to show that their ids differ.
TEST(ConnectionModelTest, NewConnectionsHaveTheirDefaults)
{
    Connection a(DatabaseType::postgres, QStringLiteral("postgresql://h"), QStringLiteral("A"), ConnectionColor::red,
                 ConnectionEnvironment::production, std::nullopt);
    Connection b(DatabaseType::postgres, QStringLiteral("postgresql://h"), QStringLiteral("B"), ConnectionColor::red,
                 ConnectionEnvironment::production, std::nullopt);
    // A UUID in text form without braces has 32 hex digits and 4 hyphens, which makes 36. It is
    // kept in upper case, and cache keys and secrets are looked up by it, so its form must stay
    // stable.
    EXPECT_EQ(a.keychainId().size(), 36);
    EXPECT_EQ(a.keychainId(), a.keychainId().toUpper());
    EXPECT_NE(a.keychainId(), b.keychainId());
    // The three times must be equal to the last digit, which calls for one reading of the clock
    // shared by them, not three readings in a row.
    EXPECT_EQ(a.createdAt(), a.lastOpenedAt());
    EXPECT_EQ(a.createdAt(), a.updatedAt());
    EXPECT_FALSE(a.hostname().has_value());
    EXPECT_FALSE(a.sslMode().has_value());

    EXPECT_EQ(rawValue(ConnectionEnvironment::production), QStringLiteral("Production"));
    EXPECT_EQ(color(ConnectionEnvironment::staging), 0xF77F3Cu);
    EXPECT_EQ(displayName(ConnectionColor::darkGray), QStringLiteral("Dark Gray"));
    // Colours are plain 0xRRGGBB numbers: teal has no red and 0x80 for both green and blue.
    EXPECT_EQ(color(ConnectionColor::teal), 0x008080u);
    EXPECT_EQ(connectionColorFromRawValue(u"lightBlue"), ConnectionColor::lightBlue);
    // Raw values are matched with regard to case. An unknown one gives no value, not some default
    // colour.
    EXPECT_EQ(connectionColorFromRawValue(u"LightBlue"), std::nullopt);
    EXPECT_EQ(allConnectionColors.size(), 18u);
}

// namedDatabase() has to agree with what connectionUri() would open, so these cases mirror the
// rules for paths, defaults and key-value text in the URI test above.
TEST(ConnectionModelTest, TheNamedDatabaseIsTheOneTheConnectionOpensWithoutAChoice)
{
    const struct {
        const char *name;
        DatabaseType type;
        QString url;
        std::optional<QString> database;
        std::optional<QString> named;
    } uris[] = {
        {"the path, decoded", DatabaseType::postgres, "postgresql://u@h:5432/my%20db?sslmode=require", {}, QStringLiteral("my db")},
        {"the default database replaces the path", DatabaseType::mysql, "mysql://h/Chinook", QStringLiteral("other"), QStringLiteral("other")},
        {"no path", DatabaseType::postgres, "postgresql://h?sslmode=require", {}, std::nullopt},
        {"a host list with an empty path", DatabaseType::mongodb, "mongodb://a:1,b:2/?replicaSet=rs", {}, std::nullopt},
        {"a key-value string keeps its dbname over the default", DatabaseType::postgres, "host=h dbname=a", QStringLiteral("b"), QStringLiteral("a")},
        {"a quoted dbname", DatabaseType::postgres, R"(host=h dbname = 'it\'s x')", {}, QStringLiteral("it's x")},
        {"a key-value string without one", DatabaseType::postgres, "host=h user=u", QStringLiteral("b"), std::nullopt},
        {"no URI at all", DatabaseType::postgres, "", QStringLiteral("shop"), QStringLiteral("shop")},
        {"SQLite names none", DatabaseType::sqlite, "file:///a/b.db", {}, std::nullopt},
    };
    for (const auto &c : uris) {
        // Const, as naming the database must not change the connection.
        const Connection connection(c.type, c.url, QStringLiteral("c"), ConnectionColor::teal, ConnectionEnvironment::local, c.database);
        EXPECT_EQ(connection.namedDatabase(), c.named) << c.name;
    }
    // In the field form the database field is the answer by itself, and a missing one gives none,
    // with no fallback to the user name or to an engine default.
    const Connection fields({.databaseType = DatabaseType::postgres, .name = "n", .hostname = "h", .port = "5432", .username = "u",
                             .database = QStringLiteral("shop")});
    EXPECT_EQ(fields.namedDatabase(), QStringLiteral("shop"));
    const Connection noDatabase({.databaseType = DatabaseType::mysql, .name = "n", .hostname = "h", .port = "3306", .username = "u"});
    EXPECT_EQ(noDatabase.namedDatabase(), std::nullopt);
}
