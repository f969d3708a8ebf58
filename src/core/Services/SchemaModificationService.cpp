/*
 * Sends a schema plan to the driver step by step between BEGIN and COMMIT and keeps count of what
 * has run. executeModifications empties applied_, lets runSteps send the steps and fill applied_,
 * then clears the driver's cached descriptions or rolls back and rethrows. The single-step methods
 * forward their arguments to the driver box and open no transaction of their own.
 */
#include "Services/SchemaModificationService.h"

#include "Protocols/DatabaseDriverBox.h"

#include <exception>

namespace vorn {

SchemaModificationService::SchemaModificationService(std::shared_ptr<DatabaseDriverBox> driverBox)
    : driverBox_(std::move(driverBox))
{
}

// The plan is taken by value, so it lives in the coroutine's frame while the steps are awaited and
// the caller may drop its own copy.
QCoro::Task<> SchemaModificationService::executeModifications(QString tableName, std::optional<QString> schema,
                                                              SchemaModificationPlan plan)
{
    const auto box = driverBox_;
    applied_ = {};
    // BEGIN stands outside the try block: when it fails, its error goes straight to the caller and
    // no ROLLBACK is sent.
    co_await box->executeRawQuery(QStringLiteral("BEGIN"), schema);
    // C++ allows no co_await inside a catch handler, so the error is carried out of the block and
    // the ROLLBACK is awaited after it.
    std::exception_ptr failure;
    try {
        co_await runSteps(tableName, schema, plan);
        co_await box->executeRawQuery(QStringLiteral("COMMIT"), schema);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // With two column drops of which the second fails, applied_ holds one record here. It is
        // emptied where the ROLLBACK undoes that drop and kept for appliedBeforeFailure() where it
        // does not.
        if (box->structureChangesAreTransactional())
            applied_ = {};
        else if (!applied_.isEmpty())
            // The table changed on the server: its next description is read there.
            co_await clearSchemaCaches(tableName, schema, applied_.tableRename);
        // The ROLLBACK's own failure replaces the first one.
        co_await box->executeRawQuery(QStringLiteral("ROLLBACK"), schema);
        std::rethrow_exception(failure);
    }
    // applied_ speaks of failed runs only, so a run that went through leaves it empty.
    applied_ = {};
    co_await clearSchemaCaches(tableName, schema, plan.tableRename);
}

QCoro::Task<> SchemaModificationService::clearSchemaCaches(QString table, std::optional<QString> schema,
                                                           std::optional<TableRename> rename)
{
    co_await driverBox_->clearSchemaCache(table, schema);
    if (rename)
        co_await driverBox_->clearSchemaCache(rename->newName, schema);
}

QCoro::Task<> SchemaModificationService::runSteps(QString table, std::optional<QString> schema,
                                                  SchemaModificationPlan plan)
{
    // Each record joins applied_ once its step has run.
    for (const auto &record : plan.columnDeletions)
        if (record.columnName) {
            // Drops come before additions, so a plan may drop a column and add another of the same
            // name. A record without a name is skipped and does not reach applied_.
            co_await dropColumn(table, schema, *record.columnName);
            applied_.columnDeletions.append(record);
        }
    for (const auto &record : plan.indexDeletions)
        if (record.indexName) {
            co_await dropIndex(*record.indexName, table, schema);
            applied_.indexDeletions.append(record);
        }
    for (const auto &record : plan.columnAdditions)
        if (record.column) {
            co_await addColumn(table, schema, *record.column);
            applied_.columnAdditions.append(record);
        }
    for (const auto &record : plan.columnUpdates)
        if (record.columnName && record.column) {
            co_await modifyColumn(table, schema, *record.columnName, *record.column);
            applied_.columnUpdates.append(record);
        }
    for (const auto &record : plan.indexUpdates) {
        // The change needs both sides: originalIndex gives the name to replace, index the new
        // definition.
        if (!record.originalIndex || !record.index)
            continue;
        co_await driverBox_->replaceIndex(table, schema, record.originalIndex->name, *record.index);
        applied_.indexUpdates.append(record);
    }
    for (const auto &record : plan.indexAdditions)
        if (record.index) {
            co_await createIndex(table, schema, *record.index);
            applied_.indexAdditions.append(record);
        }
    // Last, so that every step above names the table as loaded.
    if (plan.tableRename && plan.tableRename->newName != table) {
        co_await driverBox_->renameCollection(schema, table, plan.tableRename->newName);
        applied_.tableRename = plan.tableRename;
    }
}

QCoro::Task<> SchemaModificationService::addColumn(QString table, std::optional<QString> schema, DatabaseSchemaInfo column)
{
    // The parameters belong to this coroutine's frame, so they can be moved on to the driver
    // without another copy.
    co_await driverBox_->addColumn(std::move(table), std::move(schema), std::move(column));
}

QCoro::Task<> SchemaModificationService::modifyColumn(QString table, std::optional<QString> schema, QString columnName,
                                                      DatabaseSchemaInfo newColumn)
{
    co_await driverBox_->modifyColumn(std::move(table), std::move(schema), std::move(columnName), std::move(newColumn));
}

QCoro::Task<> SchemaModificationService::dropColumn(QString table, std::optional<QString> schema, QString columnName)
{
    co_await driverBox_->dropColumn(std::move(table), std::move(schema), std::move(columnName));
}

QCoro::Task<> SchemaModificationService::createIndex(QString table, std::optional<QString> schema, DatabaseIndexInfo index)
{
    co_await driverBox_->createIndex(std::move(table), std::move(schema), std::move(index));
}

QCoro::Task<> SchemaModificationService::dropIndex(QString indexName, QString tableName, std::optional<QString> schema)
{
    co_await driverBox_->dropIndex(std::move(indexName), std::move(tableName), std::move(schema));
}

} // namespace vorn
