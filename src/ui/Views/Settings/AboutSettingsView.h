#pragma once

#include <QIcon>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

namespace vorn {

// The About pane: icon, name and the selectable version line, "Check for Updates", the links
// to the web site, the repository and support, and the legal notice. Keeps nothing.
class AboutSettingsView final : public QWidget {
    Q_OBJECT
public:
    // What the pane shows and does; each is the program's own when not set.
    struct Options {
        // The bundle's short version; "Unknown" stands in when empty.
        std::optional<QString> version;
        std::optional<QString> build;
        std::optional<QIcon> icon;
        std::function<void()> checkForUpdates;
        std::function<void(const QUrl &)> openUrl;
    };

    explicit AboutSettingsView(Options options = {}, QWidget *parent = nullptr);

    // "Version 2.3.1 (120)"; "Unknown" in place of an empty version.
    static QString versionLine(const QString &version, const QString &build);

    // The build's links: web site, repository, support address (titles and URLs).
    static QUrl websiteURL();
    static QUrl repositoryURL();
    static QString supportEmail();
    static QString legalNotice();

private:
    Options options_;
};

} // namespace vorn
