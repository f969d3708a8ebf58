#pragma once

#include "Models/DatabaseType.h"
#include "Protocols/DatabaseDriver.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vorn {

// The database drivers the block sessions of one notebook share. Per connection (engine and URI)
// at most `capacity` drivers are open; each is lent to one call at a time, and callers beyond
// that wait in order. A driver is lent for one target (the connection and the database it is
// switched to): an idle driver of the same target first, else an idle one of the connection
// switched to the target's database, else a new one while the connection has room.
//
// Idle drivers stay connected while some session names their target (retain/release); one that
// nobody names any more is closed, as is everything once the pool is dormant (its notebook is
// not on screen) or closed. A dormant pool still lends, but closes each driver as it comes back.
// GUI thread only; held by shared pointer, since leases and waiting callers refer back to it.
class BlockSessionPool : public std::enable_shared_from_this<BlockSessionPool> {
public:
    using DriverMaker = std::function<std::unique_ptr<DatabaseDriver>(DatabaseType)>;

    struct Target {
        DatabaseType databaseType = DatabaseType::sqlite;
        QString uri;
        // The database switched to; none is the URI's own.
        std::optional<QString> database;
        friend bool operator==(const Target &, const Target &) = default;
    };

    // One driver lent for one target; going out of scope gives it back.
    class Lease {
    public:
        Lease(Lease &&other) noexcept = default;
        Lease &operator=(Lease &&other) noexcept;
        ~Lease() { release(); }
        DatabaseDriver &driver() const { return *driver_; }
        // Shared, so that a call awaiting it keeps it alive.
        const std::shared_ptr<DatabaseDriver> &sharedDriver() const { return driver_; }
        void release();

    private:
        friend class BlockSessionPool;
        Lease(std::weak_ptr<BlockSessionPool> pool, Target target, std::shared_ptr<DatabaseDriver> driver)
            : pool_(std::move(pool)), target_(std::move(target)), driver_(std::move(driver))
        {
        }
        std::weak_ptr<BlockSessionPool> pool_;
        Target target_;
        std::shared_ptr<DatabaseDriver> driver_;
    };

    static constexpr int defaultCapacity = 4;

    // Drivers come from DatabaseDriverFactory unless a maker is given.
    explicit BlockSessionPool(DriverMaker makeDriver = {}, int capacity = defaultCapacity);
    ~BlockSessionPool();
    BlockSessionPool(const BlockSessionPool &) = delete;
    BlockSessionPool &operator=(const BlockSessionPool &) = delete;

    // A driver connected for `target`. Throws the driver's connection or switch error (the
    // failed driver is closed), and ChartBlockError::notConnected once the pool is closed.
    QCoro::Task<Lease> acquire(Target target);
    // Some driver of the connection is open now, idle or lent.
    bool reaches(DatabaseType databaseType, const QString &uri) const;

    // How many sessions name a target: idle drivers of a target nobody names are closed.
    void retain(const Target &target);
    void release(const Target &target);

    void setDormant(bool dormant);
    bool isDormant() const { return dormant_; }
    // Closes the idle drivers, fails the waiting callers and closes lent drivers as they come
    // back; later calls fail with notConnected.
    void close();

    int capacity() const { return capacity_; }
    // Drivers open now (idle, lent or connecting), over every connection.
    int openCount() const;

private:
    struct Waiter;
    struct WaitForTurn;
    struct Idle {
        Target target;
        std::shared_ptr<DatabaseDriver> driver;
    };
    struct Connection {
        int open = 0;
        std::vector<Idle> idle;
        std::deque<std::shared_ptr<Waiter>> waiters;
    };
    using ConnectionKey = std::pair<DatabaseType, QString>;

    static ConnectionKey keyOf(const Target &target) { return {target.databaseType, target.uri}; }
    Connection &connectionOf(const Target &target) { return connections_[keyOf(target)]; }
    int references(const Target &target) const;
    void giveBack(const Target &target, std::shared_ptr<DatabaseDriver> driver);
    // One driver of the connection fewer: the next waiting caller may open one.
    void dropOne(const Target &target);
    void wakeNext(Connection &connection);

    DriverMaker makeDriver_;
    int capacity_;
    bool dormant_ = false;
    bool closed_ = false;
    std::map<ConnectionKey, Connection> connections_;
    std::vector<std::pair<Target, int>> references_;
};

} // namespace vorn
