#include "Services/UpdaterManager.h"

#include "Models/UpdateChannel.h"
#include "Services/Appcast.h"
#include "Services/UpdateSignature.h"

#include "support/LoopbackTLS.h"
#include "support/PythonPeer.h"

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSslCertificate>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vorn;

namespace {

// A feed host on loopback: python3 serving a folder over TLS with a certificate of a test CA
// made here, and an Ed25519 key that signs the packages, both made by openssl.
class UpdateFeedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        QDir().mkpath(site());
        ssl = test::makeLoopbackCertificates(QDir(folder.path()));
        test::openssl({"genpkey", "-algorithm", "ed25519", "-out", path("ed.pem")});
        test::openssl({"pkey", "-in", path("ed.pem"), "-pubout", "-outform", "DER", "-out", path("ed.pub")});
        publicKey = QString::fromLatin1(test::readFile(path("ed.pub")).right(32).toBase64());

        port = test::startPythonPeer(server, QStringLiteral("https_file_server.py"),
                                     {site(), path("server.crt"), path("server.key")});
        ASSERT_GT(port, 0);

        QSettings().remove(QStringLiteral("autoCheckForUpdates"));
    }
    void TearDown() override
    {
        server.kill();
        server.waitForFinished();
        QSettings().remove(QStringLiteral("autoCheckForUpdates"));
    }

    QString path(const QString &name) const { return folder.filePath(name); }
    QString site() const { return folder.filePath(QStringLiteral("site")); }
    QString base() const { return QStringLiteral("https://127.0.0.1:%1").arg(port); }

    // A package in the site and its signature, or the signature of other bytes when tampered.
    QString publish(const QString &name, const QByteArray &bytes, bool tampered = false)
    {
        test::writeFile(site() + QLatin1Char('/') + name, bytes);
        test::writeFile(path("signed"), tampered ? bytes + "!" : bytes);
        test::openssl({"pkeyutl", "-sign", "-rawin", "-inkey", path("ed.pem"), "-in", path("signed"), "-out", path("sig")});
        return QString::fromLatin1(test::readFile(path("sig")).toBase64());
    }

    static QString item(const QString &version, const QString &channel, const QString &url, const QString &signature)
    {
        return QStringLiteral("<item><title>Vorn %1</title><vorn:version>%1</vorn:version>"
                              "<vorn:shortVersionString>0.%1</vorn:shortVersionString>%2"
                              "<enclosure url=\"%3\" type=\"application/octet-stream\" vorn:edSignature=\"%4\"/></item>")
            .arg(version, channel.isEmpty() ? QString() : QStringLiteral("<vorn:channel>%1</vorn:channel>").arg(channel), url,
                 signature);
    }

    void writeFeed(const QString &items)
    {
        test::writeFile(site() + QStringLiteral("/appcast-prerelease.xml"),
                 (QStringLiteral("<?xml version=\"1.0\"?><rss version=\"2.0\" xmlns:vorn=\"urn:vorn:update\"><channel>"
                                 "<title>Vorn</title>")
                  + items + QStringLiteral("</channel></rss>"))
                     .toUtf8());
    }

    struct Outcome {
        std::optional<UpdateOffer> offer;
        std::optional<QString> failure;
        bool notFound = false;
    };

    Outcome check(const QString &currentVersion = QStringLiteral("2"))
    {
        UpdaterManager manager({.currentVersion = currentVersion, .publicKey = publicKey,
                                .downloadFolder = path("downloads"), .sslConfiguration = ssl},
                               QUrl(base() + feedPath(UpdateChannels::current)));
        Outcome outcome;
        bool done = false;
        auto *updater = manager.updaterController();
        QObject::connect(updater, &Updater::updateReady, [&](const UpdateOffer &offer) { outcome.offer = offer; done = true; });
        QObject::connect(updater, &Updater::updateCheckFailed, [&](const QString &message) { outcome.failure = message; done = true; });
        QObject::connect(updater, &Updater::updateNotFound, [&] { outcome.notFound = true; done = true; });
        manager.checkForUpdates();
        EXPECT_TRUE(test::pumpUntil([&] { return done; }, std::chrono::seconds(30)));
        return outcome;
    }

    QTemporaryDir folder;
    QProcess server;
    int port = 0;
    QString publicKey;
    QSslConfiguration ssl;
};

} // namespace

