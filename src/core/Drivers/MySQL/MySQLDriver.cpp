#include "Drivers/MySQL/MySQLDriver.h"

#include "Database/SQLExpressionScanner.h"
#include "Drivers/Helpers/SQLLogText.h"
#include "Drivers/MySQL/MySQLCatalog.h"
#include "Drivers/MySQL/MySQLConnection.h"
#include "Drivers/MySQL/MySQLFilterBuilder.h"
#include "Drivers/MySQL/MySQLReadOnlyGuard.h"
#include "Drivers/MySQL/MySQLResultBuilder.h"
#include "Drivers/MySQL/MySQLSchemaStatements.h"
#include "Drivers/MySQL/MySQLStatementSplitter.h"

#include <QLoggingCategory>
#include <QRegularExpression>

#include <mysqld_error.h>

#include <algorithm>
#include <future>
#include <utility>

namespace vorn {

// Statements are logged at debug level, off unless asked for, and only as SQLLogText describes them.
Q_LOGGING_CATEGORY(lcMySQL, "mysql-driver", QtInfoMsg)

namespace {

using MySQLFilterBuilder::quoteIdentifier;

// The names of a prepared statement's result columns; none when it returns no rows.
QStringList resultNames(const std::optional<QList<MySQLResultBuilder::ResultColumn>> &columns)
{
    QStringList names;
    if (!columns)
        return names;
    names.reserve(columns->size());
    for (const MySQLResultBuilder::ResultColumn &column : *columns)
        names.append(column.name);
    return names;
}

DatabaseError clientError(const MySQLClientError &error)
{
    return DatabaseError::operationFailed(error.message());
}

DatabaseError transactionLost()
{
    return DatabaseError::connectionFailed(MySQLConnection::transactionLostMessage);
}

// A failure that must reach the user even where a read's failure is otherwise passed over.
bool isTransactionLoss(const std::exception &error)
{
    const auto *failure = dynamic_cast<const DatabaseError *>(&error);
    return failure && failure->message() == MySQLConnection::transactionLostMessage;
}

// In a catalog statement's binds, the place of the current database's name.
const DatabaseValue currentDatabase = DatabaseValue::null();

const QString pageMustRead = QStringLiteral("The page query must be a read: it may not change the database");
const QString pageMustBeQuery =
    QStringLiteral("The page query must be a SELECT, WITH, TABLE or VALUES query: its rows cannot be paged otherwise");
// How the connection's server reads version comments, asked of the server itself once per
// connection: the flavour and version it reports are only taken when it reads comments at and
// just above that version as that server would (a proxy may report another server's version).
// Unknown otherwise, and then no version comment is read for sure.
QCoro::Task<MySQLServerKind> confirmedServer(std::shared_ptr<MySQLConnection> connection)
{
    if (connection->confirmedServer)
        co_return *connection->confirmedServer;
    const MySQLServerKind reported = connection->reportedServer();
    const QByteArray at = QByteArray::number(qulonglong(reported.version));
    const QByteArray above = QByteArray::number(qulonglong(reported.version + 1));
    // Each column is 1 where the comment runs, 0 where it is skipped.
    QByteArray probe;
    QByteArrayList expected;
    if (reported.isMariaDB() && reported.version >= 100000 && reported.version < 999999) {
        probe = "SELECT /*M!" + at + " 1 + */ 0, /*M!" + above + " 1 + */ 0, /*!" + at + " 1 + */ 0, /*!50700 1 + */ 0";
        expected = {"1", "0", "1", "0"};
    } else if (!reported.isMariaDB() && reported.version >= 10000 && reported.version < 99999) {
        probe = "SELECT /*M! 1 + */ 0, /*!" + at + " 1 + */ 0, /*!" + above + " 1 + */ 0";
        expected = {"0", "1", "0"};
    }
    MySQLServerKind confirmed;
    if (!probe.isEmpty()) {
        try {
            const MySQLResult result = co_await connection->query(probe);
            const MYSQL_ROW row = result ? mysql_fetch_row(result.get()) : nullptr;
            bool same = row && mysql_num_fields(result.get()) == unsigned(expected.size());
            for (qsizetype i = 0; same && i < expected.size(); ++i)
                same = row[i] && QByteArrayView(row[i]) == expected[i];
            if (same)
                confirmed = reported;
        } catch (const MySQLClientError &error) {
            if (error.code() != ER_PARSE_ERROR)
                throw;
        }
    }
    connection->confirmedServer = confirmed;
    co_return confirmed;
}

// The server `text` is read for: a text without a version comment reads alike on every server.
QCoro::Task<MySQLServerKind> serverReading(std::shared_ptr<MySQLConnection> connection, const QString &text)
{
    if (!text.contains(QLatin1String("/*!")) && !text.contains(QLatin1String("/*M!")))
        co_return connection->reportedServer();
    co_return co_await confirmedServer(std::move(connection));
}

// How the session reads the text it is sent, and how a read-only run sets it meanwhile.
struct SessionReading {
    // The session's transactions are read-only by default, as the user may have made them.
    bool readOnlyByDefault = false;
    MySQLQuoting quoting;
    // The assignments that put the session's character sets back, when one of them is not
    // utf8mb4: the checks read the text as the UTF-8 that is sent, so the session reads it so
    // until the run ends. Empty when all of them are.
    QByteArray characterSetsBack;
    // The server's name of the session's read-only default.
    QByteArray readOnlyVariable;
    // The rows of the catalog question asked along.
    QList<QByteArrayList> catalog;

