#include "Services/RecentTablesService.h"

#include "Platform/ModelContext.h"

#include <QLoggingCategory>

namespace vorn {

namespace {

Q_LOGGING_CATEGORY(lcRecent, "doc.vorn.RecentTablesService")

const QString keyField = QStringLiteral("connectionKeychainId");
const QString openedAtField = QStringLiteral("openedAt");

} // namespace

RecentTablesService::RecentTablesService(ModelContext &modelContext, QString connectionKeychainId, QObject *parent)
    : QObject(parent), modelContext_(modelContext), connectionKeychainId_(std::move(connectionKeychainId))
{
}

void RecentTablesService::recordTableOpened(const QString &tableName, const QString &databaseName,
                                            const std::optional<QString> &schemaName, const QString &tableType)
{
    try {
        modelContext_.insert(std::make_shared<RecentTableEntry>(connectionKeychainId_, tableName, databaseName, schemaName, tableType));
        modelContext_.save();
    } catch (const std::exception &error) {
        qCWarning(lcRecent) << "Failed to record recent table:" << error.what();
        return;
    }
    cleanupDuplicates(tableName, databaseName, schemaName);
    enforceLimit();
    if (modelContext_.hasChanges()) {
        try {
            modelContext_.save();
        } catch (const std::exception &error) {
            qCWarning(lcRecent) << "Failed to cleanup recent tables:" << error.what();
        }
    }
}

void RecentTablesService::renameTable(const QString &oldName, const QString &newName, const QString &databaseName,
                                      const std::optional<QString> &schemaName)
{
    try {
        const auto renamed = modelContext_.fetch<RecentTableEntry>(
            {.predicate = Predicate::equal(keyField, connectionKeychainId_) && Predicate::equal(QStringLiteral("tableName"), oldName)
                 && Predicate::equal(QStringLiteral("databaseName"), databaseName)
                 && Predicate::equal(QStringLiteral("schemaName"), schemaName)});
        if (renamed.empty())
            return;
        for (const auto &entry : renamed)
            entry->setTableName(newName);
        modelContext_.save();
    } catch (const std::exception &error) {
        qCWarning(lcRecent) << "Failed to rename recent table:" << error.what();
        return;
    }
    // An entry the new name already had (a table dropped before) gives way to the newer one.
    cleanupDuplicates(newName, databaseName, schemaName);
    if (modelContext_.hasChanges()) {
        try {
            modelContext_.save();
        } catch (const std::exception &error) {
            qCWarning(lcRecent) << "Failed to cleanup recent tables:" << error.what();
        }
    }
}

void RecentTablesService::cleanupDuplicates(const QString &tableName, const QString &databaseName,
                                            const std::optional<QString> &schemaName)
{
    try {
        const auto same = modelContext_.fetch<RecentTableEntry>(
            {.predicate = Predicate::equal(keyField, connectionKeychainId_) && Predicate::equal(QStringLiteral("tableName"), tableName)
                 && Predicate::equal(QStringLiteral("databaseName"), databaseName)
                 && Predicate::equal(QStringLiteral("schemaName"), schemaName),
             .sortBy = {SortDescriptor::reverse(openedAtField)},
             .limit = maxItems});
        for (size_t i = 1; i < same.size(); ++i)
            modelContext_.remove(*same[i]);
    } catch (const std::exception &error) {
        qCWarning(lcRecent) << "Failed to cleanup duplicate recent tables:" << error.what();
    }
}

void RecentTablesService::enforceLimit()
{
    try {
        const auto beyond = modelContext_.fetch<RecentTableEntry>({.predicate = Predicate::equal(keyField, connectionKeychainId_),
                                                                   .sortBy = {SortDescriptor::reverse(openedAtField)},
                                                                   .limit = 100,
                                                                   .offset = maxItems});
        for (const auto &entry : beyond)
            modelContext_.remove(*entry);
    } catch (const std::exception &error) {
        qCWarning(lcRecent) << "Failed to enforce recent tables limit:" << error.what();
    }
}

std::vector<std::shared_ptr<RecentTableEntry>> RecentTablesService::fetchRecent(qint64 limit,
                                                                                const std::optional<QString> &databaseName)
{
    Predicate predicate = Predicate::equal(keyField, connectionKeychainId_);
    if (databaseName)
        predicate = std::move(predicate) && Predicate::equal(QStringLiteral("databaseName"), *databaseName);
    try {
        return modelContext_.fetch<RecentTableEntry>(
            {.predicate = std::move(predicate), .sortBy = {SortDescriptor::reverse(openedAtField)}, .limit = limit});
    } catch (const std::exception &error) {
        qCWarning(lcRecent) << "Failed to fetch recent tables:" << error.what();
        return {};
    }
}

void RecentTablesService::deleteRecentTablesForConnection(ModelContext &modelContext, const QString &connectionKeychainId)
{
    try {
        for (const auto &entry :
             modelContext.fetch<RecentTableEntry>({.predicate = Predicate::equal(keyField, connectionKeychainId)}))
            modelContext.remove(*entry);
        modelContext.save();
    } catch (const std::exception &error) {
        qCWarning(lcRecent) << "Failed to delete recent tables for connection:" << error.what();
    }
}

} // namespace vorn