TEST_F(UpdateFeedTest, OffersTheNewestSignedReleaseOfAnAllowedChannelOnly)
{
    const QByteArray package("the 5 package");
    const QString good = publish(QStringLiteral("vorn-5.tar.gz"), package);
    const QString other = publish(QStringLiteral("vorn-9.tar.gz"), "beta bytes");
    writeFeed(item("1", "", base() + "/vorn-5.tar.gz", good) + item("5", "prerelease", base() + "/vorn-5.tar.gz", good)
              + item("4", "", base() + "/vorn-5.tar.gz", good) + item("9", "beta", base() + "/vorn-9.tar.gz", other)
              + item("7-rc", "", base() + "/vorn-9.tar.gz", other));

    const auto outcome = check();
    ASSERT_TRUE(outcome.offer) << outcome.failure.value_or(QString()).toStdString();
    EXPECT_EQ(outcome.offer->item.version, "5");
    EXPECT_EQ(outcome.offer->item.shortVersionString, "0.5");
    EXPECT_EQ(test::readFile(outcome.offer->packagePath), package);
}

TEST_F(UpdateFeedTest, RefusesATamperedPackageAndOffersNothing)
{
    const QString signature = publish(QStringLiteral("vorn-5.tar.gz"), "the 5 package", /*tampered=*/true);
    writeFeed(item("5", "", base() + "/vorn-5.tar.gz", signature));

    const auto outcome = check();
    EXPECT_FALSE(outcome.offer);
    ASSERT_TRUE(outcome.failure);
    EXPECT_TRUE(outcome.failure->contains("signature is not valid")) << outcome.failure->toStdString();
    EXPECT_FALSE(QFile::exists(path("downloads/vorn-5.tar.gz")));
}

TEST_F(UpdateFeedTest, AnUnsignedReleaseAFeedThatIsNotXMLAndNothingNewerAreReported)
{
    publish(QStringLiteral("vorn-5.tar.gz"), "bytes");
    writeFeed(item("5", "", base() + "/vorn-5.tar.gz", QString()));
    auto outcome = check();
    EXPECT_FALSE(outcome.offer);
    ASSERT_TRUE(outcome.failure);
    EXPECT_TRUE(outcome.failure->contains("not signed"));

    test::writeFile(site() + QStringLiteral("/appcast-prerelease.xml"), "{\"not\": \"xml\"}");
    outcome = check();
    ASSERT_TRUE(outcome.failure);
    EXPECT_TRUE(outcome.failure->contains("not valid XML")) << outcome.failure->toStdString();

    writeFeed(item("2", "", base() + "/vorn-5.tar.gz", publish(QStringLiteral("vorn-5.tar.gz"), "bytes")));
    outcome = check();
    EXPECT_TRUE(outcome.notFound);
    EXPECT_FALSE(outcome.offer);
}

TEST(UpdaterManager, AppliesTheStoredPreferenceAndTheSixHourInterval)
{
    QSettings settings;
    for (const auto &[stored, expected] : std::vector<std::pair<QVariant, bool>>{
             {QVariant(), true}, {QVariant(false), false}, {QVariant(QStringLiteral("false")), false}, {QVariant(3), true}}) {
        if (stored.isValid())
            settings.setValue(QStringLiteral("autoCheckForUpdates"), stored);
        else
            settings.remove(QStringLiteral("autoCheckForUpdates"));
        UpdaterManager manager(UpdaterManager::buildOptions());
        ASSERT_NE(manager.updaterController(), nullptr);
        EXPECT_EQ(manager.updaterController()->automaticallyChecksForUpdates(), expected) << stored.toString().toStdString();
        EXPECT_EQ(manager.updaterController()->automaticallyDownloadsUpdates(), expected);
        EXPECT_EQ(manager.updaterController()->updateCheckInterval(), std::chrono::seconds(21600));
        EXPECT_TRUE(manager.updaterController()->isStarted());
        EXPECT_EQ(manager.allowedChannels(), (QSet<QString>{QString(), QStringLiteral("prerelease")}));
        EXPECT_TRUE(manager.feedURLString().endsWith("/appcast-prerelease.xml"));
    }
    settings.remove(QStringLiteral("autoCheckForUpdates"));
}

