#pragma once

#include "Services/AnalyticsService.h"

namespace vorn {

// Records nothing and sends nothing: the analytics service until the shell's client exists.
// Tests derive from it to record only the events they look at.
class SilentAnalyticsService : public AnalyticsService {
public:
    void trackDocumentCreated(DatabaseType) override {}
    void trackDocumentUpdated(DatabaseType) override {}
    void trackDocumentDeleted(DatabaseType) override {}
    void trackQueryExecuted(DatabaseType, const QString &, qint64, qint64, bool) override {}
    void trackQueryFailed(DatabaseType, const QString &) override {}
    void trackDatabaseCreated(DatabaseType) override {}
    void trackConnectionFailed(DatabaseType, const QString &) override {}
    void trackTableViewed(DatabaseType) override {}
};

} // namespace vorn
