#pragma once

#include "Models/DatabaseType.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <exception>
#include <memory>

namespace vorn {

// Product analytics as the services see it. Called on the main thread; nothing returns a value
// or fails towards the caller. Every event carries "database_type", the engine's raw value.
class AnalyticsService {
public:
    virtual ~AnalyticsService() = default;

    // The process's analytics service. Until the application shell puts its client behind this,
    // it is one that records nothing and sends nothing.
    static std::shared_ptr<AnalyticsService> shared();

    virtual void trackDocumentCreated(DatabaseType databaseType) = 0;
    virtual void trackDocumentUpdated(DatabaseType databaseType) = 0;
    virtual void trackDocumentDeleted(DatabaseType databaseType) = 0;
    virtual void trackQueryExecuted(DatabaseType databaseType, const QString &queryType, qint64 executionTimeMs,
                                    qint64 rowCount, bool success) = 0;
    virtual void trackQueryFailed(DatabaseType databaseType, const QString &errorCategory) = 0;
    virtual void trackDatabaseCreated(DatabaseType databaseType) = 0;
    virtual void trackConnectionFailed(DatabaseType databaseType, const QString &errorType) = 0;
    // "table_viewed": a table tab loaded its first page from the engine.
    virtual void trackTableViewed(DatabaseType databaseType) = 0;

    // Connection setup: "connection_created" (and "first_connection_created" the first time),
    // "connection_opened", and the two connection super properties.
    virtual void trackConnectionCreated(DatabaseType, bool /*isFirstConnection*/) {}
    virtual void trackConnectionOpened(DatabaseType, bool /*isFirstConnection*/) {}
    virtual void updateConnectionSuperProperties(qint64 /*totalConnections*/, const QStringList & /*databaseTypes*/) {}
    // Home: "connection_deleted"; "notebook_created", then the once-only "first_notebook_created".
    virtual void trackConnectionDeleted(DatabaseType) {}
    virtual void trackNotebookCreated() {}
    // "ai_error_fix_generation", then the once-only "first_ai_feature_used" ("error_fix").
    virtual void trackAIErrorFixGeneration(DatabaseType databaseType, qint64 queryLength, const QString &errorCategory)
    {
        Q_UNUSED(databaseType) Q_UNUSED(queryLength) Q_UNUSED(errorCategory)
    }
    // "ai_query_generation", then the once-only "first_ai_feature_used" ("query_generation").
    virtual void trackAIQueryGeneration(bool hasSelectedText, DatabaseType databaseType, qint64 promptLength, bool success)
    {
        Q_UNUSED(hasSelectedText) Q_UNUSED(databaseType) Q_UNUSED(promptLength) Q_UNUSED(success)
    }
    // One event straight to the client, with its properties; the events below are built on it.
    virtual void capture(const QString &event, const QVariantMap &properties = {}) { Q_UNUSED(event) Q_UNUSED(properties) }

    // Registers the install-time super properties once per installation and the appearance one
    // at every start; the application calls it once after launch.
    virtual void setupSuperPropertiesIfNeeded() {}

    // "query_editor_opened" with "database_type" and "source".
    void trackQueryEditorOpened(DatabaseType databaseType, const QString &source);
    // "sort_applied" and "filter_applied" with "database_type": a table tab sorted or filtered.
    void trackSortApplied(DatabaseType databaseType);
    void trackFilterApplied(DatabaseType databaseType);
    // "ai_search" with "database_type", "query_length" and "results_count", then the once-only
    // "first_ai_feature_used" with "feature_type" "ai_search".
    void trackAISearch(DatabaseType databaseType, qint64 queryLength, qint64 resultsCount);
    // Captures `event` unless the user-defaults flag "hasTracked_<event>" is set, and sets it.
    void trackFirstEvent(const QString &event, const QVariantMap &properties);

    // "syntax_error", "permission_error", "timeout_error", "connection_error",
    // "not_found_error", "constraint_error", "duplicate_error" or "unknown_error", by the
    // first rule that matches the error's lower-cased description.
    static QString categorizeError(const std::exception_ptr &error);
    static QString categorizeError(const QString &description);
    // "SELECT", "INSERT", "UPDATE", "DELETE", "CREATE", "DROP", "ALTER" or "OTHER".
    static QString detectQueryType(const QString &query);
};

} // namespace vorn
