/*
 * Runs the SQLite work as jobs on the driver's actor, so that the connection and the stored paths
 * are shared without a lock. Connecting keeps the given text, resolves its bookmark to a path and
 * opens the file found there; reconnecting and switching repeat this from the kept text. Row,
 * script, catalog and schema calls fetch the open handle inside their job and pass it to static
 * helpers, which do the SQL. Ping goes its own way, with a short-lived connection that leaves the
 * driver's state alone.
 */
#include "Drivers/SQLite/SQLiteDriver.h"

#include "Drivers/SQLite/SQLiteCatalog.h"
#include "Drivers/SQLite/SQLiteConnection.h"
#include "Drivers/SQLite/SQLiteConnectionString.h"
#include "Drivers/SQLite/SQLiteDatabaseWrapper.h"
#include "Drivers/SQLite/SQLiteError.h"
#include "Drivers/SQLite/SQLiteFileScanner.h"
#include "Drivers/SQLite/SQLiteFilterBuilder.h"
#include "Drivers/SQLite/SQLitePrompts.h"
#include "Drivers/SQLite/SQLiteSchemaEditor.h"
#include "Drivers/SQLite/SQLiteScriptRunner.h"
#include "Drivers/SQLite/SQLiteTableData.h"
#include "Services/BookmarkError.h"
#include "Services/BookmarkManager.h"
#include "Utilities/DebugLog.h"

#include <QDateTime>
#include <QFileInfo>


