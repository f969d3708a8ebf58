#pragma once

// The identity service's double that scripts/test starts (tests/peers/identity): one test's own
// scenario, its failure switches, sessions made without the browser, the requests it received,
// and the browser's part of a sign-in (the authorize redirect).

#include "Services/WorkOSConfig.h"

#include "support/TestSupport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>

namespace vorn::test {

class IdentityDouble {
public:
    using Json = nlohmann::json;

    IdentityDouble() : scenario_(QUuid::createUuid().toString(QUuid::Id128)) {}

    static QString base() { return serverAddress("VORN_TEST_IDENTITY_URL"); }
    QString baseURL() const { return base() + QStringLiteral("/s/") + scenario_; }
    static QString clientId() { return QStringLiteral("client_test"); }
    static QString redirectURI() { return QStringLiteral("https://vorn.invalid/welcome"); }

    // Points WorkOSConfig at this scenario through the user-defaults store of the running test.
    void configure() const
    {
        QSettings settings;
        settings.beginGroup(QLatin1String(WorkOSConfig::settingsGroup));
        settings.setValue(QStringLiteral("identityBaseURL"), baseURL());
        settings.setValue(QStringLiteral("clientId"), clientId());
        settings.setValue(QStringLiteral("redirectURI"), redirectURI());
    }

    void config(Json values) const { control("config", std::move(values)); }
    // route: "authorize", "code", "refresh", "me" or "logout"; mode: a status, "no_user",
    // "no_access_token", "non_json" or "stall".
    void fail(const std::string &route, const std::string &mode, int times = 1, int delayMs = 5000) const
    {
        control("fail", {{"route", route}, {"mode", mode}, {"times", times}, {"delayMs", delayMs}});
    }
    // A signed-in session made without the browser: access_token, refresh_token, sid.
    Json session(Json expiry) const { return control("session", std::move(expiry)); }
    // Every access token handed out so far is refused from now on.
    void revokeTokens() const { control("revoke-tokens", Json::object()); }

    Json log() const { return request("GET", QStringLiteral("/_control/%1/log").arg(scenario_), {})["requests"]; }
    Json requests(const std::string &route) const
    {
        Json matching = Json::array();
        for (const Json &entry : log())
            if (entry["route"] == route)
                matching.push_back(entry);
        return matching;
    }

    // What a browser does with the authorize URL: asks it, is redirected, and hands on the
    // redirect's query. Empty when the double refused (the test then fails on the status).
    QUrlQuery authorizeRedirect(const QUrl &authorizeURL) const
    {
        QNetworkAccessManager manager;
        QNetworkRequest request(authorizeURL);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply *reply = manager.get(request);
        EXPECT_TRUE(pumpUntil([&] { return reply->isFinished(); }, std::chrono::seconds(20)));
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        EXPECT_EQ(status, 302) << reply->readAll().toStdString();
        const QUrl location(QString::fromUtf8(reply->rawHeader("Location")));
        return QUrlQuery(location);
    }


private:
    Json control(const std::string &action, Json body) const
    {
        return request("POST", QStringLiteral("/_control/%1/%2").arg(scenario_, QString::fromStdString(action)), std::move(body));
    }
    static Json request(const QByteArray &method, const QString &path, Json body)
    {
        QNetworkAccessManager manager;
        QNetworkRequest request(QUrl(base() + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        QNetworkReply *reply =
            manager.sendCustomRequest(request, method, method == "GET" ? QByteArray() : QByteArray::fromStdString(body.dump()));
        EXPECT_TRUE(pumpUntil([&] { return reply->isFinished(); }, std::chrono::seconds(20)));
        const QByteArray answer = reply->readAll();
        reply->deleteLater();
        EXPECT_EQ(reply->error(), QNetworkReply::NoError) << answer.toStdString();
        return Json::parse(answer.toStdString(), nullptr, false);
    }

    QString scenario_;
};

} // namespace vorn::test
