#pragma once

#include "Services/AnalyticsService.h"

namespace vorn {

// Sends nothing: the events that reach the services' tests most often do nothing here, and
// the rest reach capture(), which does nothing either. Tests derive from it to record only
// the events they look at.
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
