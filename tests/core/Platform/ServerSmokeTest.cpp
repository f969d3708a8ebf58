// Proves that the servers scripts/test starts are really there and reachable the way the
// drivers and the keychain reach them. Plain synchronous C API calls on purpose: these test the
// set-up, not our code.

#include "support/TestSupport.h"

#include <libpq-fe.h>
#include <mysql.h>
// GLib's headers use `signals` as a field name, which Qt defines as a macro.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <QUuid>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Maps an unset variable to an empty string, because building a std::string from a null pointer is
// undefined.
std::string env(const char *variable)
{
    const char *value = std::getenv(variable);
    return value ? value : "";
}

// libpq wants PQfinish even for a connection that failed, so the handle is owned from the moment
// it is returned, whatever its status.
struct PGconnDeleter {
    void operator()(PGconn *connection) const { PQfinish(connection); }
};
struct PGresultDeleter {
    void operator()(PGresult *result) const { PQclear(result); }
};
using PgConnection = std::unique_ptr<PGconn, PGconnDeleter>;
using PgResult = std::unique_ptr<PGresult, PGresultDeleter>;

// Returns the handle whether or not the login worked; callers must look at PQstatus before using
// it.
PgConnection connectPostgres(const std::string &password)
{
    // Named locals rather than temporaries, because `values` keeps only their c_str() pointers,
    // which must stay valid until the connect call returns.
    const std::string port = env("VORN_TEST_PG_PORT");
    const std::string host = env("VORN_TEST_PG_HOST");
    const std::string user = env("VORN_TEST_PG_USER");
    const std::string database = env("VORN_TEST_PG_DATABASE");
    // Keys and values are matched by index and the list ends at the null key, so a new parameter
    // must go at the same position in both arrays. The timeout is in seconds, passed as text.
    const char *keys[] = {"host", "port", "user", "password", "dbname", "connect_timeout", nullptr};
    const char *values[] = {host.c_str(), port.c_str(), user.c_str(), password.c_str(),
                            database.c_str(), "10", nullptr};
    // The final 0 turns off dbname expansion, so the database name is taken literally and never
    // parsed as a connection string.
    return PgConnection(PQconnectdbParams(keys, values, 0));
}

struct MysqlDeleter {
    void operator()(MYSQL *connection) const { mysql_close(connection); }
};
using MysqlConnection = std::unique_ptr<MYSQL, MysqlDeleter>;

// Connects over TCP when `socket` is null, else through the unix socket; on failure the
// handle stays open so that mysql_error can say why.
MysqlConnection connectMariadb(const std::string &password, const char *socket)
{
    MysqlConnection connection(mysql_init(nullptr));
    unsigned int timeout = 10;
    // Options take effect only if set after mysql_init and before mysql_real_connect.
    mysql_options(connection.get(), MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    // The protocol is forced because the client library on Unix treats the host "localhost" as a
    // request for the socket. Without this, a TCP case could quietly go through the socket.
    unsigned int protocol = socket ? MYSQL_PROTOCOL_SOCKET : MYSQL_PROTOCOL_TCP;
    mysql_options(connection.get(), MYSQL_OPT_PROTOCOL, &protocol);
    const std::string host = socket ? std::string("localhost") : env("VORN_TEST_MYSQL_HOST");
    // The result is not checked here; callers read it from the handle with mysql_errno. The port
    // is parsed only for TCP, where std::stoul throws if the variable holds no number.
    mysql_real_connect(connection.get(), host.c_str(), env("VORN_TEST_MYSQL_USER").c_str(),
                       password.c_str(), env("VORN_TEST_MYSQL_DATABASE").c_str(),
                       socket ? 0 : static_cast<unsigned>(std::stoul(env("VORN_TEST_MYSQL_PORT"))),
                       socket, 0);
    return connection;
}

// The first column of the first row of `query`, or a failure.
std::string mariadbScalar(MYSQL *connection, const char *query)
{
    // Failures come back as text instead of being thrown, so a caller's EXPECT_EQ prints the
    // server's reason next to the expected value.
    if (mysql_query(connection, query) != 0)
        return std::string("query failed: ") + mysql_error(connection);
    // mysql_store_result gives null on an error and also for a statement that yields no rows by
    // nature, such as an UPDATE. The guard frees the result on every return path below.
    std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> result(mysql_store_result(connection),
                                                                    &mysql_free_result);
    if (!result)
        return std::string("no result: ") + mysql_error(connection);
    MYSQL_ROW row = mysql_fetch_row(result.get());
    // A null cell is SQL NULL. SELECT DATABASE() gives one when no database is selected, and that
    // reads as "no row" here.
    if (!row || !row[0])
        return "no row";
    // The cell is copied into the returned string before the result that owns it is freed.
    return row[0];
}

} // namespace

TEST(ServerSmoke, PostgresAnswersSelectOne)
{
    VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
    // Connects with the whole URI, while connectPostgres passes separate parameters, so both forms
    // of the settings get used.
    PgConnection connection(PQconnectdb(env("VORN_TEST_PG_URI").c_str()));
    ASSERT_EQ(PQstatus(connection.get()), CONNECTION_OK) << PQerrorMessage(connection.get());

    PgResult result(PQexec(connection.get(), "SELECT 1"));
    ASSERT_EQ(PQresultStatus(result.get()), PGRES_TUPLES_OK) << PQerrorMessage(connection.get());
    ASSERT_EQ(PQntuples(result.get()), 1);
    EXPECT_STREQ(PQgetvalue(result.get(), 0, 0), "1");
    // From version 10 on, the number is major * 10000 + minor: 150004 / 10000 gives 15, so any
    // minor release of 15 passes.
    EXPECT_EQ(PQserverVersion(connection.get()) / 10000, 15);
}