    // The one SET that readies the session for the text, and the one that puts it back after;
    // empty where nothing needs setting. `readOnly`: the session's transactions are made
    // read-only meanwhile.
    QByteArray before(bool readOnly) const
    {
        QByteArrayList set;
        if (!characterSetsBack.isEmpty())
            set.append("SESSION character_set_client = 'utf8mb4', SESSION character_set_connection = 'utf8mb4',"
                       " SESSION character_set_results = 'utf8mb4'");
        if (readOnly && !readOnlyByDefault)
            set.append("SESSION " + readOnlyVariable + " = 1");
        return statement(set);
    }
    QByteArray after(bool readOnly) const
    {
        QByteArrayList set;
        if (!characterSetsBack.isEmpty())
            set.append(characterSetsBack);
        if (readOnly && !readOnlyByDefault)
            set.append("SESSION " + readOnlyVariable + " = 0");
        return statement(set);
    }

private:
    static QByteArray statement(const QByteArrayList &assignments)
    {
        return assignments.isEmpty() ? QByteArray() : "SET " + assignments.join(", ");
    }
};

// The rows `sql` returns, each cell as it is (empty for NULL).
QCoro::Task<QList<QByteArrayList>> rowsOf(std::shared_ptr<MySQLConnection> connection, QByteArray sql)
{
    MySQLResult result;
    try {
        result = co_await connection->query(sql);
    } catch (const MySQLClientError &error) {
        throw DatabaseError::operationFailed(QStringLiteral("Failed to execute statement: ") + error.message());
    }
    QList<QByteArrayList> rows;
    if (!result)
        co_return rows;
    const unsigned count = mysql_num_fields(result.get());
    while (const MYSQL_ROW row = mysql_fetch_row(result.get())) {
        QByteArrayList cells;
        for (unsigned i = 0; i < count; ++i)
            cells.append(row[i] ? QByteArray(row[i]) : QByteArray());
        rows.append(cells);
    }
    co_return rows;
}

// The session's settings `sql` reads, one cell each (empty for NULL).
QCoro::Task<QByteArrayList> sessionSettings(std::shared_ptr<MySQLConnection> connection, QByteArray sql, unsigned count)
{
    const QList<QByteArrayList> rows = co_await rowsOf(std::move(connection), std::move(sql));
    if (rows.size() != 1 || rows[0].size() != qsizetype(count))
        throw DatabaseError::operationFailed(QStringLiteral("The session's settings could not be read"));
    co_return rows[0];
}

// The sql_mode, read-only default and character sets of the session, in one round trip; with
// them the rows of the guard's first catalog question, where it has one.
QCoro::Task<SessionReading> sessionReading(std::shared_ptr<MySQLConnection> connection, MySQLReadOnlyGuard &guard)
{
    SessionReading reading;
    reading.readOnlyVariable = connection->reportedServer().isMariaDB() ? QByteArrayLiteral("tx_read_only")
                                                                        : QByteArrayLiteral("transaction_read_only");
    const QByteArrayList names{"@@session." + reading.readOnlyVariable, "@@session.sql_mode",
                               "@@session.character_set_client", "@@session.character_set_connection",
                               "@@session.character_set_results", "@@session.collation_connection"};
    // Hexed alike, the settings and the catalog's rows share one result in any character set;
    // the catalog's rows are those the guard marks as its own.
    static_assert(MySQLReadOnlyGuard::columns == 6);
    QByteArrayList hexedSettings;
    for (const QByteArray &name : names)
        hexedSettings.append(MySQLReadOnlyGuard::hexed(name));
    QByteArray sql = "SELECT " + hexedSettings.join(", ");
    if (const QByteArray question = guard.question(); !question.isEmpty())
        sql += " UNION ALL " + question;
    QList<QByteArrayList> catalog = co_await rowsOf(connection, sql);
    QByteArrayList cells;
    for (qsizetype i = 0; i < catalog.size(); ++i) {
        if (!MySQLReadOnlyGuard::isCatalogRow(catalog[i]) && cells.isEmpty()) {
            for (const QByteArray &cell : catalog[i])
                cells.append(MySQLReadOnlyGuard::unhexed(cell));
            catalog.removeAt(i--);
        }
    }
    if (cells.size() != 6)
        throw DatabaseError::operationFailed(QStringLiteral("The session's settings could not be read"));
    reading.catalog = std::move(catalog);
    reading.readOnlyByDefault = !cells[0].isEmpty() && cells[0] != "0";
    reading.quoting = MySQLQuoting::ofSQLMode(QString::fromUtf8(cells[1]));
    if (cells[2] != "utf8mb4" || cells[3] != "utf8mb4" || cells[4] != "utf8mb4") {
        const auto literal = [](const QByteArray &name) {
            return name.isEmpty() ? QByteArrayLiteral("NULL") : MySQLFilterBuilder::literal(QString::fromUtf8(name)).toUtf8();
        };
        // The connection's collation brings its character set along.
        reading.characterSetsBack = "SESSION character_set_client = " + literal(cells[2])
                                    + ", SESSION character_set_results = " + literal(cells[4])
                                    + ", SESSION collation_connection = " + literal(cells[5]);
    }
    co_return reading;
}

// Judges what the text reaches past itself: the rows of the question asked along with the
// session's settings, then one question a level for what those reach in turn.
QCoro::Task<> judgeReached(std::shared_ptr<MySQLConnection> connection, MySQLReadOnlyGuard &guard,
                           QList<QByteArrayList> rows)
{
    guard.answer(rows);
    for (QByteArray question = guard.question(); !question.isEmpty(); question = guard.question())
        guard.answer(co_await rowsOf(connection, question));
}

// How the session reads quotes now, as its sql_mode has it.
QCoro::Task<MySQLQuoting> sessionQuoting(std::shared_ptr<MySQLConnection> connection)
{
    const QByteArrayList cells = co_await sessionSettings(connection, "SELECT @@session.sql_mode", 1);
    co_return MySQLQuoting::ofSQLMode(QString::fromUtf8(cells[0]));
}

// "MySQL query returned N rows", formatted straight from the number (a QDebug stream costs a
// text stream and a locale a line), and written once the page is on its way: a write to a pipe
// or a terminal can take longer than building the page. Called on the actor's thread.
void logRowCount(MYSQL_RES *result)
{
    if (!lcMySQL().isInfoEnabled())
        return;
    const auto rows = static_cast<unsigned long long>(result ? mysql_num_rows(result) : 0);
    Executor::current().post([rows] { qCInfo(lcMySQL, "MySQL query returned %llu rows", rows); });
}

} // namespace

MySQLDriver::MySQLDriver() : MySQLDriver(Options{}) {}

MySQLDriver::MySQLDriver(Options options) : options_(std::move(options)) {}

MySQLDriver::~MySQLDriver()
{
    // The connection's socket notifiers belong to the actor's thread: release it there.
    if (!connection_)
        return;
    if (actor_.isCurrent()) {
        connection_.reset();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    actor_.executor().post([this, &done] {
        connection_.reset();
        done.set_value();
    });
    finished.wait();
}

QString MySQLDriver::generateFilterQuery(const QList<FilterCondition> &conditions, const QString &tableName)
{
    return MySQLFilterBuilder::generateFilterQuery(conditions, tableName);
}

QStringList MySQLDriver::splitSQLStatements(const QString &text)
{
    return splitMySQLStatements(text);
}

std::optional<QStringList> MySQLDriver::parseEnumValues(const QString &columnType)
{
    return MySQLCatalog::parseEnumValues(columnType);
}

// ---- Connection (actor thread) -------------------------------------------------------------

QCoro::Task<std::unique_ptr<MySQLConnection>> MySQLDriver::connectToMySQL(MySQLConnectionInfo info,
                                                                          MySQLSSLConfiguration ssl, QString database)
{
    if (!ssl.enabled)
        co_return co_await MySQLConnection::open(info, std::nullopt, database);
    try {
        co_return co_await MySQLConnection::open(
            info, MySQLConnection::TLS{ssl.check != MySQLSSLConfiguration::CertificateCheck::none}, database);
    } catch (const MySQLClientError &) {
        if (ssl.required)
            throw;
    }
    qCWarning(lcMySQL).noquote() << "SSL connection failed, trying without SSL";
    co_return co_await MySQLConnection::open(info, std::nullopt, database);
}

QCoro::Task<DatabaseHandle> MySQLDriver::establishConnection(QString uri, std::optional<QString> database)
{
    const MySQLConnectionInfo info = MySQLConnectionInfo::parse(uri);
    const MySQLSSLConfiguration ssl = MySQLSSLConfiguration::parse(info.url);
    const QString where = info.host + u':' + QString::number(info.port);
    qCInfo(lcMySQL).noquote() << "Connecting to MySQL at" << where
                              << (ssl.enabled ? QStringLiteral("(SSL: enabled)") : QStringLiteral("(SSL: disabled)"));
    const QString opening = database.value_or(info.database);
    std::unique_ptr<MySQLConnection> opened;
    try {
        opened = co_await connectToMySQL(info, ssl, opening);
    } catch (const MySQLClientError &error) {
        qCCritical(lcMySQL).noquote() << "Failed to connect to MySQL:" << error.message();
        throw DatabaseError::connectionFailed(QStringLiteral("Failed to connect to MySQL at ") + where
                                              + QStringLiteral(" - ") + error.message());
    }
    connection_ = std::move(opened);
    pageColumns_.removeAll();
    if (!opening.isEmpty())
        currentDatabase_ = opening;
    qCInfo(lcMySQL).noquote() << "Successfully connected to MySQL database";
    co_return std::make_shared<PlainDatabaseWrapper>(info.database);
}

QCoro::Task<std::shared_ptr<MySQLConnection>> MySQLDriver::ensureConnected()
{
    // A copy: QCoro's return_value moves from any lvalue it is given.
    if (std::shared_ptr<MySQLConnection> live = connection_; live && live->isOpen()) {
        // Each operation takes its turn from the event loop.
        if (turns_.holder() != turnSeen_) {
            turnSeen_ = turns_.holder();
            live->loopHadTurn();
        }
        co_return live;
    }
    // The rest of the transaction must not run in autocommit on a new session: the operation that
    // meets the loss fails, running nothing, and the next one opens a fresh session.
    if (connection_ && connection_->endedInTransaction()) {
        connection_.reset();
        throw transactionLost();
    }
    co_return co_await replaceConnection();
}

QCoro::Task<std::shared_ptr<MySQLConnection>> MySQLDriver::replaceConnection()
{
    if (reconnectTask_.isValid() && !reconnectTask_.isFinished())
        co_return co_await reconnectTask_.value();
    // Operations take turns, so one that met the same dead session may only get here after the
    // attempt ended: a failed one answers every operation that had asked before it ended, with
    // its error and without another login.
    if (reconnectTask_.isValid() && turns_.holder() <= failedReconnectionAnswersUpTo_)
        co_return co_await reconnectTask_.value();
    if (!connectionUri_)
        throw DatabaseError::configurationError(QStringLiteral("No connection URI stored for reconnection"));
    failedReconnectionAnswersUpTo_ = 0;
    reconnectTask_ = SharedFuture<std::shared_ptr<MySQLConnection>>::start(
        [this, uri = *connectionUri_]() -> QCoro::Task<std::shared_ptr<MySQLConnection>> {
            try {
                co_return co_await reopen(uri);
            } catch (...) {
                failedReconnectionAnswersUpTo_ = turns_.lastIssued();
                throw;
            }
        });
    co_return co_await reconnectTask_.value();
}

QCoro::Task<std::shared_ptr<MySQLConnection>> MySQLDriver::reopen(QString uri)
{
    if (auto old = std::move(connection_)) {
        try {
            if (old->isOpen())
                co_await old->close();
        } catch (...) {
        }
    }
    // The database chosen last is chosen again: tables named alone must stay where the user
    // sees them.
    co_await establishConnection(uri, currentDatabase_);
    std::shared_ptr<MySQLConnection> opened = connection_;
    if (!opened)
        throw DatabaseError::connectionFailed(QStringLiteral("Failed to reconnect to MySQL database"));
    co_return opened;
}

QCoro::Task<DatabaseHandle> MySQLDriver::connect(QString uri)
{
    co_return co_await actor_.run([this, uri]() -> QCoro::Task<DatabaseHandle> {
        const auto turn = co_await turns_.acquire();
        connectionUri_ = uri;
        failedReconnectionAnswersUpTo_ = 0;
        if (auto old = std::move(connection_)) {
            try {
                co_await old->close();
            } catch (...) {
            }
        }
        co_return co_await establishConnection(uri, std::nullopt);
    });
}

QCoro::Task<> MySQLDriver::disconnect()
{
    co_await actor_.run([this]() -> QCoro::Task<> {
        const auto turn = co_await turns_.acquire();
        if (auto old = std::move(connection_)) {
            try {
                co_await old->close();
                qCInfo(lcMySQL).noquote() << "MySQL connection closed successfully";
            } catch (const MySQLClientError &error) {
                qCWarning(lcMySQL).noquote() << "Error closing MySQL connection:" << error.message();
            }
        }
        currentDatabase_.reset();
        pageColumns_.removeAll();
        connectionUri_.reset();
        failedReconnectionAnswersUpTo_ = 0;
    });
}

QCoro::Task<> MySQLDriver::reconnect()
{
    co_await actor_.run([this]() -> QCoro::Task<> {
        const auto turn = co_await turns_.acquire();
        if (auto connection = connection_; connection && connection->isOpen()) {
            try {
                co_await connection->query("SELECT 1");
                co_return;
            } catch (const MySQLClientError &error) {
                if (error.message() == MySQLConnection::transactionLostMessage) {
                    connection_.reset();
                    throw transactionLost();
                }
            }
        } else if (connection && connection->endedInTransaction()) {
            connection_.reset();
            throw transactionLost();
        }
        co_await replaceConnection();
    });
}

QCoro::Task<> MySQLDriver::ping(QString uri)
{
    co_await actor_.run([uri]() -> QCoro::Task<> {
        const MySQLConnectionInfo info = MySQLConnectionInfo::parse(uri);
        const MySQLSSLConfiguration ssl = MySQLSSLConfiguration::parse(info.url);
        std::optional<MySQLConnection::TLS> tls;
        if (ssl.enabled)
            tls = MySQLConnection::TLS{ssl.check != MySQLSSLConfiguration::CertificateCheck::none};
        try {
            auto connection = co_await MySQLConnection::open(info, tls, info.database);
            co_await connection->close();
        } catch (const MySQLClientError &error) {
            throw DatabaseError::connectionFailed(QStringLiteral("Ping failed: ") + error.message());
        }
    });
}

// ---- Server catalog --------------------------------------------------------------------------

QCoro::Task<BuildInfo> MySQLDriver::getBuildInfo()
{
    co_return co_await actor_.run([this]() -> QCoro::Task<BuildInfo> {
        const auto turn = co_await turns_.acquire();
        auto connection = co_await ensureConnected();
        try {
            const MySQLResult result = co_await connection->query("SELECT VERSION() as version");
            QString version = QStringLiteral("Unknown");
            if (result) {
                while (MYSQL_ROW row = mysql_fetch_row(result.get())) {
                    if (row[0]) {
                        version = QString::fromUtf8(row[0], qsizetype(mysql_fetch_lengths(result.get())[0]));
                        break;
                    }
                }
            }
            co_return BuildInfo{version, DatabaseType::mysql};
        } catch (const MySQLClientError &error) {
            throw clientError(error);
        }
    });
}

QCoro::Task<> MySQLDriver::switchDatabase(QString name)
{
    co_await actor_.run([this, name]() -> QCoro::Task<> {
        const auto turn = co_await turns_.acquire();
        auto connection = co_await ensureConnected();
        try {
            co_await connection->query(("USE " + quoteIdentifier(name)).toUtf8());
        } catch (const MySQLClientError &error) {
            throw clientError(error);
        }
        currentDatabase_ = name;
        pageColumns_.removeAll();
    });
}

QCoro::Task<QList<DatabaseHandle>> MySQLDriver::databases()
{
    auto connection = co_await ensureConnected();
    QList<DatabaseHandle> list;
    try {
        const MySQLResult result = co_await connection->query("SHOW DATABASES");
        QStringList names;
        if (result) {
            const int column = [&] {
                const MYSQL_FIELD *fields = mysql_fetch_fields(result.get());
                for (unsigned i = 0; i < mysql_num_fields(result.get()); ++i)
                    if (QByteArrayView(fields[i].name) == "Database")
                        return int(i);
                return -1;
            }();
            while (MYSQL_ROW row = mysql_fetch_row(result.get()))
                if (column >= 0 && row[column])
                    names.append(QString::fromUtf8(row[column], qsizetype(mysql_fetch_lengths(result.get())[column])));
        }
        for (const QString &name : std::as_const(names)) {
            const MySQLTable count = co_await connection->execute(
                "SELECT COUNT(*) AS table_count FROM information_schema.tables WHERE table_schema = ?",
                {DatabaseValue::ofString(name)});
            list.append(std::make_shared<PlainDatabaseWrapper>(name, std::nullopt, count.integer(0, "table_count")));
        }
    } catch (const MySQLClientError &error) {
        throw clientError(error);
    }
    co_return list;
}

QCoro::Task<QList<DatabaseHandle>> MySQLDriver::listDatabases()
{
    co_return co_await actor_.run([this]() -> QCoro::Task<QList<DatabaseHandle>> {
        const auto turn = co_await turns_.acquire();
        co_return co_await databases();
    });
}

QCoro::Task<QList<DatabaseHandle>> MySQLDriver::getDatabaseMetadata()
{
    co_return co_await actor_.run([this]() -> QCoro::Task<QList<DatabaseHandle>> {
        const auto turn = co_await turns_.acquire();
        co_return co_await databases();
    });
}

QCoro::Task<> MySQLDriver::createDatabase(QString name, CreateDatabaseOptions options)
{
    co_await actor_.run([this, name, options]() -> QCoro::Task<> {
        const auto turn = co_await turns_.acquire();
        co_await runStatement(MySQLSchemaStatements::createDatabase(name, options),
                              QStringLiteral("Failed to create database: "), true);
    });
}

// ---- Table catalog ---------------------------------------------------------------------------

QCoro::Task<std::shared_ptr<MySQLConnection>> MySQLDriver::withDatabase(QString &database)
{
    auto connection = co_await ensureConnected();
    if (!currentDatabase_)
        throw DatabaseError::noDatabaseSelected(QStringLiteral("No database selected"));
    database = *currentDatabase_;
    co_return connection;
}

QCoro::Task<MySQLTable> MySQLDriver::catalogRead(QByteArray sql, QList<DatabaseValue> binds)
{
    QString database;
    auto connection = co_await withDatabase(database);
    for (DatabaseValue &bind : binds)
        if (bind.isNull())
            bind = DatabaseValue::ofString(database);
    try {
        co_return co_await connection->execute(sql, binds);
    } catch (const MySQLClientError &error) {
        throw clientError(error);
    }
}

QCoro::Task<QList<CollectionHandle>> MySQLDriver::collections()
{
    co_return MySQLCatalog::readTables(co_await catalogRead(MySQLCatalog::tablesStatement, {currentDatabase}));
}

QCoro::Task<QList<CollectionHandle>> MySQLDriver::listCollections(std::optional<QString>)
{
    co_return co_await actor_.run([this]() -> QCoro::Task<QList<CollectionHandle>> {
        const auto turn = co_await turns_.acquire();
        co_return co_await collections();
    });
}

QCoro::Task<DatabaseSchemaResult> MySQLDriver::schemaOf(QString table)
{
    const MySQLTable rows = co_await catalogRead(
        MySQLCatalog::schemaStatement,
        {currentDatabase, DatabaseValue::ofString(table), currentDatabase, DatabaseValue::ofString(table), currentDatabase,
         DatabaseValue::ofString(table)});
    co_return MySQLCatalog::readSchema(rows, table, currentDatabase_.value_or(QString()));
}

QCoro::Task<QList<QueryColumnInfo>> MySQLDriver::pageColumns(QString table)
{
    // A table read before needs neither the session nor the catalog.
    if (currentDatabase_)
        if (auto cached = pageColumns_.get(SchemaKey{*currentDatabase_, table}))
            co_return std::move(*cached);
    QString database;
    co_await withDatabase(database);
    const SchemaKey key{database, table};
    QList<QueryColumnInfo> columns = MySQLCatalog::readColumnInfo(
        co_await catalogRead(MySQLCatalog::columnInfoStatement, {currentDatabase, DatabaseValue::ofString(table)}));
    pageColumns_.set(key, columns);
    co_return columns;
}

QCoro::Task<> MySQLDriver::clearSchemaCache(QString table, std::optional<QString>)
{
    co_await actor_.run([this, table] { forgetTable(table); });
}

void MySQLDriver::forgetTable(const QString &table)
{
    if (currentDatabase_)
        pageColumns_.remove(SchemaKey{*currentDatabase_, table});
}

QCoro::Task<std::optional<DatabaseSchemaResult>> MySQLDriver::getSchema(QString table, std::optional<QString>)
{
    co_return co_await actor_.run([this, table]() -> QCoro::Task<std::optional<DatabaseSchemaResult>> {
        const auto turn = co_await turns_.acquire();
        co_return co_await schemaOf(table);
    });
}

QCoro::Task<QList<std::optional<DatabaseSchemaResult>>> MySQLDriver::getSchemas(QStringList tables,
                                                                              std::optional<QString>)
{
    co_return co_await actor_.run([this, tables]() -> QCoro::Task<QList<std::optional<DatabaseSchemaResult>>> {
        const auto turn = co_await turns_.acquire();
        QHash<QString, MySQLTable> rows = MySQLCatalog::splitByTable(
            co_await catalogRead(MySQLCatalog::databaseSchemaStatement, {currentDatabase, currentDatabase, currentDatabase}));
        QList<std::optional<DatabaseSchemaResult>> descriptions;
        descriptions.reserve(tables.size());
        for (const QString &table : std::as_const(tables))
            descriptions.append(MySQLCatalog::readSchema(rows.value(table), table, currentDatabase_.value_or(QString())));
        co_return descriptions;
    });
}

QCoro::Task<QList<InformationSchema>> MySQLDriver::getInformationSchema()
{
    throw DatabaseError::notImplemented(QStringLiteral("MySql driver not yet implemented"));
    co_return {};
}

QCoro::Task<QList<DatabaseIndexInfo>> MySQLDriver::getIndexes(QString table, std::optional<QString>)
{
    co_return co_await actor_.run([this, table]() -> QCoro::Task<QList<DatabaseIndexInfo>> {
        const auto turn = co_await turns_.acquire();
        co_return MySQLCatalog::readIndexes(
            co_await catalogRead(MySQLCatalog::indexesStatement, {currentDatabase, DatabaseValue::ofString(table)}));
    });
}

QCoro::Task<TableKey> MySQLDriver::tableKey(QString table)
{
    co_return MySQLCatalog::readTableKey(
        co_await catalogRead(MySQLCatalog::tableKeyStatement, {currentDatabase, DatabaseValue::ofString(table)}));
}

QCoro::Task<TableKey> MySQLDriver::getTableKey(QString table, std::optional<QString>)
{
    co_return co_await actor_.run([this, table]() -> QCoro::Task<TableKey> {
        const auto turn = co_await turns_.acquire();
        co_return co_await tableKey(table);
    });
}

QCoro::Task<QString> MySQLDriver::buildSchemaPrompt(QString table)
{
    co_return co_await actor_.run([this, table]() -> QCoro::Task<QString> {
        const auto turn = co_await turns_.acquire();
        std::optional<DatabaseSchemaResult> schema;
        try {
            schema = co_await schemaOf(table);
        } catch (const std::exception &error) {
            if (isTransactionLoss(error))
                throw;
        }
        co_return MySQLCatalog::schemaPrompt(schema, table);
    });
}

QCoro::Task<QString> MySQLDriver::buildSystemPrompt(QString table, std::optional<QString>)
{
    const QString schema = co_await buildSchemaPrompt(table);
    co_return MySQLCatalog::systemPrompt(schema, options_.clock());
}

QCoro::Task<QString> MySQLDriver::buildAICommandPromptSystemPrompt(QString)
{
    std::optional<QList<CollectionHandle>> tables;
    try {
        tables = co_await listCollections(std::nullopt);
    } catch (const std::exception &error) {
        if (isTransactionLoss(error))
            throw;
    }
    co_return MySQLCatalog::commandPrompt(tables, options_.clock());
}

// ---- Rows ------------------------------------------------------------------------------------

QCoro::Task<QueryResult> MySQLDriver::readOnlyPage(std::shared_ptr<MySQLConnection> connection, QString query,
                                                   QString table, qint64 skip, qint64 limit,
                                                   std::optional<QString> sortBy, std::optional<bool> ascending)
{
    const MySQLServerKind server = co_await serverReading(connection, query);
    MySQLReadOnlyGuard guard(server, MySQLReadOnlyGuard::pageQuery);
    guard.reach(query);
    const SessionReading session = co_await sessionReading(connection, guard);
    const QString body = MySQLFilterBuilder::rawPageBody(query, server, session.quoting);
    // A named lock, a user variable or LAST_INSERT_ID outlives the page's rollback; a server
    // file read is no read of the database.
    guard.judge(body, std::nullopt);
    co_await judgeReached(connection, guard, session.catalog);
    if (const QByteArray ready = session.before(false); !ready.isEmpty())
        co_await connection->query(ready);
    QueryResult page;
    std::exception_ptr failure;
    try {
        page = co_await boundedPage(connection, body, server, table, skip, limit, sortBy, ascending);
    } catch (...) {
        failure = std::current_exception();
    }
    // The page's own transaction is over; one the user opened stays open.
    co_await restoreAfterReadOnly(connection, session.after(false), false);
    if (failure)
        std::rethrow_exception(failure);
    co_return page;
}

QCoro::Task<QueryResult> MySQLDriver::boundedPage(std::shared_ptr<MySQLConnection> connection, QString body,
                                                  MySQLServerKind server, QString table, qint64 skip, qint64 limit,
                                                  std::optional<QString> sortBy, std::optional<bool> ascending)
{
    // Only a plain read can stand inside the page's derived table; SHOW and the like return
    // rows but would reach the server as a syntax error.
    if (!MySQLFilterBuilder::startsAsPlainRead(body, server)) {
        // Preparing only parses the text, never runs it: one that is no statement at all (a
        // condition typed alone) gets the server's own syntax error, not the word of a write,
        // and a read that cannot be wrapped (SHOW) is not called a write.
        bool returnsRows = false;
        try {
            returnsRows = (co_await connection->resultColumns(body.toUtf8())).has_value();
        } catch (const MySQLClientError &error) {
            if (error.code() == ER_PARSE_ERROR)
                throw;
        }
        throw DatabaseError::operationFailed(returnsRows ? pageMustBeQuery : pageMustRead);
    }
    // Preparing tells whether the text returns rows without running it: a statement that does
    // not is refused, as DDL would commit even inside a read-only transaction.
    const std::optional<QList<MySQLResultBuilder::ResultColumn>> resultColumns = co_await connection->resultColumns(body.toUtf8());
    if (!resultColumns)
        throw DatabaseError::operationFailed(pageMustRead);
    QString paged = MySQLFilterBuilder::boundedRawPage(body, resultNames(resultColumns), skip, limit, sortBy, ascending);
    // MariaDB drops the ORDER BY of a derived table that it merges into the outer SELECT; kept
    // apart, the page keeps the text's order.
    static const QRegularExpression ordered(QStringLiteral("\\border\\s+by\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (server.isMariaDB() && ordered.match(body).hasMatch())
        paged = QStringLiteral("SET STATEMENT optimizer_switch='derived_merge=off' FOR ") + paged;
    const QByteArray sql = paged.toUtf8();
    // A transaction the user opened is neither committed nor left changed.
    const bool userTransaction = connection->inTransaction();
    co_await connection->query(userTransaction ? QByteArrayLiteral("SAVEPOINT vorn_page")
                                               : QByteArrayLiteral("START TRANSACTION READ ONLY"));
    const auto undo = [connection, userTransaction]() -> QCoro::Task<> {
        if (userTransaction) {
            co_await connection->query("ROLLBACK TO SAVEPOINT vorn_page");
            co_await connection->query("RELEASE SAVEPOINT vorn_page");
        } else {
            co_await connection->query("ROLLBACK");
        }
    };
    MySQLResult result;
    std::exception_ptr failure;
    try {
        result = co_await connection->query(sql);
    } catch (const MySQLClientError &) {
        failure = std::current_exception();
    }
    if (failure) {
        try {
            co_await undo();
        } catch (const MySQLClientError &) {
        }
        std::rethrow_exception(failure);
    }
    co_await undo();
    logRowCount(result.get());
    const QList<QueryColumnInfo> columns = co_await pageColumns(table);
    const TableKey key = co_await tableKey(table);
    co_return MySQLResultBuilder::buildPage(std::move(result), columns, key, table, *resultColumns);
}

QCoro::Task<QueryResult> MySQLDriver::findDocuments(FindDocumentsRequest request)
{
    co_return co_await actor_.run([this, request]() -> QCoro::Task<QueryResult> {
        const auto turn = co_await turns_.acquire();
        request.throwIfCancelled();
        auto connection = co_await ensureConnected();
        try {
            if (auto raw = MySQLFilterBuilder::rawQuery(request.filter)) {
                qCDebug(lcMySQL).noquote() << "Executing MySQL query:" << SQLLogText::describe(*raw);
                co_return co_await readOnlyPage(connection, *raw, request.collection, request.skip, request.limit,
                                              request.sortBy, request.ascending);
            }
            const auto pageSorted = [&](const std::optional<QString> &sortBy) {
                const QString sql = QStringLiteral("SELECT * FROM ") + quoteIdentifier(request.collection)
                                    + MySQLFilterBuilder::buildWhereClause(request.filter)
                                    + MySQLFilterBuilder::buildOrderClause(sortBy, request.ascending)
                                    + QStringLiteral(" LIMIT ") + QString::number(request.limit)
                                    + QStringLiteral(" OFFSET ") + QString::number(request.skip);
                qCDebug(lcMySQL).noquote() << "Executing MySQL query:" << SQLLogText::describe(sql);
                return connection->query(sql.toUtf8());
            };
            const bool sorted = request.sortBy && !request.sortBy->trimmed().isEmpty();
            std::optional<MySQLResult> page;
            std::exception_ptr failure;
            try {
                page = co_await pageSorted(request.sortBy);
            } catch (const MySQLClientError &error) {
                // An unknown column of a sorted page may be the header's, gone since (renamed or
                // dropped, by another session too): the page is then read as if unsorted.
                if (!sorted || error.code() != ER_BAD_FIELD_ERROR)
                    throw;
                failure = std::current_exception();
            }
            if (!page) {
                // The table's columns as the server has them now (prepared, not run).
                const auto shape = co_await connection->resultColumns(
                    (QStringLiteral("SELECT * FROM ") + quoteIdentifier(request.collection)).toUtf8());
                if (MySQLFilterBuilder::sortColumnAmong(request.sortBy, resultNames(shape)))
                    std::rethrow_exception(failure);
                page = co_await pageSorted(std::nullopt);
            }
            MySQLResult result = std::move(*page);
            logRowCount(result.get());
            const QList<QueryColumnInfo> columns = co_await pageColumns(request.collection);
            // Every column of the table is in the result: its flags name the primary key, and only
            // a table without one needs the catalog's unique keys.
            TableKey key = MySQLResultBuilder::primaryKeyOf(result.get(), request.collection);
            if (key.kind == TableKey::Kind::none)
                key = co_await tableKey(request.collection);
            co_return MySQLResultBuilder::buildPage(std::move(result), columns, key, request.collection);
        } catch (const MySQLClientError &error) {
            throw clientError(error);
        }
    });
}

QCoro::Task<> MySQLDriver::createDocument(QString collection, std::optional<QString>, DatabaseValue::Object document)
{
    co_await actor_.run([this, collection, document]() -> QCoro::Task<> {
        const auto turn = co_await turns_.acquire();
        auto connection = co_await ensureConnected();
        QStringList keys = document.keys();
        std::sort(keys.begin(), keys.end());
        QStringList names;
        QStringList marks;
        QList<DatabaseValue> binds;
        for (const QString &key : std::as_const(keys)) {
            names.append(quoteIdentifier(key));
            marks.append(QStringLiteral("?"));
            binds.append(document.value(key));
        }
        const QString sql = QStringLiteral("INSERT INTO ") + quoteIdentifier(collection) + QStringLiteral(" (")
                            + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
                            + marks.join(QStringLiteral(", ")) + u')';
        try {
            co_await connection->execute(sql.toUtf8(), binds);
        } catch (const MySQLClientError &error) {
            throw clientError(error);
        }
    });
}

QCoro::Task<> MySQLDriver::writeOneRow(QString collection, QString verb, DatabaseRecordID id, QString head,
                                       QList<DatabaseValue> binds)
{
    auto connection = co_await ensureConnected();
    const TableKey key = co_await tableKey(collection);
    if (key.kind == TableKey::Kind::none) {
        // The catalog shows no key for a table that is not there either: that is the server's
        // to say.
        try {
            co_await connection->query(("SELECT 1 FROM " + quoteIdentifier(collection) + " LIMIT 0").toUtf8());
        } catch (const MySQLClientError &error) {
            throw clientError(error);
        }
        throw DatabaseError::operationFailed(TableKey::noKeyMessage(collection));
    }
    // The write names the whole key: every column of it, and nothing else.
    DatabaseValue::Object values;
    if (id.value.kind() == DatabaseValue::Kind::Object)
        values = id.value.asObject();
    else
        values.insert(id.columnName, id.value);
    QStringList given = values.keys();
    QStringList wanted = key.columns;
    std::sort(given.begin(), given.end());
    std::sort(wanted.begin(), wanted.end());
    if (given != wanted)
        throw DatabaseError::operationFailed(key.notAddressedMessage(collection));
    QStringList terms;
    QStringList described;
    for (const QString &column : key.columns) {
        const DatabaseValue &value = values.value(column);
        if (value.isNull()) {
            terms.append(quoteIdentifier(column) + QStringLiteral(" IS NULL"));
        } else {
            terms.append(quoteIdentifier(column) + QStringLiteral(" = ?"));
            binds.append(value);
        }
        described.append(quoteIdentifier(column) + QStringLiteral(" = ") + value.description());
    }
    const QString sql = head + QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
    MySQLTable written;
    try {
        written = co_await connection->execute(sql.toUtf8(), binds);
    } catch (const MySQLClientError &error) {
        throw clientError(error);
    }
    // The key is unique: a count other than one means the row is gone.
    if (written.affectedRows != 1)
        throw DatabaseError::operationFailed(
            QStringLiteral("No row was %1: no row has %2").arg(verb, described.join(QStringLiteral(" and "))));
}

QCoro::Task<> MySQLDriver::updateDocument(QString collection, std::optional<QString>, DatabaseRecordID id,
                                          DatabaseValue::Object data)
{
    co_await actor_.run([this, collection, id, data]() -> QCoro::Task<> {
        const auto turn = co_await turns_.acquire();
        co_await ensureConnected();
        if (data.isEmpty())
            throw DatabaseError::operationFailed(QStringLiteral("No changes detected to update"));
        QStringList keys = data.keys();
        std::sort(keys.begin(), keys.end());
        QStringList assignments;
        QList<DatabaseValue> binds;
        for (const QString &key : std::as_const(keys)) {
            assignments.append(quoteIdentifier(key) + QStringLiteral(" = ?"));
            binds.append(data.value(key));
        }
        co_await writeOneRow(collection, QStringLiteral("updated"), id,
                             QStringLiteral("UPDATE ") + quoteIdentifier(collection) + QStringLiteral(" SET ")
                                 + assignments.join(QStringLiteral(", ")),
                             binds);
    });
}

QCoro::Task<> MySQLDriver::deleteDocument(QString collection, std::optional<QString>, DatabaseRecordID id)
{
    co_await actor_.run([this, collection, id]() -> QCoro::Task<> {
        const auto turn = co_await turns_.acquire();
        co_await writeOneRow(collection, QStringLiteral("deleted"), id,
                             QStringLiteral("DELETE FROM ") + quoteIdentifier(collection), {});
    });
}

// ---- Statements ------------------------------------------------------------------------------

QCoro::Task<QList<QueryResult>> MySQLDriver::executeRawQuery(QString query, std::optional<QString>)
{
    co_return co_await actor_.run([this, query]() -> QCoro::Task<QList<QueryResult>> {
        const auto turn = co_await turns_.acquire();
        auto connection = co_await ensureConnected();
        // Cut where the server ends each statement, with the quoting the session reads it with
        // then: only a backslash reads otherwise under another.
        const MySQLServerKind server = co_await serverReading(connection, query);
        MySQLScript script(query, server, query.contains(u'\\') ? co_await sessionQuoting(connection) : MySQLQuoting{});
        std::optional<QString> statement = script.next();
        if (!statement)
            co_return QList<QueryResult>{QueryResult{}};
        QList<QueryResult> results;
        for (; statement; statement = script.next()) {
            try {
                MySQLResultBuilder::Statement built;
                co_await connection->stream(
                    statement->toUtf8(), [&](MYSQL_RES *result) { built.begin(result); },
                    [&](MYSQL_ROW row, const unsigned long *lengths) { built.add(row, lengths); });
                results.append(built.finish());
            } catch (const MySQLClientError &error) {
                throw DatabaseError::operationFailed(QStringLiteral("Failed to execute statement: ") + error.message());
            }
            // Only SET and EXECUTE leave the session another sql_mode; a routine's or a compound
            // statement's own is undone when it ends.
            if (script.restDependsOnQuoting()
                && QStringList{QStringLiteral("SET"), QStringLiteral("EXECUTE")}.contains(
                    MySQLFilterBuilder::firstKeyword(*statement, server), Qt::CaseInsensitive))
                script.readRestWith(co_await sessionQuoting(connection));
        }
        co_return results;
    });
}

QCoro::Task<QList<QueryResult>> MySQLDriver::executeReadOnlyQuery(QString query, std::optional<QString>, QueryOrigin)
{
    co_return co_await actor_.run([this, query]() -> QCoro::Task<QList<QueryResult>> {
        const auto turn = co_await turns_.acquire();
        auto connection = co_await ensureConnected();
        // The checks read each statement as this server will, with the session's quoting.
        const MySQLServerKind server = co_await serverReading(connection, query);
        MySQLReadOnlyGuard guard(server, MySQLReadOnlyGuard::readOnlyQuery);
        guard.reach(query);
        const SessionReading session = co_await sessionReading(connection, guard);
        const QStringList statements = splitMySQLStatements(query, server, session.quoting);
        if (statements.isEmpty())
            co_return QList<QueryResult>{QueryResult{}};
        // START TRANSACTION would commit it.
        if (connection->inTransaction())
            throw DatabaseError::operationFailed(
                QStringLiteral("A transaction is open on this connection: end it before running a read-only query"));
        // Statements that commit implicitly run outside any transaction; they are refused by
        // name, and whatever still escapes the transaction meets the session's read-only default.
        static const QStringList committing{QStringLiteral("OPTIMIZE"), QStringLiteral("REPAIR"),
                                            QStringLiteral("FLUSH"),    QStringLiteral("LOCK"),
                                            QStringLiteral("UNLOCK"),   QStringLiteral("CACHE"),
                                            QStringLiteral("LOAD"),     QStringLiteral("RESET"),
                                            QStringLiteral("BACKUP"),   QStringLiteral("CALL")};
        for (const QString &statement : statements) {
            const QStringList words = mysqlLeadingWords(statement, server, 2);
            const QString keyword = MySQLFilterBuilder::firstKeyword(statement, server).toUpper();
            // ANALYZE SELECT only reads; ANALYZE TABLE writes statistics.
            const QString analyzed = words.value(1);
            const bool analyzesTable = keyword == QLatin1String("ANALYZE")
                && (analyzed.compare(QLatin1String("TABLE"), Qt::CaseInsensitive) == 0
                    || !MySQLFilterBuilder::isPlainReadStart(analyzed));
            if (keyword.isEmpty() || committing.contains(keyword) || analyzesTable)
                throw DatabaseError::operationFailed(readOnlyRefused, std::nullopt, std::nullopt, std::nullopt, statement);
            // What a rollback does not undo stays with the user's session; what acts outside the
            // database is beyond a read-only transaction.
            guard.judge(statement, statement);
        }
        co_await judgeReached(connection, guard, session.catalog);
        QList<QueryResult> results;
        results.reserve(statements.size());
        QString current = statements.first();
        // What the run set on the session and must put back; a session the user made read-only
        // stays so.
        QByteArray putBack;
        std::exception_ptr failure;
        try {
            if (const QByteArray ready = session.before(true); !ready.isEmpty()) {
                co_await connection->query(ready);
                putBack = session.after(true);
            }
            for (const QString &statement : statements) {
                current = statement;
                const QByteArray sql = statement.toUtf8();
                // Preparing tells, without running it, whether the statement returns rows.
                if (!co_await connection->resultColumns(sql))
                    throw DatabaseError::operationFailed(readOnlyRefused, std::nullopt, std::nullopt, std::nullopt,
                                                         statement);
                co_await connection->query("START TRANSACTION READ ONLY");
                MySQLResultBuilder::Statement built;
                co_await connection->stream(
                    sql, [&](MYSQL_RES *result) { built.begin(result); },
                    [&](MYSQL_ROW row, const unsigned long *lengths) { built.add(row, lengths); });
                const bool stillInside = connection->inTransaction();
                co_await connection->query("ROLLBACK");
                if (!stillInside)
                    throw DatabaseError::operationFailed(
                        QStringLiteral("A read-only query cannot end its transaction"), std::nullopt, std::nullopt,
                        std::nullopt, statement);
                results.append(built.finish());
            }
            if (!putBack.isEmpty())
                co_await connection->query(putBack);
            putBack.clear();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            co_await restoreAfterReadOnly(connection, putBack);
            try {
                std::rethrow_exception(failure);
            } catch (const MySQLClientError &error) {
                throw DatabaseError::operationFailed(QStringLiteral("Failed to execute statement: ") + error.message(),
                                                     std::nullopt, std::nullopt, std::nullopt, current);
            }
        }
        co_return results;
    });
}

QCoro::Task<> MySQLDriver::restoreAfterReadOnly(std::shared_ptr<MySQLConnection> connection, QByteArray putBack,
                                               bool rollBack)
{
    // A session that cannot be put back is closed, and the next operation opens a fresh one.
    bool broken = false;
    try {
        if (rollBack && connection->inTransaction())
            co_await connection->query("ROLLBACK");
        if (!putBack.isEmpty())
            co_await connection->query(putBack);
    } catch (const MySQLClientError &) {
        broken = true;
    }
    if (broken)
        co_await connection->close();
}

// ---- Schema changes --------------------------------------------------------------------------

QCoro::Task<> MySQLDriver::runStatement(QString sql, std::optional<QString> failurePrefix, bool attachQuery)
{
    auto connection = co_await ensureConnected();
    try {
        co_await connection->query(sql.toUtf8());
    } catch (const MySQLClientError &error) {
        if (!failurePrefix)
            throw clientError(error);
        throw DatabaseError::operationFailed(*failurePrefix + error.message(), std::nullopt, std::nullopt, std::nullopt,
                                             attachQuery ? std::optional(sql) : std::nullopt);
    }
}

QCoro::Task<> MySQLDriver::createCollection(QString)
{
    throw DatabaseError::notImplemented(QStringLiteral("Support for creating tables not yet implemented"));
    co_return;
}

QCoro::Task<> MySQLDriver::renameCollection(std::optional<QString>, QString from, QString to)
{
    co_await actor_.run([this, from, to]() -> QCoro::Task<> {
        const auto turn = co_await turns_.acquire();
        forgetTable(from);
        forgetTable(to);
        co_await runStatement(MySQLSchemaStatements::renameTable(from, to), std::nullopt, false);
    });
}

QCoro::Task<> MySQLDriver::deleteCollection(QString name, std::optional<QString>)
{
    co_await actor_.run([this, name]() -> QCoro::Task<> {
        const auto turn = co_await turns_.acquire();
        forgetTable(name);
        co_await runStatement(MySQLSchemaStatements::dropTable(name), std::nullopt, false);
    });
}

QCoro::Task<> MySQLDriver::addColumn(QString table, std::optional<QString>, DatabaseSchemaInfo column)
{
    co_await actor_.run([this, table, column]() -> QCoro::Task<> {
        const auto turn = co_await turns_.acquire();
        co_await runStatement(MySQLSchemaStatements::addColumn(table, column),
                              QStringLiteral("Failed to add column '") + column.columnName + QStringLiteral("': "), true);
        qCInfo(lcMySQL).noquote() << "Added column" << column.columnName << "to table" << table;
    });
}

QCoro::Task<> MySQLDriver::modifyColumn(QString table, std::optional<QString>, QString columnName,
                                        DatabaseSchemaInfo newColumn)
{
    co_await actor_.run([this, table, columnName, newColumn]() -> QCoro::Task<> {
        // Refused before the rename or the catalog read goes out.
        SQLExpressionScanner::requireSingleType(newColumn.formatType.isEmpty() ? newColumn.dataType : newColumn.formatType,
                                                SQLDialect::mysql);
        SQLExpressionScanner::requireSingleDefault(newColumn.columnDefault, SQLDialect::mysql);
        const auto turn = co_await turns_.acquire();
        const QString failure = QStringLiteral("Failed to modify column '") + columnName + QStringLiteral("': ");
        auto connection = co_await ensureConnected();
        // What the redefinition would drop unless restated.
        std::optional<MySQLColumnAttributes> current;
        if (currentDatabase_) {
            try {
                const MySQLTable row = co_await connection->execute(
                    MySQLCatalog::columnAttributesStatement,
                    {DatabaseValue::ofString(*currentDatabase_), DatabaseValue::ofString(table),
                     DatabaseValue::ofString(columnName)});
                if (!row.rows.isEmpty())
                    current = MySQLColumnAttributes{
                        row.text(0, "COLUMN_TYPE").value_or(QString()),
                        row.text(0, "EXTRA").value_or(QString()).contains(QLatin1String("auto_increment"), Qt::CaseInsensitive),
                        row.text(0, "COLUMN_COMMENT").value_or(QString()), row.text(0, "CHARACTER_SET_NAME"),
                        row.text(0, "COLLATION_NAME")};
            } catch (const MySQLClientError &error) {
                throw DatabaseError::operationFailed(failure + error.message());
            }
        }
        if (columnName != newColumn.columnName) {
            co_await runStatement(MySQLSchemaStatements::renameColumn(table, columnName, newColumn.columnName), failure,
                                  false);
            qCInfo(lcMySQL).noquote() << "Renamed column" << columnName << "to" << newColumn.columnName << "in table"
                                      << table;
        }
        co_await runStatement(MySQLSchemaStatements::modifyColumn(table, newColumn, current), failure, false);
        qCInfo(lcMySQL).noquote() << "Modified column" << newColumn.columnName << "in table" << table;
    });
}

QCoro::Task<> MySQLDriver::dropColumn(QString table, std::optional<QString>, QString columnName)
{
    co_await actor_.run([this, table, columnName]() -> QCoro::Task<> {
        const auto turn = co_await turns_.acquire();
        co_await runStatement(MySQLSchemaStatements::dropColumn(table, columnName),
                              QStringLiteral("Failed to drop column '") + columnName + QStringLiteral("': "), true);
        qCInfo(lcMySQL).noquote() << "Dropped column" << columnName << "from table" << table;
    });
}

QCoro::Task<> MySQLDriver::createIndex(QString table, std::optional<QString>, DatabaseIndexInfo index)
{
    co_await actor_.run([this, table, index]() -> QCoro::Task<> {
        const auto turn = co_await turns_.acquire();
        co_await runStatement(MySQLSchemaStatements::createIndex(table, index),
                              QStringLiteral("Failed to create index '") + index.name + QStringLiteral("': "), true);
        qCInfo(lcMySQL).noquote() << "Created index" << index.name << "on table" << table;
    });
}

QCoro::Task<> MySQLDriver::dropIndex(QString indexName, QString tableName, std::optional<QString>)
{
    co_await actor_.run([this, indexName, tableName]() -> QCoro::Task<> {
        const auto turn = co_await turns_.acquire();
        co_await runStatement(MySQLSchemaStatements::dropIndex(indexName, tableName),
                              QStringLiteral("Failed to drop index '") + indexName + QStringLiteral("': "), true);
        qCInfo(lcMySQL).noquote() << "Dropped index" << indexName << "from table" << tableName;
    });
}

QCoro::Task<> MySQLDriver::replaceIndex(QString table, std::optional<QString>, QString indexName, DatabaseIndexInfo index)
{
    co_await actor_.run([this, table, indexName, index]() -> QCoro::Task<> {
        const auto turn = co_await turns_.acquire();
        co_await runStatement(MySQLSchemaStatements::replaceIndex(table, indexName, index),
                              QStringLiteral("Failed to modify index '") + indexName + QStringLiteral("': "), true);
        qCInfo(lcMySQL).noquote() << "Replaced index" << indexName << "with" << index.name << "on table" << table;
    });
}

} // namespace vorn