TEST(UpdateChannel, FeedPathsAndTheCurrentChannel)
{
    EXPECT_EQ(feedPath(UpdateChannel::stable), "/appcast.xml");
    EXPECT_EQ(feedPath(UpdateChannel::prerelease), "/appcast-prerelease.xml");
    EXPECT_EQ(rawValue(UpdateChannel::stable), "stable");
    EXPECT_FALSE(includesPreReleases(UpdateChannel::stable));
    EXPECT_TRUE(includesPreReleases(UpdateChannel::prerelease));
    EXPECT_EQ(UpdateChannels::current, UpdateChannel::prerelease);
    EXPECT_TRUE(appcastURL(UpdateChannel::prerelease).toString().endsWith("/appcast-prerelease.xml"));
}

TEST(Appcast, VersionsCompareByNumericPartsAndRefuseAnythingElse)
{
    struct Case {
        const char *a;
        const char *b;
        std::optional<int> order;
    };
    for (const auto &[a, b, order] : std::vector<Case>{{"2.10", "2.9", 1},
                                                       {"2.0", "2", 0},
                                                       {"1.2.3", "1.2.4", -1},
                                                       {"007", "7", 0},
                                                       {"99999999999999999999", "1", 1},
                                                       {"2.1-beta", "2", std::nullopt},
                                                       {"", "1", std::nullopt},
                                                       {"1..2", "1", std::nullopt}})
        EXPECT_EQ(Appcast::compareVersions(a, b), order) << a << " vs " << b;
}

TEST(Appcast, ReadsItemsByLocalNameAndRejectsDocumentsThatAreNotFeeds)
{
    const auto items = Appcast::parse(
        "<rss xmlns:u='urn:x'><channel><item><title>T</title><u:version>12</u:version>"
        "<u:channel>prerelease</u:channel><enclosure url='https://h/p.tgz' length='42' u:edSignature=' c2ln '/>"
        "<unknown><nested/></unknown></item><item/></channel></rss>");
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].title, "T");
    EXPECT_EQ(items[0].version, "12");
    EXPECT_EQ(items[0].channel, "prerelease");
    EXPECT_EQ(items[0].enclosureURL, QUrl("https://h/p.tgz"));
    EXPECT_EQ(items[0].enclosureLength, 42);
    EXPECT_EQ(items[0].edSignature, "c2ln");
    EXPECT_TRUE(items[1].version.isEmpty());

    for (const char *bad : {"not xml at all", "<rss><channel><item></channel></rss>", "<html/>", ""})
        EXPECT_THROW(Appcast::parse(bad), AppcastError) << bad;
}

TEST(UpdateSignature, MalformedKeysAndSignaturesNeverVerify)
{
    const QString key = QString::fromLatin1(QByteArray(32, 'k').toBase64());
    const QString signature = QString::fromLatin1(QByteArray(64, 's').toBase64());
    EXPECT_FALSE(UpdateSignature::verify("data", signature, key));
    EXPECT_FALSE(UpdateSignature::verify("data", signature, QString()));
    EXPECT_FALSE(UpdateSignature::verify("data", QStringLiteral("not base64!"), key));
    EXPECT_FALSE(UpdateSignature::verify("data", QString::fromLatin1(QByteArray(63, 's').toBase64()), key));
}
