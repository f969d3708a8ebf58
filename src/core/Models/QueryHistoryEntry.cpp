/*
 * Builds history entries, describes their stored fields to the persistence layer and interprets
 * the stored text. A new entry turns its enums into raw values on construction; queryTypeEnum and
 * querySourceEnum turn them back on demand. Loading takes another route, through the factory in
 * modelSchema, which skips the id and timestamp of a new entry.
 */
#include "Models/QueryHistoryEntry.h"

#include "Platform/ModelSchema.h"

#include <QLocale>

namespace vorn {

// Taking values by value lets its strings be moved into the members. The id is an upper-case UUID
// without braces, and the time is recorded in UTC at construction, not when the statement began.
QueryHistoryEntry::QueryHistoryEntry(Values values)
    : entryId_(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()),
      connectionKeychainId_(std::move(values.connectionKeychainId)), encryptedQuery_(std::move(values.encryptedQuery)),
      queryType_(rawValue(values.queryType)), querySource_(rawValue(values.querySource)),
      databaseType_(rawValue(values.databaseType)), databaseName_(std::move(values.databaseName)),
      schemaName_(std::move(values.schemaName)), tableName_(std::move(values.tableName)),
      executedAt_(QDateTime::currentDateTimeUtc()), executionDurationMs_(values.executionDurationMs),
      rowsAffected_(values.rowsAffected), wasSuccessful_(values.wasSuccessful),
      errorMessage_(std::move(values.errorMessage)), wasSanitized_(values.wasSanitized)
{
}

const ModelSchema &QueryHistoryEntry::modelSchema()
{
    // Built on the first call and shared by all entries afterwards. Each field pairs a stored name
    // with a member, so a new persistent member must be listed here too. The factory calls new
    // directly because the Loading constructor is private and std::make_shared could not reach it.
    static const ModelSchema schema{
        QStringLiteral("QueryHistoryEntry"),
        {
            storedField(QStringLiteral("entryId"), &QueryHistoryEntry::entryId_),
            storedField(QStringLiteral("connectionKeychainId"), &QueryHistoryEntry::connectionKeychainId_),
            storedField(QStringLiteral("encryptedQuery"), &QueryHistoryEntry::encryptedQuery_),
            storedField(QStringLiteral("queryType"), &QueryHistoryEntry::queryType_),
            storedField(QStringLiteral("querySource"), &QueryHistoryEntry::querySource_),
            storedField(QStringLiteral("databaseType"), &QueryHistoryEntry::databaseType_),
            storedField(QStringLiteral("databaseName"), &QueryHistoryEntry::databaseName_),
            storedField(QStringLiteral("schemaName"), &QueryHistoryEntry::schemaName_),
            storedField(QStringLiteral("tableName"), &QueryHistoryEntry::tableName_),
            storedField(QStringLiteral("executedAt"), &QueryHistoryEntry::executedAt_),
            storedField(QStringLiteral("executionDurationMs"), &QueryHistoryEntry::executionDurationMs_),
            storedField(QStringLiteral("rowsAffected"), &QueryHistoryEntry::rowsAffected_),
            storedField(QStringLiteral("wasSuccessful"), &QueryHistoryEntry::wasSuccessful_),
            storedField(QStringLiteral("errorMessage"), &QueryHistoryEntry::errorMessage_),
            storedField(QStringLiteral("wasSanitized"), &QueryHistoryEntry::wasSanitized_),
        },
        [] { return std::shared_ptr<PersistentModel>(new QueryHistoryEntry(Loading{})); },
        // Every query of the services filters on the connection and orders by time.
        {{QStringLiteral("connectionKeychainId"), QStringLiteral("executedAt")}},
    };
    return schema;
}

QueryType QueryHistoryEntry::queryTypeEnum() const
{
    // The fallback affects only the returned enum; the stored text keeps its unknown value.
    return queryTypeFromRawValue(queryType_).value_or(QueryType::raw);
}

QuerySource QueryHistoryEntry::querySourceEnum() const
{
    return querySourceFromRawValue(querySource_).value_or(QuerySource::sqlEditor);
}

std::optional<QString> QueryHistoryEntry::formattedDuration() const
{
    return formatDuration(executionDurationMs_);
}

std::optional<QString> QueryHistoryEntry::formatDuration(std::optional<qint64> milliseconds)
{
    if (!milliseconds)
        return std::nullopt;
    // The switch to seconds comes at 1000: 999 gives "999ms" and 1000 gives "1.00s" in an English
    // locale. There is no larger unit, so 61500 gives "61.50s".
    if (*milliseconds > 999)
        return QLocale().toString(double(*milliseconds) / 1000.0, 'f', 2) + u's';
    return QString::number(*milliseconds) + QStringLiteral("ms");
}

} // namespace vorn
