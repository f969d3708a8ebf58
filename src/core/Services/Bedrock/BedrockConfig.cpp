#include "Services/Bedrock/BedrockConfig.h"

#include <QSettings>

namespace vorn {

namespace {

QString setting(const char *key, const char *builtIn)
{
    QSettings settings;
    settings.beginGroup(QLatin1String(BedrockConfig::settingsGroup));
    const QString value = settings.value(QLatin1String(key)).toString();
    return value.isEmpty() ? QString::fromUtf8(builtIn) : value;
}

} // namespace

QUrl BedrockConfig::bedrockRuntimeChatCompletionsURL()
{
    return QUrl(setting("bedrockRuntimeChatCompletionsURL", VORN_BEDROCK_CHAT_COMPLETIONS_URL));
}

QUrl BedrockConfig::cognitoEndpoint()
{
    return QUrl(setting("cognitoEndpoint", VORN_COGNITO_ENDPOINT));
}

QUrl BedrockConfig::stsEndpoint()
{
    return QUrl(setting("stsEndpoint", VORN_STS_ENDPOINT));
}

QString BedrockConfig::identityPoolId()
{
    return setting("identityPoolId", VORN_COGNITO_IDENTITY_POOL_ID);
}

QString BedrockConfig::roleArn()
{
    return setting("roleArn", VORN_BEDROCK_ROLE_ARN);
}

} // namespace vorn
