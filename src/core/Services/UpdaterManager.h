#pragma once

#include "Services/Updater.h"

#include <QLoggingCategory>
#include <QObject>

#include <memory>
#include <optional>

namespace vorn {

Q_DECLARE_LOGGING_CATEGORY(lcUpdater)

// The application's one wrapper around its updater: applies "autoCheckForUpdates", answers the
// updater's questions (the pre-release feed, the default and "prerelease" channels, every check
// allowed) and offers the check the person asks for. Main thread only.
class UpdaterManager final : public QObject, public Updater::Delegate {
    Q_OBJECT
public:
    // Made on first use with the build's feed host and public key.
    static UpdaterManager &shared();

    // `feedURL` replaces the build's pre-release feed (for a feed on another host).
    explicit UpdaterManager(Updater::Options options, std::optional<QUrl> feedURL = std::nullopt,
                            QObject *parent = nullptr);

    // Absent only when the updater could not be made.
    Updater *updaterController() const { return updaterController_.get(); }

    void checkForUpdates();

    QString feedURLString() const override;
    QSet<QString> allowedChannels() const override;
    bool mayPerformUpdateCheck() const override { return true; }

    // The options of shared(): this build's number and the build's public key.
    static Updater::Options buildOptions();

private:
    std::optional<QUrl> feedURL_;
    std::unique_ptr<Updater> updaterController_;
};

} // namespace vorn
