/*
 * Declares the persistent record of one executed statement. Callers fill a Values and construct
 * the entry from it; getters then expose the members, and setters pass each change through assign
 * together with the matching signal. Enums exist only at the edges: members and setters hold raw
 * text, and the enum getters parse it on each call. modelSchema names the stored members, and the
 * private Loading constructor gives it blank objects.
 */
#pragma once

#include "Platform/PersistentModel.h"
#include "Models/DatabaseType.h"
#include "Models/QuerySource.h"
#include "Models/QueryType.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace vorn {

// One executed statement of one saved connection. The statement text is kept only enciphered
// (`encryptedQuery`); the type, source and engine are stored as their raw values.
class QueryHistoryEntry final : public PersistentModel {
    Q_OBJECT
public:
    // Named inputs for a new entry, so that the many optional strings cannot be swapped by
    // position. Anything left unset describes a successful raw statement from the SQL editor on
    // postgres, so a failure must be marked explicitly.
    struct Values {
        QString connectionKeychainId;
        // Expected to be enciphered already; the constructor stores it unchanged.
        std::optional<QString> encryptedQuery;
        QueryType queryType = QueryType::raw;
        QuerySource querySource = QuerySource::sqlEditor;
        DatabaseType databaseType = DatabaseType::postgres;
        std::optional<QString> databaseName;
        std::optional<QString> schemaName;
        std::optional<QString> tableName;
        // Absent means not measured, which differs from zero: 0 is shown as "0ms", absent gives no
        // text at all.
        std::optional<qint64> executionDurationMs;
        // Absent when no count is known, as distinct from a statement that touched 0 rows.
        std::optional<qint64> rowsAffected;
        bool wasSuccessful = true;
        std::optional<QString> errorMessage;
        bool wasSanitized = false;
    };

    // A fresh `entryId` and `executedAt` now.
    explicit QueryHistoryEntry(Values values);

    static const ModelSchema &modelSchema();
    // Gives code that holds only a PersistentModel the same shared schema object as the static
    // call.
    const ModelSchema &schema() const override { return modelSchema(); }
    // Identity is the store's: equal exactly when the same stored record.
    PersistentIdentifier id() const { return persistentModelID(); }

    // The UUID text made at construction, a stored field separate from the store's identity
    // returned by id().
    const QString &entryId() const { return entryId_; }
    const QString &connectionKeychainId() const { return connectionKeychainId_; }
    const std::optional<QString> &encryptedQuery() const { return encryptedQuery_; }
    const QString &queryType() const { return queryType_; }
    const QString &querySource() const { return querySource_; }
    // Raw text, with no enum getter here; a caller that needs a DatabaseType has to parse it.
    const QString &databaseType() const { return databaseType_; }
    const std::optional<QString> &databaseName() const { return databaseName_; }
    const std::optional<QString> &schemaName() const { return schemaName_; }
    const std::optional<QString> &tableName() const { return tableName_; }
    const QDateTime &executedAt() const { return executedAt_; }
    std::optional<qint64> executionDurationMs() const { return executionDurationMs_; }
    std::optional<qint64> rowsAffected() const { return rowsAffected_; }
    bool wasSuccessful() const { return wasSuccessful_; }
    const std::optional<QString> &errorMessage() const { return errorMessage_; }
    bool wasSanitized() const { return wasSanitized_; }

