/*
 * Opens the SQLite store at a path and tracks the connections and failed saves that belong to it.
 * The constructor runs openOrCreate() on a connection of its own, which builds the tables in an
 * empty file or checks an existing file against the schema, then adds missing indexes. In
 * Connections, connectionsMutex_ is held shared while a connection is in use and alone while the
 * list changes or connections are closed. A separate failuresMutex_ guards the failure list, so
 * reporting a failure does not wait for database work.
 */
#include "Platform/ModelContainer.h"

#include "Platform/ModelSchema.h"
#include "Platform/StoreDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace vorn {

namespace {

// Its presence marks a file as one of these stores. It holds the schema version and the model
// names that openOrCreate() compares.
const QString metadataTable = QStringLiteral("_VornStoreMetadata");

QString columnTypeName(StoreColumnType type)
{
    switch (type) {
    case StoreColumnType::text:
        return QStringLiteral("TEXT");
    case StoreColumnType::integer:
        return QStringLiteral("INTEGER");
    case StoreColumnType::real:
        return QStringLiteral("REAL");
    }
    return {};
}

// Columns follow the order of schema.fields, which openOrCreate() later compares with the file. A
// required text field adds its quoted name and TEXT NOT NULL, an optional one leaves out NOT NULL.
// AUTOINCREMENT keeps the keys of deleted rows from being given out again.
QString createTableStatement(const ModelSchema &schema)
{
    QString sql = QStringLiteral("CREATE TABLE %1 (\"_pk\" INTEGER PRIMARY KEY AUTOINCREMENT").arg(quotedIdentifier(schema.name));
    for (const ModelField &field : schema.fields) {
        sql += QStringLiteral(", %1 %2%3")
                   .arg(quotedIdentifier(field.name), columnTypeName(field.columnType),
                        field.isOptional ? QString() : QStringLiteral(" NOT NULL"));
    }
    return sql + u')';
}

// The order matters: the joined names are stored and compared as one string, so listing the same
// models in another order makes an existing store be refused.
QStringList modelNames(const std::vector<const ModelSchema *> &models)
{
    QStringList names;
    for (const ModelSchema *schema : models)
        names << schema->name;
    return names;
}

} // namespace

ModelContainer::ModelContainer(QString path, QString schemaVersion, std::vector<const ModelSchema *> models)
    : path_(std::move(path)), schemaVersion_(std::move(schemaVersion)), models_(std::move(models))
{
    try {
        openOrCreate();
    } catch (const StoreError &error) {
        throw StoreError(QStringLiteral("Could not create ModelContainer: ") + error.description());
    }
}

QString ModelContainer::defaultStorePath()
{
    const QString overridden = qEnvironmentVariable("VORN_STORE_PATH");
    if (!overridden.isEmpty())
        return overridden;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("default.store"));
}

std::optional<QString> ModelContainer::unsavedChangesFailure() const
{
    return connections_->unsavedChangesFailure();
}

// Saves nothing itself and clears no failure; an entry stays until setSaveFailure() is called for
// its context.
void ModelContainer::retryFailedSaves()
{
    Q_EMIT changes_->saveRetryRequested();
}

// Takes the lock alone, so it waits until the locks given out by use() are released; a thread that
// still holds one would block itself here. The pointer is not owned and must be removed before the
// database is destroyed, as closeAll() calls through it.
void ModelContainer::Connections::add(StoreDatabase *database)
{
    const std::unique_lock lock(connectionsMutex_);
    connections_.push_back(database);
}

void ModelContainer::Connections::remove(StoreDatabase *database)
{
    const std::unique_lock lock(connectionsMutex_);
    std::erase(connections_, database);
}

// The caller keeps the returned lock for as long as it uses its connection, which holds off
// closeAll().
std::shared_lock<std::shared_mutex> ModelContainer::Connections::use()
{
    std::shared_lock lock(connectionsMutex_);
    if (!holdsRefusedIndex())
        return lock;
    // A shared lock cannot be turned into an exclusive one, so it is released first. Another
    // thread may close the connections in that gap, hence the second question under the exclusive
    // lock.
    lock.unlock();
    {
        const std::unique_lock exclusive(connectionsMutex_);
        if (holdsRefusedIndex())
            closeAll();
    }
    lock.lock();
    return lock;
}

// Needs connectionsMutex_ held, shared or alone. False when no registered connection may write the
// index.
bool ModelContainer::Connections::holdsRefusedIndex() const
{
    // One file for all of them: asked once.
    const auto mapped = std::find_if(connections_.begin(), connections_.end(),
                                     [](const StoreDatabase *database) { return database->mayWriteIndex(); });
    return mapped != connections_.end() && (*mapped)->indexRefusesWrites();
}

// Closes the registered connections but keeps them in the list; nothing is opened here.
void ModelContainer::Connections::reopen()
{
    const std::unique_lock lock(connectionsMutex_);
    closeAll();
}

// Takes no lock itself: the callers already hold connectionsMutex_ alone, and it cannot be locked
// twice by one thread.
void ModelContainer::Connections::closeAll()
{
    // No context is amid a use of its connection while the lock is held alone.
    for (StoreDatabase *database : connections_)
        database->close();
}

