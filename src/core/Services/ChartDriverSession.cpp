/*
 * Runs a chart block's reads against its current target, borrowing a pooled driver for the length
 * of each call. connect() and switchDatabase() settle target_ and may try it out with a short
 * lease first; the reads then lease a driver for it. Work on target_ and the pool is run on the
 * main actor, because neither has a lock. Table and chart reads split by engine: Convex uses
 * document finds and aggregates in memory, MongoDB gets only unfiltered finds, and the others run
 * statements from ChartSQLBuilder.
 */
#include "Services/ChartDriverSession.h"

#include "Drivers/Convex/ConvexAggregator.h"
#include "Drivers/Convex/ConvexFilterPayload.h"
#include "Concurrency/MainActor.h"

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
    // No payload, like no filters at all, gives the empty map, so the find carries no rawQuery
    // entry.
    const std::optional<nlohmann::json> payload = generateFilterPayload(conditions);
    if (!payload)
        return {};
    // Written on one line, with invalid UTF-8 replaced; the default handler would throw on a bad
    // byte in a filter value.
    const std::string text = payload->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (text.empty())
        return {};
    return {{QStringLiteral("rawQuery"), DatabaseValue::ofString(QString::fromStdString(text))}};
}

} // namespace

// A missing value stays none and does not become 0, which a chart would show as a real figure.
std::optional<double> metricValue(const std::optional<DatabaseValue> &value)
{
    if (!value)
        return std::nullopt;
    return value->doubleValue();
}

// A session built this way has a pool of its own with room for one driver, so its calls take
// turns. Code that already holds a lease must not ask for another: it would wait for itself. That
// is why the helpers below take the driver as an argument.
ChartDriverSession::ChartDriverSession(DriverMaker makeDriver)
    : pool_(std::make_shared<BlockSessionPool>(std::move(makeDriver), 1))
{
}

ChartDriverSession::ChartDriverSession(std::shared_ptr<BlockSessionPool> pool) : pool_(std::move(pool)) {}

ChartDriverSession::~ChartDriverSession()
{
    if (!target_)
        return;
    // The session may die on any thread while the pool belongs to the main actor. The posted
    // release holds copies of the pool pointer and the target, because this object is gone by the
    // time it runs.
    if (MainActor::isCurrent())
        pool_->release(*target_);
    else
        MainActor::executor().post([pool = pool_, target = *target_] { pool->release(target); });
}

void ChartDriverSession::setTarget(std::optional<Target> target)
{
    // The new target is retained before the old one is released. When both are equal the count
    // goes 1, 2, 1; the other order would touch 0 and close the idle driver.
    if (target)
        pool_->retain(*target);
    if (target_)
        pool_->release(*target_);
    target_ = std::move(target);
}

QCoro::Task<BlockSessionPool::Lease> ChartDriverSession::lease() const
{
    if (!target_)
        throw ChartBlockError(ChartBlockError::Kind::notConnected);
    // The target is copied, so a call that waits for a driver keeps the target it started with
    // even if target_ changes meanwhile.
    const Target target = *target_;
    co_return co_await pool_->acquire(target);
}

QCoro::Task<> ChartDriverSession::connect(DatabaseType databaseType, QString uri)
{
    co_await MainActor::run([this, databaseType, uri = std::move(uri)]() -> QCoro::Task<> {
        // Connecting to the same URI again changes nothing and keeps a database chosen by
        // switchDatabase().
        if (target_ && target_->uri == uri)
            co_return;
        const Target next{databaseType, uri, std::nullopt};
        // Named while it is checked, so that the driver the check opens stays for what follows.
        pool_->retain(next);
        std::exception_ptr failure;
        // If the pool already has a driver open for this connection, the trial is skipped and the
        // target is taken as it is.
        if (!pool_->reaches(databaseType, uri)) {
            try {
                // The returned lease is a temporary, so the driver goes back to the pool at the
                // end of this statement.
                co_await pool_->acquire(next);
            } catch (...) {
                failure = std::current_exception();
            }
        }
        // A failed connect leaves the session without a target, even if it had one before. The
        // error is held back until the retain above has been undone.
        setTarget(failure ? std::nullopt : std::optional<Target>(next));
        // On success next is counted once by the trial and once by setTarget(), so this leaves the
        // session's own count. On failure it removes the only one this call added.
        pool_->release(next);
        if (failure)
            std::rethrow_exception(failure);
    });
}

QCoro::Task<> ChartDriverSession::disconnect()
{
    // Reads already running keep their lease and finish; their driver is closed on return if no
    // other session names its target.
    co_await MainActor::run([this] { setTarget(std::nullopt); });
}

QCoro::Task<QList<DatabaseHandle>> ChartDriverSession::listDatabases()
{
    co_return co_await MainActor::run([this]() -> QCoro::Task<QList<DatabaseHandle>> {
        // The lease lives in this frame until the driver has answered and goes back when the frame
        // ends. The other reads follow the same pattern.
        const auto lent = co_await lease();
        co_return co_await lent.sharedDriver()->listDatabases();
    });
}

