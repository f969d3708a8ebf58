#include "Platform/AnalyticsClient.h"

namespace vorn {

namespace {
class ConfiguredOnlyClient final : public AnalyticsClient {
public:
    void setup(const Configuration &configuration) override { configuration_ = configuration; }

private:
    Configuration configuration_;
};
} // namespace

AnalyticsClient &AnalyticsClient::shared()
{
    static ConfiguredOnlyClient client;
    return client;
}

} // namespace vorn