void ModelContainer::Connections::setSaveFailure(const ModelContext *context, const std::optional<QString> &failure)
{
    const std::lock_guard lock(failuresMutex_);
    // Dropping the old entry first keeps one per context, with the newest failure last. If A, B
    // and A again fail, the list is B, A; once A saves, B's failure is the one reported. The
    // context serves as a key and is not dereferenced.
    std::erase_if(failures_, [context](const auto &entry) { return entry.first == context; });
    if (failure)
        failures_.emplace_back(context, *failure);
}

std::optional<QString> ModelContainer::Connections::unsavedChangesFailure() const
{
    const std::lock_guard lock(failuresMutex_);
    if (failures_.empty())
        return std::nullopt;
    return failures_.back().second;
}

void ModelContainer::openOrCreate()
{
    // SQLite can create the file but not its folder. mkpath also succeeds when the folder is
    // already there.
    const QString folder = QFileInfo(path_).absolutePath();
    if (!QDir().mkpath(folder))
        throw StoreError(QStringLiteral("Cannot create the folder %1").arg(folder));

    StoreDatabase database(path_, true);
    // Reading the catalog is the first access to the file: a foreign file fails here ("file is
    // not a database") before anything is written.
    QStringList tables;
    {
        auto statement = database.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
        while (statement.step())
            tables << statement.columnText(0);
    }
    // SQLite adds this table itself for AUTOINCREMENT, so it says nothing about whether the file
    // holds a store.
    tables.removeAll(QStringLiteral("sqlite_sequence"));

    if (tables.isEmpty()) {
        // Metadata and tables go in as one transaction, so a start cut off midway leaves no tables
        // and the next one creates them afresh, rather than finding half a store.
        database.execute(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            database.execute(QStringLiteral("CREATE TABLE %1 (\"key\" TEXT PRIMARY KEY, \"value\" TEXT NOT NULL)")
                                 .arg(quotedIdentifier(metadataTable)));
            const QString insert = QStringLiteral("INSERT INTO %1 (\"key\", \"value\") VALUES (?1, ?2)").arg(quotedIdentifier(metadataTable));
            for (const auto &[key, value] : {std::pair{QStringLiteral("schemaVersion"), schemaVersion_},
                                             std::pair{QStringLiteral("models"), modelNames(models_).join(u',')}}) {
                auto statement = database.prepare(insert);
                statement.bind(1, key);
                statement.bind(2, value);
                statement.step();
            }
            for (const ModelSchema *schema : models_)
                database.execute(createTableStatement(*schema));
            database.execute(QStringLiteral("COMMIT"));
        } catch (...) {
            database.execute(QStringLiteral("ROLLBACK"));
            throw;
        }
    } else {
        {
            // A sound file gives the single row "ok", so the first row is enough. This check is
            // quicker than integrity_check because it does not compare index contents with the
            // tables.
            auto check = database.prepare(QStringLiteral("PRAGMA quick_check"));
            if (!check.step() || check.columnText(0) != QStringLiteral("ok"))
                throw StoreError(QStringLiteral("The store file is damaged"));
        }
        // Tested before the metadata is read, so another program's SQLite file gets this message
        // instead of a failed query.
        if (!tables.contains(metadataTable))
            throw StoreError(QStringLiteral("The file is not a Vorn store"));
        QHash<QString, QString> metadata;
        {
            auto statement = database.prepare(QStringLiteral("SELECT \"key\", \"value\" FROM %1").arg(quotedIdentifier(metadataTable)));
            while (statement.step())
                metadata.insert(statement.columnText(0), statement.columnText(1));
        }
        // The version must match exactly; nothing is migrated here, and a refused store keeps its
        // tables as they were.
        if (metadata.value(QStringLiteral("schemaVersion")) != schemaVersion_)
            throw StoreError(QStringLiteral("The store has schema version \"%1\", not %2")
                                 .arg(metadata.value(QStringLiteral("schemaVersion")), schemaVersion_));
        if (metadata.value(QStringLiteral("models")) != modelNames(models_).join(u','))
            throw StoreError(QStringLiteral("The store holds other models than this schema"));
        for (const ModelSchema *schema : models_) {
            QStringList columns;
            auto statement = database.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?1) ORDER BY cid"));
            statement.bind(1, schema->name);
            while (statement.step())
                columns << statement.columnText(0);
            // The key column comes first, as createTableStatement() writes it. Names and order are
            // compared, but not types or NOT NULL.
            QStringList expected{QStringLiteral("_pk")};
            for (const ModelField &field : schema->fields)
                expected << field.name;
            if (columns != expected)
                throw StoreError(QStringLiteral("The store's table %1 does not match the schema").arg(schema->name));
        }
    }
    // Runs for new and existing stores alike, so an index added to the schema reaches an older
    // file without a new version. The name joins table and columns, as in Item_a_b for columns a
    // and b of Item, and an index of that name is left as it is.
    for (const ModelSchema *schema : models_) {
        for (const auto &columns : schema->indexes) {
            QStringList quoted;
            for (const QString &column : columns)
                quoted << quotedIdentifier(column);
            database.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                                 .arg(quotedIdentifier(schema->name + u'_' + columns.join(u'_')), quotedIdentifier(schema->name),
                                      quoted.join(QStringLiteral(", "))));
        }
    }
    // Readers do not block the writer, and a save is one short transaction.
    database.execute(QStringLiteral("PRAGMA journal_mode = WAL"));
}

} // namespace vorn
