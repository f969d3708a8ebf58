/*
 * Declares the driver protocol's operations for MariaDB as coroutines, so a caller awaits them as
 * it would another engine's. No order of calls matters: there are no data members, and connect
 * neither stores anything nor enables the other methods. The override on each declaration ties its
 * signature to DatabaseDriver, so a parameter changed there stops the build here instead of
 * leaving an unrelated overload behind.
 */
#pragma once

#include "Protocols/DatabaseDriver.h"

namespace vorn {

// A place for a MariaDB engine behind the driver protocol, not yet filled: every operation it
// defines fails with "MariaDB driver not yet implemented", disconnect does nothing, and the rest
// keep the protocol's defaults. Nothing creates it; it has no state.
class MariaDBDriver final : public DatabaseDriver {
public:
    // Public and inline, so other sources can compare against the same text that the definitions
    // pass to DatabaseError::notImplemented.
    static inline const QString notYetImplemented = QStringLiteral("MariaDB driver not yet implemented");

    // Fails before the URI is looked at, so a malformed URI and a good one give the same error.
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
    // Fails as a whole: no partial list of results comes back, whatever the query holds.
    QCoro::Task<QList<QueryResult>> executeRawQuery(QString query, std::optional<QString> databaseSchema) override;
    QCoro::Task<std::optional<DatabaseSchemaResult>> getSchema(QString table, std::optional<QString> schema) override;
    QCoro::Task<QList<InformationSchema>> getInformationSchema() override;
    QCoro::Task<QList<DatabaseIndexInfo>> getIndexes(QString table, std::optional<QString> schema) override;
    QCoro::Task<> createCollection(QString name) override;
    QCoro::Task<> renameCollection(std::optional<QString> databaseSchema, QString from, QString to) override;
    QCoro::Task<> deleteCollection(QString name, std::optional<QString> databaseSchema) override;
    QCoro::Task<QString> buildSystemPrompt(QString table, std::optional<QString> databaseSchema) override;
    QCoro::Task<QString> buildAICommandPromptSystemPrompt(QString text) override;
};

} // namespace vorn
