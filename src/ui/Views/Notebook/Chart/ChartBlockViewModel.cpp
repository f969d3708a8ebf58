/*
 * Holds the working configuration of a chart block and turns it into drawable points. Setters and
 * editing methods change config_, save it through the block and the data controller, and start a
 * fetch once the needed axes are chosen. A fetch reads either the result held for a source query
 * block or a table through the driver session, then converts rows to points, thins them and stores
 * them in the block. Coroutines keep the model alive through a shared pointer, so it must be owned
 * by one. Failures end up as chartError or connectionError text for the views.
 */
#include "Views/Notebook/Chart/ChartBlockViewModel.h"

#include "Concurrency/TaskHandle.h"
#include "Models/CachedChartData.h"
#include "Models/Connection.h"
#include "Models/NotebookBlock.h"
#include "Services/ErrorDescription.h"
#include "Utilities/UUIDText.h"
#include "Views/Notebook/NotebookDataController.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace vorn {

namespace {

const QString xAxisKey = QStringLiteral("xAxis");
const QString yAxisKey = QStringLiteral("yAxis");

// A result may fill one of its two row lists further than the other; the larger size lets cell()
// visit the rows of both.
qsizetype rowCount(const QueryResult &result) { return std::max(result.rows.size(), result.rawRows.size()); }

// The row's cell of that name: none when the row lacks it or holds no value for it.
std::optional<DatabaseValue> cell(const QueryResult &result, qsizetype row, const QString &column)
{
    // A row present in rawRows is answered from there alone: a missing value in it does not fall
    // back to the other list.
    if (row < result.rawRows.size())
        return result.rawValue(row, column);
    const std::optional<QueryRowInfo> info = result.value(row, column);
    return info ? info->value : std::nullopt;
}

// A valid UUID text, as the source query block's id.
std::optional<QUuid> uuidFrom(const std::optional<QString> &text)
{
    // Text that is no valid UUID gives none, so callers then treat the configuration as one that
    // reads a table.
    if (!text)
        return std::nullopt;
    return uuidFromText(*text);
}

QString describe(const std::exception_ptr &error) { return localizedDescription(error); }

} // namespace

// The parameter has been moved into the base by the time config_ is set, which is why block_ is
// read here. config_ is a working copy; edits reach the block through persistConfig.
ChartBlockViewModel::ChartBlockViewModel(std::shared_ptr<NotebookBlock> block, NotebookDataController *dataController,
                                         std::shared_ptr<ChartDriverSession> session)
    : BlockSourceModel(std::move(block), dataController, std::move(session)), config_(block_->chartConfig())
{
}

ChartBlockViewModel::~ChartBlockViewModel() = default;

// Runs a coroutine on this model without waiting for it. The captured self keeps the model alive
// until the coroutine ends, and f is moved into the closure so that values it captured last as
// long. shared_from_this makes this unusable from the constructor.
template <typename F>
void ChartBlockViewModel::startTask(F f)
{
    detach([self = shared_from_this(), f = std::move(f)]() mutable -> QCoro::Task<> { co_await f(*self); });
}

// ---- Setters

void ChartBlockViewModel::setConfig(std::optional<ChartBlockConfig> config)
{
    // Signals even when the new value equals the old one, unlike the flag and error setters below.
    // Nothing is saved here; callers that want that call persistConfig.
    config_ = std::move(config);
    Q_EMIT configChanged();
}

void ChartBlockViewModel::setChartData(QList<ChartDataPoint> value)
{
    // Takes the points as they are, without thinning or caching; applyChartPoints adds both.
    chartData_ = std::move(value);
    Q_EMIT chartDataChanged();
}

void ChartBlockViewModel::setIsLoadingChart(bool value)
{
    if (isLoadingChart_ == value)
        return;
    isLoadingChart_ = value;
    Q_EMIT isLoadingChartChanged();
}

void ChartBlockViewModel::setChartError(std::optional<QString> value)
{
    if (chartError_ == value)
        return;
    chartError_ = std::move(value);
    Q_EMIT chartErrorChanged();
}

void ChartBlockViewModel::setHasStartedLoading(bool value)
{
    if (hasStartedLoading_ == value)
        return;
    hasStartedLoading_ = value;
    Q_EMIT hasStartedLoadingChanged();
}

// ---- Questions

QList<DatabaseSchemaInfo> ChartBlockViewModel::measureColumns() const
{
    QList<DatabaseSchemaInfo> columns;
    if (!schemaResult())
        return columns;
    for (const DatabaseSchemaInfo &column : schemaResult()->columns)
        if (isNumericDataType(column.dataType))
            columns.append(column);
    return columns;
}

