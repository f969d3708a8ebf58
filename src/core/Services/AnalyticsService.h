#pragma once

#include "Models/DatabaseType.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <exception>
#include <memory>

namespace vorn {

// Product analytics as the services see it: the event names and property keys, built here and
// handed to capture() and registerSuperProperties(). It never looks at the opt-out: the client
// behind it decides what leaves the machine, so once-only flags are set even when nothing is
// sent. Called on the main thread; nothing returns a value or fails towards the caller. Every
// "database_type" is the engine's raw value.
//
// This class alone sends nothing (capture and registerSuperProperties do nothing here);
// ClientAnalyticsService hands both to the product-analytics client.
class AnalyticsService {
public:
    virtual ~AnalyticsService() = default;

    // The process's analytics service, over AnalyticsClient::shared().
    static std::shared_ptr<AnalyticsService> shared();

    // One event straight to the client, with its properties; the events below are built on it.
    virtual void capture(const QString &event, const QVariantMap &properties = {}) { Q_UNUSED(event) Q_UNUSED(properties) }
    virtual void registerSuperProperties(const QVariantMap &properties) { Q_UNUSED(properties) }

    // Registers "first_seen_date" and "app_install_version" once per installation (the flag
    // "analytics_super_properties_set"), then the appearance one; the application calls it
    // once after launch.
    virtual void setupSuperPropertiesIfNeeded();
    // "appearance": "dark" for a stored 2, "light" for 1, else "system".
    virtual void updateAppearanceSuperProperty();
    // "total_connections" and "database_types_used".
    virtual void updateConnectionSuperProperties(qint64 totalConnections, const QStringList &databaseTypes);

    // Captures `event` unless the user-defaults flag "hasTracked_<event>" is set; sets the flag
    // first.
    void trackFirstEvent(const QString &event, const QVariantMap &properties = {});

    virtual void trackConnectionOpened(DatabaseType databaseType, bool isFirstConnection);
    virtual void trackConnectionFailed(DatabaseType databaseType, const QString &errorType);
    // "connection_created", and the once-only "first_connection_created" when it is the first.
    virtual void trackConnectionCreated(DatabaseType databaseType, bool isFirstConnection);
    virtual void trackConnectionDeleted(DatabaseType databaseType);
    // "query_executed", then the once-only "first_query_executed".
    virtual void trackQueryExecuted(DatabaseType databaseType, const QString &queryType, qint64 executionTimeMs,
                                    qint64 rowCount, bool success);
    virtual void trackQueryFailed(DatabaseType databaseType, const QString &errorCategory);
    virtual void trackQueryEditorOpened(DatabaseType databaseType, const QString &source);
    // "table_viewed": a table tab loaded its first page from the engine.
    virtual void trackTableViewed(DatabaseType databaseType);
    virtual void trackFilterApplied(DatabaseType databaseType);
    virtual void trackSortApplied(DatabaseType databaseType);
    // Each then the once-only "first_document_modified" with its "action".
    virtual void trackDocumentCreated(DatabaseType databaseType);
    virtual void trackDocumentUpdated(DatabaseType databaseType);
    virtual void trackDocumentDeleted(DatabaseType databaseType);
    // "database_created", then the once-only "first_database_created".
    virtual void trackDatabaseCreated(DatabaseType databaseType);
    // The three AI events, each then the once-only "first_ai_feature_used" with its "feature_type".
    virtual void trackAIErrorFixGeneration(DatabaseType databaseType, qint64 queryLength, const QString &errorCategory);
    virtual void trackAISearch(DatabaseType databaseType, qint64 queryLength, qint64 resultsCount);
    virtual void trackAIQueryGeneration(bool hasSelectedText, DatabaseType databaseType, qint64 promptLength, bool success);
    // "notebook_created", then the once-only "first_notebook_created".
    virtual void trackNotebookCreated();
    // "notebook_published", then the once-only "first_notebook_published".
    virtual void trackNotebookPublished(qint64 blockCount);
    virtual void trackAuthLoginStarted(const QString &mode, const QString &source);
    virtual void trackAuthLoginCompleted();
    virtual void trackAuthLoginFailed(const QString &reason);

    // "syntax_error", "permission_error", "timeout_error", "connection_error",
    // "not_found_error", "constraint_error", "duplicate_error" or "unknown_error", by the
    // first rule that matches the error's lower-cased description.
    static QString categorizeError(const std::exception_ptr &error);
    static QString categorizeError(const QString &description);
    // "SELECT", "INSERT", "UPDATE", "DELETE", "CREATE", "DROP", "ALTER" or "OTHER".
    static QString detectQueryType(const QString &query);

private:
    // The once-only events whose flag this service has seen set: a flag is never cleared, and
    // reading the settings on every query would cost more than a short query itself.
    QSet<QString> trackedFirstEvents_;
};

} // namespace vorn
