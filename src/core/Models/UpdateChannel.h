#pragma once

#include <QString>
#include <QUrl>

namespace vorn {

// The update feeds. Every build reads the pre-release feed, which also lists the releases.
enum class UpdateChannel { stable, prerelease };

QString rawValue(UpdateChannel channel);
// "/appcast.xml" or "/appcast-prerelease.xml".
QString feedPath(UpdateChannel channel);
bool includesPreReleases(UpdateChannel channel);
// The feed on the build's download host, built once per channel.
const QUrl &appcastURL(UpdateChannel channel);

namespace UpdateChannels {
inline constexpr UpdateChannel current = UpdateChannel::prerelease;
} // namespace UpdateChannels

} // namespace vorn
