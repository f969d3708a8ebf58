#pragma once

#include <QString>
#include <QUrl>

namespace vorn {

// Where the cloud AI service lives. Each value is fixed at build time (CMake cache entries) and
// may be overridden at run time by the setting of the same name in the "BedrockConfig" group,
// which is how tests point the client at loopback. None of them is a secret.
class BedrockConfig {
public:
    BedrockConfig() = delete;

    // The chat-completions endpoint of the runtime in region "us-east-1".
    static QUrl bedrockRuntimeChatCompletionsURL();
    // The identity-pool and token-service endpoints (no path).
    static QUrl cognitoEndpoint();
    static QUrl stsEndpoint();
    // "us-east-1:" + the pool's UUID.
    static QString identityPoolId();
    static QString roleArn();

    static constexpr const char *settingsGroup = "BedrockConfig";
};

} // namespace vorn
