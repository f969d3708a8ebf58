#pragma once

// The cloud AI service's double that scripts/test starts (tests/peers/aws): URLs of one test's
// own scenario, scripted replies and the log of what the double received.

#include "Services/Bedrock/BedrockConfig.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vorn::test {

using Json = nlohmann::json;

class AWSDouble {
public:
    AWSDouble() : scenario_(QUuid::createUuid().toString(QUuid::Id128)) {}

    static QString base() { return serverAddress("VORN_TEST_AWS_URL"); }
    QUrl cognitoURL() const { return QUrl(base() + QStringLiteral("/s/%1/cognito").arg(scenario_)); }
    QUrl stsURL() const { return QUrl(base() + QStringLiteral("/s/%1/sts").arg(scenario_)); }
    QUrl chatURL() const { return QUrl(base() + QStringLiteral("/s/%1/openai/v1/chat/completions").arg(scenario_)); }

    // Queues replies for a role: "GetId", "GetOpenIdToken", "sts" or "chat".
    void script(const std::string &role, Json replies) const
    {
        post(QStringLiteral("/_control/%1/script").arg(scenario_), {{"role", role}, {"replies", std::move(replies)}});
    }
    void revoke(const QString &accessKeyId) const
    {
        post(QStringLiteral("/_control/%1/revoke").arg(scenario_), {{"accessKeyId", accessKeyId.toStdString()}});
    }
    // Every request the double received for this scenario, in order.
    Json log() const { return request("GET", QStringLiteral("/_control/%1/log").arg(scenario_), {})["requests"]; }
    // The requests of one role.
    Json requests(const std::string &role) const
    {
        Json matching = Json::array();
        for (const Json &entry : log())
            if (entry["role"] == role)
                matching.push_back(entry);
        return matching;
    }
    // botocore's Authorization header for a request.
    QByteArray botocoreAuthorization(Json request) const
    {
        return QByteArray::fromStdString(request_("POST", QStringLiteral("/_control/sign"), std::move(request))["authorization"]);
    }

    // A chat reply of server-sent events, one chunk per text.
    static Json events(std::initializer_list<std::string> chunks, int status = 200)
    {
        Json list = Json::array();
        for (const std::string &chunk : chunks)
            list.push_back({{"data", chunk}});
        return {{"status", status}, {"contentType", "text/event-stream"}, {"chunks", list}};
    }
    static Json json(const Json &body, int status = 200) { return {{"status", status}, {"body", body.dump()}}; }

private:
    void post(const QString &path, Json body) const { request("POST", path, std::move(body)); }
    Json request(const QByteArray &method, const QString &path, Json body) const { return request_(method, path, std::move(body)); }
    static Json request_(const QByteArray &method, const QString &path, Json body)
    {
        QNetworkAccessManager manager;
        QNetworkRequest request(QUrl(base() + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        QNetworkReply *reply = manager.sendCustomRequest(request, method, method == "GET" ? QByteArray() : QByteArray::fromStdString(body.dump()));
        EXPECT_TRUE(pumpUntil([&] { return reply->isFinished(); }, std::chrono::seconds(20)));
        const QByteArray answer = reply->readAll();
        reply->deleteLater();
        EXPECT_EQ(reply->error(), QNetworkReply::NoError) << answer.toStdString();
        return Json::parse(answer.toStdString(), nullptr, false);
    }

    QString scenario_;
};

// Points BedrockConfig at a scenario of the double through settings of this process alone.
class BedrockSettings {
public:
    explicit BedrockSettings(const AWSDouble &aws)
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder_.path());
        QSettings settings;
        settings.beginGroup(QLatin1String(BedrockConfig::settingsGroup));
        settings.setValue(QStringLiteral("bedrockRuntimeChatCompletionsURL"), aws.chatURL().toString());
        settings.setValue(QStringLiteral("cognitoEndpoint"), aws.cognitoURL().toString());
        settings.setValue(QStringLiteral("stsEndpoint"), aws.stsURL().toString());
    }

private:
    QTemporaryDir folder_;
};

} // namespace vorn::test
