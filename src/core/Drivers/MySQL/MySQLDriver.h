#pragma once

#include "Concurrency/Actor.h"
#include "Concurrency/SharedFuture.h"
#include "Database/FilterCondition.h"
#include "Database/QueryColumnInfo.h"
#include "Drivers/PostgreSQL/SchemaCache.h"
#include "Drivers/MySQL/MySQLConnectionSettings.h"
#include "Drivers/MySQL/MySQLOperationQueue.h"
#include "Drivers/MySQL/MySQLStatementSplitter.h"
#include "Protocols/DatabaseDriver.h"

#include <QDateTime>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace vorn {

class MySQLConnection;
struct MySQLTable;

// The driver of mysql connections: one non-blocking libmariadb connection on the driver's own
// actor thread, replaced (once for all waiting callers) when it breaks.
class MySQLDriver final : public DatabaseDriver {
public:
    struct Options {
        // The current time the AI prompts name; tests fix it.
        std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };
    };

    MySQLDriver();
    explicit MySQLDriver(Options options);
    ~MySQLDriver() override;

    QCoro::Task<DatabaseHandle> connect(QString uri) override;
    QCoro::Task<> disconnect() override;
    QCoro::Task<> reconnect() override;
    QCoro::Task<> ping(QString uri) override;
    QCoro::Task<BuildInfo> getBuildInfo() override;
    QCoro::Task<> switchDatabase(QString name) override;
    QCoro::Task<QList<DatabaseHandle>> listDatabases() override;
    QCoro::Task<QList<DatabaseHandle>> getDatabaseMetadata() override;
    QCoro::Task<QList<CollectionHandle>> listCollections(std::optional<QString> schema) override;
    QCoro::Task<> createDatabase(QString name, CreateDatabaseOptions options) override;
    QCoro::Task<QueryResult> findDocuments(FindDocumentsRequest request) override;
    QCoro::Task<> createDocument(QString collection, std::optional<QString> databaseSchema,
                                 DatabaseValue::Object document) override;
    QCoro::Task<> updateDocument(QString collection, std::optional<QString> databaseSchema, DatabaseRecordID id,
                                 DatabaseValue::Object data) override;
    QCoro::Task<> deleteDocument(QString collection, std::optional<QString> databaseSchema,
                                 DatabaseRecordID id) override;
    QCoro::Task<QList<QueryResult>> executeRawQuery(QString query, std::optional<QString> databaseSchema) override;
    // Each statement that returns rows, in a READ ONLY transaction of its own, rolled back, with
    // the session's transactions read-only and its character sets utf8mb4 meanwhile (the text is
    // cut and checked as UTF-8 under the session's sql_mode); statements without rows (SET, DDL,
    // SELECT ... INTO), those that would leave state with the session (named locks, user
    // variables, LAST_INSERT_ID) and those that act outside the database (LOAD_FILE) are refused
    // before they run, read as this server reads them; a version comment whose reading the
    // server has not confirmed is refused too.
    QCoro::Task<QList<QueryResult>> executeReadOnlyQuery(QString query, std::optional<QString> databaseSchema,
                                                         QueryOrigin origin) override;
    static inline const QString readOnlyRefused =
        QStringLiteral("Only statements that read data can run here");
    QCoro::Task<std::optional<DatabaseSchemaResult>> getSchema(QString table, std::optional<QString> schema) override;
    // Every table of the database in one statement.
    QCoro::Task<QList<std::optional<DatabaseSchemaResult>>> getSchemas(QStringList tables,
                                                                       std::optional<QString> schema) override;
    QCoro::Task<QList<InformationSchema>> getInformationSchema() override;
    QCoro::Task<QList<DatabaseIndexInfo>> getIndexes(QString table, std::optional<QString> schema) override;
    QCoro::Task<TableKey> getTableKey(QString table, std::optional<QString> schema) override;
    QCoro::Task<> createCollection(QString name) override;
    QCoro::Task<> renameCollection(std::optional<QString> databaseSchema, QString from, QString to) override;
    // Forces the next page of that table to read its columns from the catalog again.
    QCoro::Task<> clearSchemaCache(QString table, std::optional<QString> schema) override;
    QCoro::Task<> deleteCollection(QString name, std::optional<QString> databaseSchema) override;
    QCoro::Task<QString> buildSystemPrompt(QString table, std::optional<QString> databaseSchema) override;
    QCoro::Task<QString> buildAICommandPromptSystemPrompt(QString text) override;
    QCoro::Task<> addColumn(QString table, std::optional<QString> schema, DatabaseSchemaInfo column) override;
    QCoro::Task<> modifyColumn(QString table, std::optional<QString> schema, QString columnName,
                               DatabaseSchemaInfo newColumn) override;
    QCoro::Task<> dropColumn(QString table, std::optional<QString> schema, QString columnName) override;
    QCoro::Task<> createIndex(QString table, std::optional<QString> schema, DatabaseIndexInfo index) override;
    QCoro::Task<> dropIndex(QString indexName, QString tableName, std::optional<QString> schema) override;
    // One ALTER TABLE: a new definition the server cannot build leaves the old index in place.
    QCoro::Task<> replaceIndex(QString table, std::optional<QString> schema, QString indexName,
                               DatabaseIndexInfo index) override;
    // Every structure change commits at once, whatever transaction is open.
    bool structureChangesAreTransactional() const override { return false; }

    // The table's schema text for the AI prompts.
    QCoro::Task<QString> buildSchemaPrompt(QString table);

    // Need no connection: the service calls them on a fresh driver.
    static QString generateFilterQuery(const QList<FilterCondition> &conditions, const QString &tableName);
    static QStringList splitSQLStatements(const QString &text);
    static std::optional<QStringList> parseEnumValues(const QString &columnType);

