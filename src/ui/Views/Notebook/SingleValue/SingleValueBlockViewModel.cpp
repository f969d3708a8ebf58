/*
 * Computes the one number a single-value block shows and runs the steps for choosing its source.
 * The number comes from a column of another block's query result, aggregated here in memory, or
 * from a table, aggregated through the driver session. A source is built up in order: connection,
 * environment or schema, table, then column; a choice at one level drops the configured choices
 * below it, and the number is fetched once a column is set. config_ is the working configuration,
 * and persistConfig writes it to the block. It can change while a coroutine waits, hence the
 * copies taken before waiting.
 */
#include "Views/Notebook/SingleValue/SingleValueBlockViewModel.h"

#include "Concurrency/TaskHandle.h"
#include "Models/CachedSingleValue.h"
#include "Models/Connection.h"
#include "Models/NotebookBlock.h"
#include "Services/ErrorDescription.h"
#include "Utilities/UUIDText.h"
#include "Views/Notebook/NotebookDataController.h"

#include <QSet>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <cstdlib>
#include <locale.h>

namespace vorn {

namespace {

qsizetype rowCount(const QueryResult &result) { return std::max(result.rows.size(), result.rawRows.size()); }

// The row's cell of that name: none when the row lacks it or holds no value for it.
std::optional<DatabaseValue> cell(const QueryResult &result, qsizetype row, const QString &column)
{
    // Raw rows come first; only an index past them is looked up in the other form.
    if (row < result.rawRows.size())
        return result.rawValue(row, column);
    const std::optional<QueryRowInfo> info = result.value(row, column);
    return info ? info->value : std::nullopt;
}

std::optional<QUuid> uuidFrom(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    return uuidFromText(*text);
}

QString describe(const std::exception_ptr &error) { return localizedDescription(error); }

locale_t cLocale()
{
    // Made once and kept. With the "C" locale a point is the decimal sign, whatever locale the
    // process runs in.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

std::optional<double> numberOf(const DatabaseValue &value)
{
    switch (value.kind()) {
    case DatabaseValue::Kind::Int:
    case DatabaseValue::Kind::Int64:
        // Beyond 2^53 a double cannot hold every integer: 9007199254740993 becomes
        // 9007199254740992.
        return double(value.asInteger());
    case DatabaseValue::Kind::Double:
        return value.asDouble();
    case DatabaseValue::Kind::String:
    case DatabaseValue::Kind::DecimalString:
        return SingleValueBlockViewModel::parseNumber(value.asText());
    // The kinds not named above give no number and are left out of the aggregate, not taken as
    // zero.
    default:
        return std::nullopt;
    }
}

} // namespace

// block must not be null: config_ starts as a copy of its stored configuration, read through
// block_ because the argument is already moved from.
SingleValueBlockViewModel::SingleValueBlockViewModel(std::shared_ptr<NotebookBlock> block, NotebookDataController *dataController,
                                                     std::shared_ptr<ChartDriverSession> session)
    : BlockSourceModel(std::move(block), dataController, std::move(session)), config_(block_->singleValueConfig())
{
}

SingleValueBlockViewModel::~SingleValueBlockViewModel() = default;

template <typename F>
void SingleValueBlockViewModel::startTask(F f)
{
    // The closure holds a shared pointer to the model, so that the task does not depend on outside
    // owners. shared_from_this needs an owning shared_ptr, which rules out calls from the
    // constructor.
    detach([self = shared_from_this(), f = std::move(f)]() mutable -> QCoro::Task<> { co_await f(*self); });
}

// ---- Setters

void SingleValueBlockViewModel::setConfig(std::optional<SingleValueBlockConfig> config)
{
    // Signals on each set, equal or not, unlike the setters made by the macro below.
    config_ = std::move(config);
    Q_EMIT configChanged();
}

// Only a change is signalled, so clearing an error at the start of a fetch is silent when there
// was none.
#define VORN_CHANGED_SETTER(Name, member, Type, signal)                                                                \
    void SingleValueBlockViewModel::Name(Type value)                                                                   \
    {                                                                                                                  \
        if (member == value)                                                                                           \
            return;                                                                                                    \
        member = std::move(value);                                                                                     \
        Q_EMIT signal();                                                                                               \
    }

VORN_CHANGED_SETTER(setIsLoadingSingleValue, isLoadingSingleValue_, bool, isLoadingSingleValueChanged)
VORN_CHANGED_SETTER(setSingleValueError, singleValueError_, std::optional<QString>, singleValueErrorChanged)

#undef VORN_CHANGED_SETTER

void SingleValueBlockViewModel::setSingleValueResult(std::optional<double> value)
{
    // NaN is a value like any other here: compare the presence and the bits, not by ==.
    const bool same = singleValueResult_.has_value() == value.has_value() &&
                      (!value || std::memcmp(&*singleValueResult_, &*value, sizeof(double)) == 0);
    // The presence is compared first, so the bits are read only when both sides hold a number. 0.0
    // and -0.0 count as a change; a NaN with the same bits does not.
    if (same)
        return;
    singleValueResult_ = value;
    Q_EMIT singleValueResultChanged();
}

// ---- Questions

std::optional<double> SingleValueBlockViewModel::parseNumber(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty())
        return std::nullopt;
    // strtod skips leading white space, which would let " 5" through, so it is refused here; the
    // end check below refuses "5 ".
    switch (bytes.front()) {
    case ' ': case '\t': case '\n': case '\v': case '\f': case '\r':
        return std::nullopt;
    default:
        break;
    }
    char *end = nullptr;
    // Takes "1e3" as 1000 and "inf" as infinity; "1,5" stops at the comma and is refused by the
    // check below.
    const double value = strtod_l(bytes.constData(), &end, cLocale());
    // An embedded NUL or anything after the literal leaves text unread.
    if (end != bytes.constData() + bytes.size() || end == bytes.constData())
        return std::nullopt;
    return value;
}

// Counts look at whether a cell has a value, the other aggregations at whether it gives a number.
// For the cells "2", null, "x" and 4, count is 3, sum 6, average 3 and none 2.
std::optional<double> SingleValueBlockViewModel::aggregateColumn(const QueryResult &result, const QString &column,
                                                                 AggregationFunction aggregation)
{
    const qsizetype rows = rowCount(result);
    if (aggregation == AggregationFunction::count || aggregation == AggregationFunction::countDistinct) {
        // Like the database's COUNT(column): every non-null cell, a text column too.
        qint64 count = 0;
        QSet<QString> distinct;
        for (qsizetype row = 0; row < rows; ++row) {
            const std::optional<DatabaseValue> value = cell(result, row, column);
            if (!value || value->isNull())
                continue;
            ++count;
            // Values are told apart by their description, so two with the same text count once.
            if (aggregation == AggregationFunction::countDistinct)
                distinct.insert(value->description());
        }
        return double(aggregation == AggregationFunction::count ? count : distinct.size());
    }
    QList<double> numbers;
    for (qsizetype row = 0; row < rows; ++row)
        if (const std::optional<DatabaseValue> value = cell(result, row, column))
            if (const std::optional<double> number = numberOf(*value))
                numbers.append(*number);
    double sum = 0;
    for (double number : numbers)
        sum += number;
    switch (aggregation) {
    // A column without numbers sums to 0, while average, min, max and none give no value.
    case AggregationFunction::sum:
        return sum;
    case AggregationFunction::average:
        if (numbers.isEmpty())
            return std::nullopt;
        return sum / double(numbers.size());
    case AggregationFunction::min:
        if (numbers.isEmpty())
            return std::nullopt;
        return *std::min_element(numbers.begin(), numbers.end());
    case AggregationFunction::max:
        if (numbers.isEmpty())
            return std::nullopt;
        return *std::max_element(numbers.begin(), numbers.end());
    // Takes the first cell in row order that gives a number; earlier ones that do not are passed
    // over.
    case AggregationFunction::none:
        if (numbers.isEmpty())
            return std::nullopt;
        return numbers.front();
    case AggregationFunction::count:
    case AggregationFunction::countDistinct:
        break;
    }
    return std::nullopt;
}

// ---- Saving

void SingleValueBlockViewModel::persistConfig()
{
    // Without a configuration nothing is written, which is why resetConfig clears the block's text
    // itself.
    if (!config_)
        return;
    block_->saveSingleValueConfig(*config_);
    if (dataController_)
        dataController_->updateBlock(*block_);
}

void SingleValueBlockViewModel::saveSingleValueCache()
{
    if (!singleValueResult_)
        return;
    block_->saveCachedResult(CachedSingleValue{.value = *singleValueResult_});
    if (dataController_)
        dataController_->saveContext();
}

void SingleValueBlockViewModel::triggerFetchIfReady()
{
    // Without a column fetchSingleValue would only put up its message to select one.
    if (config_ && config_->column)
        startTask([](SingleValueBlockViewModel &self) { return self.fetchSingleValue(); });
}

// ---- Fetching

QCoro::Task<> SingleValueBlockViewModel::fetchSingleValue()
{
    // Keeps the model alive across each co_await below, whoever else lets go of it.
    const auto self = shared_from_this();
    if (!config_ || !config_->column) {
        setSingleValueError(selectColumnMessage);
        co_return;
    }
    // The fetch works on this copy, as config_ may be replaced or reset while it waits.
    const SingleValueBlockConfig config = *config_;
    // A block that showed its stored number (a published dashboard, then Edit) has never
    // connected: its run connects first, as a first load does, and fetches once connected.
    if (!uuidFrom(config.sourceQueryBlockId) && !config.connectionKeychainId.isEmpty() &&
        databaseTypeFromRawValue(config.databaseType) && !session_->isConnected() && resolveConnectionUri(config)) {
        // reconnectAndLoad calls back here only once connect has returned; if connect throws, it
        // reports the error and stops.
        co_await reconnectAndLoad(config);
        co_return;
    }
    setIsLoadingSingleValue(true);
    setSingleValueError(std::nullopt);

    // A query source needs no session: the result held for the other block is aggregated at once.
    // No result, or no data controller, ends with the message to run that query first.
    if (const auto sourceId = uuidFrom(config.sourceQueryBlockId)) {
        const std::optional<QueryResult> result = dataController_ ? dataController_->queryResult(*sourceId) : std::optional<QueryResult>();
        if (!result) {
            setSingleValueError(runSourceQueryFirstMessage);
            setIsLoadingSingleValue(false);
            co_return;
        }
        setSingleValueResult(aggregateColumn(*result, *config.column, config.aggregation));
        saveSingleValueCache();
        setIsLoadingSingleValue(false);
        co_return;
    }

    // Until the table's columns are known no filter can be trusted to name one of them.
    QList<ChartFilterCondition> filters;
    for (const ChartFilterCondition &filter : config.filters)
        if (filter.isComplete() && isFilterFieldValid(filter))
            filters.append(filter);
    std::exception_ptr failure;
    std::optional<double> value;
    try {
        value = co_await session_->fetchSingleValue(config.tableName, config.schemaName, *config.column, config.aggregation, filters);
    } catch (...) {
        failure = std::current_exception();
    }
    // Both outcomes meet after the try, so the loading flag is lowered either way. A failure
    // leaves the last number in place beside the error.
    if (failure) {
        setSingleValueError(describe(failure));
    } else {
        setSingleValueResult(value);
        saveSingleValueCache();
    }
    setIsLoadingSingleValue(false);
}

// ---- Loading and refreshing

void SingleValueBlockViewModel::loadDataIfNeeded()
{
    // The flag goes up before any work starts, so repeated calls load once; later reloads go
    // through reloadConfig or reconnectAndRefresh.
    if (hasStartedLoading_)
        return;
    hasStartedLoading_ = true;
    Q_EMIT hasStartedLoadingChanged();
    if (dataController_ && dataController_->isDashboardPublished()) {
        // With a stored number the session is not connected here; a later fetchSingleValue then
        // connects first.
        if (const auto cached = block_->cachedSingleValue()) {
            setSingleValueResult(cached->value);
            return;
        }
    }
    if (config_ && !config_->connectionKeychainId.isEmpty())
        startTask([config = *config_](SingleValueBlockViewModel &self) { return self.reconnectAndLoad(config); });
}

std::optional<QString> SingleValueBlockViewModel::resolveConnectionUri(const SingleValueBlockConfig &config) const
{
    if (!dataController_)
        return std::nullopt;
    for (const std::shared_ptr<Connection> &connection : dataController_->connections())
        if (connection->keychainId() == config.connectionKeychainId)
            return connection->connectionUri();
    return std::nullopt;
}

QCoro::Task<> SingleValueBlockViewModel::reconnectAndLoad(SingleValueBlockConfig config)
{
    const auto self = shared_from_this();
    // An unknown type or a connection that is not listed ends the call before any state is changed
    // or signalled.
    const std::optional<DatabaseType> type = databaseTypeFromRawValue(config.databaseType);
    if (!type)
        co_return;
    const std::optional<QString> uri = resolveConnectionUri(config);
    if (!uri)
        co_return;
    setIsConnecting(true);
    std::exception_ptr failure;
    try {
        co_await session_->connect(*type, *uri);
        if (isEnvironmentCapable(*type)) {
            const QList<DatabaseHandle> databases = co_await session_->listDatabases();
            QStringList names;
            for (const DatabaseHandle &database : databases)
                names.append(database->name());
            setAvailableEnvironments(names);
            if (!config.databaseName.isEmpty())
                setSelectedEnvironment(config.databaseName);
        }
        // The database is switched before listing, because the schemas and collections are to come
        // from it.
        if (!config.databaseName.isEmpty())
            co_await session_->switchDatabase(config.databaseName);
        co_await loadSchemasAndCollections(*type, config.schemaName);
        // Needed before the fetch at the end: isFilterFieldValid refuses every field until the
        // schema is set.
        if (!config.tableName.isEmpty())
            setSchemaResult(co_await session_->getSchema(config.tableName, config.schemaName));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Reported as an error of the value, whereas connectToSource sets connectionError.
        setSingleValueError(describe(failure));
        setIsConnecting(false);
        co_return;
    }
    // The connecting flag stays up during this fetch, so both it and the loading flag can be set
    // at once.
    if (!config.tableName.isEmpty() && config.column)
        co_await fetchSingleValue();
    setIsConnecting(false);
}

QCoro::Task<> SingleValueBlockViewModel::reconnectAndRefresh()
{
    const auto self = shared_from_this();
    if (!config_)
        co_return;
    // A query source has no connection to reopen; reading its result again is the whole refresh.
    if (config_->sourceQueryBlockId) {
        co_await fetchSingleValue();
        co_return;
    }
    if (!config_->connectionKeychainId.isEmpty())
        co_await reconnectAndLoad(*config_);
}

void SingleValueBlockViewModel::reloadConfig()
{
    setConfig(block_->singleValueConfig());
    if (config_ && !config_->tableName.isEmpty())
        startTask([config = *config_](SingleValueBlockViewModel &self) { return self.reconnectAndLoad(config); });
}

QCoro::Task<> SingleValueBlockViewModel::cleanup()
{
    // The local pointer keeps the session alive while it disconnects; the model is not touched
    // afterwards and may be gone.
    const auto session = session_;
    co_await session->disconnect();
}

// ---- Source selection

QCoro::Task<> SingleValueBlockViewModel::connectToSource(std::shared_ptr<Connection> connection)
{
    const auto self = shared_from_this();
    setIsConnecting(true);
    setConnectionError(std::nullopt);
    const QString uri = connection->connectionUri();
    const DatabaseType type = connection->databaseType();
    const QString defaultDatabase = connection->defaultDatabase().value_or(QString());
    // Filled in before the first wait but put into config_ later, so a failed connect leaves the
    // old configuration in place.
    SingleValueBlockConfig next;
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
            std::optional<QString> environment;
            // With "dev" and "prod" offered, a default of "prod" is taken, and a default not in
            // the list gives "dev".
            if (names.contains(defaultDatabase))
                environment = defaultDatabase;
            else if (!names.isEmpty())
                environment = names.front();
            setConfig(next);
            // With no environment to list from, the connection alone is saved, and schemas and
            // collections are not loaded.
            if (!environment) {
                persistConfig();
                setIsConnecting(false);
                co_return;
            }
            co_await session_->switchDatabase(*environment);
            setSelectedEnvironment(environment);
            // resetConfig may have run during the switch, so config_ is checked again before it is
            // written to.
            if (config_) {
                config_->databaseName = *environment;
                Q_EMIT configChanged();
            }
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
            // Set only after the lists have loaded, so an error there also keeps the former
            // configuration.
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
    persistConfig();
    setIsConnecting(false);
}

void SingleValueBlockViewModel::connectToQuerySource(const QUuid &blockId, const QString &outputName)
{
    const std::optional<QueryResult> result = dataController_ ? dataController_->queryResult(blockId) : std::optional<QueryResult>();
    if (!result) {
        setSingleValueError(runSourceQueryFirstMessage);
        return;
    }
    SingleValueBlockConfig next;
    next.connectionName = outputName;
    next.tableName = outputName;
    // This id sends later fetches down the in-memory path.
    next.sourceQueryBlockId = uuidText(blockId);
    setConfig(next);
    // The result's columns are written as a table schema so that setColumn can look up their types
    // as it does for a table. A column without a format gets its data type as formatType.
    DatabaseSchemaResult schema;
    schema.tableName = outputName;
    schema.totalCount = result->columns.size();
    for (const QueryColumnInfo &column : result->columns) {
        DatabaseSchemaInfo info;
        info.columnName = column.name;
        info.dataType = column.dataType;
        info.formatType = column.format.value_or(column.dataType);
        info.isNullable = QStringLiteral("YES");
        schema.columns.append(std::move(info));
    }
    setSchemaResult(std::move(schema));
    persistConfig();
}

void SingleValueBlockViewModel::resetConfig()
{
    setConfig(std::nullopt);
    setAvailableCollections({});
    setAvailableSchemas({});
    setAvailableEnvironments({});
    setSelectedPickerSchema(std::nullopt);
    setSelectedEnvironment(std::nullopt);
    setSchemaResult(std::nullopt);
    setSingleValueResult(std::nullopt);
    setSingleValueError(std::nullopt);
    setConnectionError(std::nullopt);
    // persistConfig would write nothing now that config_ is empty, so the text is cleared
    // directly.
    block_->setConfigJSON(QString());
    // A block without a configuration has no number to show, published or not.
    block_->setCachedResultJSON(QString());
    if (dataController_)
        dataController_->updateBlock(*block_);
    startTask([](SingleValueBlockViewModel &self) { return self.cleanup(); });
}

QCoro::Task<> SingleValueBlockViewModel::switchEnvironment(QString name)
{
    const auto self = shared_from_this();
    setSelectedEnvironment(name);
    // Cleared before the switch, so tables and numbers of the old environment are not shown while
    // it runs.
    setAvailableCollections({});
    setAvailableSchemas({});
    setSelectedPickerSchema(std::nullopt);
    setSchemaResult(std::nullopt);
    setSingleValueResult(std::nullopt);
    setSingleValueError(std::nullopt);
    if (config_) {
        // The connection, label, aggregation and filters are carried over; schema, table and
        // column belong to the old environment.
        SingleValueBlockConfig next = *config_;
        next.databaseName = name;
        next.schemaName.reset();
        next.tableName.clear();
        next.column.reset();
        setConfig(next);
        persistConfig();
    }
    // Without a readable type convex is assumed, the one engine isEnvironmentCapable accepts.
    const DatabaseType type = (config_ ? databaseTypeFromRawValue(config_->databaseType) : std::nullopt).value_or(DatabaseType::convex);
    std::exception_ptr failure;
    try {
        co_await session_->switchDatabase(name);
        co_await loadSchemasAndCollections(type, std::nullopt);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        setConnectionError(describe(failure));
}

QCoro::Task<> SingleValueBlockViewModel::loadCollections(std::optional<QString> schema)
{
    const auto self = shared_from_this();
    setSelectedPickerSchema(schema);
    setSchemaResult(std::nullopt);
    setSingleValueResult(std::nullopt);
    setSingleValueError(std::nullopt);
    if (config_) {
        // The new schema is saved at once, without a table or column, since those came from the
        // old one.
        SingleValueBlockConfig next = *config_;
        next.schemaName = schema;
        next.tableName.clear();
        next.column.reset();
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

void SingleValueBlockViewModel::confirmTableSelection(const QString &tableName)
{
    if (!config_)
        return;
    SingleValueBlockConfig next = *config_;
    next.schemaName = selectedPickerSchema();
    next.tableName = tableName;
    // A column of the former table may not exist in this one, so no number is fetched until
    // setColumn is called.
    next.column.reset();
    setConfig(next);
    setSchemaResult(std::nullopt);
    setSingleValueResult(std::nullopt);
    setSingleValueError(std::nullopt);
    persistConfig();
    startTask([](SingleValueBlockViewModel &self) { return self.loadSchemaForConfig(); });
}

QCoro::Task<> SingleValueBlockViewModel::loadSchemaForConfig()
{
    if (!config_ || config_->tableName.isEmpty())
        co_return;
    // Copied before the wait, since config_ may change meanwhile. confirmTableSelection runs this
    // through startTask, whose closure holds the model.
    const QString table = config_->tableName;
    const std::optional<QString> schema = config_->schemaName;
    std::exception_ptr failure;
    try {
        setSchemaResult(co_await session_->getSchema(table, schema));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        setSingleValueError(describe(failure));
}

// ---- What to show

void SingleValueBlockViewModel::setColumn(const QString &name)
{
    if (!config_)
        return;
    // config_ is edited in place, so the signal has to be sent by hand below.
    config_->column = name;
    // A numeric column starts with sum, another with count; without a known column the aggregation
    // stays as it was.
    if (schemaResult())
        if (const DatabaseSchemaInfo *column = schemaResult()->column(name))
            config_->aggregation = isNumericDataType(column->dataType) ? AggregationFunction::sum : AggregationFunction::count;
    Q_EMIT configChanged();
    persistConfig();
    triggerFetchIfReady();
}

void SingleValueBlockViewModel::setAggregation(AggregationFunction aggregation)
{
    // Without a configuration the two calls below also do nothing, as each checks config_ itself.
    if (config_) {
        config_->aggregation = aggregation;
        Q_EMIT configChanged();
    }
    persistConfig();
    triggerFetchIfReady();
}

void SingleValueBlockViewModel::setLabel(const QString &text)
{
    if (!config_)
        return;
    // An empty text removes the label. No fetch follows, as the label does not change the number.
    config_->label = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    Q_EMIT configChanged();
    persistConfig();
}

} // namespace vorn
