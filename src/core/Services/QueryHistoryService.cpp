#include "Services/QueryHistoryService.h"

#include "Database/UnicodeText.h"
#include "Models/QueryHistoryEntry.h"
#include "Platform/ModelContainer.h"
#include "Platform/ModelContext.h"
#include "Services/QueryHistoryEncryptionService.h"
#include "Utilities/QuerySanitizer.h"

#include <QLoggingCategory>

#include <algorithm>
#include <future>
#include <utility>

namespace vorn {

namespace {

Q_LOGGING_CATEGORY(lcHistory, "doc.vorn.QueryHistoryService")

const QString keyField = QStringLiteral("connectionKeychainId");
const QString executedAtField = QStringLiteral("executedAt");

} // namespace

// The history's writing side, on the actor's thread: its own context on the store and the work
// of one record.
struct QueryHistoryService::Writer {
    ModelContainer &container;
    QString connectionKeychainId;
    std::unique_ptr<ModelContext> context;
    // The connection's entry count after the last retention run, good while the store version
    // read with it holds: then only this context has written since, and counting again (a walk
    // over every entry) can be spared.
    std::optional<qint64> knownCount;
    qint64 knownVersion = 0;

    void record(const Record &record, const std::optional<QString> &keyMaterial, const QDateTime &executedAt,
                int retentionDays, int maxEntries);
    // The retention run for a new entry, decided before the entry is added so that its queries
    // read stored rows alone: removes what goes and gives whether the entry itself stays.
    bool enforceRetentionLimits(const QueryHistoryEntry &entry, const QDateTime &now, int retentionDays, int maxEntries);
    // The count the run leaves, once its changes are saved.
    std::optional<qint64> pendingCount;
    qint64 pendingVersion = 0;
};

void QueryHistoryService::Writer::record(const Record &record, const std::optional<QString> &keyMaterial,
                                         const QDateTime &executedAt, int retentionDays, int maxEntries)
{
    const auto sanitized = QuerySanitizer::sanitize(record.query);
    const QueryType type = record.queryType ? *record.queryType : QuerySanitizer::detectQueryType(record.query);
    const std::optional<QString> tableName = record.tableName ? record.tableName : QuerySanitizer::extractTableName(record.query);

    std::optional<QString> encrypted;
    if (!sanitized.sanitizedQuery.isEmpty()) {
        if (keyMaterial)
            encrypted = QueryHistoryEncryptionService::encrypt(sanitized.sanitizedQuery, connectionKeychainId, *keyMaterial);
        else
            qCWarning(lcHistory) << "Encryption failed: no key material in the Secret Service; the entry is kept without its text";
    }

    auto entry = std::make_shared<QueryHistoryEntry>(QueryHistoryEntry::Values{
        .connectionKeychainId = connectionKeychainId,
        .encryptedQuery = std::move(encrypted),
        .queryType = type,
        .querySource = record.source,
        .databaseType = record.databaseType,
        .databaseName = record.databaseName,
        .schemaName = record.schemaName,
        .tableName = tableName,
        .executionDurationMs = record.executionDurationMs,
        .rowsAffected = record.rowsAffected,
        .wasSuccessful = record.wasSuccessful,
        // A server's error quotes the statement or its values: it keeps no more than the statement.
        .errorMessage = record.errorMessage ? std::optional(QuerySanitizer::sanitizeMessage(*record.errorMessage, sanitized))
                                            : std::nullopt,
        .wasSanitized = sanitized.wasSanitized,
    });
    entry->setExecutedAt(executedAt);
    try {
        if (!context) {
            context = std::make_unique<ModelContext>(container);
            context->setAutosaveEnabled(false);
        }
    } catch (const std::exception &error) {
        qCWarning(lcHistory) << "Failed to save query history entry:" << error.what();
        return;
    }
    // The entry and what its retention run takes out are written in one transaction.
    const bool stays = enforceRetentionLimits(*entry, executedAt, retentionDays, maxEntries);
    try {
        if (stays)
            context->insert(entry);
        context->save();
        knownCount = std::exchange(pendingCount, std::nullopt);
        knownVersion = pendingVersion;
    } catch (const std::exception &error) {
        pendingCount.reset();
        qCWarning(lcHistory) << "Failed to save query history entry:" << error.what();
    }
}

bool QueryHistoryService::Writer::enforceRetentionLimits(const QueryHistoryEntry &entry, const QDateTime &now,
                                                         int retentionDays, int maxEntries)
{
    const std::optional<qint64> known = std::exchange(knownCount, std::nullopt);
    pendingCount.reset();
    bool stays = true;
    try {
        // The stored count, counted again unless this context alone wrote since the last run.
        const qint64 version = context->storeVersion();
        std::optional<qint64> count = known && version == knownVersion ? known : std::nullopt;
        // Calendar days where the user lives: a change to or from summer time moves nothing.
        QDateTime cutOff = now.toLocalTime().addDays(-retentionDays);
        if (!cutOff.isValid())
            cutOff = now;
        for (const auto &stored : context->fetch<QueryHistoryEntry>(
                 {.predicate = Predicate::equal(keyField, connectionKeychainId) && Predicate::lessThan(executedAtField, cutOff)})) {
            context->remove(*stored);
            if (count)
                --*count;
        }
        stays = !(entry.executedAt() < cutOff);

        const FetchDescriptor mine{.predicate = Predicate::equal(keyField, connectionKeychainId)};
        if (!count)
            count = context->fetchCount<QueryHistoryEntry>(mine);
        if (stays)
            ++*count;
        if (*count > maxEntries) {
            // Beyond the newest maxEntries: the oldest, in the reverse of the listing's order.
            const qint64 excess = *count - maxEntries;
            FetchDescriptor oldest = mine;
            oldest.sortBy = {SortDescriptor::forward(executedAtField)};
            oldest.limit = excess;
            auto going = context->fetch<QueryHistoryEntry>(oldest);
            // The entry sorts after every stored one of its time or earlier: it is among the
            // oldest when fewer than `excess` stored ones are.
            if (stays && (qint64(going.size()) < excess || going.back()->executedAt() > entry.executedAt())) {
                stays = false;
                --*count;
                if (qint64(going.size()) == excess)
                    going.pop_back();
            }
            for (const auto &stored : going) {
                context->remove(*stored);
                --*count;
            }
        }
        pendingCount = count;
        pendingVersion = version;
    } catch (const std::exception &error) {
        qCWarning(lcHistory) << "Failed to enforce retention limits:" << error.what();
    }
    return stays;
}

QueryHistoryService::QueryHistoryService(ModelContext &modelContext, QString connectionKeychainId, Clock clock,
                                         QObject *parent)
    : QObject(parent), modelContext_(modelContext), connectionKeychainId_(std::move(connectionKeychainId)),
      clock_(std::move(clock)),
      writer_(std::make_shared<Writer>(Writer{.container = modelContext.container(), .connectionKeychainId = connectionKeychainId_}))
{
}

QueryHistoryService::~QueryHistoryService()
{
    // Jobs run in order: once this one has, every record before it is written. The writer's
    // context closes on the thread that used it. The wait ends when the job is done with, run
    // or dropped.
    struct Closing {
        std::promise<void> done;
        ~Closing() { done.set_value(); }
    };
    auto closing = std::make_shared<Closing>();
    auto closed = closing->done.get_future();
    actor_.executor().post([writer = writer_, closing = std::move(closing)] { writer->context.reset(); });
    closed.wait();
}

void QueryHistoryService::setRetentionDays(int days)
{
    if (days == retentionDays_)
        return;
    retentionDays_ = days;
    Q_EMIT retentionDaysChanged();
}

void QueryHistoryService::setMaxEntriesPerConnection(int count)
{
    if (count == maxEntriesPerConnection_)
        return;
    maxEntriesPerConnection_ = count;
    Q_EMIT maxEntriesPerConnectionChanged();
}

std::optional<QString> QueryHistoryService::keyMaterial()
{
    if (!keyMaterial_)
        keyMaterial_ = QueryHistoryEncryptionService::loadKeyMaterial();
    return keyMaterial_;
}

void QueryHistoryService::recordQuery(const Record &record)
{
    const QDateTime now = clock_ ? clock_() : QDateTime::currentDateTimeUtc();
    // Read here, once for the process: the Secret Service is reached from this thread only, as
    // GLib under it is not made for being driven from several.
    auto material = record.query.isEmpty() ? std::nullopt : keyMaterial();
    actor_.executor().post([writer = writer_, record, material = std::move(material), now, days = retentionDays_,
                            most = maxEntriesPerConnection_] { writer->record(record, material, now, days, most); });
}

QCoro::Task<> QueryHistoryService::waitForRecords() const
{
    co_await actor_.run([] {});
}

std::vector<QueryHistoryEntryViewModel> QueryHistoryService::fetchHistory(const FetchOptions &options)
{
    Predicate predicate = Predicate::equal(keyField, connectionKeychainId_);
    if (options.databaseName)
        predicate = std::move(predicate) && Predicate::equal(QStringLiteral("databaseName"), *options.databaseName);
    std::vector<std::shared_ptr<QueryHistoryEntry>> page;
    try {
        page = modelContext_.fetch<QueryHistoryEntry>({.predicate = std::move(predicate),
                                                       .sortBy = {SortDescriptor::reverse(executedAtField)},
                                                       .limit = options.limit,
                                                       .offset = options.offset});
    } catch (const std::exception &error) {
        qCWarning(lcHistory) << "Failed to fetch query history:" << error.what();
        return {};
    }

    const auto keep = [&](const QueryHistoryEntry &entry) {
        if (options.queryTypes && !options.queryTypes->empty()
            && std::none_of(options.queryTypes->begin(), options.queryTypes->end(),
                            [&](QueryType type) { return rawValue(type) == entry.queryType(); }))
            return false;
        if (options.sources && !options.sources->empty()
            && std::none_of(options.sources->begin(), options.sources->end(),
                            [&](QuerySource source) { return rawValue(source) == entry.querySource(); }))
            return false;
        if (options.successOnly && entry.wasSuccessful() != *options.successOnly)
            return false;
        if (options.tableName && entry.tableName() != options.tableName)
            return false;
        return true;
    };

    std::vector<QueryHistoryEntryViewModel> result;
    const auto material = keyMaterial();
    if (!material)
        return result;
    std::optional<QString> foldedSearch;
    if (options.searchText && !options.searchText->isEmpty())
        foldedSearch = UnicodeText::foldedForSearch(*options.searchText);
    result.reserve(page.size());
    for (const auto &entry : page) {
        if (!keep(*entry))
            continue;
        if (auto viewModel = createViewModel(*entry, foldedSearch, *material))
            result.push_back(std::move(*viewModel));
    }
    return result;
}

std::optional<QueryHistoryEntryViewModel> QueryHistoryService::createViewModel(const QueryHistoryEntry &entry,
                                                                               const std::optional<QString> &foldedSearch,
                                                                               const QString &keyMaterial) const
{
    auto query = QueryHistoryEncryptionService::decrypt(entry.encryptedQuery(), connectionKeychainId_, keyMaterial);
    if (!query)
        return std::nullopt;
    if (foldedSearch && !UnicodeText::foldedForSearch(*query).contains(*foldedSearch))
        return std::nullopt;
    return QueryHistoryEntryViewModel{
        .id = entry.entryId(),
        .query = std::move(*query),
        .queryType = entry.queryTypeEnum(),
        .querySource = entry.querySourceEnum(),
        .databaseName = entry.databaseName(),
        .schemaName = entry.schemaName(),
        .tableName = entry.tableName(),
        .executedAt = entry.executedAt(),
        .formattedDuration = entry.formattedDuration(),
        .rowsAffected = entry.rowsAffected(),
        .wasSuccessful = entry.wasSuccessful(),
        .errorMessage = entry.errorMessage(),
        .wasSanitized = entry.wasSanitized(),
    };
}

void QueryHistoryService::deleteEntry(const QString &entryId)
{
    try {
        for (const auto &entry : modelContext_.fetch<QueryHistoryEntry>(
                 {.predicate = Predicate::equal(QStringLiteral("entryId"), entryId), .limit = 1}))
            modelContext_.remove(*entry);
        modelContext_.save();
    } catch (const std::exception &error) {
        qCWarning(lcHistory) << "Failed to delete query history entry:" << error.what();
    }
}

void QueryHistoryService::deleteHistoryForConnection(ModelContext &modelContext, const QString &connectionKeychainId)
{
    try {
        for (const auto &entry :
             modelContext.fetch<QueryHistoryEntry>({.predicate = Predicate::equal(keyField, connectionKeychainId)}))
            modelContext.remove(*entry);
        modelContext.save();
    } catch (const std::exception &error) {
        qCWarning(lcHistory) << "Failed to delete history for connection:" << error.what();
    }
}

} // namespace vorn
