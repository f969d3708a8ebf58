#pragma once

#include "Drivers/PostgreSQL/PostgreSQLConnection.h"

#include <memory>

namespace vorn {

class PostgreSQLConnectionPool;

// A connection taken from the pool; going out of scope gives it back. A connection left in a
// transaction block or broken is closed instead (closing rolls the transaction back), so no
// later caller inherits a half-done transaction. Used on the pool's thread only.
class PostgreSQLPooledConnection {
public:
    PostgreSQLPooledConnection(std::weak_ptr<PostgreSQLConnectionPool> pool, std::unique_ptr<PostgreSQLConnection> connection)
        : pool_(std::move(pool)), connection_(std::move(connection))
    {
    }
    PostgreSQLPooledConnection(PostgreSQLPooledConnection &&) noexcept = default;
    PostgreSQLPooledConnection &operator=(PostgreSQLPooledConnection &&other) noexcept
    {
        if (this != &other) {
            release();
            pool_ = std::move(other.pool_);
            connection_ = std::move(other.connection_);
        }
        return *this;
    }
    ~PostgreSQLPooledConnection() { release(); }

    PostgreSQLConnection *operator->() const { return connection_.get(); }
    PostgreSQLConnection &operator*() const { return *connection_; }

    void release();
    // Closes the connection instead of giving it back: for one whose session settings are not
    // what the pool's other users expect.
    void discard()
    {
        if (connection_) {
            connection_->retire();
            release();
        }
    }

private:
    std::weak_ptr<PostgreSQLConnectionPool> pool_;
    std::unique_ptr<PostgreSQLConnection> connection_;
};

} // namespace vorn
