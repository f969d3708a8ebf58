#pragma once

#include "Platform/AnalyticsClient.h"
#include "Services/AnalyticsService.h"

namespace vorn {

// The analytics service of the program: every event and super property goes to the client.
class ClientAnalyticsService final : public AnalyticsService {
public:
    explicit ClientAnalyticsService(AnalyticsClient &client) : client_(client) {}

    void capture(const QString &event, const QVariantMap &properties = {}) override { client_.capture(event, properties); }
    void registerSuperProperties(const QVariantMap &properties) override { client_.registerSuperProperties(properties); }

private:
    AnalyticsClient &client_;
};

} // namespace vorn
