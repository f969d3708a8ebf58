/*
 * Looks up each address and identifier anew on every call: a non-empty stored setting wins,
 * otherwise the value fixed at build time is used.
 */
#include "Services/Bedrock/BedrockConfig.h"

#include "BuildConfiguration.h"

#include <QSettings>

namespace vorn {

namespace {

QString setting(const char *key, const char *builtIn)
{
    QSettings settings;
    settings.beginGroup(QLatin1String(BedrockConfig::settingsGroup));
    const QString value = settings.value(QLatin1String(key)).toString();
    // A setting stored as an empty string counts as absent, so an override can replace a built-in
    // value but cannot blank it.
    return value.isEmpty() ? QString::fromUtf8(builtIn) : value;
}

} // namespace

QUrl BedrockConfig::bedrockRuntimeChatCompletionsURL()
{
    return QUrl(setting("bedrockRuntimeChatCompletionsURL", BuildConfiguration::bedrockChatCompletionsURL));
}

QUrl BedrockConfig::cognitoEndpoint()
{
    return QUrl(setting("cognitoEndpoint", BuildConfiguration::cognitoEndpoint));
}

QUrl BedrockConfig::stsEndpoint()
{
    return QUrl(setting("stsEndpoint", BuildConfiguration::stsEndpoint));
}

QString BedrockConfig::identityPoolId()
{
    return setting("identityPoolId", BuildConfiguration::cognitoIdentityPoolId);
}

QString BedrockConfig::roleArn()
{
    return setting("roleArn", BuildConfiguration::bedrockRoleArn);
}

} // namespace vorn
