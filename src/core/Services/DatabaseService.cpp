/*
 * Keeps the state of the one active connection (driver box, connected database, schema, deployment
 * address, live subscriptions) and forwards catalog, data and subscription calls to the driver. A
 * method that waits on the box holds its own shared pointer to it, so a disconnect meanwhile
 * cannot destroy the driver under the call. session_ is raised by connecting and disconnecting,
 * which lets a suspended connect notice that it was overtaken. Document writes and editor queries
 * also pass through the query history and analytics, and schema changes empty the query cache.
 * State is changed through the setters, which emit the matching signals.
 */
#include "Services/DatabaseService.h"

#include "Concurrency/Executor.h"
#include "Drivers/Convex/ConvexFilterPayload.h"
#include "Drivers/MySQL/MySQLDriver.h"
#include "Drivers/PostgreSQL/PostgreSQLDriver.h"
#include "Drivers/SQLite/SQLiteDriver.h"
#include "Models/Connection.h"
#include "Platform/NotificationCenter.h"
#include "Protocols/DatabaseDriverBox.h"
#include "Protocols/DatabaseDriverFactory.h"
#include "Services/AnalyticsService.h"
#include "Services/ErrorDescription.h"
#include "Services/SchemaModificationService.h"
#include "Utilities/NotificationNames.h"
#include "Utilities/SQLIdentifier.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <algorithm>

