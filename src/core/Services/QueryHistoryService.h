#pragma once

#include "Models/DatabaseType.h"
#include "Models/QuerySource.h"
#include "Models/QueryType.h"
#include "Services/QueryHistoryEntryViewModel.h"

#include "Concurrency/Actor.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vorn {

class ModelContext;
class QueryHistoryEntry;

// The query history of one open connection: each executed statement is redacted, enciphered
// and stored; listings decipher it again. Each connection keeps at most 90 days and 10000
// entries, enforced after every record. Nothing throws: failures are logged and give an empty
// list or nothing. Used on the main thread; the context is shared with the connection's recent
// tables and must outlive the service, as must its container.
//
// Recording costs the main thread next to nothing: redaction, enciphering, the write and the
// retention run that follows happen on the history's own thread, one record after the other,
// through a context of its own on the same store. Listings see an entry once it is written.
// Only the first record of the process reads the key material from the Secret Service here.
class QueryHistoryService : public QObject {
    Q_OBJECT
public:
    // The present moment; called on the main thread, once per record.
    using Clock = std::function<QDateTime()>;

    struct Record {
        QString query;
        // Absent: detected from the statement.
        std::optional<QueryType> queryType;
        QuerySource source = QuerySource::sqlEditor;
        DatabaseType databaseType = DatabaseType::postgres;
        std::optional<QString> databaseName;
        std::optional<QString> schemaName;
        // Absent: taken from the statement when it names one.
        std::optional<QString> tableName;
        std::optional<qint64> executionDurationMs;
        std::optional<qint64> rowsAffected;
        bool wasSuccessful = true;
        std::optional<QString> errorMessage;
    };

    // The page is taken from the store (newest first) before the other filters apply, so a page
    // can hold fewer than `limit` entries although later ones would match.
    struct FetchOptions {
        qint64 limit = 100;
        qint64 offset = 0;
        std::optional<QString> searchText;
        std::optional<std::vector<QueryType>> queryTypes;
        std::optional<std::vector<QuerySource>> sources;
        std::optional<QString> tableName;
        std::optional<bool> successOnly;
        std::optional<QString> databaseName;
    };

    // Without a clock, the system's.
    QueryHistoryService(ModelContext &modelContext, QString connectionKeychainId, Clock clock = {},
                        QObject *parent = nullptr);
    // Waits for the records still on their way to be written.
    ~QueryHistoryService() override;

    ModelContext &modelContext() const { return modelContext_; }
    const QString &connectionKeychainId() const { return connectionKeychainId_; }
    int retentionDays() const { return retentionDays_; }
    void setRetentionDays(int days);
    int maxEntriesPerConnection() const { return maxEntriesPerConnection_; }
    void setMaxEntriesPerConnection(int count);

    // Hands the entry to the history's thread, which stores it (executed now, by the clock),
    // saves, then enforces the limits as they are at this call.
    void recordQuery(const Record &record);
    // Resumes once every entry recorded before this call is written and its retention run done.
    QCoro::Task<> waitForRecords() const;
    std::vector<QueryHistoryEntryViewModel> fetchHistory(const FetchOptions &options);
    void deleteEntry(const QString &entryId);
    static void deleteHistoryForConnection(ModelContext &modelContext, const QString &connectionKeychainId);

Q_SIGNALS:
    void retentionDaysChanged();
    void maxEntriesPerConnectionChanged();

private:
    struct Writer;

    std::optional<QueryHistoryEntryViewModel> createViewModel(const QueryHistoryEntry &entry,
                                                              const std::optional<QString> &foldedSearch,
                                                              const QString &keyMaterial) const;
    // Loaded from the Secret Service once per service; retried while it is unavailable.
    std::optional<QString> keyMaterial();

    ModelContext &modelContext_;
    QString connectionKeychainId_;
    int retentionDays_ = 90;
    int maxEntriesPerConnection_ = 10000;
    std::optional<QString> keyMaterial_;
    Clock clock_;
    // Touched only on the actor's thread.
    std::shared_ptr<Writer> writer_;
    Actor actor_{QStringLiteral("history")};
};

} // namespace vorn
