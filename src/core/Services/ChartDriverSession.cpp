#include "Services/ChartDriverSession.h"

#include "Drivers/Convex/ConvexAggregator.h"
#include "Drivers/Convex/ConvexFilterPayload.h"
#include "Protocols/DatabaseDriverFactory.h"

namespace vorn {

namespace {

// The Convex component a schema names: "app" is the deployment's own, sent as none.
std::optional<QString> convexSchema(const std::optional<QString> &schema)
{
    if (schema && *schema == u"app")
        return std::nullopt;
    return schema;
}

// {"rawQuery": the Convex filter payload as JSON text with sorted keys}, or the empty map.
DatabaseValue::Object convexFilterDocument(const QList<ChartFilterCondition> &filters)
{
    if (filters.isEmpty())
        return {};
    QList<FilterCondition> conditions;
    for (const ChartFilterCondition &filter : filters)
        conditions.append(FilterCondition(FilterConjunction::andClause, filter.field, toFilterOperator(filter.filterOperator),
                                          filter.value));
    const std::optional<nlohmann::json> payload = generateFilterPayload(conditions);
    if (!payload)
        return {};
    const std::string text = payload->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (text.empty())
        return {};
    return {{QStringLiteral("rawQuery"), DatabaseValue::ofString(QString::fromStdString(text))}};
}

} // namespace

std::optional<double> metricValue(const std::optional<DatabaseValue> &value)
{
    if (!value)
        return std::nullopt;
    return value->doubleValue();
}

ChartDriverSession::ChartDriverSession(DriverMaker makeDriver) : makeDriver_(std::move(makeDriver))
{
    if (!makeDriver_)
        makeDriver_ = [](DatabaseType type) { return DatabaseDriverFactory::createDriver(type); };
}

ChartDriverSession::~ChartDriverSession()
{
    // Calls not yet started are dropped; the driver closes its connections as it goes.
    actor_.stop();
    driver_.reset();
}

DatabaseDriver &ChartDriverSession::requireDriver() const
{
    if (!driver_)
        throw ChartBlockError(ChartBlockError::Kind::notConnected);
    return *driver_;
}

QCoro::Task<> ChartDriverSession::connect(DatabaseType databaseType, QString uri)
{
    co_await actor_.run([this, databaseType, uri = std::move(uri)]() -> QCoro::Task<> {
        if (connectedUri_ == uri)
            co_return;
        if (const auto old = driver_) {
            co_await old->disconnect();
            driver_.reset();
            connectedUri_.reset();
            databaseType_ = DatabaseType::sqlite;
        }
        std::shared_ptr<DatabaseDriver> driver = makeDriver_(databaseType);
        co_await driver->connect(uri);
        driver_ = std::move(driver);
        connectedUri_ = uri;
        databaseType_ = databaseType;
    });
}

QCoro::Task<> ChartDriverSession::disconnect()
{
    co_await actor_.run([this]() -> QCoro::Task<> {
        const auto driver = std::move(driver_);
        driver_.reset();
        connectedUri_.reset();
        databaseType_ = DatabaseType::sqlite;
        if (driver) {
            try {
                co_await driver->disconnect();
            } catch (...) {
                // Disconnecting never fails: the driver is forgotten either way.
            }
        }
    });
}

QCoro::Task<QList<DatabaseHandle>> ChartDriverSession::listDatabases()
{
    co_return co_await actor_.run([this]() -> QCoro::Task<QList<DatabaseHandle>> {
        requireDriver();
        const auto driver = driver_;
        co_return co_await driver->listDatabases();
    });
}

QCoro::Task<> ChartDriverSession::switchDatabase(QString name)
{
    co_await actor_.run([this, name = std::move(name)]() -> QCoro::Task<> {
        requireDriver();
        const auto driver = driver_;
        co_await driver->switchDatabase(name);
    });
}

QCoro::Task<QList<CollectionHandle>> ChartDriverSession::listCollections(std::optional<QString> schema)
{
    co_return co_await actor_.run([this, schema = std::move(schema)]() -> QCoro::Task<QList<CollectionHandle>> {
        requireDriver();
        const auto driver = driver_;
        co_return co_await driver->listCollections(schema);
    });
}

QCoro::Task<QList<InformationSchema>> ChartDriverSession::getInformationSchema()
{
    co_return co_await actor_.run([this]() -> QCoro::Task<QList<InformationSchema>> {
        requireDriver();
        const auto driver = driver_;
        co_return co_await driver->getInformationSchema();
    });
}

QCoro::Task<std::optional<DatabaseSchemaResult>> ChartDriverSession::getSchema(QString tableName, std::optional<QString> schema)
{
    co_return co_await actor_.run(
        [this, tableName = std::move(tableName), schema = std::move(schema)]() -> QCoro::Task<std::optional<DatabaseSchemaResult>> {
            requireDriver();
            const auto driver = driver_;
            co_return co_await driver->getSchema(tableName, schema);
        });
}

QCoro::Task<QList<QueryResult>> ChartDriverSession::executeRawQuery(QString query, std::optional<QString> schema)
{
    co_return co_await actor_.run([this, query = std::move(query), schema = std::move(schema)]() -> QCoro::Task<QList<QueryResult>> {
        requireDriver();
        const auto driver = driver_;
        co_return co_await driver->executeReadOnlyQuery(query, schema);
    });
}

QCoro::Task<QueryResult> ChartDriverSession::firstResult(QString statement, std::optional<QString> schema)
{
    const auto driver = driver_;
    const QList<QueryResult> results = co_await driver->executeRawQuery(std::move(statement), std::move(schema));
    co_return results.isEmpty() ? QueryResult() : results.front();
}

QCoro::Task<QueryResult> ChartDriverSession::readAllConvexDocuments(QString tableName, std::optional<QString> schema,
                                                                    QList<ChartFilterCondition> filters)
{
    const auto driver = driver_;
    const DatabaseValue::Object filter = convexFilterDocument(filters);
    // Page after page through the driver's cursors until a page comes back short.
    QueryResult all;
    qint64 skip = 0;
    for (;;) {
        QueryResult page = co_await driver->findDocuments(
            {.collection = tableName, .databaseSchema = convexSchema(schema), .filter = filter, .skip = skip, .limit = convexPageSize});
        const qsizetype count = page.rows.size();
        if (skip == 0) {
            all = std::move(page);
        } else {
            for (const QueryColumnInfo &column : page.columns)
                if (!all.column(column.name))
                    all.columns.append(column);
            for (qsizetype i = 0; i < count; ++i) {
                all.rows.append(page.rows[i]);
                if (i < page.rawRows.size())
                    all.rawRows.append(page.rawRows[i]);
            }
        }
        if (count < convexPageSize)
            break;
        skip += count;
    }
    all.totalCount = all.rows.size();
    co_return all;
}

QCoro::Task<QueryResult> ChartDriverSession::fetchTableData(QString tableName, std::optional<QString> schema, qint64 limit,
                                                            QList<ChartFilterCondition> filters)
{
    co_return co_await actor_.run([this, tableName = std::move(tableName), schema = std::move(schema), limit,
                                   filters = completeFilters(filters)]() -> QCoro::Task<QueryResult> {
        requireDriver();
        const auto driver = driver_;
        if (databaseType_ == DatabaseType::convex)
            co_return co_await driver->findDocuments({.collection = tableName, .databaseSchema = convexSchema(schema),
                                                      .filter = convexFilterDocument(filters), .skip = 0, .limit = limit});
        if (filters.isEmpty())
            co_return co_await driver->findDocuments({.collection = tableName, .databaseSchema = schema, .skip = 0, .limit = limit});
        if (databaseType_ == DatabaseType::mongodb)
            throw ChartBlockError(ChartBlockError::Kind::mongoDBQueryUnsupported);
        const auto builder = ChartSQLBuilder::forEngine(databaseType_);
        co_return co_await firstResult(builder->tableDataStatement(tableName, schema, limit, filters), schema);
    });
}

QCoro::Task<QueryResult> ChartDriverSession::fetchAggregatedData(QString tableName, std::optional<QString> schema,
                                                                 QList<QString> dimensions, QList<ChartMeasure> measures,
                                                                 qint64 limit, QList<ChartFilterCondition> filters)
{
    co_return co_await actor_.run([this, tableName = std::move(tableName), schema = std::move(schema),
                                   dimensions = std::move(dimensions), measures = std::move(measures), limit,
                                   filters = completeFilters(filters)]() -> QCoro::Task<QueryResult> {
        requireDriver();
        if (databaseType_ == DatabaseType::convex) {
            const QueryResult documents = co_await readAllConvexDocuments(tableName, schema, filters);
            QList<ConvexAggregator::Measure> pairs;
            for (const ChartMeasure &measure : measures)
                pairs.append({measure.column, measure.aggregation});
            co_return ConvexAggregator::aggregate(documents, dimensions, pairs);
        }
        if (databaseType_ == DatabaseType::mongodb)
            throw ChartBlockError(ChartBlockError::Kind::mongoDBQueryUnsupported);
        const auto builder = ChartSQLBuilder::forEngine(databaseType_);
        co_return co_await firstResult(builder->aggregatedStatement(tableName, schema, dimensions, measures, limit, filters), schema);
    });
}

QCoro::Task<std::optional<double>> ChartDriverSession::fetchSingleValue(QString tableName, std::optional<QString> schema,
                                                                        QString column, AggregationFunction aggregation,
                                                                        QList<ChartFilterCondition> filters)
{
    co_return co_await actor_.run([this, tableName = std::move(tableName), schema = std::move(schema), column = std::move(column),
                                   aggregation, filters = completeFilters(filters)]() -> QCoro::Task<std::optional<double>> {
        requireDriver();
        if (databaseType_ == DatabaseType::convex) {
            const QueryResult documents = co_await readAllConvexDocuments(tableName, schema, filters);
            co_return ConvexAggregator::singleValue(documents, column, aggregation);
        }
        if (databaseType_ == DatabaseType::mongodb)
            throw ChartBlockError(ChartBlockError::Kind::mongoDBQueryUnsupported);
        const auto builder = ChartSQLBuilder::forEngine(databaseType_);
        const QueryResult result =
            co_await firstResult(builder->singleValueStatement(tableName, schema, {column, aggregation}, filters), schema);
        if (result.rawRows.isEmpty())
            co_return std::nullopt;
        co_return metricValue(result.rawValue(0, QStringLiteral("metric_value")));
    });
}

QCoro::Task<std::optional<QString>> ChartDriverSession::connectedUri() const
{
    co_return co_await actor_.run([this] { return connectedUri_; });
}

QCoro::Task<DatabaseType> ChartDriverSession::databaseType() const
{
    co_return co_await actor_.run([this] { return databaseType_; });
}

} // namespace vorn
