/*
 * Implements the PostgreSQL driver on top of libpq: connecting, reading the catalog, paging and
 * writing rows, running typed SQL and changing the structure. Its coroutines hand their work to
 * the actor, on whose thread the pool, the open transaction and the caches are used. Plain
 * statements go through poolQuery, while typed texts and structure changes first take a
 * transaction turn and join the held transaction when there is one. Client errors become
 * DatabaseError in mapClientError. A connect must come before anything that needs the pool; ping
 * and the per-database table counts open connections of their own.
 */
#include "Drivers/PostgreSQL/PostgreSQLDriver.h"

#include "Database/SQLExpressionScanner.h"
#include "Drivers/PostgreSQL/PostgreSQLCollectionWrapper.h"
#include "Drivers/PostgreSQL/PostgreSQLConnection.h"
#include "Drivers/PostgreSQL/PostgreSQLConnectionPool.h"
#include "Drivers/PostgreSQL/PostgreSQLConnectionStringParser.h"
#include "Drivers/PostgreSQL/PostgreSQLDatabaseWrapper.h"
#include "Drivers/PostgreSQL/PostgreSQLFilterBuilder.h"
#include "Drivers/PostgreSQL/PostgreSQLIdentifier.h"
#include "Drivers/PostgreSQL/PostgreSQLPrompts.h"
#include "Drivers/PostgreSQL/PostgreSQLPageQuery.h"
#include "Drivers/PostgreSQL/PostgreSQLParser.h"
#include "Drivers/PostgreSQL/PostgreSQLReadOnlyGuard.h"
#include "Drivers/PostgreSQL/PostgreSQLRowStatements.h"
#include "Drivers/PostgreSQL/PostgreSQLSchemaReader.h"
#include "Drivers/PostgreSQL/PostgreSQLSchemaStatements.h"
#include "Drivers/PostgreSQL/PostgreSQLResultBuilder.h"

#include <QRegularExpression>

#include <algorithm>

