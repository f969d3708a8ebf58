#pragma once

#include "support/TestPaths.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QUuid>

#include <nlohmann/json.hpp>
#include <qcoro/qcorosignal.h>

#include "DeployLink/ClientError.h"
#include "DeployLink/ConvexClient.h"
#include "Drivers/Convex/ConvexToken.h"

#include <ostream>

namespace vorn::DeployLink {
inline void PrintTo(const ClientError &error, std::ostream *out) { *out << error.debugDescription(); }
} // namespace vorn::DeployLink

namespace vorn::test {

// The deployment double that scripts/test starts (tests/peers/convex): deployment n (1 dev,
// 2 prod, 3 preview) answers on 127.0.0.n. Tests run in parallel against it, so each names
// its own counters, flags and client identifiers.
struct ConvexDouble {
    static QString url(int deployment = 1)
    {
        return QStringLiteral("https://127.0.0.%1:%2").arg(deployment).arg(serverAddress("VORN_TEST_CONVEX_PORT"));
    }
    static QString adminKey() { return serverAddress("VORN_TEST_CONVEX_ADMIN_KEY"); }
    static QString unique(const char *prefix) { return prefix + QUuid::createUuid().toString(QUuid::Id128); }
    // A management-API project id of the test's own, so that canned replies and records stay its own.
    static qint64 uniqueProjectId() { return QUuid::createUuid().data1 & 0x7fffffff; }

    // Trusts the double's test CA process-wide, as a deployment's public certificate is trusted.
    static void trustCA()
    {
        QFile file(serverAddress("VORN_TEST_CONVEX_CA"));
        if (!file.open(QIODevice::ReadOnly))
            return;
        auto configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificates(QSslCertificate::fromData(file.readAll()));
        QSslConfiguration::setDefaultConfiguration(configuration);
    }

    // A fresh deployment of the caller's own (its scripted replies reach no other test): the
    // number n of its address 127.0.0.n, for url() and hook().
    static int freshDeployment()
    {
        const auto address = QString::fromStdString(hook(QStringLiteral("/_test/deployment"))["address"].get<std::string>());
        return address.section(u'.', 3).toInt();
    }
    // From now on that query answers `answer` ({"value": Convex JSON} or {"error": message}) on
    // the deployment instead of running; an empty answer runs it again.
    static void scriptQuery(int deployment, const char *udfPath, nlohmann::json answer)
    {
        answer["udfPath"] = udfPath;
        hook(QStringLiteral("/_test/query-reply"), answer, deployment);
    }

    // POSTs to a test hook of the double and gives its JSON reply.
    static nlohmann::json hook(const QString &path, const nlohmann::json &body = nlohmann::json::object(), int deployment = 1)
    {
        return wait([](QString url, QByteArray bytes) -> QCoro::Task<nlohmann::json> {
            QNetworkAccessManager manager;
            QNetworkRequest request{QUrl(url)};
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
            std::unique_ptr<QNetworkReply> reply(manager.post(request, bytes));
            co_await qCoro(reply.get(), &QNetworkReply::finished);
            co_return nlohmann::json::parse(reply->readAll().toStdString());
        }(url(deployment) + path, QByteArray::fromStdString(body.dump())));
    }

    // Patches a document's fields (Convex JSON) through the official npm ConvexClient, in a
    // Node process of its own; the event loop keeps running meanwhile. True when it succeeded.
    // `documents` written into `table` of the deployment, as an outside client writes them.
    static void addDocuments(const QString &table, DeployLink::ConvexEncodable::List documents, int deployment = 1)
    {
        DeployLink::ConvexClient writer(url(deployment));
        wait(writer.setAdminAuth(adminKey()));
        wait(writer.mutation<DeployLink::ConvexValue>(QStringLiteral("_system/frontend/addDocument"),
                                                      DeployLink::ConvexArguments{{"table", table}, {"documents", std::move(documents)}}));
    }
    // The first ten documents of `table` as an outside client reads them back (the page's reply).
    static DeployLink::ConvexValue storedDocuments(const QString &table, int deployment = 1)
    {
        DeployLink::ConvexClient reader(url(deployment));
        wait(reader.setAdminAuth(adminKey()));
        return wait(reader.query<DeployLink::ConvexValue>(
            QStringLiteral("_system/frontend/paginatedTableDocuments"),
            DeployLink::ConvexArguments{{"table", table}, {"filters", ""},
                                        {"paginationOpts", DeployLink::ConvexEncodable::Map{{"cursor", std::nullopt}, {"numItems", 10.0}}}}));
    }
    // A saved connection's token whose one deployment, "dev", is the double's deployment n.
    static QString devToken(int deployment = 1)
    {
        return encodeEmbeddedToken(adminKey(), {.projectId = 7, .projectName = QStringLiteral("Shop"),
                                                .deployments = std::vector{EmbeddedDeployment{QStringLiteral("dev"), QStringLiteral("dev"), 7,
                                                                                              QStringLiteral("127.0.0.%1").arg(deployment)}}});
    }
    static bool patchWithOfficialClient(const QString &id, const nlohmann::json &fields, int deployment = 1)
    {
        QProcess node;
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("NODE_EXTRA_CA_CERTS"), serverAddress("VORN_TEST_CONVEX_CA"));
        environment.insert(QStringLiteral("NODE_PATH"), vorn::test::sourcePath(QStringLiteral("/build/node_modules")));
        node.setProcessEnvironment(environment);
        node.start(QStringLiteral("node"), {vorn::test::sourcePath(QStringLiteral("/tests/peers/convex/patch-document.cjs")), url(deployment), id,
                                            QString::fromStdString(fields.dump())});
        const bool finished = pumpUntil([&] { return node.state() == QProcess::NotRunning; }, std::chrono::seconds(30));
        EXPECT_TRUE(finished && node.exitStatus() == QProcess::NormalExit && node.exitCode() == 0)
            << node.readAllStandardError().toStdString();
        return finished && node.exitCode() == 0;
    }
};

} // namespace vorn::test

#define VORN_REQUIRE_CONVEX()                                                                                         \
    VORN_REQUIRE_SERVER("VORN_TEST_CONVEX_PORT");                                                                      \
    ::vorn::test::ConvexDouble::trustCA()
