#pragma once

#include "Concurrency/Actor.h"
#include "Database/FilterCondition.h"
#include "Protocols/DatabaseDriver.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace vorn {

class SQLiteConnection;

// The driver of sqlite connections: one SQLite connection to the file (or the first SQLite file
// of the folder) that the connection's bookmark names. Every SQLite call runs on the driver's
// own actor thread, one at a time.
class SQLiteDriver final : public DatabaseDriver {
public:
    SQLiteDriver();
    ~SQLiteDriver() override;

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
    QCoro::Task<QList<QueryResult>> executeReadOnlyQuery(QString query, std::optional<QString> databaseSchema,
                                                         QueryOrigin origin) override;
    QCoro::Task<std::optional<DatabaseSchemaResult>> getSchema(QString table, std::optional<QString> schema) override;
    QCoro::Task<QList<InformationSchema>> getInformationSchema() override;
    QCoro::Task<QList<DatabaseIndexInfo>> getIndexes(QString table, std::optional<QString> schema) override;
    QCoro::Task<TableKey> getTableKey(QString table, std::optional<QString> schema) override;
    QCoro::Task<> createCollection(QString name) override;
    QCoro::Task<> renameCollection(std::optional<QString> databaseSchema, QString from, QString to) override;
    QCoro::Task<> deleteCollection(QString name, std::optional<QString> databaseSchema) override;
    QCoro::Task<QString> buildSystemPrompt(QString table, std::optional<QString> databaseSchema) override;
    QCoro::Task<QString> buildAICommandPromptSystemPrompt(QString text) override;
    QCoro::Task<> addColumn(QString table, std::optional<QString> schema, DatabaseSchemaInfo column) override;
    QCoro::Task<> modifyColumn(QString table, std::optional<QString> schema, QString columnName,
                               DatabaseSchemaInfo newColumn) override;
    QCoro::Task<> dropColumn(QString table, std::optional<QString> schema, QString columnName) override;
    QCoro::Task<> createIndex(QString table, std::optional<QString> schema, DatabaseIndexInfo index) override;
    QCoro::Task<> dropIndex(QString indexName, QString tableName, std::optional<QString> schema) override;

    // The filter bar's SELECT text; needs no connection, any thread.
    static QString generateFilterQuery(const QList<FilterCondition> &conditions, const QString &tableName);

private:
    // Actor-thread members.
    QString resolveConnectionString(const QString &text, bool keepAccess);
    DatabaseHandle establishConnection();
    void cleanup();
    SQLiteConnection &ensureConnected();
    DatabaseHandle reopenFromStoredString();
    QString databaseName() const;

    Actor actor_{QStringLiteral("sqlite")};
    // Actor state.
    std::unique_ptr<SQLiteConnection> connection_;
    // The connection string exactly as connect received it; kept by cleanup for reconnect.
    std::optional<QString> databasePath_;
    // The file or folder the bookmark resolved to, while the driver uses it.
    std::optional<QString> securityScopedPath_;
    // The name of the file last opened.
    std::optional<QString> openedFileName_;
};

} // namespace vorn