// The set-up must ask for the password as real servers do, or password handling goes untested.
TEST(ServerSmoke, PostgresRejectsAWrongPassword)
{
    VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
    // The right password must work first. That shows the host, port, user and database are good,
    // so the refusal below can be put down to the password.
    ASSERT_EQ(PQstatus(connectPostgres(env("VORN_TEST_PG_PASSWORD")).get()), CONNECTION_OK);

    PgConnection connection = connectPostgres(env("VORN_TEST_PG_PASSWORD") + "-wrong");
    EXPECT_EQ(PQstatus(connection.get()), CONNECTION_BAD);
    // CONNECTION_BAD alone would also fit a server that is down; the message shows that the
    // password was what failed.
    EXPECT_NE(std::string(PQerrorMessage(connection.get())).find("password authentication failed"),
              std::string::npos)
        << PQerrorMessage(connection.get());
}

TEST(ServerSmoke, MariadbAnswersSelectOneOverTcpAndSocket)
{
    VORN_REQUIRE_SERVER("VORN_TEST_MYSQL_URI");
    VORN_REQUIRE_SERVER("VORN_TEST_MYSQL_SOCKET");
    const std::string password = env("VORN_TEST_MYSQL_PASSWORD");
    const std::string socket = env("VORN_TEST_MYSQL_SOCKET");

    struct Case {
        const char *name;
        const char *socket;
        const char *transport; // as mysql_get_host_info names it
    };
    // The pointer from `socket` stays valid because that string outlives the loop. A null pointer
    // selects TCP in connectMariadb.
    for (const Case &c : {Case{"TCP", nullptr, "TCP/IP"}, Case{"socket", socket.c_str(), "socket"}}) {
        SCOPED_TRACE(c.name);
        MysqlConnection connection = connectMariadb(password, c.socket);
        ASSERT_EQ(mysql_errno(connection.get()), 0u) << mysql_error(connection.get());
        // Checks the transport really used, so the two cases cannot both pass over the same one.
        EXPECT_NE(std::string(mysql_get_host_info(connection.get())).find(c.transport),
                  std::string::npos)
            << mysql_get_host_info(connection.get());
        EXPECT_EQ(mariadbScalar(connection.get(), "SELECT 1"), "1");
        // The name is fixed here, so VORN_TEST_MYSQL_DATABASE has to be set to the same database.
        EXPECT_EQ(mariadbScalar(connection.get(), "SELECT DATABASE()"), "vorn_test");
    }
}

TEST(ServerSmoke, MariadbRejectsAWrongPassword)
{
    VORN_REQUIRE_SERVER("VORN_TEST_MYSQL_URI");
    MysqlConnection connection = connectMariadb(env("VORN_TEST_MYSQL_PASSWORD") + "-wrong", nullptr);
    // A server that cannot be reached gives a client error in the 2000s, such as 2003, so this
    // exact code tells a refused login from a missing server.
    EXPECT_EQ(mysql_errno(connection.get()), 1045u) << mysql_error(connection.get()); // ER_ACCESS_DENIED_ERROR
}

TEST(ServerSmoke, SecretServiceStoresLooksUpAndClears)
{
    VORN_REQUIRE_SERVER("DBUS_SESSION_BUS_ADDRESS");
    // The attribute array is longer than the two entries given; the rest are zero-initialised, and
    // the first null name ends the list.
    static const SecretSchema schema = {
        "doc.vorn.SmokeTest",
        SECRET_SCHEMA_NONE,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}},
    };
    // Fresh per run, so a stale item cannot pass for this one.
    const QByteArray account = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    // The spaces and the two-byte UTF-8 character check that the secret comes back byte for byte,
    // not just when it is plain ASCII.
    const std::string secret = "smoke \xc3\xa9 " + QUuid::createUuid().toString().toStdString();

    GError *error = nullptr;
    // The attributes are variadic name and value pairs closed by a null. They must be plain char
    // pointers, hence constData(), and the same pairs must be repeated in each later call to find
    // this item.
    const gboolean stored = secret_password_store_sync(
        &schema, SECRET_COLLECTION_DEFAULT, "Vorn smoke test", secret.c_str(), nullptr, &error,
        "service", "VornSmokeTest", "account", account.constData(), nullptr);
    ASSERT_TRUE(stored) << (error ? error->message : "no error");

    gchar *found = secret_password_lookup_sync(&schema, nullptr, &error, "service", "VornSmokeTest",
                                               "account", account.constData(), nullptr);
    // The lookup returns null both when nothing matches and when it fails, so the error is checked
    // first to tell the two apart.
    ASSERT_EQ(error, nullptr) << error->message;
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::string(found), secret);
    // Strings from the lookup belong to the caller and go back through libsecret's own function,
    // which also wipes the memory.
    secret_password_free(found);

    const gboolean cleared = secret_password_clear_sync(
        &schema, nullptr, &error, "service", "VornSmokeTest", "account", account.constData(), nullptr);
    // Clearing returns false without setting an error when no item matched, so the message has to
    // cope with a null `error`.
    ASSERT_TRUE(cleared) << (error ? error->message : "no error");
    found = secret_password_lookup_sync(&schema, nullptr, &error, "service", "VornSmokeTest",
                                        "account", account.constData(), nullptr);
    EXPECT_EQ(found, nullptr);
    secret_password_free(found);
    if (error)
        g_error_free(error);
}
