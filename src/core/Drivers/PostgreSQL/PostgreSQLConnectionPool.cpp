/*
 * Leases connections while keeping their number within a limit. acquire() tries an idle
 * connection, then opens one while open_ is below maximum_, and otherwise suspends on a Waiter
 * until release(), wakeNext(), close() or its timeout ends the wait. release() passes a reusable
 * connection to a waiter or parks it in idle_; one that is not reusable gives up its slot instead.
 * There are no locks, but other calls can run while acquire() is suspended, so the counts must be
 * right before a co_await and closed_ checked again after it.
 */
#include "Drivers/PostgreSQL/PostgreSQLConnectionPool.h"

#include "Concurrency/TimedWaiter.h"
#include "Database/DatabaseError.h"
#include "Drivers/PostgreSQL/PostgreSQLClientError.h"

#include <QTimer>

#include <algorithm>
#include <coroutine>

namespace vorn {

// One suspended acquire(). Whoever wakes it sets the outcome before wake(), since acquire() reads
// these fields as soon as it resumes.
struct PostgreSQLConnectionPool::Waiter : TimedWaiter {
    std::unique_ptr<PostgreSQLConnection> connection;
    bool mayOpen = false;
    bool closed = false;
};

PostgreSQLConnectionPool::PostgreSQLConnectionPool(PostgreSQLClientConfiguration configuration, int maximum,
                                                   PostgreSQLConnection::Options options)
    : configuration_(std::move(configuration)), maximum_(std::max(1, maximum)), options_(options)
{
}

PostgreSQLConnectionPool::~PostgreSQLConnectionPool()
{
    close();
}

QCoro::Task<PostgreSQLPooledConnection> PostgreSQLConnectionPool::acquire(std::chrono::milliseconds bound)
{
    // Waiters resume inside this frame: the pool must outlive it.
    auto self = shared_from_this();
    // Fixed once, so that further rounds of the loop share one bound instead of starting it anew.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    auto left = [deadline] {
        return std::max(std::chrono::milliseconds(0), std::chrono::duration_cast<std::chrono::milliseconds>(
                                                          deadline - std::chrono::steady_clock::now()));
    };
    for (;;) {
        if (closed_)
            throw PostgreSQLClientError(PostgreSQLClientError::Kind::clientClosed, QStringLiteral("pool closed"));
        while (!idle_.empty()) {
            auto connection = std::move(idle_.back());
            idle_.pop_back();
            // One the server closed while it sat here is dropped before anything is sent on it,
            // and a new one opened in its place below.
            if (connection->isIdle() && connection->survivedIdle())
                co_return PostgreSQLPooledConnection(weak_from_this(), std::move(connection));
            --open_;
        }
        if (open_ < maximum_) {
            // Takes the slot before suspending: another acquire() running during the open would
            // otherwise see it free and exceed maximum_.
            ++open_;
            std::unique_ptr<PostgreSQLConnection> connection;
            std::exception_ptr failure;
            try {
                connection = co_await PostgreSQLConnection::open(
                    configuration_, {.connectTimeout = std::min(options_.connectTimeout, std::max(left(), std::chrono::milliseconds(1)))});
            } catch (...) {
                failure = std::current_exception();
            }
            // close() may have run during the open. It does not count this connection off, so the
            // slot is given back here on both paths.
            if (failure || closed_) {
                --open_;
                wakeNext();
                if (failure)
                    std::rethrow_exception(failure);
                throw PostgreSQLClientError(PostgreSQLClientError::Kind::clientClosed, QStringLiteral("pool closed"));
            }
            co_return PostgreSQLPooledConnection(weak_from_this(), std::move(connection));
        }
        auto waiter = std::make_shared<Waiter>();
        waiters_.push_back(waiter);
        co_await TimedWait(waiter, left());
        std::erase(waiters_, waiter);
        // Checked before the timeout, so a connection already handed over is not dropped.
        if (waiter->connection)
            co_return PostgreSQLPooledConnection(weak_from_this(), std::move(waiter->connection));
        if (waiter->closed)
            throw PostgreSQLClientError(PostgreSQLClientError::Kind::clientClosed, QStringLiteral("pool closed"));
        if (waiter->timedOut)
            throw DatabaseError::connectionFailed(QStringLiteral("Unable to reach the database server"));
        // Allowed to open a connection of its own: go round again.
    }
}

void PostgreSQLConnectionPool::release(std::unique_ptr<PostgreSQLConnection> connection)
{
    // With a maximum of 2 and both leased, returning a retired connection takes open_ from 2 to 1,
    // and the woken waiter opens its own, making it 2 again.
    if (closed_ || !connection->isIdle()) {
        connection.reset();
        --open_;
        wakeNext();
        return;
    }
    for (auto &waiter : waiters_) {
        if (waiter->resumed)
            continue;
        // open_ stays as it is: the slot moves with the connection from one lease to the next.
        waiter->connection = std::move(connection);
        waiter->wake();
        return;
    }
    idle_.push_back(std::move(connection));
}

void PostgreSQLConnectionPool::wakeNext()
{
    if (open_ >= maximum_)
        return;
    for (auto &waiter : waiters_) {
        if (waiter->resumed)
            continue;
        waiter->mayOpen = true;
        waiter->wake();
        return;
    }
}

void PostgreSQLConnectionPool::close()
{
    if (closed_)
        return;
    closed_ = true;
    // Leased connections stay counted until release() brings them back.
    open_ -= int(idle_.size());
    idle_.clear();
    for (auto &waiter : waiters_) {
        waiter->closed = true;
        waiter->wake();
    }
}

} // namespace vorn