namespace vorn {

namespace {

// Ends each error message of resolveConnectionString, hence the blank line it starts with.
const QString selectAgain = QStringLiteral("\n\n→ Go to Edit Connection → Click \"Change\" → Select the file again");

// The file a path names: the path itself, or for a folder its first SQLite file.
QString databaseFile(const QString &path)
{
    // A path that does not exist is no folder either and comes back unchanged; opening it then
    // fails, since SQLiteConnection::open does not create files.
    if (!QFileInfo(path).isDir())
        return path;
    // The folder is searched again at each open, so a reconnect can land on another file once the
    // folder's contents have changed.
    const auto found = SQLiteFileScanner::findFirstSQLiteFile(path);
    if (!found)
        throw DatabaseError::connectionFailed(QStringLiteral(
            "No SQLite database files found in the selected folder.\n\n→ Go to Edit Connection → Click \"Change\" → "
            "Select a folder containing .db, .sqlite, or .sqlite3 files, or select a specific database file"));
    debugLog("📁 Found SQLite file in directory: ", QFileInfo(*found).fileName());
    return *found;
}

} // namespace

SQLiteDriver::SQLiteDriver() = default;

SQLiteDriver::~SQLiteDriver()
{
    // The connection is actor state: close it on the actor's thread before that thread stops.
    if (!connection_)
        return;
    // On the actor's own thread the handle is closed on the spot; from any other thread the close
    // is handed to stop.
    if (actor_.isCurrent()) {
        connection_.reset();
        return;
    }
    actor_.stop([this] { connection_.reset(); });
}

// Reads no driver state, so it needs no actor job and can be called before connecting.
QString SQLiteDriver::generateFilterQuery(const QList<FilterCondition> &conditions, const QString &tableName)
{
    return SQLiteFilterBuilder::generateFilterQuery(conditions, tableName);
}

// ---- Connection (actor thread) -------------------------------------------------------------

QString SQLiteDriver::resolveConnectionString(const QString &text, bool keepAccess)
{
    // Only a bookmark can set securityScopedPath_. Any other text leaves through plainPath,
    // whatever keepAccess says, and is not looked up on disk here.
    const auto bookmark = BookmarkManager::shared().decodeBookmark(text);
    if (!bookmark)
        return SQLiteConnectionString::plainPath(text);
    QString path;
    try {
        path = BookmarkManager::shared().resolveBookmark(bookmark->bookmarkData).toLocalFile();
    } catch (const BookmarkError &error) {
        // These two kinds get a fixed text, while the others also carry the bookmark error's own
        // description. Both come out as configurationError.
        if (error.kind() == BookmarkError::Kind::accessDenied || error.kind() == BookmarkError::Kind::staleBookmark)
            throw DatabaseError::configurationError(QStringLiteral("Cannot access the database file.") + selectAgain);
        throw DatabaseError::configurationError(QStringLiteral("File access error: ") + error.errorDescription()
                                                + selectAgain);
    } catch (...) {
        // Any other exception becomes an empty path, which the check below reports in the same way
        // as a file that is gone.
        path.clear();
    }
    // toLocalFile gives an empty string for a URL that is not a local file, so that case ends here
    // too.
    if (path.isEmpty() || !QFileInfo::exists(path))
        throw DatabaseError::configurationError(QStringLiteral("Cannot access the selected SQLite file.") + selectAgain);
    // Ping passes false, so testing another file does not change which one the driver opens next.
    if (keepAccess)
        securityScopedPath_ = path;
    return path;
}

// Opens what securityScopedPath_ names, so resolveConnectionString has to run with keepAccess
// first. On a DatabaseError or SQLiteError the path is dropped along with any connection, and the
// error comes out as connectionFailed whatever its kind was.
DatabaseHandle SQLiteDriver::establishConnection()
{
    // The old handle goes before the new one is opened, so the driver does not hold two on the
    // same file.
    connection_.reset();
    try {
        if (!securityScopedPath_)
            throw DatabaseError::connectionFailed(QStringLiteral(
                "Security-scoped URL is required. Please select the file again using the folder button (📁)."));
        if (!QFileInfo::exists(*securityScopedPath_))
            throw DatabaseError::connectionFailed(QStringLiteral(
                "Lost access to the selected path. Please select the file again using the folder button (📁)."));
        const QString file = databaseFile(*securityScopedPath_);
        debugLog("📄 Using selected file: ", QFileInfo(file).fileName());
        // The file's journal mode is left as it is: a WAL file stays WAL, a rollback journal
        // keeps its crash safety.
        connection_ = SQLiteConnection::open(file);
        // cleanup leaves this name set, so the database can still be listed by it after a
        // disconnect.
        openedFileName_ = QFileInfo(file).fileName();
        return std::make_shared<SQLiteDatabaseWrapper>(*openedFileName_);
    } catch (const DatabaseError &error) {
        cleanup();
        throw DatabaseError::connectionFailed(error.message());
    } catch (const SQLiteError &error) {
        cleanup();
        throw DatabaseError::connectionFailed(error.description());
    }
}

// Moves what a write-ahead log holds into the main file before closing; with a rollback journal
// there is nothing to move. A failure is only logged, because the handle has to be closed either
// way. databasePath_ is kept, which is what lets reconnect follow disconnect.
void SQLiteDriver::cleanup()
{
    if (connection_) {
        try {
            connection_->execute(QByteArrayLiteral("PRAGMA wal_checkpoint;"));
        } catch (const SQLiteError &error) {
            debugLog("Safely ignored error: ", error.description());
        }
        connection_.reset();
    }
    securityScopedPath_.reset();
}

// Call it inside an actor job and do not keep the reference beyond that job: a later one may reset
// connection_.
SQLiteConnection &SQLiteDriver::ensureConnected()
{
    if (!connection_)
        throw DatabaseError::connectionFailed(QStringLiteral("Not connected to SQLite database"));
    return *connection_;
}

// The order matters: cleanup clears securityScopedPath_, resolveConnectionString fills it again,
// and establishConnection reads it. With no stored text this only closes and returns null, without
// an error. If resolving throws, the driver stays disconnected.
DatabaseHandle SQLiteDriver::reopenFromStoredString()
{
    cleanup();
    if (!databasePath_)
        return nullptr;
    resolveConnectionString(*databasePath_, true);
    return establishConnection();
}

// Needs databasePath_ to be set, which listDatabases checks first. The opened file's name wins
// because a bookmark may point at a folder: with shop.db opened from the folder data, the answer
// is "shop.db", not "data". The other two answers serve until a file has been opened.
QString SQLiteDriver::databaseName() const
{
    if (openedFileName_)
        return *openedFileName_;
    if (const auto bookmark = BookmarkManager::shared().decodeBookmark(*databasePath_))
        return QFileInfo(bookmark->path).fileName();
    return QFileInfo(SQLiteConnectionString::plainPath(*databasePath_)).fileName();
}

QCoro::Task<DatabaseHandle> SQLiteDriver::connect(QString uri)
{
    co_return co_await actor_.run([this, uri] {
        // Stored before it is resolved, so that after a failed connect a reconnect tries the same
        // text again.
        databasePath_ = uri;
        // The returned path is not needed, as establishConnection takes it from
        // securityScopedPath_.
        resolveConnectionString(uri, true);
        return establishConnection();
    });
}

QCoro::Task<> SQLiteDriver::disconnect()
{
    co_await actor_.run([this] { cleanup(); });
}

QCoro::Task<> SQLiteDriver::reconnect()
{
    co_await actor_.run([this] { reopenFromStoredString(); });
}

// The name is ignored: there is one database per connection, so a switch reopens the same stored
// text.
QCoro::Task<> SQLiteDriver::switchDatabase(QString)
{
    co_await actor_.run([this] { reopenFromStoredString(); });
}

QCoro::Task<> SQLiteDriver::ping(QString uri)
{
    co_await actor_.run([this, uri] {
        // Outside the try, so a bookmark problem stays a configurationError without the "Ping
        // failed: " prefix.
        const QString path = resolveConnectionString(uri, false);
        // ":memory:" names no file and goes to open directly, past the folder lookup.
        try {
            // A connection of its own, closed at once; the driver's state stays as it was.
            SQLiteConnection::open(path == u":memory:" ? path : databaseFile(path));
        } catch (const SQLiteError &error) {
            throw DatabaseError::connectionFailed(QStringLiteral("Ping failed: ") + error.description());
        } catch (const DatabaseError &error) {
            throw DatabaseError::connectionFailed(QStringLiteral("Ping failed: ") + error.message());
        }
    });
}

QCoro::Task<BuildInfo> SQLiteDriver::getBuildInfo()
{
    co_return co_await actor_.run([this] {
        // Kept out of the try: being disconnected is reported as connectionFailed, not as a failed
        // query.
        SQLiteConnection &connection = ensureConnected();
        try {
            SQLiteStatement statement = connection.prepare(QByteArrayLiteral("SELECT sqlite_version()"));
            std::optional<QString> version;
            // The first row with a value ends the loop. Without an AS the result column goes by
            // the text of its expression, which is why the lookup repeats it.
            while (!version && statement.step())
                version = statement.text(statement.columnIndex(QLatin1StringView("sqlite_version()")));
            return BuildInfo{version.value_or(QStringLiteral("Unknown")), DatabaseType::sqlite};
        } catch (const SQLiteError &error) {
            throw DatabaseError::operationFailed(QStringLiteral("Failed to get build info: ") + error.description());
        }
    });
}

// Needs the stored text but no open handle, so it also answers after a disconnect or a failed
// connect.
QCoro::Task<QList<DatabaseHandle>> SQLiteDriver::listDatabases()
{
    co_return co_await actor_.run([this] {
        if (!databasePath_)
            throw DatabaseError::configurationError(QStringLiteral("No database path configured"));
        return QList<DatabaseHandle>{std::make_shared<SQLiteDatabaseWrapper>(databaseName())};
    });
}

// The SQLite wrapper has no size or table count to add, so the plain list serves.
QCoro::Task<QList<DatabaseHandle>> SQLiteDriver::getDatabaseMetadata()
{
    return listDatabases();
}

QCoro::Task<QList<InformationSchema>> SQLiteDriver::getInformationSchema()
{
    // The co_return below is never reached, but it makes this a coroutine: the exception is kept
    // in the task and surfaces when that is awaited, not at the call.
    throw DatabaseError::notImplemented(QStringLiteral("Information schema is not supported for SQLite"));
    co_return {};
}

// ---- Rows ------------------------------------------------------------------------------------

QCoro::Task<QueryResult> SQLiteDriver::findDocuments(FindDocumentsRequest request)
{
    co_return co_await actor_.run(
        [this, request = std::move(request)] {
            // Checked once the job starts, so a request cancelled while it waited costs no query.
            request.throwIfCancelled();
            return SQLiteTableData::findDocuments(ensureConnected(), request);
        });
}

// The unnamed argument is not used: the table is addressed by its name alone.
QCoro::Task<> SQLiteDriver::createDocument(QString collection, std::optional<QString>, DatabaseValue::Object document)
{
    co_await actor_.run([this, collection, document = std::move(document)] {
        SQLiteTableData::createDocument(ensureConnected(), collection, document);
    });
}

QCoro::Task<> SQLiteDriver::updateDocument(QString collection, std::optional<QString>, DatabaseRecordID id,
                                           DatabaseValue::Object data)
{
    co_await actor_.run([this, collection, id = std::move(id), data = std::move(data)] {
        SQLiteTableData::updateDocument(ensureConnected(), collection, id, data);
    });
}

QCoro::Task<> SQLiteDriver::deleteDocument(QString collection, std::optional<QString>, DatabaseRecordID id)
{
    co_await actor_.run([this, collection, id = std::move(id)] {
        SQLiteTableData::deleteDocument(ensureConnected(), collection, id);
    });
}

QCoro::Task<QList<QueryResult>> SQLiteDriver::executeRawQuery(QString query, std::optional<QString>)
{
    co_return co_await actor_.run(
        [this, query] { return SQLiteScriptRunner::execute(ensureConnected(), query); });
}

// The origin is not used, so a query takes the read-only path whoever asked for it.
QCoro::Task<QList<QueryResult>> SQLiteDriver::executeReadOnlyQuery(QString query, std::optional<QString>, QueryOrigin)
{
    co_return co_await actor_.run(
        [this, query] { return SQLiteScriptRunner::executeReadOnly(ensureConnected(), query); });
}

// ---- Catalog and prompts ---------------------------------------------------------------------

QCoro::Task<QList<CollectionHandle>> SQLiteDriver::listCollections(std::optional<QString>)
{
    co_return co_await actor_.run([this] { return SQLiteCatalog::listCollections(ensureConnected()); });
}

QCoro::Task<std::optional<DatabaseSchemaResult>> SQLiteDriver::getSchema(QString table, std::optional<QString>)
{
    co_return co_await actor_.run([this, table] {
        // The optional is filled whenever this returns. A missing table shows as a result without
        // columns, so test those instead.
        return std::optional<DatabaseSchemaResult>(SQLiteCatalog::getSchema(ensureConnected(), table));
    });
}

QCoro::Task<TableKey> SQLiteDriver::getTableKey(QString table, std::optional<QString>)
{
    co_return co_await actor_.run([this, table] { return SQLiteTableData::tableKey(ensureConnected(), table); });
}

QCoro::Task<QList<DatabaseIndexInfo>> SQLiteDriver::getIndexes(QString table, std::optional<QString>)
{
    co_return co_await actor_.run([this, table] { return SQLiteCatalog::getIndexes(ensureConnected(), table); });
}

QCoro::Task<QString> SQLiteDriver::buildSystemPrompt(QString table, std::optional<QString>)
{
    co_return co_await actor_.run([this, table] {
        std::optional<DatabaseSchemaResult> schema;
        try {
            schema = SQLiteCatalog::getSchema(ensureConnected(), table);
        } catch (const DatabaseError &) {
            // A missing connection ends here too, since ensureConnected throws a DatabaseError;
            // the prompt is then built without a schema instead of failing.
            schema.reset();
        }
        return SQLitePrompts::systemPrompt(SQLitePrompts::schemaPrompt(table, schema),
                                           QDateTime::currentDateTimeUtc());
    });
}

QCoro::Task<QString> SQLiteDriver::buildAICommandPromptSystemPrompt(QString)
{
    co_return co_await actor_.run([this] {
        std::optional<QList<CollectionHandle>> tables;
        try {
            tables = SQLiteCatalog::listCollections(ensureConnected());
        } catch (const DatabaseError &) {
            // No list means the tables could not be read, while an empty list means there are
            // none; the prompt builder receives the two as different values.
            tables.reset();
        }
        return SQLitePrompts::aiCommandPrompt(tables, QDateTime::currentDateTimeUtc());
    });
}

// ---- Schema changes --------------------------------------------------------------------------

QCoro::Task<> SQLiteDriver::createCollection(QString)
{
    // Fails alike whether connected or not, and through the task, as in getInformationSchema.
    throw DatabaseError::notImplemented(QStringLiteral("Support for creating tables not yet implemented"));
    co_return;
}

QCoro::Task<> SQLiteDriver::renameCollection(std::optional<QString>, QString from, QString to)
{
    co_await actor_.run([this, from, to] { SQLiteSchemaEditor::renameTable(ensureConnected(), from, to); });
}

QCoro::Task<> SQLiteDriver::deleteCollection(QString name, std::optional<QString>)
{
    co_await actor_.run([this, name] { SQLiteSchemaEditor::dropTable(ensureConnected(), name); });
}

QCoro::Task<> SQLiteDriver::addColumn(QString table, std::optional<QString>, DatabaseSchemaInfo column)
{
    co_await actor_.run(
        [this, table, column = std::move(column)] { SQLiteSchemaEditor::addColumn(ensureConnected(), table, column); });
}

QCoro::Task<> SQLiteDriver::modifyColumn(QString table, std::optional<QString>, QString columnName,
                                         DatabaseSchemaInfo newColumn)
{
    // newColumn has a columnName of its own, so the name of the column to change is passed apart
    // from it and the two may differ.
    co_await actor_.run([this, table, columnName, newColumn = std::move(newColumn)] {
        SQLiteSchemaEditor::modifyColumn(ensureConnected(), table, columnName, newColumn);
    });
}

QCoro::Task<> SQLiteDriver::dropColumn(QString table, std::optional<QString>, QString columnName)
{
    co_await actor_.run(
        [this, table, columnName] { SQLiteSchemaEditor::dropColumn(ensureConnected(), table, columnName); });
}

QCoro::Task<> SQLiteDriver::createIndex(QString table, std::optional<QString>, DatabaseIndexInfo index)
{
    co_await actor_.run(
        [this, table, index = std::move(index)] { SQLiteSchemaEditor::createIndex(ensureConnected(), table, index); });
}

// Index names are unique within a SQLite database, so the name alone finds the index and the other
// arguments go unused.
QCoro::Task<> SQLiteDriver::dropIndex(QString indexName, QString, std::optional<QString>)
{
    co_await actor_.run([this, indexName] { SQLiteSchemaEditor::dropIndex(ensureConnected(), indexName); });
}

} // namespace vorn
