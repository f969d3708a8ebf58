#pragma once

#include "Models/AggregationFunction.h"
#include "Models/ChartFilterCondition.h"
#include "Models/DatabaseType.h"
#include "Protocols/DatabaseDriver.h"
#include "Services/BlockSessionPool.h"
#include "Services/ChartBlockError.h"
#include "Services/ChartSQLBuilder.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace vorn {

// A notebook block's database session: the connection and database it is pointed at, apart
// from every window's connection, with the reads of the chart and single-value blocks built for
// its engine. Each call borrows a driver for that target from the session pool for as long as it
// runs: a pool of the notebook's, shared by its blocks, or one of the session's own with one
// driver. Its state lives on the GUI thread (the main actor); every member may be called from
// any thread and resumes on the caller's. Calls interleave at their awaits. It must outlive the
// calls into it. Every member but disconnect() throws ChartBlockError::notConnected without a
// target, and passes driver errors on unchanged.
class ChartDriverSession {
public:
    using DriverMaker = BlockSessionPool::DriverMaker;

    // A pool of its own with one driver, made by DatabaseDriverFactory unless a maker is given.
    explicit ChartDriverSession(DriverMaker makeDriver = {});
    // Borrows from a shared pool.
    explicit ChartDriverSession(std::shared_ptr<BlockSessionPool> pool);
    // Names its target no longer: the pool closes what nobody else names.
    ~ChartDriverSession();
    ChartDriverSession(const ChartDriverSession &) = delete;
    ChartDriverSession &operator=(const ChartDriverSession &) = delete;

    // Nothing when already pointed at that URI (whatever the engine); otherwise points at it,
    // once a driver for it has connected (or one of the pool's already is).
    QCoro::Task<> connect(DatabaseType databaseType, QString uri);
    // Never fails; back to no target, no URI and sqlite.
    QCoro::Task<> disconnect();

    QCoro::Task<QList<DatabaseHandle>> listDatabases();
    QCoro::Task<> switchDatabase(QString name);
    QCoro::Task<QList<CollectionHandle>> listCollections(std::optional<QString> schema);
    QCoro::Task<QList<InformationSchema>> getInformationSchema();
    QCoro::Task<std::optional<DatabaseSchemaResult>> getSchema(QString tableName, std::optional<QString> schema);
    // Text a user or the agent wrote, run so that it cannot change anything (the driver's
    // read-only execution, judged by who wrote it); one result per statement.
    QCoro::Task<QList<QueryResult>> executeRawQuery(QString query, std::optional<QString> schema, QueryOrigin origin);

    // Rows of a table, at most `limit`, meeting the complete filters.
    QCoro::Task<QueryResult> fetchTableData(QString tableName, std::optional<QString> schema, qint64 limit,
                                            QList<ChartFilterCondition> filters);
    // One row per group of the dimensions with each measure under its alias, in dimension order.
    // Convex aggregates every document that meets the filters, page after page.
    QCoro::Task<QueryResult> fetchAggregatedData(QString tableName, std::optional<QString> schema, QList<QString> dimensions,
                                                 QList<ChartMeasure> measures, qint64 limit,
                                                 QList<ChartFilterCondition> filters);
    // One aggregate of one column over the filtered table; none for null or a non-number.
    QCoro::Task<std::optional<double>> fetchSingleValue(QString tableName, std::optional<QString> schema, QString column,
                                                        AggregationFunction aggregation,
                                                        QList<ChartFilterCondition> filters);

    // The session's state as it stands.
    QCoro::Task<std::optional<QString>> connectedUri() const;
    QCoro::Task<DatabaseType> databaseType() const;
    // Whether it is pointed at a connection; on the GUI thread only.
    bool isConnected() const { return target_.has_value(); }

    // How many documents one Convex page read asks for while aggregating.
    static constexpr qint64 convexPageSize = 100;

private:
    using Target = BlockSessionPool::Target;
    // On the main actor.
    QCoro::Task<BlockSessionPool::Lease> lease() const;
    // Points at `target`, or at nothing: the pool learns who names what.
    void setTarget(std::optional<Target> target);
    static QCoro::Task<QueryResult> readAllConvexDocuments(std::shared_ptr<DatabaseDriver> driver, QString tableName,
                                                           std::optional<QString> schema, QList<ChartFilterCondition> filters);
    static QCoro::Task<QueryResult> firstResult(std::shared_ptr<DatabaseDriver> driver, QString statement,
                                                std::optional<QString> schema);

    std::shared_ptr<BlockSessionPool> pool_;
    std::optional<Target> target_;
};

// The "metric_value" cell as a number: integers, doubles, and texts that are wholly a decimal or
// scientific number; none otherwise.
std::optional<double> metricValue(const std::optional<DatabaseValue> &value);

} // namespace vorn
