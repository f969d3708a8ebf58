/*
 * Lends pooled database drivers to coroutines and makes callers wait when a connection is full.
 * acquire() loops: it takes an exact idle driver, switches another one over, opens a new one, or
 * queues a Waiter and tries again once woken. A Lease hands its driver back through giveBack(),
 * which parks it as idle or closes it, and either way wakes one waiter. The open count covers
 * idle, lent and connecting drivers, so whatever closes a driver must also lower it. Nothing here
 * locks, so all calls belong on one thread.
 */
#include "Services/BlockSessionPool.h"

#include "Concurrency/Executor.h"
#include "Protocols/DatabaseDriverFactory.h"
#include "Services/ChartBlockError.h"

#include <algorithm>
#include <coroutine>

namespace vorn {

struct BlockSessionPool::Waiter {
    std::coroutine_handle<> handle;
    Executor executor;
    bool woken = false;

    // The flag is set before resuming, so a second wake does nothing. A wake that finds no handle
    // yet still counts: await_ready() sees the flag and the caller does not suspend.
    void wake()
    {
        if (woken)
            return;
        woken = true;
        if (handle)
            executor.resume(handle);
    }
};

// Suspends until the waiter is woken.
struct BlockSessionPool::WaitForTurn {
    std::shared_ptr<Waiter> waiter;
    bool await_ready() const noexcept { return waiter->woken; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        waiter->handle = handle;
        waiter->executor = Executor::current();
    }
    void await_resume() const noexcept {}
};

BlockSessionPool::Lease &BlockSessionPool::Lease::operator=(Lease &&other) noexcept
{
    if (this != &other) {
        // The driver held so far goes back under its own pool and target, so this must come before
        // the members are overwritten.
        release();
        pool_ = std::move(other.pool_);
        target_ = std::move(other.target_);
        driver_ = std::move(other.driver_);
    }
    return *this;
}

void BlockSessionPool::Lease::release()
{
    // The driver leaves the lease first, so a second release, or the destructor after an explicit
    // one, finds none and returns. If the pool is already gone, the local pointer simply drops the
    // driver.
    auto driver = std::move(driver_);
    driver_.reset();
    if (!driver)
        return;
    if (const auto pool = pool_.lock())
        pool->giveBack(target_, std::move(driver));
}

// A capacity of 0 or less becomes 1; otherwise no driver could ever open and each caller would
// wait forever.
BlockSessionPool::BlockSessionPool(DriverMaker makeDriver, int capacity)
    : makeDriver_(std::move(makeDriver)), capacity_(std::max(1, capacity))
{
    if (!makeDriver_)
        makeDriver_ = [](DatabaseType type) { return DatabaseDriverFactory::createDriver(type); };
}

BlockSessionPool::~BlockSessionPool()
{
    close();
}

QCoro::Task<BlockSessionPool::Lease> BlockSessionPool::acquire(Target target)
{
    // Waiting callers resume inside this frame: the pool must outlive it.
    const auto self = shared_from_this();
    for (;;) {
        // Checked on each pass, because close() wakes the waiters and they must fail here instead
        // of opening a driver.
        if (closed_)
            throw ChartBlockError(ChartBlockError::Kind::notConnected);
        Connection &connection = connectionOf(target);
        const auto exact = std::find_if(connection.idle.begin(), connection.idle.end(),
                                        [&](const Idle &idle) { return idle.target == target; });
        if (exact != connection.idle.end()) {
            auto driver = std::move(exact->driver);
            connection.idle.erase(exact);
            co_return Lease(weak_from_this(), std::move(target), std::move(driver));
        }

        // An idle driver of the connection switched over, else a new one while there is room.
        std::shared_ptr<DatabaseDriver> driver;
        bool switchOnly = false;
        // Only a target that names a database can reuse a driver of another target, since there is
        // no switch back to the URI's own. The driver is already counted, so open stays as it is.
        if (target.database && !connection.idle.empty()) {
            driver = std::move(connection.idle.front().driver);
            connection.idle.erase(connection.idle.begin());
            switchOnly = true;
        } else if (connection.open >= capacity_ && !connection.idle.empty()) {
            // Room for the URI's own database: an idle driver of another one makes way.
            connection.idle.erase(connection.idle.begin());
            // With capacity 1 and one idle driver on another database, open goes from 1 to 0 here
            // and back to 1 below.
            --connection.open;
        }
        if (!driver && connection.open < capacity_) {
            // Counted before the awaits below, so that callers arriving while this driver connects
            // cannot exceed the capacity.
            ++connection.open;
            driver = makeDriver_(target.databaseType);
        }
        if (driver) {
            std::exception_ptr failure;
            try {
                if (!switchOnly)
                    co_await driver->connect(target.uri);
                if (target.database)
                    co_await driver->switchDatabase(*target.database);
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure || closed_) {
                // The pool may have been closed during the awaits, so a good driver can end here
                // too. It is dropped before dropOne() wakes a caller that may open its
                // replacement.
                driver.reset();
                dropOne(target);
                if (failure)
                    std::rethrow_exception(failure);
                throw ChartBlockError(ChartBlockError::Kind::notConnected);
            }
            co_return Lease(weak_from_this(), std::move(target), std::move(driver));
        }

        auto waiter = std::make_shared<Waiter>();
        connection.waiters.push_back(waiter);
        co_await WaitForTurn{waiter};
        // A wake is no reservation: the waiter leaves the queue and the loop looks again at what
        // is free.
        std::erase(connectionOf(target).waiters, waiter);
    }
}

bool BlockSessionPool::reaches(DatabaseType databaseType, const QString &uri) const
{
    const auto found = connections_.find({databaseType, uri});
    return found != connections_.end() && found->second.open > 0;
}

int BlockSessionPool::references(const Target &target) const
{
    for (const auto &[named, count] : references_)
        if (named == target)
            return count;
    return 0;
}

void BlockSessionPool::retain(const Target &target)
{
    for (auto &[named, count] : references_) {
        if (named == target) {
            ++count;
            return;
        }
    }
    references_.emplace_back(target, 1);
}

// Only the last release of a target closes its idle drivers; with a count of 2 the first call just
// leaves 1. Drivers still lent are closed by giveBack(), which then finds no references. Releasing
// an unknown target does nothing.
void BlockSessionPool::release(const Target &target)
{
    const auto found = std::find_if(references_.begin(), references_.end(), [&](const auto &entry) { return entry.first == target; });
    if (found == references_.end())
        return;
    if (--found->second > 0)
        return;
    references_.erase(found);
    const auto connection = connections_.find(keyOf(target));
    if (connection == connections_.end())
        return;
    auto &idle = connection->second.idle;
    const auto closing = std::erase_if(idle, [&](const Idle &entry) { return entry.target == target; });
    connection->second.open -= int(closing);
    for (size_t i = 0; i < closing; ++i)
        wakeNext(connection->second);
}

void BlockSessionPool::giveBack(const Target &target, std::shared_ptr<DatabaseDriver> driver)
{
    if (closed_ || dormant_ || references(target) == 0) {
        driver.reset();
        dropOne(target);
        return;
    }
    Connection &connection = connectionOf(target);
    connection.idle.push_back({target, std::move(driver)});
    wakeNext(connection);
}

// Call this only after letting go of the driver, since the woken caller may open a new one at
// once.
void BlockSessionPool::dropOne(const Target &target)
{
    Connection &connection = connectionOf(target);
    --connection.open;
    wakeNext(connection);
}

void BlockSessionPool::wakeNext(Connection &connection)
{
    for (const auto &waiter : connection.waiters) {
        // A woken waiter stays queued until its coroutine runs again, so it is skipped; otherwise
        // two free drivers could both wake the same caller.
        if (waiter->woken)
            continue;
        waiter->wake();
        return;
    }
}

void BlockSessionPool::setDormant(bool dormant)
{
    dormant_ = dormant;
    if (!dormant_)
        return;
    for (auto &[key, connection] : connections_) {
        connection.open -= int(connection.idle.size());
        connection.idle.clear();
    }
}

void BlockSessionPool::close()
{
    if (closed_)
        return;
    // Set before the wakes, so that resumed callers see it and throw notConnected.
    closed_ = true;
    for (auto &[key, connection] : connections_) {
        connection.open -= int(connection.idle.size());
        connection.idle.clear();
        for (const auto &waiter : connection.waiters)
            waiter->wake();
    }
}

int BlockSessionPool::openCount() const
{
    int open = 0;
    for (const auto &[key, connection] : connections_)
        open += connection.open;
    return open;
}

} // namespace vorn
