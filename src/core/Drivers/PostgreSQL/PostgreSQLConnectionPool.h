#pragma once

#include "Drivers/PostgreSQL/PostgreSQLClientConfiguration.h"
#include "Drivers/PostgreSQL/PostgreSQLConnection.h"
#include "Drivers/PostgreSQL/PostgreSQLPooledConnection.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <deque>
#include <memory>
#include <vector>

namespace vorn {

// Up to `maximum` connections to one server and database, opened on demand and kept open once
// idle. Callers beyond the maximum queue in order. Lives on, and is used only from, one
// thread (the driver's actor). Hold it in a shared_ptr: leases refer back to it.
class PostgreSQLConnectionPool : public std::enable_shared_from_this<PostgreSQLConnectionPool> {
public:
    PostgreSQLConnectionPool(PostgreSQLClientConfiguration configuration, int maximum,
                             PostgreSQLConnection::Options options = {});
    ~PostgreSQLConnectionPool();

    // A free connection (one the server closed while it sat idle is replaced by a new one), a
    // new one, or the next one released, within `bound`. Throws
    // PostgreSQLClientError when opening fails, and DatabaseError connectionFailed "Unable to
    // reach the database server" when the bound passes first.
    QCoro::Task<PostgreSQLPooledConnection> acquire(std::chrono::milliseconds bound);

    // Closes idle connections, fails waiters, and closes leased ones as they come back.
    void close();

    const PostgreSQLClientConfiguration &configuration() const { return configuration_; }
    int openCount() const { return open_; }
    int idleCount() const { return int(idle_.size()); }

private:
    friend class PostgreSQLPooledConnection;
    struct Waiter;

    void release(std::unique_ptr<PostgreSQLConnection> connection);
    void wakeNext();

    PostgreSQLClientConfiguration configuration_;
    int maximum_;
    PostgreSQLConnection::Options options_;
    std::vector<std::unique_ptr<PostgreSQLConnection>> idle_;
    // Idle, leased and being opened.
    int open_ = 0;
    bool closed_ = false;
    std::deque<std::shared_ptr<Waiter>> waiters_;
};

} // namespace vorn
