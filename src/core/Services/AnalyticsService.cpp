#include "Services/AnalyticsService.h"

#include "Services/ErrorDescription.h"
#include "Services/SilentAnalyticsService.h"

#include <QSettings>

#include <array>
#include <utility>

namespace vorn {

std::shared_ptr<AnalyticsService> AnalyticsService::shared()
{
    static const std::shared_ptr<AnalyticsService> service = std::make_shared<SilentAnalyticsService>();
    return service;
}

void AnalyticsService::trackQueryEditorOpened(DatabaseType databaseType, const QString &source)
{
    capture(QStringLiteral("query_editor_opened"),
            {{QStringLiteral("database_type"), rawValue(databaseType)}, {QStringLiteral("source"), source}});
}

void AnalyticsService::trackSortApplied(DatabaseType databaseType)
{
    capture(QStringLiteral("sort_applied"), {{QStringLiteral("database_type"), rawValue(databaseType)}});
}

void AnalyticsService::trackFilterApplied(DatabaseType databaseType)
{
    capture(QStringLiteral("filter_applied"), {{QStringLiteral("database_type"), rawValue(databaseType)}});
}

void AnalyticsService::trackAISearch(DatabaseType databaseType, qint64 queryLength, qint64 resultsCount)
{
    capture(QStringLiteral("ai_search"), {{QStringLiteral("database_type"), rawValue(databaseType)},
                                          {QStringLiteral("query_length"), queryLength},
                                          {QStringLiteral("results_count"), resultsCount}});
    trackFirstEvent(QStringLiteral("first_ai_feature_used"), {{QStringLiteral("feature_type"), QStringLiteral("ai_search")}});
}

void AnalyticsService::trackFirstEvent(const QString &event, const QVariantMap &properties)
{
    QSettings settings;
    const QString flag = QStringLiteral("hasTracked_") + event;
    if (settings.value(flag, false).toBool())
        return;
    settings.setValue(flag, true);
    capture(event, properties);
}

QString AnalyticsService::categorizeError(const std::exception_ptr &error)
{
    return categorizeError(localizedDescription(error));
}

QString AnalyticsService::categorizeError(const QString &description)
{
    const QString text = description.toLower();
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

QString AnalyticsService::detectQueryType(const QString &query)
{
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
