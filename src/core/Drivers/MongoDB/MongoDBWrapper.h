/*
 * Pairs a shared client pool with a database name, so code holding the handle reaches both through
 * pool() and databaseName(). The handle's share of ownership keeps the pool alive for as long as
 * the handle exists.
 */
#pragma once

#include "Drivers/MongoDB/MongoDBClientPool.h"
#include "Protocols/DatabaseWrapper.h"

#include <memory>

namespace vorn {

// The MongoDB driver's database handle: one database on the connection's client pool.
class MongoDBWrapper final : public DatabaseWrapper {
public:
    MongoDBWrapper(std::shared_ptr<MongoDBClientPool> pool, QString name)
        : pool_(std::move(pool)), name_(std::move(name))
    {
    }
    QString name() const override { return name_; }
    // Size and table count are reported as unknown; neither call contacts the server.
    std::optional<QString> size() const override { return std::nullopt; }
    std::optional<qint64> tableCount() const override { return std::nullopt; }

    const std::shared_ptr<MongoDBClientPool> &pool() const noexcept { return pool_; }
    std::string databaseName() const { return name_.toStdString(); }

private:
    std::shared_ptr<MongoDBClientPool> pool_;
    QString name_;
};

} // namespace vorn
