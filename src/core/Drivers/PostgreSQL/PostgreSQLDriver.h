#pragma once

#include "Concurrency/Actor.h"
#include "Drivers/PostgreSQL/PostgreSQLClientConfiguration.h"
#include "Drivers/PostgreSQL/PostgreSQLClientError.h"
#include "Drivers/PostgreSQL/PostgreSQLParser.h"
#include "Drivers/PostgreSQL/PostgreSQLResult.h"
#include "Drivers/PostgreSQL/PostgreSQLRowKey.h"
#include "Drivers/PostgreSQL/PostgreSQLTransactionConnection.h"
#include "Drivers/PostgreSQL/SchemaCache.h"
#include "Database/FilterCondition.h"
#include "Protocols/DatabaseDriver.h"
#include "Protocols/DriverExtensions.h"

#include <QByteArray>
#include <QDateTime>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace vorn {

class PostgreSQLConnectionPool;

// The driver of postgres and supabase connections: a pool of 1 to 5 libpq connections on the
// driver's own actor thread.
class PostgreSQLDriver final : public DatabaseDriver, public FunctionDefinitionProvider, public FunctionDropProvider {
public:
    struct Options {
        // Bounds getting a pooled connection and the server's first answer to a statement.
        std::chrono::milliseconds poolTimeout{15000};
        std::chrono::milliseconds connectTimeout{10000};
        // The current time the AI prompts name; tests fix it.
        std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };
    };

    PostgreSQLDriver();
    explicit PostgreSQLDriver(Options options);
    ~PostgreSQLDriver() override;

    QCoro::Task<DatabaseHandle> connect(QString uri) override;
    QCoro::Task<> disconnect() override;
    QCoro::Task<> reconnect() override;
    QCoro::Task<> ping(QString uri) override;
    QCoro::Task<BuildInfo> getBuildInfo() override;
    QCoro::Task<> switchDatabase(QString name) override;
    QCoro::Task<QList<DatabaseHandle>> listDatabases() override;
    QCoro::Task<QList<DatabaseHandle>> getDatabaseMetadata() override;
    QCoro::Task<QList<CollectionHandle>> listCollections(std::optional<QString> schema) override;
    QCoro::Task<QueryResult> findDocuments(FindDocumentsRequest request) override;
    QCoro::Task<> createDocument(QString collection, std::optional<QString> databaseSchema,
                                 DatabaseValue::Object document) override;
    QCoro::Task<> updateDocument(QString collection, std::optional<QString> databaseSchema, DatabaseRecordID id,
                                 DatabaseValue::Object data) override;
    QCoro::Task<> deleteDocument(QString collection, std::optional<QString> databaseSchema,
                                 DatabaseRecordID id) override;
    QCoro::Task<QList<QueryResult>> executeRawQuery(QString query, std::optional<QString> databaseSchema) override;
    // The text as the server's parser reads it: statements its read-only transaction cannot hold
    // (COPY, DO, CALL, ...) and calls that act outside the query are refused before anything is
    // sent, and so is untyped text the parser cannot read. Each statement then runs in a READ
    // ONLY transaction of its own on one pooled connection, rolled back; the connection's
    // session is discarded afterwards, so nothing the text set stays.
    QCoro::Task<QList<QueryResult>> executeReadOnlyQuery(QString query, std::optional<QString> databaseSchema,
                                                         QueryOrigin origin) override;
    QCoro::Task<std::optional<DatabaseSchemaResult>> getSchema(QString table, std::optional<QString> schema) override;
    // The whole schema in one statement, whatever the number of tables.
    QCoro::Task<QList<std::optional<DatabaseSchemaResult>>> getSchemas(QStringList tables,
                                                                       std::optional<QString> schema) override;
    QCoro::Task<QList<InformationSchema>> getInformationSchema() override;
    QCoro::Task<QList<DatabaseIndexInfo>> getIndexes(QString table, std::optional<QString> schema) override;
    QCoro::Task<TableKey> getTableKey(QString table, std::optional<QString> schema) override;
    QCoro::Task<> createCollection(QString name) override;
    QCoro::Task<> renameCollection(std::optional<QString> databaseSchema, QString from, QString to) override;
    QCoro::Task<> deleteCollection(QString name, std::optional<QString> databaseSchema) override;
    QCoro::Task<QString> buildSystemPrompt(QString table, std::optional<QString> databaseSchema) override;
    QCoro::Task<QString> buildAICommandPromptSystemPrompt(QString text) override;
    QCoro::Task<> clearSchemaCache(QString table, std::optional<QString> schema) override;
    QCoro::Task<> createDatabase(QString name, CreateDatabaseOptions options) override;
    QCoro::Task<> createSchema(QString name, CreateSchemaOptions options) override;
    QCoro::Task<> addColumn(QString table, std::optional<QString> schema, DatabaseSchemaInfo column) override;
    QCoro::Task<> modifyColumn(QString table, std::optional<QString> schema, QString columnName,
                               DatabaseSchemaInfo newColumn) override;
    QCoro::Task<> dropColumn(QString table, std::optional<QString> schema, QString columnName) override;
    QCoro::Task<> createIndex(QString table, std::optional<QString> schema, DatabaseIndexInfo index) override;
    QCoro::Task<> dropIndex(QString indexName, QString tableName, std::optional<QString> schema) override;

    QCoro::Task<QString> getFunctionDefinition(QString oid) override;
    QCoro::Task<> dropFunction(QString oid) override;

    static QStringList splitSQLStatements(const QString &text);
    static DatabaseError mapClientError(const PostgreSQLClientError &error, std::optional<QString> query);
    static std::optional<QString> extractVersionNumber(const QString &versionText);
    // Needs no connection: the service calls it on a fresh driver.
    static QString generateFilterQuery(const QList<FilterCondition> &conditions, const QString &tableName,
                                       const std::optional<QString> &databaseSchema);

