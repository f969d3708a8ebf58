#pragma once

#include "Drivers/PostgreSQL/PostgreSQLPooledConnection.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

namespace vorn {

// The pool connection a raw text left inside a transaction block, kept so that the texts and
// structure changes that follow join that transaction until one ends it. Calls take turns on
// it in order, one at a time. Lives on, and is used only from, the driver's actor thread.
class PostgreSQLTransactionConnection {
public:
    // One call's use of the held connection. Ending it keeps the connection while it is still
    // in a transaction block, and gives it back to the pool (or closes it) otherwise.
    class Turn {
    public:
        Turn(PostgreSQLTransactionConnection *owner, std::optional<PostgreSQLPooledConnection> connection,
             std::uint64_t generation);
        Turn(Turn &&other) noexcept;
        Turn &operator=(Turn &&) = delete;
        ~Turn() { end(); }

        // Null when no transaction is held: the call runs on the pool.
        PostgreSQLConnection *connection() const { return connection_ ? &**connection_ : nullptr; }
        void end();

    private:
        PostgreSQLTransactionConnection *owner_;
        std::optional<PostgreSQLPooledConnection> connection_;
        std::uint64_t generation_;
    };

    // Open and inside a transaction block, failed or not.
    static bool insideTransaction(const PostgreSQLConnection &connection);

    PostgreSQLTransactionConnection();
    ~PostgreSQLTransactionConnection();
    PostgreSQLTransactionConnection(const PostgreSQLTransactionConnection &) = delete;
    PostgreSQLTransactionConnection &operator=(const PostgreSQLTransactionConnection &) = delete;

    // A transaction is held, possibly in another call's turn.
    bool isActive() const { return held_.has_value() || inUse_; }
    // The next turn in order, within `bound`; throws DatabaseError connectionFailed "Unable to
    // reach the database server" when the bound passes first.
    QCoro::Task<Turn> take(std::chrono::milliseconds bound);
    // Keeps a connection left inside a transaction block; false (the connection untouched)
    // when one is held already.
    bool hold(PostgreSQLPooledConnection &connection);
    // Gives up the held transaction: the connection is closed (the server rolls back) as soon as
    // no call uses it, and waiting calls go to the pool.
    void drop();

private:
    struct Waiter;

    void finish(PostgreSQLPooledConnection connection, std::uint64_t generation);
    void wakeNext();

    std::optional<PostgreSQLPooledConnection> held_;
    bool inUse_ = false;
    // Counts drops, so that a turn ending after one does not bring its connection back.
    std::uint64_t generation_ = 0;
    std::deque<std::shared_ptr<Waiter>> waiters_;
};

} // namespace vorn