// Whether a key is a measure depends on the current chart type, since each type has its own field
// definitions. An unknown key, or no configuration, counts as not a measure.
bool ChartBlockViewModel::isMeasureFieldKey(const QString &key) const
{
    if (!config_)
        return false;
    for (const ChartFieldDefinition &definition : fieldDefinitions(config_->chartType))
        if (definition.key == key)
            return definition.isMeasureField();
    return false;
}

AggregationFunction ChartBlockViewModel::defaultAggregation(const QString &column) const
{
    // The type stays empty while no schema is loaded or the column is not in it, and the shared
    // default rule then decides from that and the chart type.
    QString dataType;
    if (schemaResult())
        if (const DatabaseSchemaInfo *info = schemaResult()->column(column))
            dataType = info->dataType;
    return vorn::defaultAggregation(dataType, config_ ? config_->chartType : ChartType::groupedColumn);
}

AggregationFunction ChartBlockViewModel::resolvedAggregation(const QString &fieldKey, const QString &column) const
{
    // A choice stored for this field and column wins over the default, which is worked out afresh
    // from the schema.
    if (config_)
        if (const auto stored = config_->aggregation(fieldKey, column))
            return *stored;
    return defaultAggregation(column);
}

bool ChartBlockViewModel::shouldFetchChart(const std::optional<ChartBlockConfig> &config)
{
    // A pivot table is not drawn from these points, so it asks for no fetch. A histogram needs
    // just an x column because its heights are row counts; the other types need a y column too. A
    // column chart with x set and y empty therefore gives false.
    if (!config || config->chartType == ChartType::pivotTable)
        return false;
    if (config->fields.value(xAxisKey).isEmpty())
        return false;
    return config->chartType == ChartType::histogram || !config->fields.value(yAxisKey).isEmpty();
}

DatabaseSchemaResult ChartBlockViewModel::querySourceSchema(const QueryResult &result, const QString &tableName)
{
    // Describes a query's output as if it were a table, so the field pickers work the same for
    // both sources. totalCount is the number of columns, not rows.
    DatabaseSchemaResult schema;
    schema.tableName = tableName;
    schema.totalCount = result.columns.size();
    for (const QueryColumnInfo &column : result.columns) {
        DatabaseSchemaInfo info;
        info.columnName = column.name;
        info.dataType = column.dataType;
        // A column without a format of its own shows its data type instead.
        info.formatType = column.format.value_or(column.dataType);
        info.isNullable = QStringLiteral("YES");
        schema.columns.append(std::move(info));
    }
    return schema;
}

// ---- Saving

void ChartBlockViewModel::persistConfig()
{
    // Without a configuration the block keeps what it has stored. Otherwise the block takes the
    // new one first, because the controller is then handed the block itself.
    if (!config_)
        return;
    block_->saveChartConfig(*config_);
    if (dataController_)
        dataController_->updateBlock(*block_);
}

// ---- The pipeline

QList<ChartDataPoint> ChartBlockViewModel::chartPoints(const QueryResult &result, const ChartBlockConfig &config,
                                                       const QString &xColumn) const
{
    QList<ChartDataPoint> points;
    const qsizetype rows = rowCount(result);
    // Counts rows per x text. The hash has no order, so a separate list remembers first
    // appearance: x texts A, B, A give A with 2, then B with 1. Rows without an x value are not
    // counted.
    if (config.chartType == ChartType::histogram) {
        QStringList order;
        QHash<QString, qint64> counts;
        for (qsizetype row = 0; row < rows; ++row) {
            const auto x = cell(result, row, xColumn);
            if (!x)
                continue;
            const QString category = x->description();
            auto found = counts.find(category);
            if (found == counts.end()) {
                order.append(category);
                counts.insert(category, 1);
            } else {
                ++*found;
            }
        }
        for (const QString &category : order)
            points.append(ChartDataPoint{.x = category, .y = double(counts.value(category))});
        return points;
    }
    const QStringList yColumns = config.fields.value(yAxisKey);
    // Points carry a series name when there are several y columns; a single column leaves it
    // empty.
    const bool several = yColumns.size() > 1;
    for (qsizetype row = 0; row < rows; ++row) {
        const auto x = cell(result, row, xColumn);
        if (!x)
            continue;
        const QString category = x->description();
        for (const QString &column : yColumns) {
            const auto value = cell(result, row, column);
            // A missing or non-numeric y gives no point rather than a zero, so two y columns can
            // yield two, one or no points for a row.
            const std::optional<double> number = value ? value->doubleValue() : std::nullopt;
            if (!number)
                continue;
            points.append(ChartDataPoint{.x = category, .y = *number, .series = several ? column : QString()});
        }
    }
    return points;
}

