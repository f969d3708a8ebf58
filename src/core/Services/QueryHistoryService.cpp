#include "Services/QueryHistoryService.h"

#include "Models/QueryHistoryEntry.h"
#include "Platform/ModelContext.h"
#include "Services/QueryHistoryEncryptionService.h"
#include "Utilities/QuerySanitizer.h"

#include <QLoggingCategory>
#include <QMetaObject>

#include <algorithm>

namespace vorn {

namespace {

Q_LOGGING_CATEGORY(lcHistory, "doc.vorn.QueryHistoryService")

const QString keyField = QStringLiteral("connectionKeychainId");
const QString executedAtField = QStringLiteral("executedAt");

// Case- and diacritic-insensitive form for containment: decomposed, marks dropped, case folded.
QString foldForSearch(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing && c.category() != QChar::Mark_Enclosing)
            folded += c;
    }
    return folded.toCaseFolded();
}

} // namespace

QueryHistoryService::QueryHistoryService(ModelContext &modelContext, QString connectionKeychainId, QObject *parent)
    : QObject(parent), modelContext_(modelContext), connectionKeychainId_(std::move(connectionKeychainId))
{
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
    const auto sanitized = QuerySanitizer::sanitize(record.query);
    const QueryType type = record.queryType ? *record.queryType : QuerySanitizer::detectQueryType(record.query);
    const std::optional<QString> tableName = record.tableName ? record.tableName : QuerySanitizer::extractTableName(record.query);

    std::optional<QString> encrypted;
    if (!sanitized.sanitizedQuery.isEmpty()) {
        if (const auto material = keyMaterial())
            encrypted = QueryHistoryEncryptionService::encrypt(sanitized.sanitizedQuery, connectionKeychainId_, *material);
        else
            qCWarning(lcHistory) << "Encryption failed: no key material in the Secret Service; the entry is kept without its text";
    }

    auto entry = std::make_shared<QueryHistoryEntry>(QueryHistoryEntry::Values{
        .connectionKeychainId = connectionKeychainId_,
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
        .errorMessage = record.errorMessage,
        .wasSanitized = sanitized.wasSanitized,
    });
    try {
        modelContext_.insert(entry);
        modelContext_.save();
    } catch (const std::exception &error) {
        qCWarning(lcHistory) << "Failed to save query history entry:" << error.what();
    }
    QMetaObject::invokeMethod(this, [this] { enforceRetentionLimits(); }, Qt::QueuedConnection);
}

void QueryHistoryService::enforceRetentionLimits()
{
    try {
        QDateTime cutOff = QDateTime::currentDateTime().addDays(-retentionDays_);
        if (!cutOff.isValid())
            cutOff = QDateTime::currentDateTime();
        for (const auto &entry : modelContext_.fetch<QueryHistoryEntry>(
                 {.predicate = Predicate::equal(keyField, connectionKeychainId_) && Predicate::lessThan(executedAtField, cutOff)}))
            modelContext_.remove(*entry);

        const FetchDescriptor mine{.predicate = Predicate::equal(keyField, connectionKeychainId_)};
        if (modelContext_.fetchCount<QueryHistoryEntry>(mine) > maxEntriesPerConnection_) {
            FetchDescriptor beyond = mine;
            beyond.sortBy = {SortDescriptor::reverse(executedAtField)};
            beyond.offset = maxEntriesPerConnection_;
            for (const auto &entry : modelContext_.fetch<QueryHistoryEntry>(beyond))
                modelContext_.remove(*entry);
        }
        modelContext_.save();
    } catch (const std::exception &error) {
        qCWarning(lcHistory) << "Failed to enforce retention limits:" << error.what();
    }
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
        foldedSearch = foldForSearch(*options.searchText);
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
    if (foldedSearch && !foldForSearch(*query).contains(*foldedSearch))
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
