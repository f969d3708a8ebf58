/*
 * Creates recent-table entries and describes their stored fields to the persistence layer. A new
 * entry gets its own id and opening time, while one made by the schema's factory starts without
 * either.
 */
#include "Models/RecentTableEntry.h"

#include "Platform/ModelSchema.h"

namespace vorn {

// Does not look for an earlier entry: constructing twice for the same table gives two entries with
// different ids. The time is in UTC.
RecentTableEntry::RecentTableEntry(QString connectionKeychainId, QString tableName, QString databaseName,
                                   std::optional<QString> schemaName, QString tableType)
    : entryId_(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()),
      connectionKeychainId_(std::move(connectionKeychainId)), tableName_(std::move(tableName)),
      databaseName_(std::move(databaseName)), schemaName_(std::move(schemaName)), tableType_(std::move(tableType)),
      openedAt_(QDateTime::currentDateTimeUtc())
{
}

const ModelSchema &RecentTableEntry::modelSchema()
{
    // Built once, on first use. A member missing from this list is not part of the stored model,
    // and the index names must match the field names above them.
    static const ModelSchema schema{
        QStringLiteral("RecentTableEntry"),
        {
            storedField(QStringLiteral("entryId"), &RecentTableEntry::entryId_),
            storedField(QStringLiteral("connectionKeychainId"), &RecentTableEntry::connectionKeychainId_),
            storedField(QStringLiteral("tableName"), &RecentTableEntry::tableName_),
            storedField(QStringLiteral("databaseName"), &RecentTableEntry::databaseName_),
            storedField(QStringLiteral("schemaName"), &RecentTableEntry::schemaName_),
            storedField(QStringLiteral("tableType"), &RecentTableEntry::tableType_),
            storedField(QStringLiteral("openedAt"), &RecentTableEntry::openedAt_),
        },
        [] { return std::shared_ptr<PersistentModel>(new RecentTableEntry(Loading{})); },
        // Every query of the services filters on the connection and orders by time.
        {{QStringLiteral("connectionKeychainId"), QStringLiteral("openedAt")}},
    };
    return schema;
}

} // namespace vorn