QList<ChartDataPoint> ChartBlockViewModel::aggregatedPoints(const QueryResult &rows, const QString &xColumn,
                                                            const QList<ChartMeasure> &measures)
{
    // Which column each measure reads, decided once from the result's columns: a row whose
    // aggregate cell is empty has no value, not the plain column's. A result that lists neither
    // column is read cell by cell.
    QStringList sources;
    sources.reserve(measures.size());
    // An empty entry marks a measure whose source could not be decided from the column list. The
    // loop below then tries the alias first and the plain column second, row by row.
    for (const ChartMeasure &measure : measures)
        sources.append(rows.column(measure.alias()) ? measure.alias() : rows.column(measure.column) ? measure.column : QString());
    QList<ChartDataPoint> points;
    const bool several = measures.size() > 1;
    for (qsizetype row = 0; row < rowCount(rows); ++row) {
        const auto x = cell(rows, row, xColumn);
        if (!x)
            continue;
        const QString category = x->description();
        for (qsizetype m = 0; m < measures.size(); ++m) {
            std::optional<DatabaseValue> value = cell(rows, row, sources[m].isEmpty() ? measures[m].alias() : sources[m]);
            if (!value && sources[m].isEmpty())
                value = cell(rows, row, measures[m].column);
            const std::optional<double> number = value ? value->doubleValue() : std::nullopt;
            if (!number)
                continue;
            // The series is named after the column, not the alias, which matches the names
            // chartPoints gives.
            points.append(ChartDataPoint{.x = category, .y = *number, .series = several ? measures[m].column : QString()});
        }
    }
    return points;
}

// Thins the chart by dropping whole categories at even distances, keeping the first and, when more
// than one is kept, the last. The order of the points does not change. A limit of 1 or less
// switches the thinning off.
QList<ChartDataPoint> ChartBlockViewModel::reduceChartData(const QList<ChartDataPoint> &points, int maxPoints)
{
    if (points.isEmpty() || maxPoints <= 1)
        return points;
    QStringList categories;
    QSet<QString> seen;
    QSet<QString> series;
    for (const ChartDataPoint &point : points) {
        if (!seen.contains(point.x)) {
            seen.insert(point.x);
            categories.append(point.x);
        }
        series.insert(point.series);
    }
    const qsizetype n = categories.size();
    const qsizetype s = series.size();
    // The limit is shared among the series: 10 points for 2 series allow 5 categories. The lower
    // bound of 1 keeps a category even when there are more series than points allowed, so 5 series
    // with a limit of 3 may still give 5 points.
    const qsizetype k = std::max<qsizetype>(1, s > 1 ? maxPoints / s : maxPoints);
    if (n <= k)
        return points;
    QSet<QString> kept;
    if (k == 1) {
        kept.insert(categories.front());
    } else {
        // With 10 categories and 5 to keep, the step is 9 / 4 = 2.25, and truncation picks the
        // indices 0, 2, 4, 6 and 9. More categories than places means a step above 1, so no index
        // is picked twice. The min guards the last index against rounding.
        const double step = double(n - 1) / double(k - 1);
        for (qsizetype i = 0; i < k; ++i) {
            const auto index = std::min<qsizetype>(static_cast<qsizetype>(std::trunc(double(i) * step)), n - 1);
            kept.insert(categories[index]);
        }
    }
    QList<ChartDataPoint> reduced;
    // Points are kept by category, so the series of a kept category stay together. Rows that
    // repeat a category keep all their points, which can take the result past the limit.
    for (const ChartDataPoint &point : points)
        if (kept.contains(point.x))
            reduced.append(point);
    return reduced;
}

void ChartBlockViewModel::saveChartCache()
{
    // Stores what chartData_ holds now, so the new points must be set before this is called.
    block_->saveCachedResult(CachedChartData::from(chartData_));
    if (dataController_)
        dataController_->saveContext();
}

void ChartBlockViewModel::clearChartData()
{
    setChartData({});
    // The published dashboard draws the stored points after a reopen: a former source's points
    // must not outlive it there. Every source change stores its configuration next, which saves
    // them gone; a block without one saves here.
    if (block_->cachedResultJSON().isEmpty())
        return;
    block_->setCachedResultJSON(QString());
    if (!config_ && dataController_)
        dataController_->saveContext();
}

void ChartBlockViewModel::applyChartPoints(const QList<ChartDataPoint> &points)
{
    // Thinning comes first so that the stored points are the same ones that are drawn.
    setChartData(reduceChartData(points, categoryCap));
    saveChartCache();
}

