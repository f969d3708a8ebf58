#pragma once

#include "Models/Connection.h"
#include "Models/ConnectionInstance.h"
#include "Platform/NotificationCenter.h"
#include "Protocols/DatabaseDriverFactory.h"
#include "Services/SilentAnalyticsService.h"
#include "Services/DatabaseService.h"

#include "core/Drivers/PostgreSQL/PostgreSQLTestServer.h"
#include "support/TestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace vorn::test {

// A live connection instance over the real driver of `type` and `uri`; not yet connected.
inline std::shared_ptr<ConnectionInstance> makeInstance(DatabaseType type, const QString &uri, NotificationCenter &center,
                                                        std::shared_ptr<AnalyticsService> analytics = AnalyticsService::shared())
{
    auto connection = std::make_shared<Connection>(type, uri, QStringLiteral("editor"), ConnectionColor::blue,
                                                   ConnectionEnvironment::local, std::nullopt);
    DatabaseService::Dependencies services{.analytics = std::move(analytics),
                                           .makeDriver = [](DatabaseType t) { return DatabaseDriverFactory::createDriver(t); },
                                           .notificationCenter = &center};
    return std::make_shared<ConnectionInstance>(connection, ConnectionInstance::Dependencies{nullptr, services});
}

// Names of this test process's own tables and schemas (tests run side by side on one server).
inline QString keyed(QString text)
{
    return text.replace(QStringLiteral("ed_"), QStringLiteral("ed%1_").arg(QCoreApplication::applicationPid()));
}

} // namespace vorn::test

namespace vorn::test {

// Records the AI events the editor tabs report, as "name key=value ...".
class RecordingAnalytics final : public SilentAnalyticsService {
public:
    QStringList events;
    void trackAIErrorFixGeneration(DatabaseType type, qint64 queryLength, const QString &category) override
    {
        events << QStringLiteral("ai_error_fix_generation %1 %2 %3").arg(rawValue(type)).arg(queryLength).arg(category);
    }
    void trackAIQueryGeneration(bool selected, DatabaseType type, qint64 promptLength, bool success) override
    {
        events << QStringLiteral("ai_query_generation %1 %2 %3 %4").arg(selected).arg(rawValue(type)).arg(promptLength).arg(success);
    }
    void capture(const QString &event, const QVariantMap &properties) override
    {
        events << (event + QLatin1Char(' ') + properties.value(QStringLiteral("action")).toString()).trimmed();
    }
};

} // namespace vorn::test
