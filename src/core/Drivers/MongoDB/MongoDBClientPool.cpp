/*
 * Opens, configures and closes the libmongoc pool behind a connection, and runs single commands on
 * a client borrowed from it. open() initialises the library, parses the URI, refuses those it
 * cannot use, and only then builds the pool, so each failure leaves nothing half open. The
 * finished object owns both the URI and the pool.
 */
#include "Drivers/MongoDB/MongoDBClientPool.h"

#include "Drivers/MongoDB/MongoClientError.h"
#include "Utilities/DebugLog.h"

#include <mutex>
#include <string_view>

namespace vorn {

namespace {

void logHandler(mongoc_log_level_t level, const char *domain, const char *message, void *)
{
    debugLog("mongoc ", mongoc_log_level_str(level), " ", domain, ": ", message);
}

void initializeClient()
{
    // mongoc_init must come before other libmongoc calls; call_once makes threads that open at the
    // same time wait until it is done.
    static std::once_flag once;
    std::call_once(once, [] {
        mongoc_init();
        mongoc_log_set_handler(logHandler, nullptr);
    });
}

} // namespace

BSONDocumentPointer MongoDBClientPool::Client::command(const std::string &database, const bson_t &command) const
{
    BSONDocumentPointer reply(bson_new());
    bson_error_t error;
    if (!mongoc_client_command_simple(client_, database.c_str(), &command, nullptr, reply.get(), &error))
        throw MongoClientError(error);
    return reply;
}

std::shared_ptr<MongoDBClientPool> MongoDBClientPool::open(const QString &uri)
{
    initializeClient();
    bson_error_t error;
    const QByteArray text = uri.toUtf8();
    mongoc_uri_t *parsed = mongoc_uri_new_with_error(text.constData(), &error);
    if (!parsed)
        throw MongoClientError(error);
    // A user with no password: libmongoc's SCRAM login reads the absent password as a C string
    // and crashes (an empty one it cannot prepare either), so the login is refused here.
    const char *mechanism = mongoc_uri_get_auth_mechanism(parsed);
    // No mechanism in the URI counts as SCRAM, the default negotiation; others, such as
    // MONGODB-X509, may name a user without a password.
    if (const char *user = mongoc_uri_get_username(parsed);
        user && !mongoc_uri_get_password(parsed) && (!mechanism || std::string_view(mechanism).starts_with("SCRAM"))) {
        // Built before the URI is destroyed, because `user` points into it.
        const std::string message = std::string("Authentication failed: the connection string names the user \"") + user +
                                    "\" but no password";
        mongoc_uri_destroy(parsed);
        throw MongoClientError(MONGOC_ERROR_CLIENT, MONGOC_ERROR_CLIENT_AUTHENTICATE, message);
    }
    const char *database = mongoc_uri_get_database(parsed);
    if (!database || !*database) {
        mongoc_uri_destroy(parsed);
        throw MongoClientError(MONGOC_ERROR_COMMAND, MONGOC_ERROR_COMMAND_INVALID_ARG,
                               "The connection string names no database: add it after the host, as in "
                               "mongodb://host:27017/mydatabase");
    }
    mongoc_client_pool_t *pool = mongoc_client_pool_new_with_error(parsed, &error);
    if (!pool) {
        // The URI still belongs to this function here, so each failing path destroys it before
        // throwing.
        mongoc_uri_destroy(parsed);
        throw MongoClientError(error);
    }
    // Version 2 reports server errors under MONGOC_ERROR_SERVER; like the application name, it
    // must be set before the first client is popped.
    mongoc_client_pool_set_error_api(pool, MONGOC_ERROR_API_VERSION_2);
    mongoc_client_pool_set_appname(pool, "Vorn");
    return std::shared_ptr<MongoDBClientPool>(new MongoDBClientPool(parsed, pool, database));
}

MongoDBClientPool::MongoDBClientPool(mongoc_uri_t *uri, mongoc_client_pool_t *pool, std::string database)
    : uri_(uri), pool_(pool), uriDatabase_(std::move(database))
{
}

MongoDBClientPool::~MongoDBClientPool()
{
    // Clients must be back in the pool by now, since a Client keeps only a raw pointer to it.
    mongoc_client_pool_destroy(pool_);
    mongoc_uri_destroy(uri_);
}

} // namespace vorn
