#include "Services/Bedrock/BedrockService.h"

#include "Concurrency/TaskHandle.h"
#include "Services/Bedrock/CognitoCredentialManager.h"

namespace vorn {

BedrockService::BedrockService() : credentialManager_(CognitoCredentialManager::shared()) {}

BedrockService &BedrockService::shared()
{
    static BedrockService *service = new BedrockService;
    return *service;
}

void BedrockService::warmUpCredentials()
{
    detach([manager = credentialManager_]() -> QCoro::Task<> {
        try {
            co_await manager->getCredentials();
        } catch (...) {
            // A failed warm-up changes nothing: the first request fetches again.
        }
    });
}

} // namespace vorn