namespace vorn {

namespace {

const QString noActiveConnection = QStringLiteral("No active database connection");
const QString noActiveDriver = QStringLiteral("No active database driver");

// Supabase is hosted PostgreSQL, so both follow the same rule for deferring the choice of a
// database.
bool isPostgresEngine(DatabaseType type)
{
    return type == DatabaseType::postgres || type == DatabaseType::supabase;
}

bool presentAndNotEmpty(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

// A PostgreSQL URI cut into "scheme://authority", the path, and "?query#fragment".
struct PostgresURI {
    QString head;
    QString path;
    QString tail;
};

std::optional<PostgresURI> splitPostgresURI(const QString &uri)
{
    if (!uri.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
        && !uri.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive))
        return std::nullopt;
    // The prefix check above ensures that "://" is found; 3 is its length.
    const qsizetype authority = uri.indexOf(QLatin1String("://")) + 3;
    qsizetype pathStart = authority;
    while (pathStart < uri.size() && uri[pathStart] != u'/' && uri[pathStart] != u'?' && uri[pathStart] != u'#')
        ++pathStart;
    qsizetype tailStart = pathStart;
    while (tailStart < uri.size() && uri[tailStart] != u'?' && uri[tailStart] != u'#')
        ++tailStart;
    return PostgresURI{uri.left(pathStart), uri.mid(pathStart, tailStart - pathStart), uri.mid(tailStart)};
}

// Whether a PostgreSQL URI or key-value string chooses a database itself: a URI path beyond
// "/", a "dbname" query parameter, or a dbname keyword.
bool namesDatabase(const QString &uri)
{
    if (const auto parts = splitPostgresURI(uri)) {
        // A path of just "/" has size 1 and names nothing; "/shop" does.
        if (parts->path.size() > 1)
            return true;
        // One character after "=" is required, so "?dbname=&a=1" does not count as a choice.
        static const QRegularExpression dbnameParameter(QStringLiteral("[?&]dbname=[^&#]"));
        return dbnameParameter.match(parts->tail).hasMatch();
    }
    // The keyword must stand at the start or after white space, so "mydbname=x" is not taken for
    // it. Spaces around "=" and a quoted value are accepted, as in "dbname = 'my db'", while an
    // empty value such as dbname='' does not match.
    static const QRegularExpression dbnameKeyword(QStringLiteral("(?:^|\\s)dbname\\s*=\\s*(?:'(?:[^'\\\\]|\\\\.)+'|[^\\s'])"));
    return dbnameKeyword.match(uri).hasMatch();
}

// True only when nothing says which PostgreSQL database to open: no target, no default on the
// saved connection and none in the URI. An empty target or default counts as none.
// setActiveConnection then connects to a stand-by database and reports no connected one until the
// user picks.
bool shouldDeferDatabaseSelection(const Connection &connection, const QString &uri,
                                  const std::optional<QString> &targetDatabaseName)
{
    return !presentAndNotEmpty(targetDatabaseName) && isPostgresEngine(connection.databaseType())
        && !presentAndNotEmpty(connection.defaultDatabase()) && !namesDatabase(uri);
}

// Puts the maintenance database "postgres" into the URI's path, keeping its query part. A
// key-value string is left as it is: the server's default database serves until one is chosen.
QString appendingPostgresDatabase(const QString &uri)
{
    if (const auto parts = splitPostgresURI(uri))
        return parts->head + QStringLiteral("/postgres") + parts->tail;
    return uri;
}

QString connectionUriForInitialConnect(const Connection &connection, const QString &uri,
                                       const std::optional<QString> &targetDatabaseName, bool requiresDatabaseSelection)
{
    // Convex takes its target within the connection text: target "dev" appends "#target=dev". For
    // the other engines a target is not added here; setActiveConnection switches to it once
    // connected.
    if (connection.databaseType() == DatabaseType::convex && targetDatabaseName)
        return uri + QStringLiteral("#target=") + *targetDatabaseName;
    if (requiresDatabaseSelection)
        return appendingPostgresDatabase(uri);
    return uri;
}

// Converts the whole map before anything is sent. The first field that has no driver value throws
// with its name, so a document is never written with a field missing.
DatabaseValue::Object makeDriverDocument(const QVariantMap &document)
{
    DatabaseValue::Object converted;
    converted.reserve(document.size());
    for (auto it = document.cbegin(); it != document.cend(); ++it) {
        auto value = DatabaseValue::fromUntyped(it.value());
        if (!value)
            throw DatabaseError::operationFailed(QStringLiteral("Unsupported value for field '") + it.key() + u'\'');
        converted.insert(it.key(), std::move(*value));
    }
    return converted;
}

// History texts open in query tabs, so they follow the engine's quoting: identifiers in double
// quotes (backticks on MySQL) with the quote doubled, literals in single quotes with the quote
// doubled (and the backslash, which MySQL treats as an escape).
QString quoteLiteral(DatabaseType engine, QString text)
{
    // MySQL needs both characters doubled: it's a\b becomes 'it''s a\\b'. On the other engines the
    // backslash is left alone, since doubling it there would change the text.
    if (engine == DatabaseType::mysql)
        text.replace(u'\\', QLatin1String("\\\\"));
    return u'\'' + text.replace(u'\'', QLatin1String("''")) + u'\'';
}

QString historyTarget(DatabaseType engine, const QString &table, const std::optional<QString> &schema)
{
    if (schema)
        return quotedIdentifier(*schema, engine) + u'.' + quotedIdentifier(table, engine);
    return quotedIdentifier(table, engine);
}

// A scalar identifier gives one condition on its column. An object identifier holds the key
// columns by name, and columnName is then not used. Values are written as quoted literals whatever
// their type.
QString historyWhere(DatabaseType engine, const DatabaseRecordID &id)
{
    if (id.value.kind() != DatabaseValue::Kind::Object)
        return QStringLiteral(" WHERE ") + quotedIdentifier(id.columnName, engine) + QStringLiteral(" = ")
            + quoteLiteral(engine, id.value.description());
    // A whole key: one condition per key column, in name order.
    QStringList columns = id.value.asObject().keys();
    // Sorted so that the same key gives the same history text each time: columns b and a come out
    // as "a" = ... AND "b" = ....
    std::sort(columns.begin(), columns.end());
    QStringList terms;
    for (const QString &column : std::as_const(columns))
        terms.append(quotedIdentifier(column, engine) + QStringLiteral(" = ")
                     + quoteLiteral(engine, id.value.asObject().value(column).description()));
    return QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
}

// A summary, not a runnable statement: it names the fields and leaves their values out. Table
// users with name and email gives "INSERT INTO users - name, email".
QString createHistoryText(const QString &table, const QStringList &fields)
{
    return QStringLiteral("INSERT INTO ") + table + QStringLiteral(" - ") + fields.join(QStringLiteral(", "));
}

// `order` gives the fields in the caller's map order; `values` their converted values.
QString updateHistoryText(DatabaseType engine, const QString &table, const std::optional<QString> &schema,
                          const QStringList &order, const DatabaseValue::Object &values, const DatabaseRecordID &id)
{
    // Each name in order must also be a key of values; updateDocument ensures this by taking both
    // from the same map.
    QStringList assignments;
    assignments.reserve(order.size());
    for (const auto &field : order) {
        const DatabaseValue &value = values[field];
        // A null is written as the bare keyword, because a quoted 'NULL' would read as a
        // four-letter text.
        assignments.push_back(quotedIdentifier(field, engine) + QStringLiteral(" = ")
                              + (value.isNull() ? QStringLiteral("NULL") : quoteLiteral(engine, value.description())));
    }
    return QStringLiteral("UPDATE ") + historyTarget(engine, table, schema) + QStringLiteral(" SET ")
        + assignments.join(QStringLiteral(", ")) + historyWhere(engine, id);
}

QString deleteHistoryText(DatabaseType engine, const QString &table, const std::optional<QString> &schema,
                          const DatabaseRecordID &id)
{
    return QStringLiteral("DELETE FROM ") + historyTarget(engine, table, schema) + historyWhere(engine, id);
}

// The update text before conversion, for a failed conversion: values as their untyped text.
QString unconvertedUpdateHistoryText(DatabaseType engine, const QString &table, const std::optional<QString> &schema,
                                     const QVariantMap &data, const DatabaseRecordID &id)
{
    QStringList assignments;
    for (auto it = data.cbegin(); it != data.cend(); ++it) {
        // An invalid variant and a typed null both stand for SQL NULL here.
        const bool isNull = !it.value().isValid() || it.value().isNull();
        assignments.push_back(quotedIdentifier(it.key(), engine) + QStringLiteral(" = ")
                              + (isNull ? QStringLiteral("NULL") : quoteLiteral(engine, it.value().toString())));
    }
    return QStringLiteral("UPDATE ") + historyTarget(engine, table, schema) + QStringLiteral(" SET ")
        + assignments.join(QStringLiteral(", ")) + historyWhere(engine, id);
}

// Ends a connect that lost its session. The caller closes its own box first, because after the
// throw nobody else holds that driver to close it.
[[noreturn]] void supersededConnect()
{
    throw DatabaseError::connectionFailed(QStringLiteral("The connection was closed while it was being opened"));
}

} // namespace

DatabaseService::DatabaseService() : DatabaseService(Dependencies{}) {}

// Each dependency left empty gets the process-wide one, so the rest of the class can use them
// without checking.
DatabaseService::DatabaseService(Dependencies dependencies) : dependencies_(std::move(dependencies))
{
    if (!dependencies_.analytics)
        dependencies_.analytics = AnalyticsService::shared();
    if (!dependencies_.makeDriver)
        dependencies_.makeDriver = &DatabaseDriverFactory::createDriver;
    if (!dependencies_.notificationCenter)
        dependencies_.notificationCenter = &NotificationCenter::shared();
}

// The detached subscription tasks hold their own driver box and callbacks and would otherwise run
// on after the service. Nothing is waited for here and no signal is sent.
DatabaseService::~DatabaseService()
{
    for (const auto &task : std::as_const(activeSubscriptionTasks_))
        task.cancel();
}

// State.

void DatabaseService::setActiveConnectionField(std::shared_ptr<Connection> connection)
{
    // Compares pointers, not contents: another Connection object for the same saved connection
    // counts as a change.
    if (activeConnection_ == connection)
        return;
    activeConnection_ = std::move(connection);
    Q_EMIT activeConnectionChanged();
}

// Signals on every call, even when the box stays the same, so disconnect checks for a box before
// clearing it.
void DatabaseService::setActiveDriverBox(std::shared_ptr<DatabaseDriverBox> box)
{
    activeDriverBox_ = std::move(box);
    Q_EMIT activeDriverBoxChanged();
}

// Also signals on every call. A null database while a driver box is present means that one is
// still to be chosen.
void DatabaseService::setConnectedDatabase(DatabaseHandle database)
{
    connectedDatabase_ = std::move(database);
    Q_EMIT connectedDatabaseChanged();
}

void DatabaseService::setCurrentDeploymentURL(std::optional<QString> url)
{
    // An unchanged address stays silent, so the repeated reads after a switch, reconnect or
    // refresh cause no needless updates.
    if (currentDeploymentURL_ == url)
        return;
    currentDeploymentURL_ = std::move(url);
    Q_EMIT currentDeploymentURLChanged();
}

// Held weakly: the history belongs to someone else, and once it is gone recordQueryHistory simply
// records nothing.
void DatabaseService::setQueryHistoryService(const std::shared_ptr<QueryHistoryService> &service)
{
    queryHistoryService_ = service;
    Q_EMIT queryHistoryServiceChanged();
}

// The one place where the subscription maps are replaced. Callers pass edited copies instead of
// changing the members, because the old contents are needed to tell what changed. A new task under
// an existing key does not count as a change of tasks.
void DatabaseService::setSubscriptionMaps(QHash<QString, TaskHandle> tasks, QHash<QString, QString> names)
{
    // Handles have no equality; the maps change by adding and removing tabs.
    auto oldKeys = activeSubscriptionTasks_.keys();
    auto newKeys = tasks.keys();
    // Hash order can differ between two maps with the same keys, so the key lists are sorted
    // before they are compared.
    std::sort(oldKeys.begin(), oldKeys.end());
    std::sort(newKeys.begin(), newKeys.end());
    const bool tasksChanged = oldKeys != newKeys;
    const bool namesChanged = names != subscriptionTableNames_;
    // Both maps are in place before either signal goes out, so a slot that reads one after hearing
    // of the other sees a matching pair.
    activeSubscriptionTasks_ = std::move(tasks);
    subscriptionTableNames_ = std::move(names);
    if (tasksChanged)
        Q_EMIT activeSubscriptionTasksChanged();
    if (namesChanged)
        Q_EMIT subscriptionTableNamesChanged();
}

void DatabaseService::clearCache()
{
    queryCache_.clear();
    Q_EMIT queryCacheChanged();
}

// Keys are matched by their beginning, so clearing "order" also drops entries whose keys begin
// with "orders".
void DatabaseService::clearDocumentCache(const QString &table)
{
    // The loop runs over a copy of the keys, since removing from the hash would upset an iteration
    // over it. The signal is sent once for each entry removed.
    const auto keys = queryCache_.keys();
    for (const auto &key : keys) {
        if (key.startsWith(table)) {
            queryCache_.remove(key);
            Q_EMIT queryCacheChanged();
        }
    }
}

void DatabaseService::postConnectedDatabaseChanged()
{
    dependencies_.notificationCenter->post(NotificationNames::connectedDatabaseChanged, this);
}

// For operations that need the engine type as well as the driver. Both are checked and copied
// together, so a caller keeps a matching pair even if the active connection changes during its
// wait.
std::pair<std::shared_ptr<DatabaseDriverBox>, std::shared_ptr<Connection>> DatabaseService::requireConnection() const
{
    if (!activeDriverBox_ || !activeConnection_)
        throw DatabaseError::operationFailed(noActiveConnection);
    return {activeDriverBox_, activeConnection_};
}

// The caller picks the message, since some operations speak of a missing driver, others of a
// missing connection and getFunctionDefinition of the engine it needs. Throws before any work is
// started.
std::shared_ptr<DatabaseDriverBox> DatabaseService::requireBox(const QString &message) const
{
    if (!activeDriverBox_)
        throw DatabaseError::operationFailed(message);
    return activeDriverBox_;
}

std::shared_ptr<DatabaseDriverBox> DatabaseService::makeBox(DatabaseType databaseType) const
{
    return std::make_shared<DatabaseDriverBox>(dependencies_.makeDriver(databaseType));
}

std::optional<QString> DatabaseService::connectedDatabaseName() const
{
    if (connectedDatabase_)
        return connectedDatabase_->name();
    return std::nullopt;
}

// Lifecycle.

QCoro::Task<> DatabaseService::setActiveConnection(std::shared_ptr<Connection> connection,
                                                   std::optional<QString> targetDatabase)
{
    // A strong reference that keeps the service alive across the waits, as the caller may let go
    // of it while the coroutine is suspended. It is null when no shared pointer owns the service.
    // The other operations that touch members after a wait do the same, and helpers such as
    // recordedWrite rely on their caller's reference.
    const auto self = weak_from_this().lock();
    // Taken before the teardown, so connecting again without a target returns to this database.
    std::optional<QString> target = targetDatabase;
    if (!target && connectedDatabase_)
        target = connectedDatabase_->name();

    if (activeDriverBox_ || activeConnection_ || connectedDatabase_)
        co_await disconnect();

    const DatabaseType engine = connection->databaseType();
    auto box = makeBox(engine);
    // Taken after the teardown, because disconnect raises the counter too. From 4, the teardown
    // makes 5 and this connect owns 6; a disconnect during a wait below makes 7, and the
    // comparison then tells that this connect was overtaken. Taken earlier, every reconnect would
    // find itself superseded.
    const quint64 session = ++session_;
    setActiveConnectionField(connection);
    // Published before the driver connects, so that a disconnect arriving during the wait finds
    // the box and can close it.
    setActiveDriverBox(box);

    const QString uri = connection->connectionUri();
    const bool deferred = shouldDeferDatabaseSelection(*connection, uri, target);
    DatabaseHandle handle = co_await box->connect(connectionUriForInitialConnect(*connection, uri, target, deferred));
    // A disconnect or another connect began while the driver connected: this driver is nobody's
    // any more, so it must not stay open nor touch the state.
    if (session_ != session) {
        co_await box->disconnect();
        supersededConnect();
    }

    // When the choice was deferred, the handle names only the database used to get in. Leaving it
    // out keeps the interface from showing that one as chosen.
    setConnectedDatabase(deferred ? DatabaseHandle() : std::move(handle));
    auto deploymentURL = co_await box->getCurrentDeploymentUrl();
    // Checked again because the wait for the deployment address gave others another chance to run.
    if (session_ != session) {
        co_await box->disconnect();
        supersededConnect();
    }
    setCurrentDeploymentURL(std::move(deploymentURL));

    // Switches only if the driver landed elsewhere: with target "sales", a connect that returned
    // "sales" needs nothing more, while one that returned another database or none does. Convex is
    // left out because its target already went in with the connection text.
    if (engine != DatabaseType::convex && presentAndNotEmpty(target)
        && (!connectedDatabase_ || connectedDatabase_->name() != *target)) {
        co_await box->switchDatabase(*target);
        std::optional<DatabaseHandle> current;
        // MongoDB supplies its own database handle after the switch, whereas a handle carrying
        // just the name serves for the other engines.
        if (engine == DatabaseType::mongodb)
            current = co_await box->getCurrentDatabaseWrapper();
        // Stands after both waits and before the first change of state, so an overtaken connect
        // cannot write its database over the newer connection's.
        if (session_ != session) {
            co_await box->disconnect();
            supersededConnect();
        }
        // If MongoDB gives no handle, the one stored after connecting stays in place.
        if (engine != DatabaseType::mongodb)
            setConnectedDatabase(std::make_shared<PlainDatabaseWrapper>(*target));
        else if (current && *current)
            setConnectedDatabase(*current);
    }

    // Posted once, when database and deployment address have both settled. A failed or overtaken
    // connect leaves by exception before this and posts nothing.
    postConnectedDatabaseChanged();
}

// The driver switches first and the state follows, so a failed switch leaves the shown database as
// it was. database must not be null, as its name is read at once.
QCoro::Task<> DatabaseService::switchActiveDatabase(DatabaseHandle database)
{
    const auto self = weak_from_this().lock();
    auto box = requireBox(noActiveDriver);
    co_await box->switchDatabase(database->name());
    // Read after the switch, because the address can depend on the database chosen.
    auto deploymentURL = co_await box->getCurrentDeploymentUrl();
    // The connection was closed or replaced during the waits; its result must not overwrite the
    // newer state, so it ends without a signal or notification.
    if (activeDriverBox_ != box)
        co_return;
    setConnectedDatabase(std::move(database));
    setCurrentDeploymentURL(std::move(deploymentURL));
    postConnectedDatabaseChanged();
}

void DatabaseService::setCurrentSchema(const QString &schema)
{
    // An unset schema differs from any text, so the first choice after connecting is announced.
    if (currentSchema_ == schema)
        return;
    currentSchema_ = schema;
    Q_EMIT currentSchemaChanged();
    // Observers of the connected database are told of a schema change by the same notification.
    postConnectedDatabaseChanged();
}

// Safe to call with nothing open: each step then finds nothing to do, apart from the session count
// and the signal for the emptied cache. The fields are cleared only after the driver has closed.
QCoro::Task<> DatabaseService::disconnect()
{
    const auto self = weak_from_this().lock();
    // Raised before the first wait, so that a connect suspended in setActiveConnection sees the
    // change as soon as it resumes and closes its own driver.
    ++session_;
    // Must come while the box is still set, because the subscription caches are cleared through
    // it.
    cancelAllSubscriptions();
    if (auto box = activeDriverBox_)
        co_await box->disconnect();
    setActiveConnectionField(nullptr);
    // The box and database setters signal without comparing, so these checks keep a disconnect
    // with nothing open quiet.
    if (activeDriverBox_)
        setActiveDriverBox(nullptr);
    if (connectedDatabase_)
        setConnectedDatabase(nullptr);
    if (currentSchema_) {
        currentSchema_.reset();
        Q_EMIT currentSchemaChanged();
    }
    setCurrentDeploymentURL(std::nullopt);
    clearCache();
}

// Does not wait: the tasks are told to stop, and the driver's caches are cleared in detached
// coroutines. Each of those holds the box and its own copy of the table name, so emptying the maps
// below, or dropping the box, does not affect them.
void DatabaseService::cancelAllSubscriptions()
{
    for (const auto &task : std::as_const(activeSubscriptionTasks_))
        task.cancel();
    if (auto box = activeDriverBox_) {
        for (const auto &table : std::as_const(subscriptionTableNames_)) {
            detach([box, table]() -> QCoro::Task<> { co_await box->clearSubscriptionCache(table); });
        }
    }
    setSubscriptionMaps({}, {});
}

// Works on the same box and leaves session_, the connected database and the schema as they are.
// Only the deployment address is read again, and it is stored only if this box is still the active
// one.
QCoro::Task<> DatabaseService::reconnect()
{
    const auto self = weak_from_this().lock();
    auto box = requireBox(noActiveDriver);
    co_await box->reconnect();
    auto deploymentURL = co_await box->getCurrentDeploymentUrl();
    if (activeDriverBox_ == box)
        setCurrentDeploymentURL(std::move(deploymentURL));
}

// Tries a URI on a driver of its own, so the active connection is not touched. The outcome is the
// return value: nothing for success, otherwise the error. Exceptions of other types are turned
// into a connection failure with their text.
QCoro::Task<std::optional<DatabaseError>> DatabaseService::testConnection(DatabaseType databaseType, QString uri)
{
    std::optional<DatabaseError> failure;
    try {
        // Dropped afterwards without disconnect: ping leaves nothing open.
        std::shared_ptr<DatabaseDriver> driver = dependencies_.makeDriver(databaseType);
        co_await driver->ping(std::move(uri));
    } catch (const DatabaseError &error) {
        failure = error;
    } catch (...) {
        failure = DatabaseError::connectionFailed(localizedDescription(std::current_exception()));
    }
    co_return failure;
}

// Having no connection is an ordinary answer here, not an error, unlike in the operations that go
// through requireBox.
QCoro::Task<std::optional<BuildInfo>> DatabaseService::getBuildInfo()
{
    auto box = activeDriverBox_;
    if (!box)
        co_return std::nullopt;
    co_return co_await box->getBuildInfo();
}

// The new service is given the box active at this moment, so callers should ask again after
// connecting elsewhere. Null without a connection.
std::shared_ptr<SchemaModificationService> DatabaseService::makeSchemaModificationService() const
{
    if (!activeDriverBox_)
        return nullptr;
    return std::make_shared<SchemaModificationService>(activeDriverBox_);
}

// Catalog and structure.

QCoro::Task<QList<DatabaseHandle>> DatabaseService::listDatabases()
{
    auto box = requireBox(noActiveConnection);
    co_return co_await box->listDatabases();
}

QCoro::Task<QList<DatabaseHandle>> DatabaseService::getDatabaseMetadata()
{
    // Gives an empty list when nothing is connected, where listDatabases throws.
    auto box = activeDriverBox_;
    if (!box)
        co_return QList<DatabaseHandle>{};
    co_return co_await box->getDatabaseMetadata();
}

QCoro::Task<QList<CollectionHandle>> DatabaseService::listCollections(std::optional<QString> schema)
{
    auto box = requireBox(noActiveConnection);
    co_return co_await box->listCollections(std::move(schema));
}

QCoro::Task<QList<InformationSchema>> DatabaseService::getInformationSchema()
{
    auto box = requireBox(noActiveConnection);
    co_return co_await box->getInformationSchema();
}

QCoro::Task<std::optional<DatabaseSchemaResult>> DatabaseService::getSchema(QString table,
                                                                            std::optional<QString> databaseSchema,
                                                                            bool forceFetch)
{
    auto box = requireBox(noActiveConnection);
    // The cache is cleared before the read, so that the read cannot be answered from it. The names
    // are copied to this call and moved only into the last one.
    if (forceFetch)
        co_await box->clearSchemaCache(table, databaseSchema);
    co_return co_await box->getSchema(std::move(table), std::move(databaseSchema));
}

QCoro::Task<QList<std::optional<DatabaseSchemaResult>>> DatabaseService::getSchemas(QStringList tables,
                                                                                  std::optional<QString> databaseSchema)
{
    auto box = requireBox(noActiveConnection);
    co_return co_await box->getSchemas(std::move(tables), std::move(databaseSchema));
}

QCoro::Task<QList<DatabaseIndexInfo>> DatabaseService::getIndexes(QString table, std::optional<QString> databaseSchema,
                                                                  bool forceFetch)
{
    auto box = requireBox(noActiveConnection);
    // Indexes are refreshed by clearing the schema cache of the table, the same call that
    // getSchema makes.
    if (forceFetch)
        co_await box->clearSchemaCache(table, databaseSchema);
    co_return co_await box->getIndexes(std::move(table), std::move(databaseSchema));
}

QCoro::Task<TableKey> DatabaseService::getTableKey(QString table, std::optional<QString> databaseSchema)
{
    auto box = requireBox(noActiveConnection);
    co_return co_await box->getTableKey(std::move(table), std::move(databaseSchema));
}

QCoro::Task<QueryResult> DatabaseService::findDocuments(QString table, std::optional<QString> databaseSchema,
                                                        QString filter, qint64 skip, qint64 limit,
                                                        std::optional<QString> sortBy, std::optional<bool> ascending,
                                                        CancellationToken cancellation)
{
    // The box and the connection are taken together, since the engine decides below which parts of
    // the request are sent.
    auto required = requireConnection();
    const auto box = std::move(required.first);
    const auto connection = std::move(required.second);
    FindDocumentsRequest request{.collection = std::move(table),
                                 .databaseSchema = std::move(databaseSchema),
                                 .filter = {{QStringLiteral("rawQuery"), DatabaseValue::ofString(std::move(filter))}},
                                 .skip = skip,
                                 .limit = limit,
                                 .sortBy = std::move(sortBy),
                                 .ascending = ascending,
                                 .cancellation = std::move(cancellation)};
    // Requests to MongoDB go out without a sort column or direction, whatever the caller passed.
    if (connection->databaseType() == DatabaseType::mongodb) {
        request.sortBy.reset();
        request.ascending.reset();
    }
    co_return co_await box->findDocuments(std::move(request));
}

QString DatabaseService::generateFilterQuery(const QList<FilterCondition> &conditions, const QString &tableName,
                                             const std::optional<QString> &databaseSchema) const
{
    // No connection gives an empty text, the same answer as for an engine without a text filter,
    // so the caller need not ask first.
    if (!activeConnection_)
        return {};
    // Every engine has its own case and there is no default, which lets the compiler point here
    // when an engine is added.
    switch (activeConnection_->databaseType()) {
    case DatabaseType::postgres:
    case DatabaseType::supabase:
        return PostgreSQLDriver::generateFilterQuery(conditions, tableName, databaseSchema);
    case DatabaseType::sqlite:
        return SQLiteDriver::generateFilterQuery(conditions, tableName);
    // No text is generated for MongoDB from these conditions.
    case DatabaseType::mongodb:
        return {};
    case DatabaseType::convex: {
        // Sorted keys, slashes unescaped, UTF-8; no payload gives the empty text.
        const auto payload = generateFilterPayload(conditions);
        return payload ? QString::fromStdString(payload->dump()) : QString();
    }
    case DatabaseType::mysql:
        return MySQLDriver::generateFilterQuery(conditions, tableName);
    }
    return {};
}

QCoro::Task<QString> DatabaseService::getFunctionDefinition(QString oid)
{
    static const QString onlyPostgres = QStringLiteral("Function definitions are only available for PostgreSQL connections");
    // The same message serves for a missing driver and for a driver that returns no definition, so
    // the user reads one explanation in both cases.
    auto box = requireBox(onlyPostgres);
    auto definition = co_await box->getFunctionDefinition(std::move(oid));
    if (!definition)
        throw DatabaseError::operationFailed(onlyPostgres);
    co_return *definition;
}

QCoro::Task<> DatabaseService::dropFunction(QString oid)
{
    static const QString onlyPostgres = QStringLiteral("Dropping functions is only available for PostgreSQL connections");
    const auto self = weak_from_this().lock();
    auto box = requireBox(noActiveConnection);
    // False means that the driver cannot drop functions. A failure of the drop itself arrives as
    // an exception, and in both cases the cache is kept.
    if (!co_await box->dropFunction(std::move(oid)))
        throw DatabaseError::operationFailed(onlyPostgres);
    clearCache();
}

QCoro::Task<std::optional<QString>> DatabaseService::buildUpdatedConvexEmbeddedToken()
{
    auto box = activeDriverBox_;
    if (!box)
        co_return std::nullopt;
    co_return co_await box->buildUpdatedConvexEmbeddedToken();
}

QCoro::Task<QList<DatabaseHandle>> DatabaseService::refreshConvexDeployments()
{
    const auto self = weak_from_this().lock();
    auto box = requireBox(noActiveConnection);
    auto deployments = co_await box->refreshConvexDeployments();
    auto deploymentURL = co_await box->getCurrentDeploymentUrl();
    // The list is returned in any case, but the address is stored only if the connection it
    // belongs to is still active.
    if (activeDriverBox_ == box)
        setCurrentDeploymentURL(std::move(deploymentURL));
    co_return deployments;
}

QCoro::Task<> DatabaseService::createDatabase(QString name, CreateDatabaseOptions options)
{
    const auto self = weak_from_this().lock();
    auto required = requireConnection();
    const auto box = std::move(required.first);
    const auto connection = std::move(required.second);
    co_await box->createDatabase(std::move(name), std::move(options));
    // Reached only when the driver succeeded; after a failed creation the cache stays. The whole
    // cache goes, as it does for the other schema changes below.
    clearCache();
    // The event holds the connection itself, so it reports the engine the database was made on
    // even if another has become active by the time it runs.
    reportAnalytics([connection](AnalyticsService &analytics) { analytics.trackDatabaseCreated(connection->databaseType()); });
}

QCoro::Task<> DatabaseService::createSchema(QString name, CreateSchemaOptions options)
{
    const auto self = weak_from_this().lock();
    auto box = requireBox(noActiveConnection);
    co_await box->createSchema(std::move(name), std::move(options));
    clearCache();
}

QCoro::Task<> DatabaseService::createCollection(QString name)
{
    const auto self = weak_from_this().lock();
    auto box = requireBox(noActiveConnection);
    co_await box->createCollection(std::move(name));
    clearCache();
}

QCoro::Task<> DatabaseService::renameCollection(std::optional<QString> databaseSchema, QString from, QString to)
{
    const auto self = weak_from_this().lock();
    auto box = requireBox(noActiveConnection);
    // The cache is emptied after the rename, not before, so that results fetched under the old
    // name during the wait are dropped as well.
    co_await box->renameCollection(std::move(databaseSchema), std::move(from), std::move(to));
    clearCache();
}

QCoro::Task<> DatabaseService::deleteCollection(QString name, std::optional<QString> databaseSchema)
{
    const auto self = weak_from_this().lock();
    auto box = requireBox(noActiveConnection);
    co_await box->deleteCollection(std::move(name), std::move(databaseSchema));
    clearCache();
}

// Data.

void DatabaseService::recordQueryHistory(QueryHistoryService::Record record)
{
    // Handed over at once: the history's own thread does the work, the caller waits for none of it.
    if (auto service = queryHistoryService_.lock())
        service->recordQuery(record);
}

// Completes a record begun before the call and hands it on. A null failure means success;
// rowsOnSuccess is used only then, so a failed statement carries an error message and no row
// count.
void DatabaseService::recordOutcome(QueryHistoryService::Record record, qint64 elapsedMs, const std::exception_ptr &failure,
                                    qint64 rowsOnSuccess)
{
    record.executionDurationMs = elapsedMs;
    // Read when the outcome is handled: the database the statement ended on.
    record.databaseName = connectedDatabaseName();
    record.wasSuccessful = !failure;
    if (failure)
        record.errorMessage = localizedDescription(failure);
    else
        record.rowsAffected = rowsOnSuccess;
    recordQueryHistory(std::move(record));
}

// Times a single-row write, records its outcome and passes a failure on unchanged. Callers
// therefore put their analytics and cache clearing after it, where only a successful write
// arrives. write is taken by value because a coroutine lambda reads its captures from the closure
// object, which has to live until the write is done.
QCoro::Task<> DatabaseService::recordedWrite(QueryHistoryService::Record record,
                                             std::function<QCoro::Task<>(QueryHistoryService::Record &)> write)
{
    QElapsedTimer timer;
    timer.start();
    std::exception_ptr failure;
    try {
        // The callback gets the record by reference and may refine it before it fails;
        // updateDocument uses this for its text. The record lives in this coroutine's frame, so
        // the reference holds across the wait.
        co_await write(record);
    } catch (...) {
        // Kept rather than handled here, so that success and failure share the one recording step
        // before the rethrow.
        failure = std::current_exception();
    }
    // The 1 is the row count recorded for a successful write, since these calls address one
    // record.
    recordOutcome(std::move(record), timer.elapsed(), failure, 1);
    if (failure)
        std::rethrow_exception(failure);
}

// The event and the analytics object are copied into the posted closure, so it does not reach back
// through this service, which may be gone by then. Events should likewise capture values and not
// references.
void DatabaseService::reportAnalytics(std::function<void(AnalyticsService &)> event)
{
    // A turn later on the application's thread, in order: the caller resumes with its result
    // first, and building the event (its properties, the client's queue) is never part of the
    // call it reports.
    Executor::main().post([analytics = dependencies_.analytics, event = std::move(event)] {
        detach([analytics, event]() -> QCoro::Task<> {
            event(*analytics);
            co_return;
        });
    });
}

// Takes the fields as a map, so the history lists them in key order; the overload with
// DocumentFields keeps the caller's order.
QCoro::Task<> DatabaseService::createDocument(QString table, std::optional<QString> databaseSchema, QVariantMap document)
{
    const auto self = weak_from_this().lock();
    auto required = requireConnection();
    const auto box = std::move(required.first);
    const auto connection = std::move(required.second);
    QueryHistoryService::Record record{.query = createHistoryText(table, document.keys()),
                                       .queryType = QueryType::insert,
                                       .source = QuerySource::documentCreate,
                                       .databaseType = connection->databaseType(),
                                       .schemaName = databaseSchema,
                                       .tableName = table};
    co_await recordedWrite(std::move(record), [box, table, databaseSchema, document](QueryHistoryService::Record &) -> QCoro::Task<> {
        // Converted inside the recorded callback, so a field with an unsupported value appears in
        // the history as a failed insert instead of vanishing before it is recorded.
        co_await box->createDocument(table, databaseSchema, makeDriverDocument(document));
    });
    reportAnalytics([connection](AnalyticsService &analytics) { analytics.trackDocumentCreated(connection->databaseType()); });
    // Entries for the table may lack the new row, so they are dropped. The line is reached only
    // after a successful write.
    clearDocumentCache(table);
}

// For callers to whom the order of fields matters. The pairs go to the driver as they are, without
// the map conversion, and the history names them in the same order.
QCoro::Task<> DatabaseService::createDocument(QString table, std::optional<QString> databaseSchema, DocumentFields fields)
{
    const auto self = weak_from_this().lock();
    auto required = requireConnection();
    const auto box = std::move(required.first);
    const auto connection = std::move(required.second);
    QStringList names;
    names.reserve(fields.size());
    for (const auto &field : fields)
        names << field.first;
    QueryHistoryService::Record record{.query = createHistoryText(table, names),
                                       .queryType = QueryType::insert,
                                       .source = QuerySource::documentCreate,
                                       .databaseType = connection->databaseType(),
                                       .schemaName = databaseSchema,
                                       .tableName = table};
    co_await recordedWrite(std::move(record), [box, table, databaseSchema, fields](QueryHistoryService::Record &) -> QCoro::Task<> {
        co_await box->createOrderedDocument(table, databaseSchema, fields);
    });
    reportAnalytics([connection](AnalyticsService &analytics) { analytics.trackDocumentCreated(connection->databaseType()); });
    clearDocumentCache(table);
}

// The record starts without a query text, because the best text depends on whether the values can
// be converted; the callback fills it in.
QCoro::Task<> DatabaseService::updateDocument(QString table, std::optional<QString> databaseSchema, DatabaseRecordID id,
                                              QVariantMap data)
{
    const auto self = weak_from_this().lock();
    auto required = requireConnection();
    const auto box = std::move(required.first);
    const auto connection = std::move(required.second);
    const DatabaseType engine = connection->databaseType();
    QueryHistoryService::Record record{.queryType = QueryType::update,
                                       .source = QuerySource::documentUpdate,
                                       .databaseType = engine,
                                       .schemaName = databaseSchema,
                                       .tableName = table};
    co_await recordedWrite(std::move(record), [box, engine, table, databaseSchema, data, id](
                                                  QueryHistoryService::Record &entry) -> QCoro::Task<> {
        // Set before the conversion, which can throw: a failed update then still has a text in the
        // history, built from the raw values.
        entry.query = unconvertedUpdateHistoryText(engine, table, databaseSchema, data, id);
        auto converted = makeDriverDocument(data);
        // Conversion succeeded, so the text is rebuilt from the values really sent. It has to be
        // built before converted is moved into the driver call.
        entry.query = updateHistoryText(engine, table, databaseSchema, data.keys(), converted, id);
        co_await box->updateDocument(table, databaseSchema, id, std::move(converted));
    });
    reportAnalytics([connection](AnalyticsService &analytics) { analytics.trackDocumentUpdated(connection->databaseType()); });
}

QCoro::Task<> DatabaseService::deleteDocument(QString table, std::optional<QString> databaseSchema, DatabaseRecordID id)
{
    const auto self = weak_from_this().lock();
    auto required = requireConnection();
    const auto box = std::move(required.first);
    const auto connection = std::move(required.second);
    // The text is complete before the call, as a delete has only its identifier and no values to
    // convert.
    QueryHistoryService::Record record{.query = deleteHistoryText(connection->databaseType(), table, databaseSchema, id),
                                       .queryType = QueryType::delete_,
                                       .source = QuerySource::documentDelete,
                                       .databaseType = connection->databaseType(),
                                       .schemaName = databaseSchema,
                                       .tableName = table};
    co_await recordedWrite(std::move(record), [box, table, databaseSchema, id](QueryHistoryService::Record &) -> QCoro::Task<> {
        co_await box->deleteDocument(table, databaseSchema, id);
    });
    reportAnalytics([connection](AnalyticsService &analytics) { analytics.trackDocumentDeleted(connection->databaseType()); });
    clearDocumentCache(table);
}

QCoro::Task<QList<QueryResult>> DatabaseService::executeRawQuery(QString query, std::optional<QString> databaseSchema)
{
    // Not a coroutine itself: it hands back the task of the shared implementation, which takes
    // ownership of the moved arguments.
    return executeEditorQuery(std::move(query), std::move(databaseSchema), false);
}

QCoro::Task<QList<QueryResult>> DatabaseService::executeReadOnlyQuery(QString query, std::optional<QString> databaseSchema)
{
    return executeEditorQuery(std::move(query), std::move(databaseSchema), true);
}

// Shared by the plain and the read-only call, which differ only in the driver method used. Timing,
// history and analytics are the same for both, and a failure is recorded before it is thrown on to
// the caller.
QCoro::Task<QList<QueryResult>> DatabaseService::executeEditorQuery(QString query, std::optional<QString> databaseSchema, bool readOnly)
{
    const auto self = weak_from_this().lock();
    auto required = requireConnection();
    const auto box = std::move(required.first);
    const auto connection = std::move(required.second);
    // Falls back to the schema chosen in the interface. It is read once before the wait, so the
    // driver and the history use the same one even if the choice changes meanwhile.
    const std::optional<QString> schema = databaseSchema ? databaseSchema : currentSchema_;
    QElapsedTimer timer;
    timer.start();
    QueryHistoryService::Record record{.query = query,
                                       .source = QuerySource::sqlEditor,
                                       .databaseType = connection->databaseType(),
                                       .schemaName = schema};
    std::exception_ptr failure;
    QList<QueryResult> results;
    try {
        // The read-only variant also tells the driver that the text was typed by the user.
        results = readOnly ? co_await box->executeReadOnlyQuery(query, schema, QueryOrigin::typed) : co_await box->executeRawQuery(query, schema);
    } catch (...) {
        failure = std::current_exception();
    }
    // Taken before the rows are counted, so the recorded time covers the driver call alone.
    const qint64 elapsed = timer.elapsed();
    // The sum over all result sets: a text whose two statements return 3 and 2 rows is recorded
    // with 5. After a failure results is empty and the sum stays 0.
    qint64 rows = 0;
    for (const auto &result : std::as_const(results))
        rows += result.rows.size();
    recordOutcome(std::move(record), elapsed, failure, rows);
    if (failure) {
        // The category is worked out now, while the exception is at hand, and only the outcome is
        // carried into the later event. The rethrow below keeps a failed query from also being
        // reported as executed.
        reportAnalytics([connection, category = AnalyticsService::categorizeError(failure)](AnalyticsService &analytics) {
            analytics.trackQueryFailed(connection->databaseType(), category);
        });
        std::rethrow_exception(failure);
    }
    reportAnalytics([connection, type = AnalyticsService::detectQueryType(query), elapsed, rows](AnalyticsService &analytics) {
        analytics.trackQueryExecuted(connection->databaseType(), type, elapsed, rows, true);
    });
    co_return results;
}

QCoro::Task<QString> DatabaseService::buildSystemPrompt(QString table, std::optional<QString> databaseSchema)
{
    auto box = requireBox(noActiveConnection);
    co_return co_await box->buildSystemPrompt(std::move(table), std::move(databaseSchema));
}

QCoro::Task<QString> DatabaseService::buildAICommandPromptSystemPrompt(QString text)
{
    auto box = requireBox(noActiveConnection);
    co_return co_await box->buildAICommandPromptSystemPrompt(std::move(text));
}

// Live updates.

bool DatabaseService::supportsRealTime() const
{
    // The qualified name picks the free function; inside this class the plain name would find this
    // method instead. Without a connection the answer is false.
    return activeConnection_ && vorn::supportsRealTime(activeConnection_->databaseType());
}

// Starts live updates for a tab, which has at most one subscription; asking again replaces the
// earlier one. The call returns once the task is started and entered in the maps, not when the
// subscription ends. Later results and failures arrive through the callbacks.
QCoro::Task<> DatabaseService::subscribeToTableChanges(QUuid tabId, QString tableName, std::optional<QString> schema,
                                                       std::optional<QString> filter, qint64 limit,
                                                       std::optional<QString> sortBy, std::optional<bool> ascending,
                                                       std::optional<qint64> page,
                                                       std::function<void(QueryResult)> onUpdate,
                                                       std::function<void(std::exception_ptr)> onError)
{
    const auto self = weak_from_this().lock();
    auto box = requireBox(noActiveDriver);
    // cancelSubscription has to build its key in exactly this form, upper case without braces, or
    // it will not find the tab.
    const QString key = tabId.toString(QUuid::WithoutBraces).toUpper();

    if (activeSubscriptionTasks_.contains(key)) {
        // Edits a copy, since setSubscriptionMaps compares the new map with the member. The
        // removal is published on its own because putting a new task under the same key would send
        // no signal.
        auto tasks = activeSubscriptionTasks_;
        tasks.take(key).cancel();
        setSubscriptionMaps(std::move(tasks), subscriptionTableNames_);
        if (subscriptionTableNames_.contains(key)) {
            // Waited for, unlike in cancelSubscription, so that the old subscription's cached
            // state is gone before the new one starts.
            co_await box->clearSubscriptionCache(subscriptionTableNames_.value(key));
            // Read again after the wait, as other tabs may have subscribed or cancelled in the
            // meantime; an earlier copy would undo their changes.
            auto names = subscriptionTableNames_;
            names.remove(key);
            setSubscriptionMaps(activeSubscriptionTasks_, std::move(names));
        }
    }

    // One token goes both to the driver's subscription and to the detached task, so the two share
    // a single cancellation.
    CancellationToken token;
    CollectionSubscription subscription{.collectionName = tableName,
                                        .databaseSchema = std::move(schema),
                                        .filter = std::move(filter),
                                        .limit = limit,
                                        .sortBy = std::move(sortBy),
                                        .ascending = ascending,
                                        .page = page,
                                        .onUpdate = std::move(onUpdate),
                                        .onError = onError,
                                        .cancellation = token};
    auto task = detach(
        [box, subscription = std::move(subscription), onError]() mutable -> QCoro::Task<> {
            // The task owns the box and the callbacks, so it depends on neither this coroutine nor
            // the service. An exception from the subscribe call is reported through onError, which
            // may be empty and is therefore checked.
            std::exception_ptr failure;
            try {
                co_await box->subscribeToCollectionChanges(std::move(subscription));
            } catch (...) {
                failure = std::current_exception();
            }
            // Back on the main thread, where the task started.
            if (failure && onError)
                onError(failure);
        },
        token);

    // Both maps are copied here, after the last wait, and get the new entry together, so that each
    // running task has its table name for the later cache clearing.
    auto tasks = activeSubscriptionTasks_;
    tasks.insert(key, std::move(task));
    auto names = subscriptionTableNames_;
    names.insert(key, tableName);
    setSubscriptionMaps(std::move(tasks), std::move(names));
}

void DatabaseService::cancelSubscription(const QUuid &tabId)
{
    const QString key = tabId.toString(QUuid::WithoutBraces).toUpper();
    // A tab without a subscription is ignored, so closing any tab may call this.
    if (!activeSubscriptionTasks_.contains(key))
        return;
    auto tasks = activeSubscriptionTasks_;
    tasks.take(key).cancel();
    auto names = subscriptionTableNames_;
    // Clearing needs a driver; without one only the maps are updated. The clearing runs detached
    // because this method cannot wait, and its capture copies the table name before the entry is
    // removed below.
    if (names.contains(key) && activeDriverBox_) {
        detach([box = activeDriverBox_, table = names.value(key)]() -> QCoro::Task<> {
            co_await box->clearSubscriptionCache(table);
        });
    }
    names.remove(key);
    setSubscriptionMaps(std::move(tasks), std::move(names));
}

} // namespace vorn
