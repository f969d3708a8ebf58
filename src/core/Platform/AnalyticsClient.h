#pragma once

#include <QString>

namespace vorn {

// The product-analytics client the application configures at launch. Until the client that
// sends events exists, the shared one only keeps its configuration.
class AnalyticsClient {
public:
    struct Configuration {
        QString projectKey;
        QString host;
        bool optOut = false;
    };

    virtual ~AnalyticsClient() = default;

    static AnalyticsClient &shared();

    virtual void setup(const Configuration &configuration) = 0;
};

} // namespace vorn