namespace vorn {

namespace {

using Kind = PostgreSQLClientError::Kind;

const QString unreachable = QStringLiteral("Unable to reach the database server");

// A connection string the parser refuses, as the error drivers throw.
[[noreturn]] void throwParseError(const PostgreSQLConnectionStringParserError &error)
{
    // Only the sentence is carried over, not the parser's case, so a bad URL and a missing host
    // both arrive as a configuration error and differ in their text.
    throw DatabaseError::configurationError(error.errorDescription());
}

// Reads the string for the pool. A refused string leaves here as a DatabaseError, so callers need
// no handler for the parser's own exception.
PostgreSQLClientConfiguration parseClient(const QString &uri)
{
    try {
        return PostgreSQLConnectionStringParser::parseClientConfiguration(uri);
    } catch (const PostgreSQLConnectionStringParserError &error) {
        throwParseError(error);
    }
}

// The counterpart of parseClient for a connection outside the pool, used by ping and by the table
// counts.
PostgreSQLClientConfiguration parseSingle(const QString &uri)
{
    try {
        return PostgreSQLConnectionStringParser::parseConfiguration(uri);
    } catch (const PostgreSQLConnectionStringParserError &error) {
        throwParseError(error);
    }
}

// Reads the error position, which the server sends as decimal text. Missing text, text that is no
// number and a number past 64 bits give none instead of 0, so a caller cannot mistake a failed
// read for a place in the statement: "17" gives 17, "x" gives none.
std::optional<qint64> decimalPosition(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 value = text->toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// Takes the length from libpq and reads the bytes as UTF-8. A NULL cell comes out as empty text,
// because libpq reports length 0 for it, so a caller that must tell NULL from empty has to ask
// PQgetisnull first, as requiredText does.
QString cellText(const PGresult *result, int row, int column)
{
    return QString::fromUtf8(PQgetvalue(result, row, column), PQgetlength(result, row, column));
}

// A value read as the type a catalog query promises; fails when it is not there.
QString requiredText(const PGresult *result, int row, int column)
{
    // The column count is tested first, so that PQgetisnull is not asked about a column the result
    // lacks: column 3 of a three-column result fails here like a NULL. The row is not tested;
    // callers keep it below PQntuples.
    if (column >= PQnfields(result) || PQgetisnull(result, row, column))
        throw DatabaseError::operationFailed(
            QStringLiteral("Unexpected NULL in column %1 of row %2").arg(column).arg(row));
    return cellText(result, row, column);
}

QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

// One wording for the places that find the held connection closed. The server rolls an open
// transaction back when its connection ends, so there is nothing to resume and the user has to
// start over.
DatabaseError transactionLost()
{
    return DatabaseError::connectionFailed(
        QStringLiteral("The connection of the open transaction was lost: the server rolled the transaction back"));
}

} // namespace

PostgreSQLDriver::PostgreSQLDriver() : PostgreSQLDriver(Options{}) {}

PostgreSQLDriver::PostgreSQLDriver(Options options) : options_(options) {}

// Without a pool there is nothing to close. On the actor's own thread the pool is dropped in
// place; from another thread the work is handed to the actor as part of stopping it.
PostgreSQLDriver::~PostgreSQLDriver()
{
    // The pool's sockets belong to the actor's thread: close them there before it stops.
    if (!pool_)
        return;
    if (actor_.isCurrent()) {
        dropPool();
        return;
    }
    actor_.stop([this] { dropPool(); });
}

// Forgets what belongs to the current connection and must run on the actor's thread. Switching
// databases runs it twice in a row, which the null check on the pool allows. schemaStatementNames_
// is left alone, since its names depend on the schema's name and not on the database.
void PostgreSQLDriver::dropPool()
{
    // First, while its pool is there to take the connection back and close it.
    transaction_.drop();
    if (pool_)
        pool_->close();
    pool_.reset();
    // Another database, or none: no description read before holds.
    databaseSchema_.removeAll();
    // These two caches are keyed by schema and table name only. Kept over a switch, public.users
    // of the old database would answer for public.users of the new one.
    rowKeys_.removeAll();
    pageOrders_.removeAll();
}

// Turns a client error into the DatabaseError the callers throw: first by its kind, then, for a
// server error, by its SQLSTATE. The query is attached to cancelled statements and to general
// server errors, so authentication and connection failures do not carry the statement's text.
DatabaseError PostgreSQLDriver::mapClientError(const PostgreSQLClientError &error, std::optional<QString> query)
{
    switch (error.kind()) {
    case Kind::passwordRequired:
        return DatabaseError::authenticationFailed(QStringLiteral("Password required for authentication"));
    case Kind::unsupportedAuthentication:
        return DatabaseError::authenticationFailed(QStringLiteral("Unsupported authentication mechanism"),
                                                   error.clientMessage());
    case Kind::saslFailed:
        return DatabaseError::authenticationFailed(QStringLiteral("SASL authentication failed"), error.clientMessage());
    case Kind::connectionFailed:
        return DatabaseError::connectionFailed(QStringLiteral("Cannot connect to PostgreSQL server"),
                                               error.clientMessage());
    case Kind::serverClosedConnection:
        return DatabaseError::connectionFailed(QStringLiteral("Server closed the connection"));
    case Kind::clientClosed:
        return DatabaseError::connectionFailed(QStringLiteral("Client connection was closed"));
    case Kind::statementCancelled:
        return DatabaseError::operationFailed(QStringLiteral("Query cancelled on the server: ") + error.clientMessage(),
                                              error.fields().message, std::nullopt, std::nullopt, query);
    case Kind::unanswered:
        return DatabaseError::connectionFailed(unreachable);
    // Leaves the switch for the SQLSTATE checks below, while the other cases return. A kind added
    // to the enum without a case here would end up in those checks too.
    case Kind::serverError:
        break;
    case Kind::other:
        return DatabaseError::operationFailed(QStringLiteral("PostgreSQL error: ") + error.clientMessage());
    }

    // A server error without fields has no message to show, so a general sentence stands in for
    // it.
    const auto &fields = error.fields();
    if (fields.isEmpty())
        return DatabaseError::operationFailed(QStringLiteral("PostgreSQL server error"));
    // The SQLSTATE picks the type of error: 28000 and 28P01 are refused logins, 3D000 is an
    // unknown database, 42501 a missing privilege. An absent code matches none of them and goes on
    // to the general case.
    const QString state = fields.sqlState.value_or(QString());
    // The fixed sentences keep the server's own words as details.
    if (state == QLatin1String("28000") || state == QLatin1String("28P01"))
        return DatabaseError::authenticationFailed(QStringLiteral("Invalid username or password"), fields.message);
    if (state == QLatin1String("3D000"))
        return DatabaseError::databaseNotFound(QStringLiteral("Database does not exist"), fields.message);
    if (state == QLatin1String("42501"))
        return DatabaseError::authenticationFailed(QStringLiteral("Insufficient database privileges"), fields.message);
    // Other server errors keep the server's message, detail, hint and position. The position
    // counts characters from 1, so for "SELECT * FORM t" the text "10" becomes 10 and points at
    // FORM.
    if (fields.message)
        return DatabaseError::operationFailed(*fields.message, fields.detail, decimalPosition(fields.position),
                                              fields.hint, query);
    return DatabaseError::operationFailed(QStringLiteral("PostgreSQL server error"));
}

// Takes the dotted number that follows the word PostgreSQL. The match ends where digits and dots
// end: "PostgreSQL 1.2.3rc4 on linux" gives "1.2.3". Text without the pattern, such as the
// "Unknown" of getBuildInfo, gives none.
std::optional<QString> PostgreSQLDriver::extractVersionNumber(const QString &versionText)
{
    static const QRegularExpression pattern(QStringLiteral(R"(PostgreSQL\s+(\d+(?:\.\d+)*))"));
    const auto match = pattern.match(versionText);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

// Uses the same split as executeRawQuery, so a caller sees the pieces that would be sent one after
// the other.
QStringList PostgreSQLDriver::splitSQLStatements(const QString &text)
{
    QStringList statements;
    for (const QByteArray &statement : PostgreSQLParser::split(text))
        statements.append(QString::fromUtf8(statement));
    return statements;
}

// --- connection ---

QCoro::Task<DatabaseHandle> PostgreSQLDriver::connect(QString uri)
{
    co_return co_await actor_.run([this, uri]() -> QCoro::Task<DatabaseHandle> {
        // Kept for getDatabaseMetadata, which derives a connection to each database from the same
        // string.
        connectionUri_ = uri;
        // The string is parsed before establishConnection runs and drops the old pool, so a
        // refused string leaves an existing pool in place.
        co_return co_await establishConnection(parseClient(uri));
    });
}

// Replaces the pool and proves the new one by running a statement on it; connect and
// switchDatabase share it. It must run on the actor. When the check fails the new pool is dropped,
// and later calls report that there is no active connection until another attempt succeeds.
QCoro::Task<DatabaseHandle> PostgreSQLDriver::establishConnection(PostgreSQLClientConfiguration configuration)
{
    // Kept even if the check below fails and also after a disconnect, so switchDatabase can still
    // build a new connection from it.
    clientConfiguration_ = configuration;
    dropPool();
    auto pool = std::make_shared<PostgreSQLConnectionPool>(configuration, 5,
                                                           PostgreSQLConnection::Options{options_.connectTimeout});
    // The local pointer keeps this pool alive through the awaits below and lets the failure branch
    // tell whether pool_ still is the pool made here.
    pool_ = pool;
    std::exception_ptr failure;
    try {
        // The check opens the first pooled connection, which then stays open.
        auto connection = co_await pool->acquire(std::chrono::hours(1));
        co_await connection->execute("SELECT 1");
    } catch (...) {
        // The failure is only stored here. It is dealt with after the block, when the connection
        // handle of the check is out of scope.
        failure = std::current_exception();
    }
    if (failure) {
        // Another call on the actor may have installed a new pool while this one waited. That one
        // is not this call's to drop, so the pool is dropped only if it is still the same.
        if (pool_ == pool)
            dropPool();
        // Rethrown to sort it by type: client errors are mapped, a DatabaseError passes as it is,
        // and other exceptions become a connection failure with their own text behind the prefix.
        try {
            std::rethrow_exception(failure);
        } catch (const PostgreSQLClientError &error) {
            throw mapClientError(error, std::nullopt);
        } catch (const DatabaseError &) {
            throw;
        } catch (const std::exception &error) {
            throw DatabaseError::connectionFailed(QStringLiteral("Failed to establish PostgreSQL connection: ") +
                                                  QString::fromUtf8(error.what()));
        }
    }
    // Without a database the server connects to the one named after the user.
    co_return std::make_shared<PostgreSQLDatabaseWrapper>(configuration.database.value_or(configuration.user));
}

// Does nothing harmful when not connected, as dropPool skips a missing pool. An open transaction
// is dropped with its connection, so its changes are not kept.
QCoro::Task<> PostgreSQLDriver::disconnect()
{
    co_await actor_.run([this] { dropPool(); });
}

// Does not build a new pool. It sends one statement through the present one, so success means that
// the pool could lend a connection that answers. Without a pool it fails with "No active
// connection".
QCoro::Task<> PostgreSQLDriver::reconnect()
{
    co_await actor_.run([this]() -> QCoro::Task<> {
        try {
            co_await poolQuery("SELECT 1");
        } catch (const PostgreSQLClientError &error) {
            throw mapClientError(error, std::nullopt);
        }
    });
}

// Tries a connection string without touching the driver's pool, stored configuration or caches, so
// it can be used while connected somewhere else.
QCoro::Task<> PostgreSQLDriver::ping(QString uri)
{
    co_await actor_.run([this, uri]() -> QCoro::Task<> {
        const auto configuration = parseSingle(uri);
        try {
            auto connection = co_await PostgreSQLConnection::open(configuration, {options_.connectTimeout});
            // Opening is the whole test, as it includes the login; no statement is sent here. The
            // handle is let go at once, still on the actor's thread.
            connection.reset();
        } catch (const PostgreSQLClientError &error) {
            throw mapClientError(error, std::nullopt);
        } catch (const DatabaseError &) {
            throw;
        } catch (const std::exception &error) {
            throw DatabaseError::connectionFailed(QStringLiteral("Ping failed: ") + QString::fromUtf8(error.what()));
        }
    });
}

// A PostgreSQL session is bound to one database, so a switch means a new pool with the same
// settings and another database name. The old pool is closed first: after a failed switch the
// driver is unconnected until the next connect or switch.
QCoro::Task<> PostgreSQLDriver::switchDatabase(QString name)
{
    co_await actor_.run([this, name]() -> QCoro::Task<> {
        if (!clientConfiguration_)
            throw DatabaseError::configurationError(QStringLiteral("No active connection configuration"));
        auto configuration = *clientConfiguration_;
        configuration.database = name;
        dropPool();
        co_await establishConnection(std::move(configuration));
    });
}

// Runs one statement on a pooled connection, with options_.poolTimeout as the common budget for
// waiting and running. Errors leave unmapped, so that each caller can decide on the wording and on
// whether the statement is shown.
QCoro::Task<PostgreSQLResult> PostgreSQLDriver::poolQuery(QByteArray sql, QList<std::optional<QByteArray>> parameters,
                                                         CancellationToken cancellation)
{
    if (!pool_)
        throw DatabaseError::connectionFailed(QStringLiteral("No active connection"));
    // Holds the pool through the awaits, because a disconnect or a switch on the actor may reset
    // pool_ while this call is suspended.
    auto pool = pool_;
    const auto started = std::chrono::steady_clock::now();
    auto connection = co_await pool->acquire(options_.poolTimeout);
    // A page that was superseded while it waited for a connection stops here, before anything is
    // sent. The token is not handed on, so it does not stop a statement that is already under way.
    if (cancellation.isCancelled())
        throw FindDocumentsRequest::supersededError();
    // What the wait left of the budget: with a poolTimeout of 30000 ms and 12000 ms spent waiting,
    // the statement gets 18000 ms. If the wait used it all up, the lower bound of 1 ms keeps a
    // zero or negative time from being passed on.
    const auto left = options_.poolTimeout -
                      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    co_return co_await connection->execute(std::move(sql), std::move(parameters),
                                           std::max(left, std::chrono::milliseconds(1)));
}

// Shares the time budget of poolQuery, but runs the statement under a name in the session. A name
// must stand for one SQL text, since a session knows a prepared statement by its name; text that
// varies needs names that vary, as in getSchemas.
QCoro::Task<PostgreSQLResult> PostgreSQLDriver::poolPreparedQuery(QByteArray name, QByteArray sql,
                                                                 QList<std::optional<QByteArray>> parameters)
{
    if (!pool_)
        throw DatabaseError::connectionFailed(QStringLiteral("No active connection"));
    auto pool = pool_;
    const auto started = std::chrono::steady_clock::now();
    auto connection = co_await pool->acquire(options_.poolTimeout);
    const auto left = options_.poolTimeout -
                      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    co_return co_await connection->executePrepared(std::move(name), std::move(sql), std::move(parameters),
                                                   std::max(left, std::chrono::milliseconds(1)));
}

// --- server and databases ---

QCoro::Task<BuildInfo> PostgreSQLDriver::getBuildInfo()
{
    co_return co_await actor_.run([this]() -> QCoro::Task<BuildInfo> {
        try {
            const auto result = co_await poolQuery("SELECT version()");
            // Stays when the server sends no row. extractVersionNumber then finds no number, and
            // the call fails instead of reporting a made-up version.
            QString text = QStringLiteral("Unknown");
            for (int row = 0; row < PQntuples(result.get()); ++row)
                text = requiredText(result.get(), row, 0);
            const auto version = extractVersionNumber(text);
            if (!version)
                throw DatabaseError::operationFailed(QStringLiteral("Failed to extract build version"));
            co_return BuildInfo{*version, DatabaseType::postgres};
        } catch (const PostgreSQLClientError &error) {
            throw mapClientError(error, std::nullopt);
        } catch (const DatabaseError &error) {
            // Puts what was being attempted in front of the driver's own errors. The result is an
            // operation failure whatever the type was before, so a missing pool is also reported
            // that way here.
            throw DatabaseError::operationFailed(QStringLiteral("Failed to get build info: ") + error.errorDescription());
        }
    });
}

QCoro::Task<QList<DatabaseHandle>> PostgreSQLDriver::listDatabases()
{
    co_return co_await actor_.run([this]() -> QCoro::Task<QList<DatabaseHandle>> {
        try {
            // Template databases are left out. Databases that refuse connections stay in, as only
            // their names are read.
            const auto result = co_await poolQuery("SELECT datname FROM pg_database WHERE datistemplate = false");
            QList<DatabaseHandle> databases;
            for (int row = 0; row < PQntuples(result.get()); ++row)
                databases.append(std::make_shared<PostgreSQLDatabaseWrapper>(requiredText(result.get(), row, 0)));
            co_return databases;
        } catch (const PostgreSQLClientError &error) {
            throw mapClientError(error, std::nullopt);
        } catch (const DatabaseError &error) {
            throw DatabaseError::operationFailed(QStringLiteral("Failed to list databases: ") + error.errorDescription());
        }
    });
}

// Lists the databases with size and table count. The sizes come from one query on the pool, but
// tables can be counted only from inside their database, so the counts run on separate connections
// beside the pool.
QCoro::Task<QList<DatabaseHandle>> PostgreSQLDriver::getDatabaseMetadata()
{
    co_return co_await actor_.run([this]() -> QCoro::Task<QList<DatabaseHandle>> {
        if (!connectionUri_)
            throw DatabaseError::connectionFailed(QStringLiteral("No configuration available"));
        // Copied before the first await, as another connect may replace connectionUri_ while this
        // call is suspended.
        const QString uri = *connectionUri_;
        try {
            const auto result = co_await poolQuery("    SELECT\n"
                                                   "        datname AS database_name,\n"
                                                   "        pg_size_pretty(pg_database_size(datname)) AS database_size,\n"
                                                   "        datallowconn AS allow_connections\n"
                                                   "    FROM pg_database\n"
                                                   "    WHERE datistemplate = false");
            // The rows are read out of the result first, so that the counts can all be started
            // before the first one is awaited.
            struct Row {
                QString name;
                QString size;
                bool allowConnections;
            };
            QList<Row> rows;
            for (int row = 0; row < PQntuples(result.get()); ++row) {
                // The server sizes a database dropped while the catalog is read as NULL: it is gone.
                if (PQgetisnull(result.get(), row, 1))
                    continue;
                // In text format the server writes booleans as t and f.
                rows.append({requiredText(result.get(), row, 0), requiredText(result.get(), row, 1),
                             requiredText(result.get(), row, 2) == QLatin1String("t")});
            }
            // Every count starts at once, each on a connection of its own.
            std::vector<QCoro::Task<qint64>> counts;
            counts.reserve(size_t(rows.size()));
            for (const Row &row : rows)
                counts.push_back(getTableCountForDatabase(row.name, uri, row.allowConnections));
            QList<DatabaseHandle> databases;
            std::exception_ptr failure;
            // Each task is awaited even after one has failed, so none is still running when the
            // vector goes away; the first failure is thrown after the loop. Awaiting in the order
            // of rows keeps counts[i] with rows[i], whichever count finishes first.
            for (qsizetype i = 0; i < rows.size(); ++i) {
                try {
                    const qint64 count = co_await std::move(counts[size_t(i)]);
                    databases.append(std::make_shared<PostgreSQLDatabaseWrapper>(rows[i].name, rows[i].size, count));
                } catch (...) {
                    if (!failure)
                        failure = std::current_exception();
                }
            }
            if (failure)
                std::rethrow_exception(failure);
            // The order goes by character code, not by language rules, so capitals come first:
            // "Zoo" stands before "apple".
            std::sort(databases.begin(), databases.end(),
                      [](const DatabaseHandle &a, const DatabaseHandle &b) { return a->name() < b->name(); });
            co_return databases;
        } catch (const PostgreSQLClientError &error) {
            throw mapClientError(error, std::nullopt);
        } catch (const DatabaseError &error) {
            throw DatabaseError::operationFailed(QStringLiteral("Failed to get database metadata: ") +
                                                 error.errorDescription());
        }
    });
}

// Counts the base tables outside the system schemas over a connection of its own. A failure to
// connect or to read gives 0, so one unreachable database does not spoil the whole list. The
// string is parsed before the try, so a refused string is still thrown.
QCoro::Task<qint64> PostgreSQLDriver::getTableCountForDatabase(QString name, QString connectionUri, bool allowConnections)
{
    // The server would turn the connection down, since datallowconn is false, so none is tried.
    if (!allowConnections)
        co_return 0;
    auto configuration = parseSingle(connectionUri);
    // Replaces the database the string names; host, user and the other settings stay as given.
    configuration.database = name;
    try {
        auto connection = co_await PostgreSQLConnection::open(configuration, {options_.connectTimeout});
        const auto result = co_await connection->execute(
            "    SELECT COUNT(*)::int as table_count\n"
            "    FROM information_schema.tables\n"
            "    WHERE table_schema NOT IN ('information_schema', 'pg_catalog', 'pg_toast')\n"
            "    AND table_type = 'BASE TABLE'");
        if (PQntuples(result.get()) == 0 || PQgetisnull(result.get(), 0, 0))
            co_return 0;
        co_return cellText(result.get(), 0, 0).toInt();
    } catch (...) {
        co_return 0;
    }
}

// --- catalog ---

QCoro::Task<QList<CollectionHandle>> PostgreSQLDriver::loadTableCollections(QString schema)
{
    // Builds the handles for either query below. Both give oid, name, schema and type in this
    // order, and a change to one query's columns must be made in the other too. The schema column
    // is not read, as both queries keep to the schema asked for.
    auto listing = [&](const PGresult *result) {
        QList<CollectionHandle> tables;
        for (int row = 0; row < PQntuples(result); ++row) {
            const QString oid = QString::number(requiredText(result, row, 0).toLongLong());
            const QString name = requiredText(result, row, 1);
            tables.append(std::make_shared<PostgreSQLCollectionWrapper>(name, name, oid, requiredText(result, row, 3), schema));
        }
        return tables;
    };
    // What information_schema.tables lists as base tables and views (neither temporary nor
    // foreign, owned by one of the user's roles or with some privilege on them), read from the
    // catalog, whose plan costs a fraction of that view's; materialized views, which that view
    // never shows, join on the same terms.
    const auto visible = co_await poolPreparedQuery(
        "vorn_schema_tables",
        "SELECT c.oid::bigint AS oid, c.relname AS table_name, n.nspname AS table_schema,\n"
        "       CASE WHEN c.relkind IN ('v', 'm') THEN 'view' ELSE 'table' END AS type\n"
        "FROM pg_catalog.pg_class c\n"
        "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace\n"
        "WHERE n.nspname = $1 AND c.relkind IN ('r', 'p', 'v', 'm')\n"
        "  AND NOT pg_catalog.pg_is_other_temp_schema(n.oid) AND n.oid <> pg_catalog.pg_my_temp_schema()\n"
        "  AND (pg_catalog.pg_has_role(c.relowner, 'USAGE')\n"
        "       OR pg_catalog.has_table_privilege(c.oid, 'SELECT, INSERT, UPDATE, DELETE, TRUNCATE, REFERENCES, TRIGGER')\n"
        "       OR pg_catalog.has_any_column_privilege(c.oid, 'SELECT, INSERT, UPDATE, REFERENCES'))\n"
        "ORDER BY c.relname",
        {utf8(schema)});
    auto tables = listing(visible.get());
    if (!tables.isEmpty())
        co_return tables;
    // Nothing was visible, so the list is read again without the conditions on ownership,
    // privileges and temporary schemas. The tables of a schema the user may not read then still
    // show by name, and reading them fails at the server. For an empty schema this second query
    // finds nothing either, and the list stays empty.
    const auto catalog = co_await poolQuery(
        "SELECT c.oid::bigint AS oid, c.relname AS table_name, n.nspname AS table_schema,\n"
        "       CASE WHEN c.relkind IN ('v', 'm') THEN 'view' ELSE 'table' END AS type\n"
        "FROM pg_catalog.pg_class c\n"
        "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace\n"
        "WHERE n.nspname = $1 AND c.relkind IN ('r', 'p', 'v', 'm')\n"
        "ORDER BY c.relname",
        {utf8(schema)});
    co_return listing(catalog.get());
}

QCoro::Task<QList<CollectionHandle>> PostgreSQLDriver::listCollections(std::optional<QString> schema)
{
    co_return co_await actor_.run([this, schema]() -> QCoro::Task<QList<CollectionHandle>> {
        // No schema given means public.
        co_return co_await collectionsIn(schema.value_or(QStringLiteral("public")));
    });
}

// Lists tables and views first, then routines, each group in the name order the server gives. It
// expects to be on the actor already, which lets listCollections and
// buildAICommandPromptSystemPrompt call it from inside their own tasks.
QCoro::Task<QList<CollectionHandle>> PostgreSQLDriver::collectionsIn(QString name)
{
    try {
        auto collections = co_await loadTableCollections(name);
        // The kinds f and p keep functions and procedures and leave out aggregates and window
        // functions. The argument list is part of the name shown, so overloads such as
        // area(integer) and area(numeric) can be told apart.
        const auto routines = co_await poolQuery(
            "SELECT p.oid::bigint AS oid,\n"
            "       p.proname || '(' || COALESCE(pg_get_function_identity_arguments(p.oid), '') || ')' AS func_name,\n"
            "       CASE WHEN p.prokind = 'p' THEN 'procedure' ELSE 'function' END AS type\n"
            "FROM pg_proc p\n"
            "JOIN pg_namespace n ON n.oid = p.pronamespace\n"
            "WHERE n.nspname = $1 AND p.prokind IN ('f', 'p')\n"
            "ORDER BY p.proname",
            {utf8(name)});
        for (int row = 0; row < PQntuples(routines.get()); ++row) {
            const QString oid = QString::number(requiredText(routines.get(), row, 0).toLongLong());
            // Where tables pass their name as the first argument, routines pass the oid behind a
            // prefix: overloads share a name but not an oid, so 16500 and 16501 give func_16500
            // and func_16501.
            collections.append(std::make_shared<PostgreSQLCollectionWrapper>(
                QStringLiteral("func_") + oid, requiredText(routines.get(), row, 1), oid,
                requiredText(routines.get(), row, 2), name));
        }
        co_return collections;
    } catch (const PostgreSQLClientError &error) {
        throw mapClientError(error, std::nullopt);
    } catch (const DatabaseError &error) {
        throw DatabaseError::operationFailed(QStringLiteral("Failed to list tables: ") + error.errorDescription());
    }
}

QCoro::Task<QString> PostgreSQLDriver::getFunctionDefinition(QString oid)
{
    co_return co_await actor_.run([this, oid]() -> QCoro::Task<QString> {
        try {
            // The oid goes as a parameter and is cast by the server, which answers text that is no
            // oid with an error of its own.
            const auto result = co_await poolQuery("SELECT pg_get_functiondef($1::oid)", {utf8(oid)});
            // An oid of no routine gives one NULL row.
            if (PQntuples(result.get()) == 0 || PQgetisnull(result.get(), 0, 0))
                throw DatabaseError::operationFailed(QStringLiteral("Function definition not found"));
            co_return cellText(result.get(), 0, 0);
        } catch (const PostgreSQLClientError &error) {
            throw mapClientError(error, std::nullopt);
        } catch (const DatabaseError &error) {
            throw DatabaseError::operationFailed(QStringLiteral("Failed to get function definition: ") +
                                                 error.errorDescription());
        }
    });
}

// Finds the routine by its oid and lets the server write out its kind and signature, because the
// name alone does not choose among overloads. Takes a transaction turn, so inside an open
// transaction the drop can still be rolled back.
QCoro::Task<> PostgreSQLDriver::dropFunction(QString oid)
{
    co_await actor_.run([this, oid]() -> QCoro::Task<> {
        bool isNumber = false;
        // An oid is an unsigned 32-bit number: 16384 passes, while -1, 4294967296 and abc are
        // refused before a turn is taken.
        oid.toUInt(&isNumber);
        if (!isNumber)
            throw DatabaseError::operationFailed(QStringLiteral("Invalid function identifier: ") + oid);
        try {
            // The lookup and the drop share one connection (the open transaction's, when there is
            // one), so the signature the server prints resolves under the same search path.
            auto turn = co_await transactionTurn();
            std::optional<PostgreSQLPooledConnection> pooled;
            PostgreSQLConnection *connection = co_await sessionConnection(turn, pooled);
            std::exception_ptr failure;
            try {
                // Casting to regprocedure prints the name with its argument types, quoted and
                // schema-qualified where needed, so the text can go into the statement as it is.
                // An aggregate or a window function gives no row, and nothing is dropped.
                const auto found = co_await connection->execute(
                    "SELECT CASE WHEN prokind = 'p' THEN 'PROCEDURE' ELSE 'FUNCTION' END, oid::regprocedure::text\n"
                    "FROM pg_proc WHERE oid = $1::oid AND prokind IN ('f', 'p')",
                    {utf8(oid)}, options_.poolTimeout);
                // Gone already: nothing to drop, as IF EXISTS would have it.
                if (PQntuples(found.get()) == 1) {
                    // For a procedure refresh with one integer argument this gives "DROP PROCEDURE
                    // refresh(integer)". There is no CASCADE, so the server refuses while other
                    // objects depend on the routine.
                    const QString statement = QStringLiteral("DROP ") + requiredText(found.get(), 0, 0) +
                                              QLatin1Char(' ') + requiredText(found.get(), 0, 1);
                    // Sent alone through the extended protocol, which runs exactly one statement.
                    co_await connection->execute(statement.toUtf8(), {}, options_.poolTimeout);
                }
            } catch (...) {
                // Stored instead of thrown, because the state of the connection decides below
                // which error is reported.
                failure = std::current_exception();
            }
            // When the held connection is closed, its transaction is over: the turn is ended, so
            // later statements do not try to use it, and the loss is reported in place of the
            // failure that showed it. A pooled connection has no such transaction, so there the
            // failure itself is thrown.
            if (turn.connection() && !connection->isOpen()) {
                turn.end();
                throw transactionLost();
            }
            if (failure)
                std::rethrow_exception(failure);
        } catch (const PostgreSQLClientError &error) {
            throw mapClientError(error, std::nullopt);
        }
    });
}

QCoro::Task<QList<InformationSchema>> PostgreSQLDriver::getInformationSchema()
{
    co_return co_await actor_.run([this]() -> QCoro::Task<QList<InformationSchema>> {
        try {
            const auto result = co_await poolQuery("SELECT schema_name \n"
                                                   "    FROM information_schema.schemata \n"
                                                   "    WHERE schema_name NOT IN ('information_schema', 'pg_catalog')\n"
                                                   "      AND schema_name NOT LIKE 'pg_temp_%'\n"
                                                   "      AND schema_name NOT LIKE 'pg_toast%'\n"
                                                   "      AND schema_name NOT LIKE 'pg_%'\n"
                                                   "    ORDER BY schema_name;");
            QList<InformationSchema> schemas;
            for (int row = 0; row < PQntuples(result.get()); ++row)
                schemas.append(InformationSchema{requiredText(result.get(), row, 0)});
            // With nothing left after the filter, public is named all the same, so callers get at
            // least one entry.
            if (schemas.isEmpty())
                schemas.append(InformationSchema{QStringLiteral("public")});
            co_return schemas;
        } catch (const PostgreSQLClientError &error) {
            throw mapClientError(error, std::nullopt);
        } catch (const DatabaseError &error) {
            throw DatabaseError::operationFailed(QStringLiteral("Failed to fetch schemas: ") + error.errorDescription());
        }
    });
}

// --- raw queries ---

QCoro::Task<QList<QueryResult>> PostgreSQLDriver::executeRawQuery(QString query, std::optional<QString>)
{
    // Runs the text statement by statement with one result for each and stops at the first
    // failure. The results gathered before it are then not returned, though outside a transaction
    // those statements have already taken effect.
    co_return co_await actor_.run([this, query]() -> QCoro::Task<QList<QueryResult>> {
        // Cut as the server's parser reads the text, or where it cannot, as its scanner does;
        // each statement goes as typed.
        const QList<QByteArray> statements = PostgreSQLParser::split(query);
        // Text that holds no statement gives one empty result and needs neither a turn nor a
        // connection.
        if (statements.isEmpty())
            co_return QList<QueryResult>{QueryResult{}};
        QList<QueryResult> results;
        // The statement an error is shown with. It moves along with the loop, so a failure in the
        // third of five statements shows the third and not the whole text.
        QString current = QString::fromUtf8(statements.first());
        try {
            // One connection for the whole text, so that its transactions and session settings hold
            // from one statement to the next; a transaction it leaves open is held for the texts
            // and structure changes that follow, until one of them ends it.
            auto turn = co_await transactionTurn();
            std::optional<PostgreSQLPooledConnection> pooled;
            PostgreSQLConnection *connection = co_await sessionConnection(turn, pooled);
            std::exception_ptr failure;
            try {
                for (const QByteArray &statement : statements) {
                    current = QString::fromUtf8(statement);
                    // The text runs as typed, as a terminal would send it.
                    PostgreSQLResult done = co_await connection->executeText(statement, options_.poolTimeout);
                    // The server answers a COMMIT of a failed transaction with a rollback and no
                    // error: the text's changes are gone, which must not read as a success.
                    if (qstrcmp(PQcmdStatus(done.get()), "ROLLBACK") == 0) {
                        // A typed ROLLBACK or ABORT ends with the same command tag, so the first
                        // word tells a rollback that was asked for from a commit that was turned
                        // into one. For END on a failed transaction the message starts with "END
                        // rolled the transaction back".
                        const QString verb = PostgreSQLParser::firstWord(statement);
                        if (verb != QLatin1String("ROLLBACK") && verb != QLatin1String("ABORT"))
                            throw DatabaseError::operationFailed(
                                verb + QStringLiteral(" rolled the transaction back: a statement in it had failed, so "
                                                      "none of its changes were saved"),
                                std::nullopt, std::nullopt, std::nullopt, current);
                    }
                    // Kept as it came, its cells read when shown: the rows are held once and cost
                    // no decoding for the many a grid never shows.
                    results.append(PostgreSQLResultBuilder::buildInPlace(std::move(done)));
                }
            } catch (...) {
                failure = std::current_exception();
            }
            // As in dropFunction, a closed held connection ends the turn and is reported before
            // the stored failure.
            if (turn.connection() && !connection->isOpen()) {
                turn.end();
                throw transactionLost();
            }
            // pooled is set only when no transaction was held at the start. If the text left one
            // open, hold() is offered the connection so that the following texts go on in it. This
            // is checked after a failure too, since a text can break off with its transaction
            // still open.
            if (pooled && PostgreSQLTransactionConnection::insideTransaction(**pooled) && !transaction_.hold(*pooled)) {
                // Only one transaction is kept: this one is closed, which rolls it back.
                pooled->release();
                // When the text failed by itself, that failure says more and is thrown below
                // instead.
                if (!failure)
                    throw DatabaseError::operationFailed(
                        QStringLiteral("Another transaction is open: this text's transaction was rolled back"),
                        std::nullopt, std::nullopt, std::nullopt, query);
            }
            if (failure)
                std::rethrow_exception(failure);
        } catch (const PostgreSQLClientError &error) {
            throw mapClientError(error, current);
        } catch (const DatabaseError &error) {
            throw DatabaseError::operationFailed(QStringLiteral("Failed to execute statement: ") + error.errorDescription());
        }
        co_return results;
    });
}

// Runs each statement in a read-only transaction of its own and rolls it back, so a SET in one
// statement does not reach the next. If a later statement fails, the earlier results are lost with
// it. The unnamed second argument has no effect here.
QCoro::Task<QList<QueryResult>> PostgreSQLDriver::executeReadOnlyQuery(QString query, std::optional<QString>,
                                                                       QueryOrigin origin)
{
    co_return co_await actor_.run([this, query, origin]() -> QCoro::Task<QList<QueryResult>> {
        // The text is judged as the server's own parser reads it, statement by statement, and
        // each statement's bytes are sent as they were read.
        const PostgreSQLReadOnlyGuard guard(query, origin, PostgreSQLReadOnlyGuard::Reads::readOnly);
        const QList<PostgreSQLStatement> &statements = guard.statements();
        if (statements.isEmpty())
            co_return QList<QueryResult>{QueryResult{}};
        if (!pool_)
            throw DatabaseError::connectionFailed(QStringLiteral("No active connection"));
        QList<QueryResult> results;
        results.reserve(statements.size());
        QString current = statements.first().text;
        auto pool = pool_;
        // Never the held transaction's connection: that one may write.
        std::optional<PostgreSQLPooledConnection> connection;
        try {
            connection.emplace(co_await pool->acquire(options_.poolTimeout));
            PostgreSQLConnection &session = **connection;
            // Comes before the first BEGIN, so the ROLLBACK that closes each statement's
            // transaction does not undo what is set up here.
            co_await guard.prepareSession(session, options_.poolTimeout);
            for (const PostgreSQLStatement &statement : statements) {
                current = statement.text;
                co_await session.execute("BEGIN READ ONLY", {}, options_.poolTimeout);
                // The first snapshot, after which SET TRANSACTION READ WRITE is refused.
                co_await session.execute("SELECT 1", {}, options_.poolTimeout);
                // The extended protocol takes one statement a message, so a text the splitter
                // saw as one statement cannot carry a second.
                PostgreSQLResult rows = co_await session.execute(statement.bytes, {}, options_.poolTimeout);
                // After a statement that ended its transaction libpq no longer reports one in
                // progress. The rows are then not handed out, and the error leads to the
                // connection being discarded.
                if (PQtransactionStatus(session.handle()) != PQTRANS_INTRANS)
                    throw DatabaseError::operationFailed(
                        QStringLiteral("A read-only query cannot end its transaction"), std::nullopt, std::nullopt,
                        std::nullopt, statement.text);
                results.append(PostgreSQLResultBuilder::buildInPlace(std::move(rows)));
                co_await session.execute("ROLLBACK", {}, options_.poolTimeout);
            }
            // Session state that outlives a rollback (prepared statements, advisory locks,
            // settings) goes, and the session's defaults come back before the pool reuses it.
            co_await session.execute("DISCARD ALL", {}, options_.poolTimeout);
        } catch (const PostgreSQLClientError &error) {
            // The session may be in the middle of a transaction or carry changed settings, as
            // DISCARD ALL was not completed. It is thrown away and not lent out again. The handle
            // is still empty when the wait for a connection was what failed.
            if (connection)
                connection->discard();
            throw mapClientError(error, current);
        } catch (...) {
            if (connection)
                connection->discard();
            throw;
        }
        co_return results;
    });
}

// --- table descriptions ---

QCoro::Task<DatabaseSchemaResult> PostgreSQLDriver::getSchema(QString table, QString schema, bool forceFetch)
{
    const SchemaKey key{schema, table};
    // A forced fetch skips the look into the cache but still stores what it reads, so later calls
    // get the fresh description.
    if (!forceFetch) {
        if (auto cached = databaseSchema_.get(key))
            co_return std::move(*cached);
    }
    try {
        const auto result = co_await poolPreparedQuery("vorn_table_columns", PostgreSQLSchemaReader::columnsStatement,
                                                       {utf8(table), utf8(schema)});
        DatabaseSchemaResult description = PostgreSQLSchemaReader::readColumns(result.get(), table, schema);
        // Stored only after a successful read, so a failure is not remembered and the next call
        // asks the server again.
        databaseSchema_.set(key, description);
        co_return description;
    } catch (const PostgreSQLClientError &error) {
        throw mapClientError(error, std::nullopt);
    } catch (const DatabaseError &error) {
        throw DatabaseError::operationFailed(QStringLiteral("Failed to get schema: ") + error.errorDescription());
    }
}

// Moves onto the actor and then uses the cached read above. Code that is on the actor already
// calls the three-argument form directly.
QCoro::Task<std::optional<DatabaseSchemaResult>> PostgreSQLDriver::getSchema(QString table, std::optional<QString> schema)
{
    co_return co_await actor_.run([this, table, schema]() -> QCoro::Task<std::optional<DatabaseSchemaResult>> {
        co_return co_await getSchema(table, schema.value_or(QStringLiteral("public")), false);
    });
}

// Describes many tables with one query over the whole schema instead of one query per table. The
// answer has an entry for each name in the order asked. The cache is not read here but refreshed,
// so the call also brings old descriptions up to date.
QCoro::Task<QList<std::optional<DatabaseSchemaResult>>> PostgreSQLDriver::getSchemas(QStringList tables,
                                                                                   std::optional<QString> schema)
{
    co_return co_await actor_.run([this, tables, schema]() -> QCoro::Task<QList<std::optional<DatabaseSchemaResult>>> {
        const QString schemaName = schema.value_or(QStringLiteral("public"));
        QList<std::optional<DatabaseSchemaResult>> descriptions;
        descriptions.reserve(tables.size());
        try {
            // The schema's name goes into making the statement's text, so each schema needs a
            // prepared statement of its own. The lookup adds a missing entry before size() is
            // taken: the first schema gets vorn_schema_columns_1, the second
            // vorn_schema_columns_2, and a schema seen again keeps its name.
            QByteArray &name = schemaStatementNames_[schemaName];
            if (name.isEmpty())
                name = "vorn_schema_columns_" + QByteArray::number(schemaStatementNames_.size());
            // Copied, because name refers into the map, which another call may change while this
            // one is suspended.
            const QByteArray statementName = name;
            const auto result = co_await poolPreparedQuery(
                statementName, PostgreSQLSchemaReader::schemaColumnsStatement(schemaName), {});
            const auto rows = PostgreSQLSchemaReader::tableRows(result.get());
            for (const QString &table : std::as_const(tables)) {
                // A table without rows in the result is still passed on, with the empty range {0,
                // 0}, so the answer keeps one entry for each name.
                const auto range = rows.value(table, {0, 0});
                DatabaseSchemaResult description =
                    PostgreSQLSchemaReader::readColumns(result.get(), range.first, range.second, table, schemaName);
                databaseSchema_.set(SchemaKey{schemaName, table}, description);
                descriptions.append(std::move(description));
            }
        } catch (const PostgreSQLClientError &error) {
            throw mapClientError(error, std::nullopt);
        } catch (const DatabaseError &error) {
            throw DatabaseError::operationFailed(QStringLiteral("Failed to get schema: ") + error.errorDescription());
        }
        co_return descriptions;
    });
}

// The three caches describe the same table and go out of date together, so they are cleared
// together. It must run on the actor's thread; clearSchemaCache is the way in from outside.
void PostgreSQLDriver::clearSchemaCacheEntry(const QString &table, const QString &schema)
{
    const SchemaKey key{schema, table};
    databaseSchema_.remove(key);
    rowKeys_.remove(key);
    pageOrders_.remove(key);
}

QCoro::Task<> PostgreSQLDriver::clearSchemaCache(QString table, std::optional<QString> schema)
{
    co_await actor_.run(
        [this, table, schema] { clearSchemaCacheEntry(table, schema.value_or(QStringLiteral("public"))); });
}

QCoro::Task<QList<DatabaseIndexInfo>> PostgreSQLDriver::getIndexes(QString table, std::optional<QString> schema)
{
    co_return co_await actor_.run([this, table, schema]() -> QCoro::Task<QList<DatabaseIndexInfo>> {
        const QString schemaName = schema.value_or(QStringLiteral("public"));
        try {
            // Unlike columns and keys, indexes are not cached, so a new or dropped index shows at
            // the next call.
            const auto result =
                co_await poolQuery(PostgreSQLSchemaReader::indexesStatement, {utf8(table), utf8(schemaName)});
            co_return PostgreSQLSchemaReader::readIndexes(result.get(), table, schemaName);
        } catch (const PostgreSQLClientError &error) {
            throw mapClientError(error, std::nullopt);
        } catch (const DatabaseError &error) {
            throw DatabaseError::operationFailed(QStringLiteral("Failed to get indexes: ") + error.errorDescription());
        }
    });
}

// Gives the columns that can address a row, from the cache or the catalog. An empty key is stored
// like another, so a table without one is not looked up again until its entry is cleared. Client
// errors are mapped here already.
QCoro::Task<PostgreSQLRowKey> PostgreSQLDriver::getRowKey(QString table, QString schema)
{
    const SchemaKey key{schema, table};
    if (auto cached = rowKeys_.get(key))
        co_return std::move(*cached);
    try {
        const auto result = co_await poolQuery(PostgreSQLSchemaReader::rowKeyStatement, {utf8(table), utf8(schema)});
        PostgreSQLRowKey rowKey = PostgreSQLSchemaReader::readRowKey(result.get());
        rowKeys_.set(key, rowKey);
        co_return rowKey;
    } catch (const PostgreSQLClientError &error) {
        throw mapClientError(error, std::nullopt);
    }
}

// For reading, where a row key is useful but can be missing. Writes go through writableRowKey,
// which lets the failure out.
QCoro::Task<PostgreSQLRowKey> PostgreSQLDriver::rowKeyIfKnown(QString table, QString schema)
{
    try {
        co_return co_await getRowKey(table, schema);
    } catch (...) {
        // A table whose key cannot be read pages in the server's order, without row keys.
        co_return PostgreSQLRowKey{};
    }
}

// Gives the key for an update or a delete. It comes back empty only when the table answered the
// probe below, so an empty key means a table that exists without a usable key. A client error of
// the probe leaves unmapped, and the callers map it.
QCoro::Task<PostgreSQLRowKey> PostgreSQLDriver::writableRowKey(QString table, QString schema, QString quotedTable)
{
    PostgreSQLRowKey key = co_await getRowKey(table, schema);
    if (!key.isEmpty())
        co_return key;
    // The catalog shows no key for a table that is not there either: that is the server's to
    // say, and nothing read of a missing table is kept.
    try {
        // An empty select list with LIMIT 0 reads no data. It only makes the server resolve the
        // table, so a missing one is reported in the server's own words.
        co_await poolQuery((QStringLiteral("SELECT FROM ") + quotedTable + QStringLiteral(" LIMIT 0")).toUtf8());
    } catch (const PostgreSQLClientError &) {
        // Takes out the empty key that getRowKey has just stored. Otherwise a table created later
        // under this name would be taken for one without a key.
        clearSchemaCacheEntry(table, schema);
        throw;
    }
    co_return key;
}

// Gives the primary key's columns for ordering pages, or none. The cache keeps an empty list for a
// table known to have no primary key, which is not asked about again; a failed read stores nothing
// and is tried again. Callers see none in both cases.
QCoro::Task<std::optional<QStringList>> PostgreSQLDriver::getPrimaryKeyColumns(QString table, QString schema)
{
    const SchemaKey key{schema, table};
    auto columns = pageOrders_.get(key);
    if (!columns) {
        try {
            const auto result = co_await poolQuery(PostgreSQLSchemaReader::primaryKeyOrderStatement, {utf8(table), utf8(schema)});
            columns.emplace();
            for (int row = 0; row < PQntuples(result.get()); ++row)
                columns->append(requiredText(result.get(), row, 0));
            pageOrders_.set(key, *columns);
        } catch (...) {
            // A table whose key cannot be read pages in the server's order.
            co_return std::nullopt;
        }
    }
    if (columns->isEmpty())
        co_return std::nullopt;
    co_return std::move(*columns);
}

QCoro::Task<TableKey> PostgreSQLDriver::getTableKey(QString table, std::optional<QString> schema)
{
    co_return co_await actor_.run([this, table, schema]() -> QCoro::Task<TableKey> {
        try {
            const PostgreSQLRowKey key =
                co_await getRowKey(table, schema.value_or(QStringLiteral("public")));
            if (key.isEmpty())
                co_return TableKey{};
            // Reports the first key, as primary if the table has a primary key and otherwise as
            // unique. This counts on the primary key standing first in keys.
            co_return TableKey{key.hasPrimaryKey ? TableKey::Kind::primaryKey : TableKey::Kind::uniqueKey,
                               key.keys.first()};
        } catch (const PostgreSQLClientError &error) {
            throw mapClientError(error, std::nullopt);
        }
    });
}

// --- pages and row writes ---

QCoro::Task<QueryResult> PostgreSQLDriver::readOnlyPage(QString query, PostgreSQLRowKey key, qint64 skip, qint64 limit,
                                                        std::optional<QString> sortBy, std::optional<bool> ascending,
                                                        CancellationToken cancellation)
{
    // A page query may be the model's text: it is judged as the server's parser reads it, and
    // only plain reads are sent at all, as they were read.
    const PostgreSQLReadOnlyGuard guard(query, QueryOrigin::untyped, PostgreSQLReadOnlyGuard::Reads::plainReads);
    QList<QByteArray> statements;
    for (const PostgreSQLStatement &statement : guard.statements())
        statements.append(statement.bytes);
    // Nothing to run gives an empty page without taking a connection.
    if (statements.isEmpty())
        co_return QueryResult{};
    // One plain query is paged like the table itself; several run as written.
    const bool paged = statements.size() == 1 && limit > 0;
    // The sort applies only to a paged query. With several statements, or with a limit of 0 or
    // less, the texts run as written and sortBy is not used.
    const bool sorted = paged && sortBy && !sortBy->isEmpty();
    // Rows in no order come as the heap holds them, which any UPDATE (or another session's
    // scan of the table) changes from one page to the next: such a query is paged by the
    // table's primary key, as the table's own pages are, when its result has the key's columns.
    const bool byKey = paged && key.hasPrimaryKey && !PostgreSQLPageQuery::ordersItself(guard.statements().first());
    // Either order needs the result's columns, which only the server knows.
    const bool described = sorted || byKey;
    // The text before a limit is put around it. It is needed twice more: describe sees it as it
    // stands, and the ordered page is built from it.
    const QByteArray written = statements.first();
    // With no sort asked for and no key to go by, the page can be cut right away and the extra
    // round trip for the columns is saved.
    if (paged && !described)
        statements.first() = PostgreSQLRowStatements::boundedPageQuery(written, limit, skip, QString());
    if (!pool_)
        throw DatabaseError::connectionFailed(QStringLiteral("No active connection"));
    QString current = QString::fromUtf8(statements.first());
    // Only the first statement's result becomes the page. The others run as well, and a failure in
    // one of them fails the whole call.
    std::optional<QueryResult> first;
    auto pool = pool_;
    std::optional<PostgreSQLPooledConnection> connection;
    // Set while the connection's session default is read-only; such a connection never goes
    // back to the pool.
    bool readOnlySession = false;
    try {
        connection.emplace(co_await pool->acquire(options_.poolTimeout));
        // Tested before readOnlySession is set: the session is still untouched, so the connection
        // can go back to the pool instead of being discarded.
        if (cancellation.isCancelled())
            throw FindDocumentsRequest::supersededError();
        // The transaction is read-only by the session's default, which no statement inside it
        // can lift for good: a SET or set_config there is undone by the closing ROLLBACK.
        readOnlySession = true;
        // The flag is set already at this point, because a failure halfway through may leave the
        // session changed.
        co_await guard.prepareSession(**connection, options_.poolTimeout);
        co_await (*connection)->execute("BEGIN", {}, options_.poolTimeout);
        // The snapshot taken here keeps SET TRANSACTION READ WRITE from undoing it.
        co_await (*connection)->execute("SELECT 1", {}, options_.poolTimeout);
        if (described) {
            // Described, not run, as the text stands: the result's columns hold the sort column,
            // or else name the key's.
            const auto description = co_await (*connection)->describe(written, options_.poolTimeout);
            const auto sortColumn = PostgreSQLRowStatements::sortColumnIn(description.get(), sortBy);
            // The sort column comes first if the result has it, then the primary key if the result
            // has its columns, else no order is added. Sorting by "name" over a result of id and
            // total finds no such column and falls back to the key on id. The order clause gets no
            // primary key, as the result may lack its columns.
            QString orderBy;
            if (sortColumn)
                orderBy = PostgreSQLRowStatements::buildOrderByClause(sortColumn, ascending, std::nullopt);
            if (orderBy.isEmpty() && byKey)
                orderBy = PostgreSQLRowStatements::primaryKeyOrder(key, description.get());
            statements.first() = PostgreSQLRowStatements::boundedPageQuery(written, limit, skip, orderBy);
        }
        for (const QByteArray &statement : statements) {
            current = QString::fromUtf8(statement);
            // An earlier statement that ended or broke the transaction is noticed here, before the
            // next one would run without its protection.
            if (PQtransactionStatus((*connection)->handle()) != PQTRANS_INTRANS)
                throw DatabaseError::operationFailed(
                    QStringLiteral("A page query cannot end its read-only transaction"), std::nullopt, std::nullopt,
                    std::nullopt, current);
            auto result = co_await (*connection)->execute(statement, {}, options_.poolTimeout);
            if (!first)
                first = PostgreSQLResultBuilder::buildPage(std::move(result), key);
        }
        co_await (*connection)->execute("ROLLBACK", {}, options_.poolTimeout);
        // Session state that outlives the rollback (advisory locks, prepared statements,
        // settings) goes, and the session's defaults come back before the pool reuses it.
        co_await (*connection)->execute("DISCARD ALL", {}, options_.poolTimeout);
        // Cleared last, so only a session that went through both the ROLLBACK and DISCARD ALL can
        // be used again.
        readOnlySession = false;
    } catch (const PostgreSQLClientError &error) {
        // The handle is empty when no connection could be had. With the flag unset the session was
        // not changed yet, so the connection is not discarded.
        if (connection && readOnlySession)
            connection->discard();
        throw mapClientError(error, current);
    } catch (...) {
        if (connection && readOnlySession)
            connection->discard();
        throw;
    }
    co_return std::move(first).value_or(QueryResult{});
}

// Reads one page of a table: from the filter's rawQuery when that is text and not blank, otherwise
// from a SELECT built of filter, sort, limit and offset. The table name is checked ahead of the
// try, so a refusal passes without the prefix added below.
QCoro::Task<QueryResult> PostgreSQLDriver::findDocuments(FindDocumentsRequest request)
{
    co_return co_await actor_.run([this, request]() -> QCoro::Task<QueryResult> {
        const QString table =
            PostgreSQLIdentifier::validateAndSanitizeIdentifier(request.collection, request.databaseSchema);
        try {
            const QString &name = request.collection;
            const QString schemaName = request.databaseSchema.value_or(QStringLiteral("public"));
            const auto raw = request.filter.constFind(QStringLiteral("rawQuery"));
            if (raw != request.filter.constEnd()) {
                const auto text = raw->stringValue();
                if (text && !text->trimmed().isEmpty()) {
                    // The header's sort orders the filtered rows too; without one they keep the
                    // query's own order, or else go by the table's key (readOnlyPage).
                    co_return co_await readOnlyPage(*text, co_await rowKeyIfKnown(name, schemaName), request.skip,
                                                    request.limit, request.sortBy, request.ascending,
                                                    request.cancellation);
                }
            }
            // None if the table has no primary key or the key cannot be read; the page is then
            // ordered by the asked-for column alone, or not at all.
            const auto primaryKey = co_await getPrimaryKeyColumns(name, schemaName);
            // Builds and sends the page for a given sort, so that the second try below differs
            // from the first in nothing but the sort. It refers to locals of this coroutine, which
            // live until the awaited query is done.
            const auto pageSorted = [&](const std::optional<QString> &sortBy) {
                const QString orderBy = PostgreSQLRowStatements::buildOrderByClause(sortBy, request.ascending, primaryKey);
                const auto page =
                    PostgreSQLRowStatements::selectPage(table, request.filter, orderBy, request.limit, request.skip);
                return poolQuery(page.sql.toUtf8(), page.parameters, request.cancellation);
            };
            const bool sorted = request.sortBy && !request.sortBy->isEmpty();
            std::optional<PostgreSQLResult> result;
            // C++ does not allow co_await inside a catch handler, so the failure is stored there
            // and the second try is made after the block.
            std::exception_ptr failure;
            try {
                result = co_await pageSorted(request.sortBy);
            } catch (const PostgreSQLClientError &error) {
                // An unknown column of a sorted page may be the header's, gone since (renamed or
                // dropped, by another session too): the page is then read as if unsorted.
                if (!sorted || error.fields().sqlState != QStringLiteral("42703"))
                    throw;
                failure = std::current_exception();
            }
            if (!result) {
                // Finds out which column was unknown, as even an empty result names the table's
                // columns. If a page sorted by "age" fails and age is gone from the table, it is
                // read again without the sort. If age is still there, the unknown column came from
                // elsewhere, such as the filter, and the first error is thrown.
                const auto shape = co_await poolQuery((QStringLiteral("SELECT * FROM ") + table +
                                                       QStringLiteral(" LIMIT 0")).toUtf8(),
                                                      {}, request.cancellation);
                if (PostgreSQLRowStatements::sortColumnIn(shape.get(), request.sortBy))
                    std::rethrow_exception(failure);
                result = co_await pageSorted(std::nullopt);
            }
            // The key is asked for in the form that swallows failures, so rows already read are
            // not lost because their key could not be.
            co_return PostgreSQLResultBuilder::buildPage(std::move(*result), co_await rowKeyIfKnown(name, schemaName));
        } catch (const PostgreSQLClientError &error) {
            throw mapClientError(error, std::nullopt);
        } catch (const DatabaseError &error) {
            throw DatabaseError::operationFailed(QStringLiteral("Failed to find documents: ") + error.errorDescription());
        }
    });
}

// Runs an insert, update or delete and accepts exactly one changed row. The row text names the
// address for the message and is empty for an insert. With "deleted" and "id = 7", no change gives
// "No row was deleted: no row has id = 7", and three changes give "3 rows were deleted: id = 7
// names more than one row".
QCoro::Task<> PostgreSQLDriver::writeOneRow(QString sql, QList<std::optional<QByteArray>> parameters, QString verb,
                                            QString row)
{
    const auto result = co_await poolQuery(sql.toUtf8(), std::move(parameters));
    // libpq gives the count as text. A command that reports none gives empty text, which reads as
    // 0 and so fails as no row changed.
    const qint64 changed = QByteArray(PQcmdTuples(result.get())).toLongLong();
    if (changed == 1)
        co_return;
    if (row.isEmpty())
        throw DatabaseError::operationFailed(QStringLiteral("No row was %1").arg(verb));
    // The count is filled in on its own, then verb and row together in one pass, so a %1 or %2
    // inside the row's text is not taken for a place to fill.
    throw DatabaseError::operationFailed(changed == 0 ? QStringLiteral("No row was %1: no row has %2").arg(verb, row)
                                                      : QStringLiteral("%1 rows were %2: %3 names more than one row")
                                                            .arg(changed)
                                                            .arg(verb, row));
}

QCoro::Task<> PostgreSQLDriver::createDocument(QString collection, std::optional<QString> databaseSchema,
                                               DatabaseValue::Object document)
{
    co_await actor_.run([this, collection, databaseSchema, document]() -> QCoro::Task<> {
        const QString table = PostgreSQLIdentifier::validateAndSanitizeIdentifier(collection, databaseSchema);
        // Refused before the table is looked up, so nothing is sent.
        if (document.isEmpty())
            throw DatabaseError::operationFailed(QStringLiteral("Cannot insert an empty document."));
        try {
            // Taken from the cache when it is there, so a series of inserts does not read the
            // catalog each time.
            const auto schema =
                co_await getSchema(collection, databaseSchema.value_or(QStringLiteral("public")), false);
            auto statement = PostgreSQLRowStatements::insert(table, document, schema);
            // A new row has no address yet, so the row text is empty and the message stays
            // general.
            co_await writeOneRow(statement.sql, std::move(statement.parameters), QStringLiteral("inserted"), QString());
        } catch (const PostgreSQLClientError &error) {
            throw mapClientError(error, std::nullopt);
        } catch (const DatabaseError &) {
            // Passed on with its own type and wording. Exceptions of other types get the prefix
            // below.
            throw;
        } catch (const std::exception &error) {
            throw DatabaseError::operationFailed(QStringLiteral("Failed to create document: ") +
                                                 QString::fromUtf8(error.what()));
        }
    });
}

QCoro::Task<> PostgreSQLDriver::updateDocument(QString collection, std::optional<QString> databaseSchema,
                                               DatabaseRecordID id, DatabaseValue::Object data)
{
    co_await actor_.run([this, collection, databaseSchema, id, data]() -> QCoro::Task<> {
        // The id is checked before the table name and the data, and outside the try, so its
        // refusal reaches the caller as it is.
        PostgreSQLRowStatements::checkKeyColumns(id);
        const QString table = PostgreSQLIdentifier::validateAndSanitizeIdentifier(collection, databaseSchema);
        if (data.isEmpty())
            throw DatabaseError::operationFailed(QStringLiteral("No changes detected to update"));
        try {
            const QString &name = collection;
            const QString schemaName = databaseSchema.value_or(QStringLiteral("public"));
            const auto schema = co_await getSchema(name, schemaName, false);
            // writableRowKey asks the server when the catalog shows no key, so a missing table is
            // reported as missing and not as one whose rows cannot be addressed.
            const auto address = PostgreSQLRowStatements::rowAddress(id, co_await writableRowKey(name, schemaName, table), name);
            auto statement = PostgreSQLRowStatements::update(table, data, address, schema);
            // The address goes into the message when no row changed, for example because another
            // session deleted the row after the page was read.
            co_await writeOneRow(statement.sql, std::move(statement.parameters), QStringLiteral("updated"),
                                 PostgreSQLRowStatements::describe(address));
        } catch (const PostgreSQLClientError &error) {
            throw mapClientError(error, std::nullopt);
        } catch (const DatabaseError &) {
            throw;
        } catch (const std::exception &error) {
            throw DatabaseError::operationFailed(QStringLiteral("Failed to update document: ") +
                                                 QString::fromUtf8(error.what()));
        }
    });
}

QCoro::Task<> PostgreSQLDriver::deleteDocument(QString collection, std::optional<QString> databaseSchema,
                                               DatabaseRecordID id)
{
    co_await actor_.run([this, collection, databaseSchema, id]() -> QCoro::Task<> {
        try {
            // Has a handler of its own, so that a refused id carries the same prefix as the later
            // failures; updateDocument lets this error pass without one.
            PostgreSQLRowStatements::checkKeyColumns(id);
        } catch (const DatabaseError &error) {
            throw DatabaseError::operationFailed(QStringLiteral("Failed to delete document: ") + error.errorDescription());
        }
        const QString table = PostgreSQLIdentifier::validateAndSanitizeIdentifier(collection, databaseSchema);
        try {
            const QString &name = collection;
            const QString schemaName = databaseSchema.value_or(QStringLiteral("public"));
            const auto schema = co_await getSchema(name, schemaName, false);
            const auto address = PostgreSQLRowStatements::rowAddress(id, co_await writableRowKey(name, schemaName, table), name);
            auto statement = PostgreSQLRowStatements::remove(table, address, schema);
            // Zero changed rows is an error here as well: deleting a row that is already gone is
            // reported, not taken as done.
            co_await writeOneRow(statement.sql, std::move(statement.parameters), QStringLiteral("deleted"),
                                 PostgreSQLRowStatements::describe(address));
        } catch (const PostgreSQLClientError &error) {
            throw mapClientError(error, std::nullopt);
        } catch (const DatabaseError &error) {
            throw DatabaseError::operationFailed(QStringLiteral("Failed to delete document: ") +
                                                 error.errorDescription());
        }
    });
}

// --- structure changes ---

QCoro::Task<PostgreSQLTransactionConnection::Turn> PostgreSQLDriver::transactionTurn()
{
    // Callers keep the returned turn until their last statement is done. Its connection() also
    // tells them whether a transaction is held.
    co_return co_await transaction_.take(options_.poolTimeout);
}

// Chooses the connection for a text: the held transaction's if there is one, otherwise one from
// the pool. The pool's handle is put into the caller's optional, which must outlive the returned
// pointer. Afterwards a filled optional tells the caller that no transaction was held.
QCoro::Task<PostgreSQLConnection *> PostgreSQLDriver::sessionConnection(PostgreSQLTransactionConnection::Turn &turn,
                                                                     std::optional<PostgreSQLPooledConnection> &pooled)
{
    if (PostgreSQLConnection *held = turn.connection())
        co_return held;
    if (!pool_)
        throw DatabaseError::connectionFailed(QStringLiteral("No active connection"));
    auto pool = pool_;
    pooled = co_await pool->acquire(options_.poolTimeout);
    co_return &**pooled;
}

// Runs inside the held transaction when there is one, where its uncommitted changes are visible
// and the new change can be rolled back with them. Otherwise the statement goes to the pool, where
// it commits by itself.
QCoro::Task<PostgreSQLResult> PostgreSQLDriver::structureQuery(PostgreSQLTransactionConnection::Turn &turn,
                                                               QByteArray sql,
                                                               QList<std::optional<QByteArray>> parameters)
{
    PostgreSQLConnection *connection = turn.connection();
    if (!connection)
        co_return co_await poolQuery(std::move(sql), std::move(parameters));
    std::exception_ptr failure;
    try {
        co_return co_await connection->execute(std::move(sql), std::move(parameters), options_.poolTimeout);
    } catch (...) {
        failure = std::current_exception();
    }
    // Only a closed connection ends the turn. A mere refusal, such as a syntax error, leaves the
    // connection open and is thrown as it came; the transaction stays held until a text ends it.
    if (!connection->isOpen()) {
        turn.end();
        throw transactionLost();
    }
    std::rethrow_exception(failure);
}

// For callers that hold a turn already and send more than one statement under it, as
// deleteCollection and modifyColumn do.
QCoro::Task<> PostgreSQLDriver::runStatement(PostgreSQLTransactionConnection::Turn &turn, QString sql,
                                             bool attachStatement, QString failurePrefix)
{
    const std::optional<QString> query = attachStatement ? std::optional<QString>(sql) : std::nullopt;
    try {
        co_await structureQuery(turn, sql.toUtf8());
    } catch (const PostgreSQLClientError &error) {
        // A server error keeps the server's own wording. The prefix goes only to the driver's own
        // errors below.
        throw mapClientError(error, query);
    } catch (const DatabaseError &error) {
        throw DatabaseError::operationFailed(failurePrefix + error.errorDescription(), std::nullopt, std::nullopt,
                                             std::nullopt, query);
    }
}

// Takes a turn for a single statement. Waiting for the turn has its own handler, because
// runStatement prefixes its errors itself; one handler around both would put the prefix there
// twice.
QCoro::Task<> PostgreSQLDriver::runStructureStatement(QString sql, bool attachStatement, QString failurePrefix)
{
    const std::optional<QString> query = attachStatement ? std::optional<QString>(sql) : std::nullopt;
    std::optional<PostgreSQLTransactionConnection::Turn> turn;
    try {
        turn.emplace(co_await transactionTurn());
    } catch (const DatabaseError &error) {
        throw DatabaseError::operationFailed(failurePrefix + error.errorDescription(), std::nullopt, std::nullopt,
                                             std::nullopt, query);
    }
    co_await runStatement(*turn, std::move(sql), attachStatement, std::move(failurePrefix));
}

// For statements that stay outside a held transaction, used by createDatabase and createSchema.
// What they create has its own commit and is not undone when that transaction is rolled back.
QCoro::Task<> PostgreSQLDriver::runStatement(QString sql, bool attachStatement, QString failurePrefix)
{
    const std::optional<QString> query = attachStatement ? std::optional<QString>(sql) : std::nullopt;
    try {
        co_await poolQuery(sql.toUtf8());
    } catch (const PostgreSQLClientError &error) {
        throw mapClientError(error, query);
    } catch (const DatabaseError &error) {
        throw DatabaseError::operationFailed(failurePrefix + error.errorDescription(), std::nullopt, std::nullopt,
                                             std::nullopt, query);
    }
}

QCoro::Task<> PostgreSQLDriver::createCollection(QString)
{
    throw DatabaseError::notImplemented(QStringLiteral("Support for creating tables not yet implemented"));
    // Not reached, but it makes the function a coroutine, so the error comes out of the returned
    // task and not out of the call itself.
    co_return;
}

QCoro::Task<> PostgreSQLDriver::renameCollection(std::optional<QString> databaseSchema, QString from, QString to)
{
    co_await actor_.run([this, databaseSchema, from, to]() -> QCoro::Task<> {
        co_await runStructureStatement(PostgreSQLSchemaStatements::renameTable(databaseSchema, from, to), false, QString());
        const QString schema = databaseSchema.value_or(QStringLiteral("public"));
        // Reached only when the rename went through. The old name no longer stands for the table,
        // and the new one may still have entries from a table that bore it before, so both are
        // cleared.
        clearSchemaCacheEntry(from, schema);
        clearSchemaCacheEntry(to.trimmed(), schema);
    });
}

QCoro::Task<> PostgreSQLDriver::deleteCollection(QString name, std::optional<QString> databaseSchema)
{
    co_await actor_.run([this, name, databaseSchema]() -> QCoro::Task<> {
        // Views and materialized views are listed beside tables; each is dropped as what it is.
        // A name the catalog does not know is dropped as a table, for the server's own error.
        auto turn = co_await transactionTurn();
        // An ordinary table, unless the catalog says otherwise below.
        QChar kind = QLatin1Char('r');
        try {
            // The kind is read under the same turn as the drop, so a view created in the open
            // transaction is found. A missing schema is sent as NULL and not as public, which
            // leaves the choice to the statement.
            const auto found = co_await structureQuery(
                turn, PostgreSQLSchemaStatements::relationKindStatement,
                {utf8(name), databaseSchema ? std::optional<QByteArray>(utf8(*databaseSchema)) : std::nullopt});
            if (PQntuples(found.get()) > 0)
                kind = QLatin1Char(*PQgetvalue(found.get(), 0, 0));
        } catch (const PostgreSQLClientError &error) {
            throw mapClientError(error, std::nullopt);
        }
        co_await runStatement(turn, PostgreSQLSchemaStatements::dropRelation(name, databaseSchema, kind), false, QString());
        // Comes after the drop, so a refused one leaves the cached descriptions in place.
        clearSchemaCacheEntry(name, databaseSchema.value_or(QStringLiteral("public")));
    });
}

QCoro::Task<> PostgreSQLDriver::addColumn(QString table, std::optional<QString> schema, DatabaseSchemaInfo column)
{
    co_await actor_.run([this, table, schema, column]() -> QCoro::Task<> {
        // Takes the held transaction if there is one. With true the generated statement is
        // attached to an error, so that the server's position can be read against it.
        co_await runStructureStatement(
            PostgreSQLSchemaStatements::addColumn(table, schema.value_or(QStringLiteral("public")), column), true,
            QStringLiteral("Failed to add column: "));
    });
}

QCoro::Task<> PostgreSQLDriver::modifyColumn(QString table, std::optional<QString> schema, QString columnName,
                                             DatabaseSchemaInfo newColumn)
{
    co_await actor_.run([this, table, schema, columnName, newColumn]() -> QCoro::Task<> {
        const QString schemaName = schema.value_or(QStringLiteral("public"));
        // Fails before anything is sent when the table name, the type or the default is refused.
        PostgreSQLIdentifier::validateAndSanitizeIdentifier(table, schemaName);
        // Type and default are pieces of SQL that go into the statement as text, not as
        // parameters, so each is held to a single expression.
        SQLExpressionScanner::requireSingleType(newColumn.dataType, SQLDialect::postgresql);
        SQLExpressionScanner::requireSingleDefault(newColumn.columnDefault, SQLDialect::postgresql);
        // One turn covers the type lookup and the statements after it, so no other text can come
        // between them and they share the transaction when one is open.
        std::optional<PostgreSQLTransactionConnection::Turn> turn;
        try {
            turn.emplace(co_await transactionTurn());
        } catch (const DatabaseError &error) {
            throw DatabaseError::operationFailed(QStringLiteral("Failed to modify column: ") + error.errorDescription());
        }
        // Inside an open transaction the type is read there, where its earlier changes show.
        const bool joined = turn->connection() != nullptr;
        // Stays empty when the column is not found or the lookup fails, and the statements are
        // then made without knowing the present type.
        std::optional<PostgreSQLSchemaStatements::CurrentType> current;
        try {
            const auto result = co_await structureQuery(*turn, PostgreSQLSchemaReader::columnTypeStatement,
                                                        {utf8(table), utf8(schemaName), utf8(columnName)});
            if (PQntuples(result.get()) == 1)
                current = PostgreSQLSchemaStatements::CurrentType{requiredText(result.get(), 0, 0),
                                                                  requiredText(result.get(), 0, 1)};
        } catch (...) {
            // Not known: the type is sent, as the caller gave it.
        }
        // The transaction is gone: nothing may run outside it on the pool.
        if (joined && !turn->connection())
            throw DatabaseError::operationFailed(QStringLiteral("Failed to modify column: ") +
                                                 transactionLost().errorDescription());
        const QStringList statements =
            PostgreSQLSchemaStatements::modifyColumn(table, schemaName, columnName, newColumn, current);
        // Sent in the order given; the first failure leaves the loop, and the rest are not sent.
        for (const QString &statement : statements)
            co_await runStatement(*turn, statement, false, QStringLiteral("Failed to modify column: "));
    });
}

QCoro::Task<> PostgreSQLDriver::dropColumn(QString table, std::optional<QString> schema, QString columnName)
{
    co_await actor_.run([this, table, schema, columnName]() -> QCoro::Task<> {
        co_await runStructureStatement(
            PostgreSQLSchemaStatements::dropColumn(table, schema.value_or(QStringLiteral("public")), columnName), true,
            QStringLiteral("Failed to drop column: "));
    });
}

QCoro::Task<> PostgreSQLDriver::createIndex(QString table, std::optional<QString> schema, DatabaseIndexInfo index)
{
    co_await actor_.run([this, table, schema, index]() -> QCoro::Task<> {
        // Runs under a turn, so an index on a table made in the open transaction can be created
        // before that is committed.
        co_await runStructureStatement(
            PostgreSQLSchemaStatements::createIndex(table, schema.value_or(QStringLiteral("public")), index), true,
            QStringLiteral("Failed to create index: "));
    });
}

// The table's name is not needed: PostgreSQL keeps an index in its table's schema, where its name
// is unique, so schema and index name are enough.
QCoro::Task<> PostgreSQLDriver::dropIndex(QString indexName, QString, std::optional<QString> schema)
{
    co_await actor_.run([this, indexName, schema]() -> QCoro::Task<> {
        co_await runStructureStatement(PostgreSQLSchemaStatements::dropIndex(indexName, schema.value_or(QStringLiteral("public"))),
                              true, QStringLiteral("Failed to drop index: "));
    });
}

QCoro::Task<> PostgreSQLDriver::createDatabase(QString name, CreateDatabaseOptions options)
{
    co_await actor_.run([this, name, options]() -> QCoro::Task<> {
        std::optional<QString> templateEncoding;
        // Looked up only when an encoding is asked for. CREATE DATABASE copies template1 unless
        // told otherwise, and the server refuses an encoding that does not fit the template, so
        // the builder is given template1's to work with.
        if (options.encoding && !options.encoding->isEmpty()) {
            try {
                const PostgreSQLResult template1 = co_await poolQuery(
                    "SELECT pg_encoding_to_char(encoding) FROM pg_database WHERE datname = 'template1'");
                if (PQntuples(template1.get()) == 1)
                    templateEncoding = cellText(template1.get(), 0, 0);
            } catch (const PostgreSQLClientError &) {
                // Unknown: the statement is made as without it, and the server says what it refuses.
            } catch (const DatabaseError &) {
            }
        }
        // Goes to the pool even while a transaction is held, because the server does not allow
        // CREATE DATABASE inside a transaction block.
        co_await runStatement(PostgreSQLSchemaStatements::createDatabase(name, options, templateEncoding), true,
                              QStringLiteral("Failed to create database: "));
    });
}

QCoro::Task<> PostgreSQLDriver::createSchema(QString name, CreateSchemaOptions)
{
    co_await actor_.run([this, name]() -> QCoro::Task<> {
        // The options argument is unnamed, so the name alone decides the statement.
        co_await runStatement(PostgreSQLSchemaStatements::createSchema(name), true,
                              QStringLiteral("Failed to create schema: "));
    });
}

// --- filters and AI prompts ---

QString PostgreSQLDriver::generateFilterQuery(const QList<FilterCondition> &conditions, const QString &tableName,
                                              const std::optional<QString> &databaseSchema)
{
    // Only builds text and sends nothing, so it needs neither the actor nor a connection.
    return PostgreSQLFilterBuilder::generateFilterQuery(conditions, tableName, databaseSchema);
}

QCoro::Task<QString> PostgreSQLDriver::buildSystemPrompt(QString table, std::optional<QString> databaseSchema)
{
    co_return co_await actor_.run([this, table, databaseSchema]() -> QCoro::Task<QString> {
        // The time comes from the clock in the options, taken before the schema is awaited, so a
        // slow catalog does not shift it.
        const QDateTime now = options_.clock();
        std::optional<DatabaseSchemaResult> schema;
        try {
            // Uses the cached description when there is one, so asking again about the same table
            // does not read the catalog again.
            schema = co_await getSchema(table, databaseSchema.value_or(QStringLiteral("public")), false);
        } catch (...) {
            // Described as a table without a schema; the prompt is built all the same.
        }
        co_return PostgreSQLPrompts::systemPrompt(PostgreSQLPrompts::schemaPrompt(table, schema), now);
    });
}

// The argument is unnamed and has no effect: the prompt describes the public schema.
QCoro::Task<QString> PostgreSQLDriver::buildAICommandPromptSystemPrompt(QString)
{
    co_return co_await actor_.run([this]() -> QCoro::Task<QString> {
        const QDateTime now = options_.clock();
        // Calls collectionsIn directly, as this task is on the actor already. Unlike in
        // buildSystemPrompt, a failure here is passed on and no prompt is built.
        co_return PostgreSQLPrompts::aiCommandPrompt(co_await collectionsIn(QStringLiteral("public")), now);
    });
}

} // namespace vorn
