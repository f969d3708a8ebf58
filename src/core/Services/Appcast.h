#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <stdexcept>

namespace vorn {

// One release in the update feed.
struct AppcastItem {
    QString title;
    // The build number the release carries, compared with ours part by part.
    QString version;
    // The version shown to people.
    QString shortVersionString;
    // Empty for the default channel.
    QString channel;
    QUrl enclosureURL;
    std::optional<qint64> enclosureLength;
    // Base64 Ed25519 signature of the package's bytes; empty when the item carries none.
    QString edSignature;
};

class AppcastError : public std::runtime_error {
public:
    explicit AppcastError(const QString &description) : std::runtime_error(description.toStdString()) {}
    QString description() const { return QString::fromStdString(what()); }
};

// The update feed: an RSS document whose items describe releases. Elements are matched by
// local name, so the feed may use any namespace prefix for the update fields.
namespace Appcast {

// Throws AppcastError when the document is not well-formed XML or holds no RSS channel.
QList<AppcastItem> parse(const QByteArray &document);

// Numeric parts compared left to right, a missing part counting as 0: "2.10" is newer than
// "2.9". Absent when either side holds anything but digits and dots.
std::optional<int> compareVersions(const QString &a, const QString &b);

} // namespace Appcast

} // namespace vorn
