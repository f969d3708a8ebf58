/*
 * Passes one pooled connection between calls while its transaction is open. The connection is in
 * held_, in a Turn or with a woken waiter, and inUse_ is set in the last two cases. take() hands
 * it out; the end of the Turn leads to finish(), which keeps or releases it and then wakes the
 * next in line. Nothing is locked, so all of this relies on running in one thread.
 */
#include "Drivers/PostgreSQL/PostgreSQLTransactionConnection.h"

#include "Concurrency/TimedWaiter.h"
#include "Database/DatabaseError.h"

#include <QTimer>

#include <algorithm>
#include <coroutine>

namespace vorn {

// A failed transaction counts too, since it still needs its ROLLBACK. A connection with a command
// still running does not.
bool PostgreSQLTransactionConnection::insideTransaction(const PostgreSQLConnection &connection)
{
    if (!connection.isOpen())
        return false;
    const auto status = PQtransactionStatus(connection.handle());
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
}

// wakeNext() fills `connection` before waking; left empty, it means that the wait timed out or
// that the call goes to the pool.
struct PostgreSQLTransactionConnection::Waiter : TimedWaiter {
    std::optional<PostgreSQLPooledConnection> connection;
};

PostgreSQLTransactionConnection::Turn::Turn(PostgreSQLTransactionConnection *owner,
                                            std::optional<PostgreSQLPooledConnection> connection,
                                            std::uint64_t generation)
    : owner_(owner), connection_(std::move(connection)), generation_(generation)
{
}

PostgreSQLTransactionConnection::Turn::Turn(Turn &&other) noexcept
    : owner_(other.owner_), connection_(std::move(other.connection_)), generation_(other.generation_)
{
    // A moved-from optional still has a value, so without the reset the destructor of `other`
    // would end the turn a second time.
    other.connection_.reset();
}

void PostgreSQLTransactionConnection::Turn::end()
{
    if (!connection_)
        return;
    auto connection = std::move(*connection_);
    // Emptied before finish() is called, so that a later end(), such as the destructor's, does
    // nothing.
    connection_.reset();
    owner_->finish(std::move(connection), generation_);
}

PostgreSQLTransactionConnection::PostgreSQLTransactionConnection() = default;

PostgreSQLTransactionConnection::~PostgreSQLTransactionConnection()
{
    drop();
}

QCoro::Task<PostgreSQLTransactionConnection::Turn> PostgreSQLTransactionConnection::take(std::chrono::milliseconds bound)
{
    if (!inUse_) {
        // inUse_ stays false here, so calls that run on the pool do not wait for one another.
        if (!held_)
            co_return Turn(this, std::nullopt, generation_);
        inUse_ = true;
        auto connection = std::move(held_);
        held_.reset();
        co_return Turn(this, std::move(connection), generation_);
    }
    auto waiter = std::make_shared<Waiter>();
    waiters_.push_back(waiter);
    co_await TimedWait(waiter, bound);
    std::erase(waiters_, waiter);
    // Tested before timedOut, so a connection that was handed over is used and not lost.
    if (waiter->connection)
        co_return Turn(this, std::move(waiter->connection), generation_);
    if (waiter->timedOut)
        throw DatabaseError::connectionFailed(QStringLiteral("Unable to reach the database server"));
    // The transaction ended or was dropped before this turn came.
    co_return Turn(this, std::nullopt, generation_);
}

bool PostgreSQLTransactionConnection::hold(PostgreSQLPooledConnection &connection)
{
    // held_ is empty during a turn, yet finish() may fill it again, so a turn in progress also
    // refuses a second connection.
    if (isActive())
        return false;
    held_ = std::move(connection);
    return true;
}

void PostgreSQLTransactionConnection::finish(PostgreSQLPooledConnection connection, std::uint64_t generation)
{
    inUse_ = false;
    // Back to the pool when idle; closed, rolling back, when dropped meanwhile or broken.
    if (generation == generation_ && insideTransaction(*connection))
        held_ = std::move(connection);
    else
        connection.release();
    wakeNext();
}

void PostgreSQLTransactionConnection::wakeNext()
{
    for (auto &waiter : waiters_) {
        if (waiter->resumed)
            continue;
        if (held_) {
            // Set here and not when the waiter runs, so that a take() made in between queues up
            // behind it.
            inUse_ = true;
            waiter->connection = std::move(held_);
            held_.reset();
            waiter->wake();
            return;
        }
        // Nothing held any more: everyone waiting goes to the pool.
        waiter->wake();
    }
}

void PostgreSQLTransactionConnection::drop()
{
    // A turn taken at generation 3 that ends after this step finds 4, and finish() then releases
    // its connection.
    ++generation_;
    if (held_) {
        auto connection = std::move(*held_);
        held_.reset();
        connection.release();
    }
    wakeNext();
}

} // namespace vorn