private:
    QCoro::Task<DatabaseHandle> establishConnection(PostgreSQLClientConfiguration configuration);
    void dropPool();
    // One statement through the pool, bounded by poolTimeout up to the server's first answer.
    // A cancelled `cancellation` stops the statement before it is sent, once a connection is free.
    QCoro::Task<PostgreSQLResult> poolQuery(QByteArray sql, QList<std::optional<QByteArray>> parameters = {},
                                            CancellationToken cancellation = {});
    // As poolQuery without a cancellation, for a statement the connection prepares once under `name`.
    QCoro::Task<PostgreSQLResult> poolPreparedQuery(QByteArray name, QByteArray sql,
                                                    QList<std::optional<QByteArray>> parameters);
    QCoro::Task<qint64> getTableCountForDatabase(QString name, QString connectionUri, bool allowConnections);
    QCoro::Task<QList<CollectionHandle>> loadTableCollections(QString schema);
    QCoro::Task<QList<CollectionHandle>> collectionsIn(QString schema);
    // The table's description, from the cache unless forced; stored after every fetch.
    QCoro::Task<DatabaseSchemaResult> getSchema(QString table, QString schema, bool forceFetch);
    void clearSchemaCacheEntry(const QString &table, const QString &schema);
    // The keys that can name one of the table's rows (cached with the descriptions).
    QCoro::Task<PostgreSQLRowKey> getRowKey(QString table, QString schema);
    // As getRowKey for a write to `quotedTable`: a table without a key that the server does not
    // have either fails with the server's error.
    QCoro::Task<PostgreSQLRowKey> writableRowKey(QString table, QString schema, QString quotedTable);
    // As getRowKey, but an empty key when the lookup fails.
    QCoro::Task<PostgreSQLRowKey> rowKeyIfKnown(QString table, QString schema);
    // The primary key's columns in column-number order, the page order; none without one, and
    // when the lookup fails.
    QCoro::Task<std::optional<QStringList>> getPrimaryKeyColumns(QString table, QString schema);
    // The first statement's rows, with their exact keys by `key`. One plain query is paged by
    // `sortBy` when its result has that column; otherwise in its own ORDER BY's order, else by the
    // table's primary key when its result holds the key's columns.
    QCoro::Task<QueryResult> readOnlyPage(QString query, PostgreSQLRowKey key, qint64 skip, qint64 limit,
                                          std::optional<QString> sortBy, std::optional<bool> ascending,
                                          CancellationToken cancellation);
    // Runs a single-row write and fails unless it changed exactly one row.
    QCoro::Task<> writeOneRow(QString sql, QList<std::optional<QByteArray>> parameters, QString verb, QString row);
    // Structure changes: on the held transaction's connection while there is one, else the pool.
    QCoro::Task<PostgreSQLTransactionConnection::Turn> transactionTurn();
    // The connection for a call of several statements: the held transaction's, else one from
    // the pool, which `pooled` keeps for the call.
    QCoro::Task<PostgreSQLConnection *> sessionConnection(PostgreSQLTransactionConnection::Turn &turn,
                                                          std::optional<PostgreSQLPooledConnection> &pooled);
    QCoro::Task<PostgreSQLResult> structureQuery(PostgreSQLTransactionConnection::Turn &turn, QByteArray sql,
                                                 QList<std::optional<QByteArray>> parameters = {});
    QCoro::Task<> runStatement(PostgreSQLTransactionConnection::Turn &turn, QString sql, bool attachStatement,
                               QString failurePrefix);
    QCoro::Task<> runStructureStatement(QString sql, bool attachStatement, QString failurePrefix);
    QCoro::Task<> runStatement(QString sql, bool attachStatement, QString failurePrefix);

    Options options_;
    Actor actor_{QStringLiteral("postgres")};
    // Actor state.
    std::shared_ptr<PostgreSQLConnectionPool> pool_;
    // A raw text's open transaction, which later texts and structure changes join.
    PostgreSQLTransactionConnection transaction_;
    std::optional<QString> connectionUri_;
    std::optional<PostgreSQLClientConfiguration> clientConfiguration_;
    SchemaCache<> databaseSchema_{100};
    SchemaCache<PostgreSQLRowKey> rowKeys_{100};
    // Primary-key columns by column number; empty for a table without a primary key.
    SchemaCache<QStringList> pageOrders_{100};
    // The name each schema's whole-schema description is prepared under on every session.
    QHash<QString, QByteArray> schemaStatementNames_;
};

} // namespace vorn
