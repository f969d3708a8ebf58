#include "Platform/AnalyticsClient.h"

#include "Platform/HTTPAnalyticsClient.h"

namespace vorn {

AnalyticsClient &AnalyticsClient::shared()
{
    // Never destroyed: a post may still be under way when the process ends.
    static HTTPAnalyticsClient *client = new HTTPAnalyticsClient;
    return *client;
}

} // namespace vorn
