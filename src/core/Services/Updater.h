#pragma once

#include "Concurrency/TaskHandle.h"
#include "Services/Appcast.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QSet>
#include <QSslConfiguration>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

namespace vorn {

// A release whose package has been downloaded and whose signature holds. Nothing installs it:
// the person decides, and the package then opens with the desktop's handler.
struct UpdateOffer {
    AppcastItem item;
    // The verified package on disk.
    QString packagePath;
};

// Reads the update feed over HTTPS, picks the newest release of an allowed channel that is newer
// than this build, downloads its package and checks the package's Ed25519 signature with the
// build's public key. Only a verified package is ever offered. Main thread only.
class Updater final : public QObject {
    Q_OBJECT
public:
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual QString feedURLString() const = 0;
        virtual QSet<QString> allowedChannels() const = 0;
        virtual bool mayPerformUpdateCheck() const = 0;
    };

    struct Options {
        // This build's number, compared with each release's version.
        QString currentVersion;
        // Base64 raw Ed25519 key; empty lets nothing through.
        QString publicKey;
        // Where verified packages are kept; the user's cache folder when empty.
        QString downloadFolder;
        // The TLS settings of every request; the system's when not set.
        std::optional<QSslConfiguration> sslConfiguration;
    };

    Updater(Options options, Delegate *delegate, QObject *parent = nullptr);

    bool automaticallyChecksForUpdates() const { return automaticallyChecksForUpdates_; }
    void setAutomaticallyChecksForUpdates(bool enabled);
    bool automaticallyDownloadsUpdates() const { return automaticallyDownloadsUpdates_; }
    void setAutomaticallyDownloadsUpdates(bool enabled) { automaticallyDownloadsUpdates_ = enabled; }
    std::chrono::seconds updateCheckInterval() const { return updateCheckInterval_; }
    void setUpdateCheckInterval(std::chrono::seconds interval);
    bool isStarted() const { return started_; }

    // Arms the periodic check. False with a reason when the updater cannot run.
    bool start(QString *error = nullptr);
    // The person asked: the answer, whatever it is, is reported.
    void checkForUpdates();
    // A periodic check: only a verified download is reported, and only when downloads are on.
    void checkForUpdatesInBackground();
    // Resumes when the check running now (if any) has ended.
    QCoro::Task<> waitForCheck() const;

Q_SIGNALS:
    void updateReady(const vorn::UpdateOffer &offer);
    // After a check the person asked for that found nothing newer.
    void updateNotFound();
    void updateCheckFailed(const QString &message);

private:
    QCoro::Task<> runCheck(bool userInitiated);
    QCoro::Task<QByteArray> fetch(QUrl url, std::optional<qint64> limit);
    void armTimer();

    Options options_;
    Delegate *delegate_;
    QNetworkAccessManager network_;
    QTimer timer_;
    TaskHandle check_;
    bool started_ = false;
    bool automaticallyChecksForUpdates_ = true;
    bool automaticallyDownloadsUpdates_ = true;
    std::chrono::seconds updateCheckInterval_{21600};
};

} // namespace vorn
