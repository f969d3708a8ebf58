/*
 * Defines the overrides as coroutines whose bodies, disconnect aside, hand over to one shared
 * helper that throws. The co_return behind each of those calls is never reached, but a function
 * with no co_ keyword is not a coroutine. Because of it the exception is kept in the returned task
 * and reaches the caller at co_await, not at the call itself.
 */
#include "Drivers/MariaDB/MariaDBDriver.h"

namespace vorn {

namespace {
// The one place where the error is made, so the operations cannot drift apart in kind or text.
// [[noreturn]] tells the compiler that control does not come back to the co_return after the call.
[[noreturn]] void notImplemented()
{
    throw DatabaseError::notImplemented(MariaDBDriver::notYetImplemented);
}
} // namespace

QCoro::Task<DatabaseHandle> MariaDBDriver::connect(QString) { notImplemented(); co_return DatabaseHandle(); }
// Completes normally: there is no connection to close, so cleanup code may await it without
// handling an error.
QCoro::Task<> MariaDBDriver::disconnect() { co_return; }
QCoro::Task<> MariaDBDriver::reconnect() { notImplemented(); co_return; }
QCoro::Task<> MariaDBDriver::ping(QString) { notImplemented(); co_return; }
QCoro::Task<BuildInfo> MariaDBDriver::getBuildInfo() { notImplemented(); co_return {}; }
QCoro::Task<> MariaDBDriver::switchDatabase(QString) { notImplemented(); co_return; }
QCoro::Task<QList<DatabaseHandle>> MariaDBDriver::listDatabases() { notImplemented(); co_return {}; }
QCoro::Task<QList<DatabaseHandle>> MariaDBDriver::getDatabaseMetadata() { notImplemented(); co_return {}; }
QCoro::Task<QList<CollectionHandle>> MariaDBDriver::listCollections(std::optional<QString>) { notImplemented(); co_return {}; }
QCoro::Task<QueryResult> MariaDBDriver::findDocuments(FindDocumentsRequest) { notImplemented(); co_return {}; }
QCoro::Task<> MariaDBDriver::createDocument(QString, std::optional<QString>, DatabaseValue::Object) { notImplemented(); co_return; }
QCoro::Task<> MariaDBDriver::updateDocument(QString, std::optional<QString>, DatabaseRecordID, DatabaseValue::Object)
{
    notImplemented();
    co_return;
}
QCoro::Task<> MariaDBDriver::deleteDocument(QString, std::optional<QString>, DatabaseRecordID) { notImplemented(); co_return; }
QCoro::Task<QList<QueryResult>> MariaDBDriver::executeRawQuery(QString, std::optional<QString>) { notImplemented(); co_return {}; }
// The std::nullopt only satisfies the return type; callers get the exception, not an empty schema.
QCoro::Task<std::optional<DatabaseSchemaResult>> MariaDBDriver::getSchema(QString, std::optional<QString>)
{
    notImplemented();
    co_return std::nullopt;
}
QCoro::Task<QList<InformationSchema>> MariaDBDriver::getInformationSchema() { notImplemented(); co_return {}; }
QCoro::Task<QList<DatabaseIndexInfo>> MariaDBDriver::getIndexes(QString, std::optional<QString>) { notImplemented(); co_return {}; }
QCoro::Task<> MariaDBDriver::createCollection(QString) { notImplemented(); co_return; }
QCoro::Task<> MariaDBDriver::renameCollection(std::optional<QString>, QString, QString) { notImplemented(); co_return; }
QCoro::Task<> MariaDBDriver::deleteCollection(QString, std::optional<QString>) { notImplemented(); co_return; }
QCoro::Task<QString> MariaDBDriver::buildSystemPrompt(QString, std::optional<QString>) { notImplemented(); co_return {}; }
QCoro::Task<QString> MariaDBDriver::buildAICommandPromptSystemPrompt(QString) { notImplemented(); co_return {}; }

} // namespace vorn
