#pragma once

#include "Services/SilentAnalyticsService.h"

#include <QStringList>

namespace vorn::test {

// Records the workspace events the home screen and the tray menu send, one line each.
class RecordingWorkspaceAnalytics final : public SilentAnalyticsService {
public:
    QStringList events;
    void trackConnectionOpened(DatabaseType type, bool first) override
    {
        events << QStringLiteral("opened %1 %2").arg(rawValue(type), first ? "first" : "again");
    }
    void trackConnectionDeleted(DatabaseType type) override { events << "deleted " + rawValue(type); }
    void trackNotebookCreated() override { events << "notebook_created"; }
    void updateConnectionSuperProperties(qint64 total, const QStringList &types) override
    {
        QStringList sorted = types;
        sorted.sort();
        events << QStringLiteral("super %1 %2").arg(total).arg(sorted.join(','));
    }
};

} // namespace vorn::test
