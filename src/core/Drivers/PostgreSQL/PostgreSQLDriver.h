#pragma once

#include "Concurrency/Actor.h"
#include "Drivers/PostgreSQL/PostgreSQLClientConfiguration.h"
#include "Drivers/PostgreSQL/PostgreSQLClientError.h"
#include "Drivers/PostgreSQL/PostgreSQLResult.h"
#include "Protocols/DatabaseDriver.h"
#include "Protocols/DriverExtensions.h"

#include <QByteArray>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

namespace vorn {

class PostgreSQLConnectionPool;

// The driver of postgres and supabase connections: a pool of 1 to 5 libpq connections on the
// driver's own actor thread.
class PostgreSQLDriver final : public DatabaseDriver, public FunctionDefinitionProvider {
public:
    struct Options {
        // Bounds getting a pooled connection and the server's first answer to a statement.
        std::chrono::milliseconds poolTimeout{15000};
        std::chrono::milliseconds connectTimeout{10000};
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
    QCoro::Task<std::optional<DatabaseSchemaResult>> getSchema(QString table, std::optional<QString> schema) override;
    QCoro::Task<QList<InformationSchema>> getInformationSchema() override;
    QCoro::Task<QList<DatabaseIndexInfo>> getIndexes(QString table, std::optional<QString> schema) override;
    QCoro::Task<> createCollection(QString name) override;
    QCoro::Task<> renameCollection(std::optional<QString> databaseSchema, QString from, QString to) override;
    QCoro::Task<> deleteCollection(QString name, std::optional<QString> databaseSchema) override;
    QCoro::Task<QString> buildSystemPrompt(QString table, std::optional<QString> databaseSchema) override;
    QCoro::Task<QString> buildAICommandPromptSystemPrompt(QString text) override;

    QCoro::Task<QString> getFunctionDefinition(QString oid) override;

    static QStringList splitSQLStatements(const QString &text);
    static DatabaseError mapClientError(const PostgreSQLClientError &error, std::optional<QString> query);
    static std::optional<QString> extractVersionNumber(const QString &versionText);

private:
    QCoro::Task<DatabaseHandle> establishConnection(PostgreSQLClientConfiguration configuration);
    void dropPool();
    // One statement through the pool, bounded by poolTimeout up to the server's first answer.
    QCoro::Task<PostgreSQLResult> poolQuery(QByteArray sql, QList<std::optional<QByteArray>> parameters = {});
    QCoro::Task<qint64> getTableCountForDatabase(QString name, QString connectionUri, bool allowConnections);
    QCoro::Task<QList<CollectionHandle>> loadTableCollections(QString schema);
    template <typename T = void>
    QCoro::Task<T> notYetAvailable(const char *operation);

    Options options_;
    Actor actor_{QStringLiteral("postgres")};
    // Actor state.
    std::shared_ptr<PostgreSQLConnectionPool> pool_;
    std::optional<QString> connectionUri_;
    std::optional<PostgreSQLClientConfiguration> clientConfiguration_;
};

} // namespace vorn
