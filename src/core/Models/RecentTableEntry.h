/*
 * Declares the persistent record of a table opened on a saved connection. The public constructor
 * stamps a new entry, getters read it, and setters route each change through assign with the
 * matching signal. Objects for stored records come from the factory in modelSchema by way of the
 * private Loading constructor.
 */
#pragma once

#include "Platform/PersistentModel.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace vorn {

// One table the user opened on a saved connection; the recent-tables list keeps the newest.
class RecentTableEntry final : public PersistentModel {
    Q_OBJECT
public:
    // A fresh `entryId` and `openedAt` now.
    RecentTableEntry(QString connectionKeychainId, QString tableName, QString databaseName,
                     std::optional<QString> schemaName, QString tableType);

    static const ModelSchema &modelSchema();
    const ModelSchema &schema() const override { return modelSchema(); }
    // Identity is the store's: equal exactly when the same stored record.
    PersistentIdentifier id() const { return persistentModelID(); }

    // A stored UUID text, distinct from the store's identity that id() returns.
    const QString &entryId() const { return entryId_; }
    const QString &connectionKeychainId() const { return connectionKeychainId_; }
    const QString &tableName() const { return tableName_; }
    const QString &databaseName() const { return databaseName_; }
    // Absent for a table recorded without a schema; the database name, by contrast, is a plain
    // string.
    const std::optional<QString> &schemaName() const { return schemaName_; }
    const QString &tableType() const { return tableType_; }
    const QDateTime &openedAt() const { return openedAt_; }

    void setEntryId(QString value) { assign(this, entryId_, std::move(value), &RecentTableEntry::entryIdChanged); }
    void setConnectionKeychainId(QString value) { assign(this, connectionKeychainId_, std::move(value), &RecentTableEntry::connectionKeychainIdChanged); }
    void setTableName(QString value) { assign(this, tableName_, std::move(value), &RecentTableEntry::tableNameChanged); }
    void setDatabaseName(QString value) { assign(this, databaseName_, std::move(value), &RecentTableEntry::databaseNameChanged); }
    void setSchemaName(std::optional<QString> value) { assign(this, schemaName_, std::move(value), &RecentTableEntry::schemaNameChanged); }
    void setTableType(QString value) { assign(this, tableType_, std::move(value), &RecentTableEntry::tableTypeChanged); }
    // Changing other members does not move this time, so an entry reused for a later opening needs
    // this call to count as newer.
    void setOpenedAt(QDateTime value) { assign(this, openedAt_, std::move(value), &RecentTableEntry::openedAtChanged); }

Q_SIGNALS:
    void entryIdChanged();
    void connectionKeychainIdChanged();
    void tableNameChanged();
    void databaseNameChanged();
    void schemaNameChanged();
    void tableTypeChanged();
    void openedAtChanged();

private:
    // A private tag, so only this class can create an entry without an id and time.
    struct Loading {};
    explicit RecentTableEntry(Loading) {}

    QString entryId_;
    QString connectionKeychainId_;
    QString tableName_;
    QString databaseName_;
    std::optional<QString> schemaName_;
    // The default remains only in an object made through Loading; the public constructor replaces
    // it with its argument, even an empty one.
    QString tableType_{QStringLiteral("table")};
    QDateTime openedAt_;
};

} // namespace vorn
