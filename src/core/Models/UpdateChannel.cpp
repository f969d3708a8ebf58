/*
 * Maps an update channel to its name, its feed path and its feed URL, which joins the build's
 * update host and that path.
 */
#include "Models/UpdateChannel.h"

#include "BuildConfiguration.h"

#include <QtGlobal>

namespace vorn {

QString rawValue(UpdateChannel channel)
{
    return channel == UpdateChannel::stable ? QStringLiteral("stable") : QStringLiteral("prerelease");
}

QString feedPath(UpdateChannel channel)
{
    return channel == UpdateChannel::stable ? QStringLiteral("/appcast.xml") : QStringLiteral("/appcast-prerelease.xml");
}

bool includesPreReleases(UpdateChannel channel)
{
    return channel == UpdateChannel::prerelease;
}

namespace {
QUrl makeFeedURL(UpdateChannel channel)
{
    QUrl url(QString::fromUtf8(BuildConfiguration::updateHost) + feedPath(channel), QUrl::StrictMode);
    // A host without a scheme could still parse as a valid relative URL, so the scheme is checked
    // as well.
    if (!url.isValid() || url.scheme().isEmpty())
        qFatal("Invalid prerelease appcast URL - this should never happen with a hardcoded URL");
    return url;
}
} // namespace

const QUrl &appcastURL(UpdateChannel channel)
{
    // Both URLs are built on the first call and live until the program ends, so callers may keep
    // the reference.
    static const QUrl stable = makeFeedURL(UpdateChannel::stable);
    static const QUrl prerelease = makeFeedURL(UpdateChannel::prerelease);
    return channel == UpdateChannel::stable ? stable : prerelease;
}

} // namespace vorn