QCoro::Task<> ChartDriverSession::switchDatabase(QString name)
{
    co_await MainActor::run([this, name = std::move(name)]() -> QCoro::Task<> {
        if (!target_)
            throw ChartBlockError(ChartBlockError::Kind::notConnected);
        Target next = *target_;
        next.database = name;
        // The check borrows a driver while the current target is still named, so that the
        // connection's idle driver is switched over rather than a new one opened.
        pool_->retain(next);
        std::exception_ptr failure;
        try {
            co_await pool_->acquire(next);
        } catch (...) {
            failure = std::current_exception();
        }
        // Unlike connect(), a failed switch keeps the old target, so the session goes on with the
        // database it had.
        if (!failure)
            setTarget(next);
        pool_->release(next);
        if (failure)
            std::rethrow_exception(failure);
    });
}

QCoro::Task<QList<CollectionHandle>> ChartDriverSession::listCollections(std::optional<QString> schema)
{
    co_return co_await MainActor::run([this, schema = std::move(schema)]() -> QCoro::Task<QList<CollectionHandle>> {
        const auto lent = co_await lease();
        co_return co_await lent.sharedDriver()->listCollections(schema);
    });
}

QCoro::Task<QList<InformationSchema>> ChartDriverSession::getInformationSchema()
{
    co_return co_await MainActor::run([this]() -> QCoro::Task<QList<InformationSchema>> {
        const auto lent = co_await lease();
        co_return co_await lent.sharedDriver()->getInformationSchema();
    });
}

QCoro::Task<std::optional<DatabaseSchemaResult>> ChartDriverSession::getSchema(QString tableName, std::optional<QString> schema)
{
    co_return co_await MainActor::run(
        [this, tableName = std::move(tableName), schema = std::move(schema)]() -> QCoro::Task<std::optional<DatabaseSchemaResult>> {
            const auto lent = co_await lease();
            co_return co_await lent.sharedDriver()->getSchema(tableName, schema);
        });
}

QCoro::Task<QList<QueryResult>> ChartDriverSession::executeRawQuery(QString query, std::optional<QString> schema, QueryOrigin origin)
{
    co_return co_await MainActor::run(
        [this, query = std::move(query), schema = std::move(schema), origin]() -> QCoro::Task<QList<QueryResult>> {
            const auto lent = co_await lease();
            // Uses the driver's read-only call, because this text comes from the caller.
            // Statements built by ChartSQLBuilder go through firstResult() and the plain raw query
            // call.
            co_return co_await lent.sharedDriver()->executeReadOnlyQuery(query, schema, origin);
        });
}

// Needs a driver that is already leased. A statement that returns no result set gives an empty
// QueryResult, not an error.
QCoro::Task<QueryResult> ChartDriverSession::firstResult(std::shared_ptr<DatabaseDriver> driver, QString statement,
                                                         std::optional<QString> schema)
{
    const QList<QueryResult> results = co_await driver->executeRawQuery(std::move(statement), std::move(schema));
    co_return results.isEmpty() ? QueryResult() : results.front();
}

// Aggregation needs every matching document, since rows of one group can lie on different pages.
// With a page size of n, 2n + 3 documents take finds at skip 0, n and 2n; exactly 2n also take a
// third, which comes back empty and ends the loop.
QCoro::Task<QueryResult> ChartDriverSession::readAllConvexDocuments(std::shared_ptr<DatabaseDriver> driver, QString tableName,
                                                                    std::optional<QString> schema,
                                                                    QList<ChartFilterCondition> filters)
{
    const DatabaseValue::Object filter = convexFilterDocument(filters);
    // Page after page through the driver's cursors until a page comes back short.
    QueryResult all;
    qint64 skip = 0;
    for (;;) {
        QueryResult page = co_await driver->findDocuments(
            {.collection = tableName, .databaseSchema = convexSchema(schema), .filter = filter, .skip = skip, .limit = convexPageSize});
        const qsizetype count = page.rows.size();
        // Only the first page has skip 0, because an empty first page ends the loop. It is taken
        // whole, and the later ones are merged into it.
        if (skip == 0) {
            all = std::move(page);
        } else {
            // A later page may have columns the first one lacked; they are added at the end so
            // that their values can be found by name.
            for (const QueryColumnInfo &column : page.columns)
                if (!all.column(column.name))
                    all.columns.append(column);
            for (qsizetype i = 0; i < count; ++i) {
                all.rows.append(page.rows[i]);
                // A page can have fewer raw rows than rows, so the index is checked for each row.
                if (i < page.rawRows.size())
                    all.rawRows.append(page.rawRows[i]);
            }
        }
        if (count < convexPageSize)
            break;
        skip += count;
    }
    // Replaces the count that came with the first page by the number of rows gathered.
    all.totalCount = all.rows.size();
    co_return all;
}