private:
    // Actor-thread members.
    QCoro::Task<std::unique_ptr<MySQLConnection>> connectToMySQL(MySQLConnectionInfo info, MySQLSSLConfiguration ssl,
                                                                 QString database);
    // Opens `uri` on `database` (the URI's own when absent).
    QCoro::Task<DatabaseHandle> establishConnection(QString uri, std::optional<QString> database);
    QCoro::Task<std::shared_ptr<MySQLConnection>> ensureConnected();
    QCoro::Task<std::shared_ptr<MySQLConnection>> replaceConnection();
    // Closes what is left and opens `uri` again on the database chosen last.
    QCoro::Task<std::shared_ptr<MySQLConnection>> reopen(QString uri);
    QCoro::Task<std::shared_ptr<MySQLConnection>> withDatabase(QString &database);
    QCoro::Task<MySQLTable> catalogRead(QByteArray sql, QList<DatabaseValue> binds);
    QCoro::Task<QList<DatabaseHandle>> databases();
    QCoro::Task<QList<CollectionHandle>> collections();
    QCoro::Task<DatabaseSchemaResult> schemaOf(QString table);
    QCoro::Task<TableKey> tableKey(QString table);
    // The table's columns for a page, read once and kept in pageColumns_.
    QCoro::Task<QList<QueryColumnInfo>> pageColumns(QString table);
    void forgetTable(const QString &table);
    QCoro::Task<QueryResult> readOnlyPage(std::shared_ptr<MySQLConnection> connection, QString query, QString table,
                                          qint64 skip, qint64 limit, std::optional<QString> sortBy,
                                          std::optional<bool> ascending);
    // The page of `body`, checked already, as readOnlyPage reads it.
    QCoro::Task<QueryResult> boundedPage(std::shared_ptr<MySQLConnection> connection, QString body, MySQLServerKind server,
                                         QString table, qint64 skip, qint64 limit, std::optional<QString> sortBy,
                                         std::optional<bool> ascending);
    QCoro::Task<> writeOneRow(QString collection, QString verb, DatabaseRecordID id, QString head,
                              QList<DatabaseValue> binds);
    QCoro::Task<> runStatement(QString sql, std::optional<QString> failurePrefix, bool attachQuery);
    // Ends what a read-only run left open (with `rollBack`) and runs `putBack`, the SET that puts
    // back what the run set on the session (its read-only default, its character sets), when
    // there is one.
    QCoro::Task<> restoreAfterReadOnly(std::shared_ptr<MySQLConnection> connection, QByteArray putBack,
                                       bool rollBack = true);

    Options options_;
    Actor actor_{QStringLiteral("mysql")};
    // Actor state.
    MySQLOperationQueue turns_;
    std::shared_ptr<MySQLConnection> connection_;
    std::optional<QString> currentDatabase_;
    // Each table's columns as pages carry them, by database and table; dropped with the
    // connection, another database, a cleared description, a rename or a drop.
    SchemaCache<QList<QueryColumnInfo>> pageColumns_{100};
    std::optional<QString> connectionUri_;
    SharedFuture<std::shared_ptr<MySQLConnection>> reconnectTask_;
    // The last turn ticket a failed reconnectTask_ answers; 0 when it answers none.
    quint64 failedReconnectionAnswersUpTo_ = 0;
    // The turn ticket ensureConnected saw last.
    quint64 turnSeen_ = 0;
};

} // namespace vorn
