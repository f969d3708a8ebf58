#pragma once

#include "Concurrency/Actor.h"
#include "Models/AggregationFunction.h"
#include "Models/ChartFilterCondition.h"
#include "Models/DatabaseType.h"
#include "Protocols/DatabaseDriver.h"
#include "Services/ChartBlockError.h"
#include "Services/ChartSQLBuilder.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace vorn {

// A notebook block's own database session: one driver, apart from every window's connection,
// connected by URI, with the reads of the chart and single-value blocks built for its engine.
// An actor: its state lives on its own thread; every member may be called from any thread and
// resumes on the caller's. Calls interleave at their awaits. It must outlive the calls into it.
// Every member but disconnect() throws ChartBlockError::notConnected without a driver, and
// passes driver errors on unchanged.
class ChartDriverSession {
public:
    using DriverMaker = std::function<std::unique_ptr<DatabaseDriver>(DatabaseType)>;

    // Drivers come from DatabaseDriverFactory unless a maker is given.
    explicit ChartDriverSession(DriverMaker makeDriver = {});
    // Closes the driver it still holds.
    ~ChartDriverSession();
    ChartDriverSession(const ChartDriverSession &) = delete;
    ChartDriverSession &operator=(const ChartDriverSession &) = delete;

    // Nothing when already connected with that URI (whatever the engine); otherwise drops the
    // old driver and connects a new one, kept only once it has connected.
    QCoro::Task<> connect(DatabaseType databaseType, QString uri);
    // Never fails; back to no driver, no URI and sqlite.
    QCoro::Task<> disconnect();

    QCoro::Task<QList<DatabaseHandle>> listDatabases();
    QCoro::Task<> switchDatabase(QString name);
    QCoro::Task<QList<CollectionHandle>> listCollections(std::optional<QString> schema);
    QCoro::Task<QList<InformationSchema>> getInformationSchema();
    QCoro::Task<std::optional<DatabaseSchemaResult>> getSchema(QString tableName, std::optional<QString> schema);
    // Text a user or the agent wrote, run so that it cannot change anything (the driver's
    // read-only execution); one result per statement.
    QCoro::Task<QList<QueryResult>> executeRawQuery(QString query, std::optional<QString> schema);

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

    // How many documents one Convex page read asks for while aggregating.
    static constexpr qint64 convexPageSize = 100;

private:
    // On the actor.
    DatabaseDriver &requireDriver() const;
    QCoro::Task<QueryResult> readAllConvexDocuments(QString tableName, std::optional<QString> schema,
                                                    QList<ChartFilterCondition> filters);
    QCoro::Task<QueryResult> firstResult(QString statement, std::optional<QString> schema);

    DriverMaker makeDriver_;
    // Shared so that a call that awaits the driver keeps it alive across a disconnect.
    std::shared_ptr<DatabaseDriver> driver_;
    std::optional<QString> connectedUri_;
    DatabaseType databaseType_ = DatabaseType::sqlite;
    Actor actor_{QStringLiteral("chart-session")};
};

// The "metric_value" cell as a number: integers, doubles, and texts that are wholly a decimal or
// scientific number; none otherwise.
std::optional<double> metricValue(const std::optional<DatabaseValue> &value);

} // namespace vorn