QCoro::Task<> ChartBlockViewModel::fetchChartData()
{
    // Holds the model through the awaits below, whoever started the coroutine.
    const auto self = shared_from_this();
    // The configuration can be edited while the session is awaited. Working from one copy keeps
    // table, fields and filters of this fetch in step with each other.
    const std::optional<ChartBlockConfig> read = config_;
    if (!read) {
        setChartError(ChartBlockError::description(ChartBlockError::Kind::noAxesConfigured));
        co_return;
    }
    const ChartBlockConfig config = *read;
    const std::optional<QString> xColumn = config.xAxisColumn();
    if (!xColumn) {
        setChartError(selectXAxisMessage);
        co_return;
    }
    if (config.chartType != ChartType::histogram && !config.yAxisColumn()) {
        setChartError(ChartBlockError::description(ChartBlockError::Kind::noAxesConfigured));
        co_return;
    }
    // Raised after the checks above, so their early returns have nothing to undo. Both the query
    // source branch and the end of the function lower it again.
    setIsLoadingChart(true);
    setChartError(std::nullopt);

    // A query source is read from the result the controller already holds, without the session.
    // The row limit, filters and aggregations of the configuration play no part on this path.
    if (const auto sourceId = uuidFrom(config.sourceQueryBlockId)) {
        const std::optional<QueryResult> result =
            dataController_ ? dataController_->queryResult(*sourceId) : std::optional<QueryResult>();
        if (!result) {
            setChartError(runSourceQueryFirstMessage);
        } else {
            applyChartPoints(chartPoints(*result, config, *xColumn));
        }
        setIsLoadingChart(false);
        co_return;
    }

    // The configured limit can lower the number of rows but not raise it above rowCap.
    const qint64 limit = std::min(config.rowLimit, rowCap);
    QList<ChartFilterCondition> filters;
    // Filters still being filled in, or naming a field that does not hold for this source, stay in
    // the configuration but are left out of the query.
    for (const ChartFilterCondition &filter : config.filters)
        if (filter.isComplete() && isFilterFieldValid(filter))
            filters.append(filter);

    std::exception_ptr failure;
    try {
        // The session returns plain rows here and chartPoints does the counting, so the counts
        // cover the fetched rows and not necessarily the whole table.
        if (config.chartType == ChartType::histogram) {
            const QueryResult rows = co_await session_->fetchTableData(config.tableName, config.schemaName, limit, filters);
            applyChartPoints(chartPoints(rows, config, *xColumn));
        } else {
            QList<QString> dimensions;
            QList<ChartMeasure> measures;
            // Sorts the chosen columns by role: measure fields become measures with their
            // aggregation, and the columns of the other fields become dimensions.
            for (const ChartFieldDefinition &definition : fieldDefinitions(config.chartType)) {
                const QStringList columns = config.fields.value(definition.key);
                if (!definition.isMeasureField()) {
                    dimensions.append(columns);
                    continue;
                }
                for (const QString &column : columns)
                    measures.append({column, resolvedAggregation(definition.key, column)});
            }
            // One aggregated measure is enough to send them all through the aggregated query: a
            // sum beside a column set to none takes that path. Plain rows are fetched when none of
            // them aggregates.
            const bool aggregated = std::any_of(measures.begin(), measures.end(), [](const ChartMeasure &measure) {
                return measure.aggregation != AggregationFunction::none;
            });
            if (aggregated) {
                const QueryResult rows = co_await session_->fetchAggregatedData(config.tableName, config.schemaName, dimensions,
                                                                                measures, limit, filters);
                applyChartPoints(aggregatedPoints(rows, *xColumn, measures));
            } else {
                const QueryResult rows = co_await session_->fetchTableData(config.tableName, config.schemaName, limit, filters);
                applyChartPoints(chartPoints(rows, config, *xColumn));
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The points drawn before a failed fetch stay in chartData_ next to the error text.
    if (failure)
        setChartError(describe(failure));
    setIsLoadingChart(false);
}

// ---- Loading and running

void ChartBlockViewModel::loadDataIfNeeded()
{
    // Lets repeated calls through once; reloadConfig lowers the flag again.
    if (hasStartedLoading_)
        return;
    setHasStartedLoading(true);
    // A published dashboard draws its stored points without opening a connection. When nothing is
    // stored, loading goes on as it does for an unpublished one.
    if (dataController_ && dataController_->isDashboardPublished()) {
        if (const auto cached = block_->cachedChartData()) {
            setChartData(cached->toChartData());
            return;
        }
    }
    if (!config_ || config_->tableName.isEmpty())
        return;
    if (const auto sourceId = uuidFrom(config_->sourceQueryBlockId)) {
        loadFromQuerySource(*sourceId, *config_);
        return;
    }
    // The configuration is copied into the task because config_ may be replaced while the task is
    // waiting.
    startTask([config = *config_](ChartBlockViewModel &self) { return self.reconnectAndLoad(config); });
}

std::optional<QString> ChartBlockViewModel::resolveConnectionUri(const ChartBlockConfig &config) const
{
    if (!dataController_)
        return std::nullopt;
    // The configuration stores a key rather than the address itself, so the address is looked up
    // among the controller's current connections. A connection that has been removed gives none.
    for (const std::shared_ptr<Connection> &connection : dataController_->connections())
        if (connection->keychainId() == config.connectionKeychainId)
            return connection->connectionUri();
    return std::nullopt;
}

// Restores the whole chain for a saved table chart: connection, environments, database,
// collections, column schema and finally the points. The steps depend on each other in this order,
// and a failure in one ends the chain with chartError set.
QCoro::Task<> ChartBlockViewModel::reconnectAndLoad(ChartBlockConfig config)
{
    const auto self = shared_from_this();
    const std::optional<DatabaseType> type = databaseTypeFromRawValue(config.databaseType);
    if (!type)
        co_return;
    const std::optional<QString> uri = resolveConnectionUri(config);
    if (!uri) {
        // A deleted connection says so rather than leaving an empty chart.
        if (dataController_)
            setChartError(connectionNotFoundMessage);
        co_return;
    }
    std::exception_ptr failure;
    try {
        co_await session_->connect(*type, *uri);
        bool switchDatabase = !config.databaseName.isEmpty();
        if (isEnvironmentCapable(*type)) {
            const QList<DatabaseHandle> databases = co_await session_->listDatabases();
            QStringList names;
            for (const DatabaseHandle &database : databases)
                names.append(database->name());
            setAvailableEnvironments(names);
            if (switchDatabase)
                setSelectedEnvironment(config.databaseName);
        }
        // The database has to be switched before schemas, collections and columns are read, or
        // they would come from the one the connection opened with. An empty name keeps that one.
        if (switchDatabase)
            co_await session_->switchDatabase(config.databaseName);
        co_await loadSchemasAndCollections(*type, config.schemaName);
        setSchemaResult(co_await session_->getSchema(config.tableName, config.schemaName));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        setChartError(describe(failure));
        co_return;
    }
    // The schema is in place by now, which matters because a measure without a stored aggregation
    // takes its default from the column's type.
    if (shouldFetchChart(config))
        co_await fetchChartData();
}

void ChartBlockViewModel::loadFromQuerySource(const QUuid &blockId, const ChartBlockConfig &config)
{
    // The source query is not run from here: without a held result the user is told to run it. The
    // schema is set before the fetch starts, for the same default aggregations.
    const std::optional<QueryResult> result = dataController_ ? dataController_->queryResult(blockId) : std::optional<QueryResult>();
    if (!result) {
        setChartError(runSourceQueryFirstMessage);
        return;
    }
    setSchemaResult(querySourceSchema(*result, config.tableName));
    if (shouldFetchChart(config))
        startTask([](ChartBlockViewModel &self) { return self.fetchChartData(); });
}

// Runs the source query again before fetching, so that the points come from its new result. If the
// query block is gone or reports an error, the function stops there and the former points stay. A
// table chart goes straight to the fetch.
QCoro::Task<> ChartBlockViewModel::runChart()
{
    const auto self = shared_from_this();
    if (config_) {
        if (const auto sourceId = uuidFrom(config_->sourceQueryBlockId)) {
            if (!dataController_) {
                setChartError(runSourceQueryFirstMessage);
                co_return;
            }
            const std::shared_ptr<QueryBlockViewModelInterface> query = co_await dataController_->rerunQueryBlock(*sourceId);
            if (!query) {
                setChartError(runSourceQueryFirstMessage);
                co_return;
            }
            if (const std::optional<QString> error = query->queryError()) {
                setChartError(*error);
                co_return;
            }
        }
    }
    co_await fetchChartData();
}

void ChartBlockViewModel::refreshQuerySourceSchema()
{
    // Fills in a schema that is still missing, for instance when the source query had no result at
    // load time. Once a schema is set this does nothing.
    if (!config_ || schemaResult())
        return;
    if (const auto sourceId = uuidFrom(config_->sourceQueryBlockId))
        loadFromQuerySource(*sourceId, *config_);
}

QCoro::Task<> ChartBlockViewModel::reconnectAndRefresh()
{
    const auto self = shared_from_this();
    if (!config_ || config_->tableName.isEmpty())
        co_return;
    // A query source needs no connection, so refreshing it is just a fetch; a table source goes
    // through the full reconnect.
    if (config_->sourceQueryBlockId) {
        co_await fetchChartData();
        co_return;
    }
    co_await reconnectAndLoad(*config_);
}

void ChartBlockViewModel::reloadConfig()
{
    const std::optional<ChartBlockConfig> previous = config_;
    setConfig(block_->chartConfig());
    // A configuration stored elsewhere (the agent's) that names another source, or none, is a
    // source change: the stored points go too, and are saved gone, since the configuration was
    // saved before this reload. The same source keeps them until its fetch replaces them.
    using Source = std::tuple<QString, QString, std::optional<QString>, QString, std::optional<QString>>;
    // Reduces a configuration to what decides where its rows come from. A new chart type or other
    // fields compare as equal and keep the points, while another table, schema, database,
    // connection or query block does not.
    const auto source = [](const std::optional<ChartBlockConfig> &config) -> Source {
        if (!config)
            return {};
        return {config->connectionKeychainId, config->databaseName, config->schemaName, config->tableName,
                config->sourceQueryBlockId};
    };
    const bool drawable = config_ && (config_->sourceQueryBlockId || !config_->tableName.isEmpty());
    if ((!drawable || source(previous) != source(config_)) && !block_->cachedResultJSON().isEmpty()) {
        clearChartData();
        // clearChartData saves by itself only when there is no configuration, so the other case is
        // saved here.
        if (config_ && dataController_)
            dataController_->saveContext();
    }
    // Drops what belonged to the former source. The flag goes up again below if a load is started;
    // with no source chosen it stays down, and loadDataIfNeeded can still act later.
    setHasStartedLoading(false);
    setAvailableCollections({});
    setAvailableSchemas({});
    setSelectedPickerSchema(std::nullopt);
    setAvailableEnvironments({});
    setSelectedEnvironment(std::nullopt);
    setSchemaResult(std::nullopt);
    setChartError(std::nullopt);
    if (!config_) {
        setChartData({});
        return;
    }
    if (const auto sourceId = uuidFrom(config_->sourceQueryBlockId)) {
        setHasStartedLoading(true);
        loadFromQuerySource(*sourceId, *config_);
        return;
    }
    if (!config_->tableName.isEmpty()) {
        setHasStartedLoading(true);
        startTask([config = *config_](ChartBlockViewModel &self) { return self.reconnectAndLoad(config); });
        return;
    }
    setChartData({});
}

QCoro::Task<> ChartBlockViewModel::cleanup()
{
    // The local copy keeps the session alive until the disconnect has finished, even if the model
    // lets go of it.
    const auto session = session_;
    co_await session->disconnect();
}

// ---- Source selection

QCoro::Task<> ChartBlockViewModel::connectToSource(std::shared_ptr<Connection> connection)
{
    const auto self = shared_from_this();
    setIsConnecting(true);
    setConnectionError(std::nullopt);
    const QString uri = connection->connectionUri();
    const DatabaseType type = connection->databaseType();
    const QString defaultDatabase = connection->defaultDatabase().value_or(QString());
    // Built from scratch rather than from config_, so fields, filters, chart type and a former
    // query source do not carry over to the new connection.
    ChartBlockConfig next;
    next.connectionKeychainId = connection->keychainId();
    next.connectionName = connection->name();
    next.databaseType = rawValue(type);
    next.databaseName = defaultDatabase;

    std::exception_ptr failure;
    try {
        co_await session_->connect(type, uri);
        if (isEnvironmentCapable(type)) {
            const QList<DatabaseHandle> databases = co_await session_->listDatabases();
            QStringList names;
            for (const DatabaseHandle &database : databases)
                names.append(database->name());
            setAvailableEnvironments(names);
            // The connection's default database is chosen if the server lists it, otherwise the
            // first one listed: default "app" with a list of "main" and "test" selects "main". An
            // empty list leaves nothing to switch to.
            std::optional<QString> environment;
            if (names.contains(defaultDatabase))
                environment = defaultDatabase;
            else if (!names.isEmpty())
                environment = names.front();
            // Set before the switch, so the chosen connection is kept in the model even when no
            // environment can be selected.
            setConfig(next);
            if (!environment) {
                setIsConnecting(false);
                co_return;
            }
            co_await session_->switchDatabase(*environment);
            setSelectedEnvironment(environment);
            next.databaseName = *environment;
            // config_ may have changed during the await, so only its database name is touched
            // instead of setting next again.
            if (config_)
                config_->databaseName = *environment;
            Q_EMIT configChanged();
            co_await loadSchemasAndCollections(type, std::nullopt);
        } else {
            if (!defaultDatabase.isEmpty()) {
                try {
                    co_await session_->switchDatabase(defaultDatabase);
                } catch (...) {
                    // The connection's own database serves instead.
                }
            }
            co_await loadSchemasAndCollections(type, std::nullopt);
            // On this branch the configuration is replaced after the listing has succeeded; a
            // failure before that leaves the former one in place.
            setConfig(next);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        setConnectionError(describe(failure));
        setIsConnecting(false);
        co_return;
    }
    // Selecting the first collection is also what saves the new configuration. With no collections
    // it stays in memory, unsaved.
    if (!availableCollections().isEmpty())
        confirmTableSelection(availableCollections().front()->name());
    setIsConnecting(false);
}

void ChartBlockViewModel::connectToQuerySource(const QUuid &blockId, const QString &outputName)
{
    // Checked before anything is changed, so a query without a result leaves the present source as
    // it was.
    const std::optional<QueryResult> result = dataController_ ? dataController_->queryResult(blockId) : std::optional<QueryResult>();
    if (!result) {
        setChartError(runSourceQueryFirstMessage);
        return;
    }
    // There is no connection key here; the query block's id is what marks the source. The output
    // name also fills tableName, because loading stops early on an empty one.
    ChartBlockConfig next;
    next.connectionName = outputName;
    next.tableName = outputName;
    next.sourceQueryBlockId = uuidText(blockId);
    setConfig(next);
    setSchemaResult(querySourceSchema(*result, outputName));
    persistConfig();
}

QCoro::Task<> ChartBlockViewModel::switchEnvironment(QString name)
{
    const auto self = shared_from_this();
    // Everything that belongs to the former database is dropped before the first await, so the
    // views do not show it beside the new name while the switch is running.
    setSelectedEnvironment(name);
    setAvailableCollections({});
    setAvailableSchemas({});
    setSelectedPickerSchema(std::nullopt);
    setSchemaResult(std::nullopt);
    setChartError(std::nullopt);
    clearChartData();
    if (config_) {
        // Schema, table, fields and aggregations have no meaning in another database; connection,
        // chart type and filters are kept. Saving after clearChartData also saves the emptied
        // points.
        ChartBlockConfig next = *config_;
        next.databaseName = name;
        next.schemaName.reset();
        next.tableName.clear();
        next.fields.clear();
        next.fieldAggregations.clear();
        setConfig(next);
        persistConfig();
    }
    std::exception_ptr failure;
    try {
        co_await session_->switchDatabase(name);
    } catch (...) {
        failure = std::current_exception();
    }
    // The configuration already names the new database at this point, and a failed switch does not
    // take that back.
    if (failure) {
        setConnectionError(describe(failure));
        co_return;
    }
    // The fallback type covers both a missing configuration and a type text that is not
    // recognised.
    const DatabaseType type =
        (config_ ? databaseTypeFromRawValue(config_->databaseType) : std::nullopt).value_or(DatabaseType::convex);
    try {
        co_await loadSchemasAndCollections(type, std::nullopt);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        setConnectionError(describe(failure));
}

QCoro::Task<> ChartBlockViewModel::loadCollections(std::optional<QString> schema)
{
    const auto self = shared_from_this();
    // The chosen schema is remembered first because confirmTableSelection later takes it from
    // there into the configuration.
    setSelectedPickerSchema(schema);
    setSchemaResult(std::nullopt);
    clearChartData();
    setChartError(std::nullopt);
    // A table from another schema no longer applies, so the choice is emptied and saved before the
    // new list is requested.
    if (config_) {
        ChartBlockConfig next = *config_;
        next.schemaName = schema;
        next.tableName.clear();
        next.fields.clear();
        next.fieldAggregations.clear();
        setConfig(next);
        persistConfig();
    }
    std::exception_ptr failure;
    try {
        setAvailableCollections(co_await session_->listCollections(schema));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        setConnectionError(describe(failure));
}

// Makes a table the source of the chart and starts reading its columns. No fetch follows, since
// the fields have just been emptied and the axes must be chosen again.
void ChartBlockViewModel::confirmTableSelection(const QString &tableName)
{
    if (!config_)
        return;
    ChartBlockConfig next = *config_;
    next.schemaName = selectedPickerSchema();
    next.tableName = tableName;
    next.fields.clear();
    next.fieldAggregations.clear();
    setConfig(next);
    setSchemaResult(std::nullopt);
    // Must come before persistConfig, which then saves the removal of the stored points along with
    // the new table.
    clearChartData();
    setChartError(std::nullopt);
    persistConfig();
    startTask([](ChartBlockViewModel &self) { return self.loadSchemaForConfig(); });
}

QCoro::Task<> ChartBlockViewModel::loadSchemaForConfig()
{
    if (!config_ || config_->tableName.isEmpty())
        co_return;
    // Copied because config_ can be replaced while the session is awaited.
    const QString table = config_->tableName;
    const std::optional<QString> schema = config_->schemaName;
    std::exception_ptr failure;
    try {
        setSchemaResult(co_await session_->getSchema(table, schema));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        setChartError(describe(failure));
}

// ---- Editing

void ChartBlockViewModel::setDefaultAggregation(const QString &fieldKey, const QString &column)
{
    // Writes the default down as an explicit choice, so it no longer depends on the schema being
    // loaded. config_ must be set; both callers check it before coming here.
    const AggregationFunction aggregation = defaultAggregation(column);
    config_->setAggregation(aggregation, fieldKey, column);
    Q_EMIT configChanged();
}

void ChartBlockViewModel::triggerFetchIfReady()
{
    if (shouldFetchChart(config_))
        startTask([](ChartBlockViewModel &self) { return self.fetchChartData(); });
}

void ChartBlockViewModel::setFieldColumn(const QString &key, const QString &column)
{
    if (!config_)
        return;
    // Replaces the whole list of the field, where addFieldColumn extends it. The default
    // aggregation is set before saving and fetching, so both see it.
    config_->fields.insert(key, QStringList{column});
    Q_EMIT configChanged();
    if (isMeasureFieldKey(key))
        setDefaultAggregation(key, column);
    persistConfig();
    triggerFetchIfReady();
}

void ChartBlockViewModel::addFieldColumn(const QString &key, const QString &column)
{
    if (!config_)
        return;
    QStringList columns = config_->fields.value(key);
    // A column already in the field is left alone, which also preserves an aggregation the user
    // picked for it.
    if (columns.contains(column))
        return;
    columns.append(column);
    config_->fields.insert(key, columns);
    Q_EMIT configChanged();
    if (isMeasureFieldKey(key))
        setDefaultAggregation(key, column);
    persistConfig();
    triggerFetchIfReady();
}

void ChartBlockViewModel::removeFieldColumn(const QString &key, const QString &column)
{
    if (!config_)
        return;
    QStringList columns = config_->fields.value(key);
    columns.removeAll(column);
    // A field that loses its last column is removed rather than kept as an empty list: removing a
    // from {a, b} leaves {b}, and removing b then drops the key.
    if (columns.isEmpty())
        config_->fields.remove(key);
    else
        config_->fields.insert(key, columns);
    Q_EMIT configChanged();
    // The column's aggregation goes with it, and the field's map goes once it is empty, so no
    // stored choice outlives its column.
    if (config_->fieldAggregations.contains(key)) {
        QMap<QString, AggregationFunction> aggregations = config_->fieldAggregations.value(key);
        aggregations.remove(column);
        if (aggregations.isEmpty())
            config_->fieldAggregations.remove(key);
        else
            config_->fieldAggregations.insert(key, aggregations);
    }
    Q_EMIT configChanged();
    persistConfig();
    triggerFetchIfReady();
}

void ChartBlockViewModel::resetFields()
{
    if (config_) {
        config_->fields.clear();
        Q_EMIT configChanged();
        config_->fieldAggregations.clear();
        Q_EMIT configChanged();
    }
    // The stored points are cleared before the save at the end, so one save covers both. Source,
    // chart type and filters are untouched.
    clearChartData();
    setChartError(std::nullopt);
    persistConfig();
}

void ChartBlockViewModel::setAggregation(AggregationFunction aggregation, const QString &fieldKey, const QString &column)
{
    if (!config_)
        return;
    config_->setAggregation(aggregation, fieldKey, column);
    Q_EMIT configChanged();
    persistConfig();
    triggerFetchIfReady();
}

void ChartBlockViewModel::setChartType(ChartType chartType)
{
    if (!config_)
        return;
    // Unlike the field and filter edits, this starts no fetch; the points stay as they are until
    // the next one. The chosen fields stay too.
    config_->chartType = chartType;
    Q_EMIT configChanged();
    persistConfig();
}

void ChartBlockViewModel::addFilter(const ChartFilterCondition &filter)
{
    if (!config_)
        return;
    // A condition may be added while still incomplete: it is saved like this, and fetchChartData
    // skips it until it is filled in.
    config_->filters.append(filter);
    Q_EMIT configChanged();
    persistConfig();
    triggerFetchIfReady();
}

void ChartBlockViewModel::updateFilter(const ChartFilterCondition &filter)
{
    if (!config_)
        return;
    // Matched by id and replaced in place, so the order of the filters holds. An unknown id
    // changes nothing and saves nothing.
    const auto found = std::find_if(config_->filters.begin(), config_->filters.end(),
                                    [&](const ChartFilterCondition &existing) { return existing.id == filter.id; });
    if (found == config_->filters.end())
        return;
    *found = filter;
    Q_EMIT configChanged();
    persistConfig();
    triggerFetchIfReady();
}

void ChartBlockViewModel::removeFilter(const QUuid &id)
{
    if (!config_)
        return;
    // An id that is not found removes nothing, but the save and the fetch still follow.
    config_->filters.removeIf([&](const ChartFilterCondition &filter) { return filter.id == id; });
    Q_EMIT configChanged();
    persistConfig();
    triggerFetchIfReady();
}

} // namespace vorn
