#pragma once

#include <memory>

namespace vorn {

class CognitoCredentialManager;

// Fetches the AI service's credentials ahead of use, when an AI feature comes into view, so
// that the first request seldom waits for them.
class BedrockService {
public:
    static BedrockService &shared();

    // Returns at once; the fetch runs on its own and its result or error is dropped.
    void warmUpCredentials();

private:
    BedrockService();
    std::shared_ptr<CognitoCredentialManager> credentialManager_;
};

} // namespace vorn
