/*
 * Runs an update check as a coroutine, started by the timer or by the person. The check fetches
 * the feed, picks the newest allowed release, fetches its package into memory, verifies it there,
 * and only then writes it to disk and emits updateReady. A request by the person replaces a
 * running check, while a timer tick gives way to it. The updater may be destroyed at any wait, so
 * a QPointer to it is tested before members are used again.
 */
#include "Services/Updater.h"

#include "Services/UpdateSignature.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>

#include <qcoro/qcorosignal.h>

#include <stdexcept>

namespace vorn {

namespace {
// A feed larger than this is not a feed.
constexpr qint64 maximumFeedSize = 4 * 1024 * 1024;
// 1 GiB, or 1,073,741,824 bytes; a larger package ends the check as a failed download.
constexpr qint64 maximumPackageSize = 1024LL * 1024 * 1024;

// Carries a QString reason as UTF-8 through what(), where runCheck reads it back for its failure
// message.
class UpdateCheckError : public std::runtime_error {
public:
    explicit UpdateCheckError(const QString &message) : std::runtime_error(message.toStdString()) {}
};
} // namespace

Updater::Updater(Options options, Delegate *delegate, QObject *parent)
    : QObject(parent), options_(std::move(options)), delegate_(delegate)
{
    timer_.setSingleShot(false);
    connect(&timer_, &QTimer::timeout, this, &Updater::checkForUpdatesInBackground);
}

void Updater::setAutomaticallyChecksForUpdates(bool enabled)
{
    automaticallyChecksForUpdates_ = enabled;
    armTimer();
}

void Updater::setUpdateCheckInterval(std::chrono::seconds interval)
{
    updateCheckInterval_ = interval;
    armTimer();
}

void Updater::armTimer()
{
    // Before start() the setters only store their values. Starting a running QTimer restarts it,
    // so a changed setting counts its interval from now: 21600 seconds becomes 21,600,000
    // milliseconds from this call. An interval of zero or less turns the periodic check off.
    if (started_ && automaticallyChecksForUpdates_ && updateCheckInterval_.count() > 0)
        timer_.start(std::chrono::duration_cast<std::chrono::milliseconds>(updateCheckInterval_));
    else
        timer_.stop();
}

bool Updater::start(QString *error)
{
    if (!delegate_) {
        if (error)
            *error = QStringLiteral("The updater has no delegate");
        return false;
    }
    // Only the form of the address is tested here; each check asks the delegate for it again.
    if (!QUrl(delegate_->feedURLString(), QUrl::StrictMode).isValid()) {
        if (error)
            *error = QStringLiteral("The update feed address is not valid");
        return false;
    }
    started_ = true;
    armTimer();
    return true;
}

void Updater::checkForUpdates()
{
    // The person's request must be answered, so it takes the place of a quiet background check,
    // which would not report that nothing was found.
    check_.cancel();
    check_ = detach([this, self = QPointer<Updater>(this)]() -> QCoro::Task<> {
        if (self)
            co_await runCheck(true);
    });
}

void Updater::checkForUpdatesInBackground()
{
    if (check_.isValid() && !check_.isFinished())
        return;
    check_ = detach([this, self = QPointer<Updater>(this)]() -> QCoro::Task<> {
        if (self)
            co_await runCheck(false);
    });
}

QCoro::Task<> Updater::waitForCheck() const
{
    co_await check_.finished();
}

QCoro::Task<QByteArray> Updater::fetch(QUrl url, std::optional<qint64> limit)
{
    QNetworkRequest request(url);
    // Redirects are followed, but not from HTTPS down to HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    if (options_.sslConfiguration)
        request.setSslConfiguration(*options_.sslConfiguration);
    // The reply belongs to network_ and dies with it, so it can be gone when the wait ends; the
    // QPointer is then null.
    QPointer<QNetworkReply> reply = network_.get(request);
    co_await qCoro(reply.data(), &QNetworkReply::finished);
    if (!reply)
        throw UpdateCheckError(QStringLiteral("The request was abandoned"));
    // Deletion waits for the event loop, so the error and the body can still be read below.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError)
        throw UpdateCheckError(reply->errorString());
    const QByteArray body = reply->readAll();
    if (limit && body.size() > *limit)
        throw UpdateCheckError(QStringLiteral("The answer is larger than allowed"));
    co_return body;
}

QCoro::Task<> Updater::runCheck(bool userInitiated)
{
    QPointer<Updater> self(this);
    const auto fail = [&](const QString &message) {
        if (self)
            Q_EMIT updateCheckFailed(message);
    };
    if (!delegate_ || !delegate_->mayPerformUpdateCheck())
        co_return;
    if (!userInitiated && !automaticallyDownloadsUpdates_)
        co_return; // nothing may be offered before its package has been checked

    QList<AppcastItem> items;
    try {
        const QUrl feed(delegate_->feedURLString(), QUrl::StrictMode);
        const QByteArray document = co_await fetch(feed, maximumFeedSize);
        if (!self)
            co_return;
        items = Appcast::parse(document);
    } catch (const AppcastError &error) {
        fail(error.description());
        co_return;
    } catch (const std::exception &error) {
        fail(QStringLiteral("The update feed could not be read: %1").arg(QString::fromStdString(error.what())));
        co_return;
    }

    const QSet<QString> channels = delegate_->allowedChannels();
    std::optional<AppcastItem> newest;
    for (const auto &item : std::as_const(items)) {
        if (!channels.contains(item.channel))
            continue;
        // A release with this build's own number compares as 0 and is skipped like an older one.
        const auto order = Appcast::compareVersions(item.version, options_.currentVersion);
        if (!order || *order <= 0)
            continue; // an unreadable version is never newer
        // Two versions that cannot be compared count as equal, and among equals the one listed
        // first in the feed stays.
        if (newest && Appcast::compareVersions(item.version, newest->version).value_or(0) <= 0)
            continue;
        newest = item;
    }
    if (!newest) {
        if (userInitiated && self)
            Q_EMIT updateNotFound();
        co_return;
    }
    // Tested before the download, so a release that could never be verified costs no transfer.
    if (newest->edSignature.isEmpty() || !newest->enclosureURL.isValid()) {
        fail(QStringLiteral("The update %1 is not signed").arg(newest->shortVersionString));
        co_return;
    }

    QByteArray package;
    try {
        package = co_await fetch(newest->enclosureURL, maximumPackageSize);
    } catch (const std::exception &error) {
        fail(QStringLiteral("The update could not be downloaded: %1").arg(QString::fromStdString(error.what())));
        co_return;
    }
    if (!self)
        co_return;
    // The length is compared only when the feed gives one; the signature is required either way.
    if ((newest->enclosureLength && *newest->enclosureLength != package.size())
        || !UpdateSignature::verify(package, newest->edSignature, options_.publicKey)) {
        fail(QStringLiteral("The update %1 was refused: its signature is not valid").arg(newest->shortVersionString));
        co_return;
    }

    QString folder = options_.downloadFolder;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/updates");
    QDir().mkpath(folder);
    // fileName() is the last segment of the URL's path, empty when the path ends in a slash. An
    // empty name or one starting with a dot is replaced by one made from the version.
    QString name = newest->enclosureURL.fileName();
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name = QStringLiteral("update-%1").arg(newest->version);
    const QString path = QDir(folder).filePath(name);
    // QSaveFile writes to a temporary file and renames it in commit(), so the final path does not
    // hold a half-written package.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(package) != package.size() || !file.commit()) {
        fail(QStringLiteral("The update could not be saved: %1").arg(file.errorString()));
        co_return;
    }
    Q_EMIT updateReady(UpdateOffer{*newest, path});
}

} // namespace vorn