    // Setters take their argument by value and move it on, so a caller's temporary string need not
    // be copied.
    void setEntryId(QString value) { assign(this, entryId_, std::move(value), &QueryHistoryEntry::entryIdChanged); }
    void setConnectionKeychainId(QString value) { assign(this, connectionKeychainId_, std::move(value), &QueryHistoryEntry::connectionKeychainIdChanged); }
    void setEncryptedQuery(std::optional<QString> value) { assign(this, encryptedQuery_, std::move(value), &QueryHistoryEntry::encryptedQueryChanged); }
    // Takes raw text and does not check it, so callers should pass rawValue of a QueryType; other
    // text later reads as raw through queryTypeEnum.
    void setQueryType(QString value) { assign(this, queryType_, std::move(value), &QueryHistoryEntry::queryTypeChanged); }
    void setQuerySource(QString value) { assign(this, querySource_, std::move(value), &QueryHistoryEntry::querySourceChanged); }
    void setDatabaseType(QString value) { assign(this, databaseType_, std::move(value), &QueryHistoryEntry::databaseTypeChanged); }
    void setDatabaseName(std::optional<QString> value) { assign(this, databaseName_, std::move(value), &QueryHistoryEntry::databaseNameChanged); }
    void setSchemaName(std::optional<QString> value) { assign(this, schemaName_, std::move(value), &QueryHistoryEntry::schemaNameChanged); }
    void setTableName(std::optional<QString> value) { assign(this, tableName_, std::move(value), &QueryHistoryEntry::tableNameChanged); }
    // Stores the time as given, without converting it to UTC as the constructor's own timestamp
    // is.
    void setExecutedAt(QDateTime value) { assign(this, executedAt_, std::move(value), &QueryHistoryEntry::executedAtChanged); }
    void setExecutionDurationMs(std::optional<qint64> value) { assign(this, executionDurationMs_, value, &QueryHistoryEntry::executionDurationMsChanged); }
    void setRowsAffected(std::optional<qint64> value) { assign(this, rowsAffected_, value, &QueryHistoryEntry::rowsAffectedChanged); }
    void setWasSuccessful(bool value) { assign(this, wasSuccessful_, value, &QueryHistoryEntry::wasSuccessfulChanged); }
    void setErrorMessage(std::optional<QString> value) { assign(this, errorMessage_, std::move(value), &QueryHistoryEntry::errorMessageChanged); }
    void setWasSanitized(bool value) { assign(this, wasSanitized_, value, &QueryHistoryEntry::wasSanitizedChanged); }

    // The stored type; an unknown text reads as `raw`.
    QueryType queryTypeEnum() const;
    // The stored source; an unknown text reads as `sqlEditor`.
    QuerySource querySourceEnum() const;
    // "999ms", or seconds with two fraction digits in the user's locale ("1.50s"); absent without a duration.
    std::optional<QString> formattedDuration() const;
    // Static so that a duration can be formatted without an entry; formattedDuration passes its
    // own member through it.
    static std::optional<QString> formatDuration(std::optional<qint64> milliseconds);

Q_SIGNALS:
    // The signals carry no value; a listener reads the new one through the getter.
    void entryIdChanged();
    void connectionKeychainIdChanged();
    void encryptedQueryChanged();
    void queryTypeChanged();
    void querySourceChanged();
    void databaseTypeChanged();
    void databaseNameChanged();
    void schemaNameChanged();
    void tableNameChanged();
    void executedAtChanged();
    void executionDurationMsChanged();
    void rowsAffectedChanged();
    void wasSuccessfulChanged();
    void errorMessageChanged();
    void wasSanitizedChanged();

private:
    // An empty tag that selects the loading constructor. Being private, it keeps outside code on
    // the public constructor, which always sets an id and a time.
    struct Loading {};
    // Leaves the id empty and the time invalid, since a stored record brings its own.
    explicit QueryHistoryEntry(Loading) {}

    QString entryId_;
    QString connectionKeychainId_;
    std::optional<QString> encryptedQuery_;
    // Kept as text rather than an enum, so a value this code does not know survives loading.
    QString queryType_;
    QString querySource_;
    QString databaseType_;
    std::optional<QString> databaseName_;
    std::optional<QString> schemaName_;
    std::optional<QString> tableName_;
    QDateTime executedAt_;
    std::optional<qint64> executionDurationMs_;
    std::optional<qint64> rowsAffected_;
    // This initializer matters only to the Loading constructor; the public one overwrites it from
    // Values.
    bool wasSuccessful_{true};
    std::optional<QString> errorMessage_;
    bool wasSanitized_{false};
};

} // namespace vorn
