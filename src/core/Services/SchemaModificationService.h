#pragma once

#include "Database/DatabaseIndexInfo.h"
#include "Database/DatabaseSchemaInfo.h"
#include "Models/SchemaModificationPlan.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace vorn {

class DatabaseDriverBox;

// Runs one schema commit against a connection's driver as one transaction: BEGIN, the drops,
// the column additions and changes, the index changes and additions, the table rename, COMMIT;
// ROLLBACK and the failing step's error when any step fails. Knows no SQL. Made for one commit.
// The driver keeps the statements of one run on one server connection. An engine whose
// structure changes commit at once keeps the steps before a failure; the run says which.
class SchemaModificationService {
public:
    explicit SchemaModificationService(std::shared_ptr<DatabaseDriverBox> driverBox);

    // Throws the error of the first failing step, or the ROLLBACK's when that fails too.
    QCoro::Task<> executeModifications(QString tableName, std::optional<QString> schema, SchemaModificationPlan plan);
    // The records of the last run's steps that stay applied although the run failed: none where
    // the ROLLBACK undoes them, else those that ran before the failing one.
    const SchemaModificationPlan &appliedBeforeFailure() const { return applied_; }

    QCoro::Task<> addColumn(QString table, std::optional<QString> schema, DatabaseSchemaInfo column);
    QCoro::Task<> modifyColumn(QString table, std::optional<QString> schema, QString columnName,
                               DatabaseSchemaInfo newColumn);
    QCoro::Task<> dropColumn(QString table, std::optional<QString> schema, QString columnName);
    QCoro::Task<> createIndex(QString table, std::optional<QString> schema, DatabaseIndexInfo index);
    QCoro::Task<> dropIndex(QString indexName, QString tableName, std::optional<QString> schema);

private:
    QCoro::Task<> runSteps(QString table, std::optional<QString> schema, SchemaModificationPlan plan);
    // The table's cached description, and the renamed table's when there is a rename.
    QCoro::Task<> clearSchemaCaches(QString table, std::optional<QString> schema, std::optional<TableRename> rename);

    std::shared_ptr<DatabaseDriverBox> driverBox_;
    SchemaModificationPlan applied_;
};

} // namespace vorn
