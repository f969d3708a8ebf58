/*
 * Builds the analytics events and super properties and hands them to the virtual capture and
 * registerSuperProperties, which a subclass overrides to send them. Most track methods make a
 * single capture call; some follow it with trackFirstEvent, which lets an event through once per
 * installation. That rule rests on two layers, the in-memory set trackedFirstEvents_ and a stored
 * flag in QSettings, so events keep their once-only state across restarts. The static helpers at
 * the end reduce error texts and SQL to a small fixed vocabulary, so that callers can report a
 * category rather than the text itself.
 */
#include "Services/AnalyticsService.h"

#include "BuildConfiguration.h"
#include "Platform/AnalyticsClient.h"
#include "Services/ClientAnalyticsService.h"
#include "Services/ErrorDescription.h"
#include "Utilities/StoredValues.h"

#include <QDateTime>
#include <QSettings>

#include <array>

namespace vorn {

namespace {
// One spelling for the property that names the engine, shared by the events below; changing it
// renames the property in all of them at once.
const QString databaseTypeKey = QStringLiteral("database_type");

// The property map for events that carry nothing but the engine. Events with further properties
// spell out their own map.
QVariantMap engine(DatabaseType databaseType)
{
    return {{databaseTypeKey, rawValue(databaseType)}};
}
} // namespace

std::shared_ptr<AnalyticsService> AnalyticsService::shared()
{
    // A function-local static is built on the first call, and the language makes that safe against
    // concurrent first calls. Every caller gets the same object and with it the same
    // trackedFirstEvents_.
    static const std::shared_ptr<AnalyticsService> service = std::make_shared<ClientAnalyticsService>(AnalyticsClient::shared());
    return service;
}

void AnalyticsService::setupSuperPropertiesIfNeeded()
{
    // A default QSettings finds its store by the organisation and application names set on
    // QCoreApplication, so those must be set before this runs, or the flag is looked up elsewhere.
    QSettings settings;
    const QString flag = QStringLiteral("analytics_super_properties_set");
    // A flag that is absent, or from which no boolean can be read, counts as not set.
    if (!storedBool(settings.value(flag)).value_or(false)) {
        // Once this is written, later calls skip the block, in this run and in the next ones, so
        // the date and version registered stay those of the first launch.
        settings.setValue(flag, true);
        const QString version = QString::fromUtf8(BuildConfiguration::appVersion);
        // The date is taken in UTC, so the machine's time zone plays no part in it. An empty build
        // version is reported as "unknown" rather than as an empty text.
        registerSuperProperties(
            {{QStringLiteral("first_seen_date"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
             {QStringLiteral("app_install_version"), version.isEmpty() ? QStringLiteral("unknown") : version}});
    }
    // Stands outside the once-only block because the user can change the appearance between
    // launches.
    updateAppearanceSuperProperty();
}

void AnalyticsService::updateAppearanceSuperProperty()
{
    const auto stored = storedInteger(QSettings().value(QStringLiteral("appearance")));
    // Any other stored number, such as 0 or 7, falls through to "system", just like no stored
    // value.
    const QString appearance = stored == 2 ? QStringLiteral("dark") : stored == 1 ? QStringLiteral("light") : QStringLiteral("system");
    registerSuperProperties({{QStringLiteral("appearance"), appearance}});
}

// Passes both values on as given. Duplicates in the list are not removed here, so a caller that
// wants each engine once must see to that.
void AnalyticsService::updateConnectionSuperProperties(qint64 totalConnections, const QStringList &databaseTypes)
{
    registerSuperProperties({{QStringLiteral("total_connections"), totalConnections},
                             {QStringLiteral("database_types_used"), databaseTypes}});
}

// Asks the memory first, then the settings. On the very first query the set is empty and the flag
// absent, so the flag is written and the event goes out; the second query stops at the set; after
// a restart the set is empty again, but the stored flag stops the event.
void AnalyticsService::trackFirstEvent(const QString &event, const QVariantMap &properties)
{
    if (trackedFirstEvents_.contains(event))
        return;
    QSettings settings;
    // The event name is part of the stored key, so renaming an event makes it fire once more on
    // existing installations.
    const QString flag = QStringLiteral("hasTracked_") + event;
    // Correct before the flag is even read: either it is set already or it is set a few lines
    // below, and in both cases later calls need not ask the settings again.
    trackedFirstEvents_.insert(event);
    if (storedBool(settings.value(flag)).value_or(false))
        return;
    // Written before the capture, so a nested or repeated call for the same event finds it set.
    settings.setValue(flag, true);
    capture(event, properties);
}

void AnalyticsService::trackConnectionOpened(DatabaseType databaseType, bool isFirstConnection)
{
    capture(QStringLiteral("connection_opened"),
            {{databaseTypeKey, rawValue(databaseType)}, {QStringLiteral("is_first_connection"), isFirstConnection}});
}

void AnalyticsService::trackConnectionFailed(DatabaseType databaseType, const QString &errorType)
{
    capture(QStringLiteral("connection_failed"),
            {{databaseTypeKey, rawValue(databaseType)}, {QStringLiteral("error_type"), errorType}});
}

void AnalyticsService::trackConnectionCreated(DatabaseType databaseType, bool isFirstConnection)
{
    capture(QStringLiteral("connection_created"),
            {{databaseTypeKey, rawValue(databaseType)}, {QStringLiteral("is_first_connection"), isFirstConnection}});
    // Two conditions guard this event, the caller's argument and the stored flag. A user who
    // deletes every connection and starts over may be reported as a first connection above, but
    // this event does not go out again.
    if (isFirstConnection)
        trackFirstEvent(QStringLiteral("first_connection_created"), engine(databaseType));
}

void AnalyticsService::trackConnectionDeleted(DatabaseType databaseType)
{
    capture(QStringLiteral("connection_deleted"), engine(databaseType));
}

void AnalyticsService::trackQueryExecuted(DatabaseType databaseType, const QString &queryType, qint64 executionTimeMs,
                                          qint64 rowCount, bool success)
{
    capture(QStringLiteral("query_executed"), {{databaseTypeKey, rawValue(databaseType)},
                                               {QStringLiteral("query_type"), queryType},
                                               {QStringLiteral("execution_time_ms"), executionTimeMs},
                                               {QStringLiteral("row_count"), rowCount},
                                               {QStringLiteral("success"), success}});
    // Runs after each executed query, which is why trackFirstEvent needs its quick in-memory exit.
    // The success value travels only in the event above and does not decide whether this one is
    // sent.
    trackFirstEvent(QStringLiteral("first_query_executed"), engine(databaseType));
}

void AnalyticsService::trackQueryFailed(DatabaseType databaseType, const QString &errorCategory)
{
    capture(QStringLiteral("query_failed"),
            {{databaseTypeKey, rawValue(databaseType)}, {QStringLiteral("error_category"), errorCategory}});
}

void AnalyticsService::trackQueryEditorOpened(DatabaseType databaseType, const QString &source)
{
    capture(QStringLiteral("query_editor_opened"),
            {{databaseTypeKey, rawValue(databaseType)}, {QStringLiteral("source"), source}});
}

void AnalyticsService::trackTableViewed(DatabaseType databaseType)
{
    capture(QStringLiteral("table_viewed"), engine(databaseType));
}

void AnalyticsService::trackFilterApplied(DatabaseType databaseType)
{
    capture(QStringLiteral("filter_applied"), engine(databaseType));
}

void AnalyticsService::trackSortApplied(DatabaseType databaseType)
{
    capture(QStringLiteral("sort_applied"), engine(databaseType));
}

namespace {
// Common path of the create, update and delete events. It is a free function over the public
// interface, so its capture call still reaches the subclass's override.
void trackDocumentModified(AnalyticsService &service, const char *event, const char *action, DatabaseType databaseType)
{
    service.capture(QString::fromLatin1(event), engine(databaseType));
    // The three actions share one flag. If the first change is an update, the event goes out with
    // "update", and a later create or delete sends only its own event.
    service.trackFirstEvent(QStringLiteral("first_document_modified"),
                            {{databaseTypeKey, rawValue(databaseType)}, {QStringLiteral("action"), QString::fromLatin1(action)}});
}

// One flag serves all three AI features, so "feature_type" tells which of them was used first; the
// others do not send this event later.
void trackAIFeature(AnalyticsService &service, const char *featureType)
{
    service.trackFirstEvent(QStringLiteral("first_ai_feature_used"),
                            {{QStringLiteral("feature_type"), QString::fromLatin1(featureType)}});
}
} // namespace

void AnalyticsService::trackDocumentCreated(DatabaseType databaseType)
{
    trackDocumentModified(*this, "document_created", "create", databaseType);
}

void AnalyticsService::trackDocumentUpdated(DatabaseType databaseType)
{
    trackDocumentModified(*this, "document_updated", "update", databaseType);
}

void AnalyticsService::trackDocumentDeleted(DatabaseType databaseType)
{
    trackDocumentModified(*this, "document_deleted", "delete", databaseType);
}

void AnalyticsService::trackDatabaseCreated(DatabaseType databaseType)
{
    capture(QStringLiteral("database_created"), engine(databaseType));
    trackFirstEvent(QStringLiteral("first_database_created"), engine(databaseType));
}

void AnalyticsService::trackAIErrorFixGeneration(DatabaseType databaseType, qint64 queryLength, const QString &errorCategory)
{
    capture(QStringLiteral("ai_error_fix_generation"), {{databaseTypeKey, rawValue(databaseType)},
                                                        {QStringLiteral("query_length"), queryLength},
                                                        {QStringLiteral("error_category"), errorCategory}});
    // The literal becomes a stored property value, so it should stay the same even if the method
    // is renamed.
    trackAIFeature(*this, "error_fix");
}

void AnalyticsService::trackAISearch(DatabaseType databaseType, qint64 queryLength, qint64 resultsCount)
{
    capture(QStringLiteral("ai_search"), {{databaseTypeKey, rawValue(databaseType)},
                                          {QStringLiteral("query_length"), queryLength},
                                          {QStringLiteral("results_count"), resultsCount}});
    trackAIFeature(*this, "ai_search");
}

// Carries the length of the prompt and whether text was selected, not the prompt or the selection.
void AnalyticsService::trackAIQueryGeneration(bool hasSelectedText, DatabaseType databaseType, qint64 promptLength, bool success)
{
    capture(QStringLiteral("ai_query_generation"), {{QStringLiteral("has_selected_text"), hasSelectedText},
                                                    {databaseTypeKey, rawValue(databaseType)},
                                                    {QStringLiteral("prompt_length"), promptLength},
                                                    {QStringLiteral("success"), success}});
    trackAIFeature(*this, "query_generation");
}

void AnalyticsService::trackNotebookCreated()
{
    capture(QStringLiteral("notebook_created"));
    trackFirstEvent(QStringLiteral("first_notebook_created"));
}

void AnalyticsService::trackNotebookPublished(qint64 blockCount)
{
    capture(QStringLiteral("notebook_published"), {{QStringLiteral("block_count"), blockCount}});
    trackFirstEvent(QStringLiteral("first_notebook_published"));
}

void AnalyticsService::trackAuthLoginStarted(const QString &mode, const QString &source)
{
    capture(QStringLiteral("auth_login_started"), {{QStringLiteral("mode"), mode}, {QStringLiteral("source"), source}});
}

void AnalyticsService::trackAuthLoginCompleted()
{
    capture(QStringLiteral("auth_login_completed"));
}

void AnalyticsService::trackAuthLoginFailed(const QString &reason)
{
    capture(QStringLiteral("auth_login_failed"), {{QStringLiteral("reason"), reason}});
}

// Turns the exception into its description and applies the text rules below, so both overloads
// give the same category for the same wording.
QString AnalyticsService::categorizeError(const std::exception_ptr &error)
{
    return categorizeError(localizedDescription(error));
}

// The order of the tests decides when several words occur. "Connection timeout" is a timeout_error
// because that test comes before "connection", and "duplicate key violates unique constraint" is a
// constraint_error, not a duplicate_error.
QString AnalyticsService::categorizeError(const QString &description)
{
    const QString text = description.toLower();
    // Looks for the word anywhere in the lower-cased text, so the words passed in must be
    // lower-case themselves or they never match.
    const auto has = [&](const char *word) { return text.contains(QLatin1String(word)); };
    if (has("syntax"))
        return QStringLiteral("syntax_error");
    if (has("permission") || has("access denied"))
        return QStringLiteral("permission_error");
    if (has("timeout"))
        return QStringLiteral("timeout_error");
    if (has("connection"))
        return QStringLiteral("connection_error");
    if (has("not found") || has("does not exist"))
        return QStringLiteral("not_found_error");
    if (has("constraint") || has("violation"))
        return QStringLiteral("constraint_error");
    if (has("duplicate"))
        return QStringLiteral("duplicate_error");
    return QStringLiteral("unknown_error");
}

// Judges by the start of the text alone: "  select 1" gives "SELECT", while a query that opens
// with WITH or with a comment gives "OTHER".
QString AnalyticsService::detectQueryType(const QString &query)
{
    // No entry is the beginning of another, so their order does not affect the result. An entry
    // added here must be upper-case to match the text below.
    static const std::array<QLatin1String, 7> types{
        QLatin1String("SELECT"), QLatin1String("INSERT"), QLatin1String("UPDATE"), QLatin1String("DELETE"),
        QLatin1String("CREATE"), QLatin1String("DROP"),   QLatin1String("ALTER")};
    const QString text = query.trimmed().toUpper();
    for (const auto &type : types) {
        if (text.startsWith(type))
            return type;
    }
    return QStringLiteral("OTHER");
}

} // namespace vorn