QCoro::Task<QueryResult> ChartDriverSession::fetchTableData(QString tableName, std::optional<QString> schema, qint64 limit,
                                                            QList<ChartFilterCondition> filters)
{
    co_return co_await MainActor::run([this, tableName = std::move(tableName), schema = std::move(schema), limit,
                                       filters = completeFilters(filters)]() -> QCoro::Task<QueryResult> {
        const auto lent = co_await lease();
        const auto driver = lent.sharedDriver();
        const DatabaseType engine = target_ ? target_->databaseType : DatabaseType::sqlite;
        // Convex takes the filters and the limit in the find itself, so no statement is built.
        if (engine == DatabaseType::convex)
            co_return co_await driver->findDocuments({.collection = tableName, .databaseSchema = convexSchema(schema),
                                                      .filter = convexFilterDocument(filters), .skip = 0, .limit = limit});
        // This comes before the MongoDB check on purpose: an unfiltered read is a plain find,
        // which MongoDB can answer too. Only what is left needs a statement.
        if (filters.isEmpty())
            co_return co_await driver->findDocuments({.collection = tableName, .databaseSchema = schema, .skip = 0, .limit = limit});
        if (engine == DatabaseType::mongodb)
            throw ChartBlockError(ChartBlockError::Kind::mongoDBQueryUnsupported);
        const auto builder = ChartSQLBuilder::forEngine(engine);
        co_return co_await firstResult(driver, builder->tableDataStatement(tableName, schema, limit, filters), schema);
    });
}

QCoro::Task<QueryResult> ChartDriverSession::fetchAggregatedData(QString tableName, std::optional<QString> schema,
                                                                 QList<QString> dimensions, QList<ChartMeasure> measures,
                                                                 qint64 limit, QList<ChartFilterCondition> filters)
{
    co_return co_await MainActor::run([this, tableName = std::move(tableName), schema = std::move(schema),
                                       dimensions = std::move(dimensions), measures = std::move(measures), limit,
                                       filters = completeFilters(filters)]() -> QCoro::Task<QueryResult> {
        const auto lent = co_await lease();
        const auto driver = lent.sharedDriver();
        const DatabaseType engine = target_ ? target_->databaseType : DatabaseType::sqlite;
        if (engine == DatabaseType::convex) {
            const QueryResult documents = co_await readAllConvexDocuments(driver, tableName, schema, filters);
            QList<ConvexAggregator::Measure> pairs;
            for (const ChartMeasure &measure : measures)
                pairs.append({measure.column, measure.aggregation});
            co_return ConvexAggregator::aggregate(documents, dimensions, pairs);
        }
        // Refused here even without filters, since grouping always needs a statement on this path.
        if (engine == DatabaseType::mongodb)
            throw ChartBlockError(ChartBlockError::Kind::mongoDBQueryUnsupported);
        const auto builder = ChartSQLBuilder::forEngine(engine);
        co_return co_await firstResult(driver, builder->aggregatedStatement(tableName, schema, dimensions, measures, limit, filters),
                                       schema);
    });
}

QCoro::Task<std::optional<double>> ChartDriverSession::fetchSingleValue(QString tableName, std::optional<QString> schema,
                                                                        QString column, AggregationFunction aggregation,
                                                                        QList<ChartFilterCondition> filters)
{
    co_return co_await MainActor::run([this, tableName = std::move(tableName), schema = std::move(schema), column = std::move(column),
                                       aggregation, filters = completeFilters(filters)]() -> QCoro::Task<std::optional<double>> {
        const auto lent = co_await lease();
        const auto driver = lent.sharedDriver();
        const DatabaseType engine = target_ ? target_->databaseType : DatabaseType::sqlite;
        if (engine == DatabaseType::convex) {
            const QueryResult documents = co_await readAllConvexDocuments(driver, tableName, schema, filters);
            co_return ConvexAggregator::singleValue(documents, column, aggregation);
        }
        if (engine == DatabaseType::mongodb)
            throw ChartBlockError(ChartBlockError::Kind::mongoDBQueryUnsupported);
        const auto builder = ChartSQLBuilder::forEngine(engine);
        const QueryResult result =
            co_await firstResult(driver, builder->singleValueStatement(tableName, schema, {column, aggregation}, filters), schema);
        // No row means no value, which is returned as none and not as an error.
        if (result.rawRows.isEmpty())
            co_return std::nullopt;
        // The value is looked up by column name, so the statement from singleValueStatement() has
        // to name its result metric_value.
        co_return metricValue(result.rawValue(0, QStringLiteral("metric_value")));
    });
}

QCoro::Task<std::optional<QString>> ChartDriverSession::connectedUri() const
{
    // Tells which target is set, not whether a driver is open now: an idle one may have been
    // closed since.
    co_return co_await MainActor::run([this] { return target_ ? std::optional<QString>(target_->uri) : std::nullopt; });
}

QCoro::Task<DatabaseType> ChartDriverSession::databaseType() const
{
    // Without a target this answers sqlite as well, so only connectedUri() can tell whether one is
    // set.
    co_return co_await MainActor::run([this] { return target_ ? target_->databaseType : DatabaseType::sqlite; });
}

} // namespace vorn
