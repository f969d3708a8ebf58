#pragma once

#include "Concurrency/Actor.h"
#include "Drivers/MongoDB/MongoDBWrapper.h"
#include "Protocols/DatabaseDriver.h"
#include "Protocols/DriverExtensions.h"

#include <QDateTime>

#include <functional>
#include <memory>

namespace vorn {

// The driver of mongodb connections: one libmongoc client pool per connection and a handle on
// one of its databases. State lives on the driver's actor; libmongoc's blocking calls run on
// a worker thread of the driver's own, which the actor awaits, so other calls on the driver
// go on meanwhile.
class MongoDBDriver final : public DatabaseDriver, public CurrentDatabaseProvider {
public:
    using Clock = std::function<QDateTime()>;
    // `clock` dates the AI prompts.
    explicit MongoDBDriver(Clock clock = &QDateTime::currentDateTimeUtc);
    ~MongoDBDriver() override;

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
    QCoro::Task<> createOrderedDocument(QString collection, std::optional<QString> databaseSchema,
                                        DocumentFields fields) override;
    QCoro::Task<> updateDocument(QString collection, std::optional<QString> databaseSchema, DatabaseRecordID id,
                                 DatabaseValue::Object data) override;
    QCoro::Task<> deleteDocument(QString collection, std::optional<QString> databaseSchema,
                                 DatabaseRecordID id) override;
    QCoro::Task<QList<QueryResult>> executeRawQuery(QString query, std::optional<QString> databaseSchema) override;
    // Runs nothing, as the raw path does.
    QCoro::Task<QList<QueryResult>> executeReadOnlyQuery(QString query, std::optional<QString> databaseSchema,
                                                         QueryOrigin origin) override;
    QCoro::Task<std::optional<DatabaseSchemaResult>> getSchema(QString table, std::optional<QString> schema) override;
    QCoro::Task<QList<InformationSchema>> getInformationSchema() override;
    QCoro::Task<QList<DatabaseIndexInfo>> getIndexes(QString table, std::optional<QString> schema) override;
    QCoro::Task<> createCollection(QString name) override;
    QCoro::Task<> renameCollection(std::optional<QString> databaseSchema, QString from, QString to) override;
    QCoro::Task<> deleteCollection(QString name, std::optional<QString> databaseSchema) override;
    QCoro::Task<QString> buildSystemPrompt(QString table, std::optional<QString> databaseSchema) override;
    QCoro::Task<QString> buildAICommandPromptSystemPrompt(QString text) override;

    // The database service's connectedDatabase: the handle the driver is on.
    QCoro::Task<std::optional<DatabaseHandle>> currentDatabaseWrapper() override;

private:
    // Inserts the document `build` writes, on the driver's thread.
    QCoro::Task<> insertDocument(QString collection, std::function<void(bson_t *)> build);
    using Database = std::shared_ptr<const MongoDBWrapper>;
    // Actor-thread members.
    Database requireDatabase() const;
    QCoro::Task<QList<CollectionHandle>> collectionsOf(Database database);
    QCoro::Task<QString> buildSchemaPrompt(QString collection);

    Clock clock_;
    Actor actor_{QStringLiteral("mongodb")};
    // Where libmongoc blocks; holds no state.
    Actor io_{QStringLiteral("mongodb-io")};
    // Actor state.
    Database connectedDatabase_;
};

} // namespace vorn
