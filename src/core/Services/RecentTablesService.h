#pragma once

#include "Models/RecentTableEntry.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace vorn {

class ModelContext;

// The tables opened on one saved connection, newest first, one entry per table (connection,
// table, database and schema), at most 50. Nothing throws: failures are logged and give an
// empty list. Main thread only; the context is shared with the connection's history.
class RecentTablesService : public QObject {
    Q_OBJECT
public:
    static constexpr int maxItems = 50;

    RecentTablesService(ModelContext &modelContext, QString connectionKeychainId, QObject *parent = nullptr);

    ModelContext &modelContext() const { return modelContext_; }
    const QString &connectionKeychainId() const { return connectionKeychainId_; }

    void recordTableOpened(const QString &tableName, const QString &databaseName, const std::optional<QString> &schemaName,
                           const QString &tableType);
    // A table renamed in its database: its entries take the new name and keep their place.
    void renameTable(const QString &oldName, const QString &newName, const QString &databaseName,
                     const std::optional<QString> &schemaName);
    // Every database of the connection when `databaseName` is absent.
    std::vector<std::shared_ptr<RecentTableEntry>> fetchRecent(qint64 limit, const std::optional<QString> &databaseName);
    // Forgets a deleted connection's recent tables.
    static void deleteRecentTablesForConnection(ModelContext &modelContext, const QString &connectionKeychainId);

private:
    void cleanupDuplicates(const QString &tableName, const QString &databaseName, const std::optional<QString> &schemaName);
    void enforceLimit();

    ModelContext &modelContext_;
    QString connectionKeychainId_;
};

} // namespace vorn
