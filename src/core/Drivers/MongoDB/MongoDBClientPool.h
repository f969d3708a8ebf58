#pragma once

#include "Database/ExtendedJSONDecoder.h"

#include <QString>

#include <mongoc/mongoc.h>

#include <memory>
#include <string>

namespace vorn {

// One connection's libmongoc client pool, thread-safe. Whoever holds the shared pointer keeps
// it open; the last holder closes it, so a disconnect never pulls it from under a running call.
class MongoDBClientPool {
public:
    // A client taken from the pool for one blocking exchange, given back when it goes.
    class Client {
    public:
        Client(mongoc_client_pool_t *pool) : pool_(pool), client_(mongoc_client_pool_pop(pool)) {}
        ~Client() { mongoc_client_pool_push(pool_, client_); }
        Client(const Client &) = delete;
        Client &operator=(const Client &) = delete;
        mongoc_client_t *get() const noexcept { return client_; }

        // Runs `command` on `database`; throws MongoClientError for a transport failure and
        // for a reply with ok 0 (its errmsg).
        BSONDocumentPointer command(const std::string &database, const bson_t &command) const;

    private:
        mongoc_client_pool_t *pool_;
        mongoc_client_t *client_;
    };

    // Parses the URI and opens a pool; libmongoc connects lazily, so the caller checks the
    // server. Throws MongoClientError for a URI that does not parse or names no database.
    static std::shared_ptr<MongoDBClientPool> open(const QString &uri);
    ~MongoDBClientPool();
    MongoDBClientPool(const MongoDBClientPool &) = delete;
    MongoDBClientPool &operator=(const MongoDBClientPool &) = delete;

    // The database the URI names.
    const std::string &uriDatabase() const noexcept { return uriDatabase_; }
    Client client() const { return Client(pool_); }

private:
    MongoDBClientPool(mongoc_uri_t *uri, mongoc_client_pool_t *pool, std::string database);
    mongoc_uri_t *uri_;
    mongoc_client_pool_t *pool_;
    std::string uriDatabase_;
};

} // namespace vorn
