/*
 * Takes apart and builds the text that stores a Convex connection: a deploy key, optional project
 * metadata after "|m=", and an optional "#..." tail that can name a target deployment. The tail
 * has to be cut with connectionTokenPart before parseDeployKeyAndMeta runs, or it would be read as
 * part of the base64 text. Inside, the JSON helpers report bad metadata by throwing, and
 * parseDeployKeyAndMeta turns that into absent metadata, so callers get the key either way.
 */
#include "Drivers/Convex/ConvexToken.h"

#include "Platform/StrictBase64.h"

#include <nlohmann/json.hpp>

namespace vorn {

namespace {
const QString metaSeparator = QStringLiteral("|m=");
const QString targetMarker = QStringLiteral("#target=");

QString requiredString(const nlohmann::json &object, const char *key)
{
    return QString::fromStdString(object.at(key).get<std::string>());
}

qint64 requiredInteger(const nlohmann::json &object, const char *key)
{
    // The type check comes first because get<qint64>() would quietly convert 7.0 to 7; here a
    // float or a string such as "7" throws.
    const auto &value = object.at(key);
    if (!value.is_number_integer())
        throw std::invalid_argument(key);
    return value.get<qint64>();
}

std::optional<QString> optionalString(const nlohmann::json &object, const char *key)
{
    // A missing key and an explicit null both mean "not set", but a value of another type throws
    // and so discards the whole metadata.
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

EmbeddedMeta decodeMeta(const QByteArray &bytes)
{
    const auto json = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size());
    if (!json.is_object())
        throw std::invalid_argument("metadata");
    EmbeddedMeta meta;
    meta.projectId = requiredInteger(json, "projectId");
    meta.teamName = optionalString(json, "teamName");
    meta.projectName = optionalString(json, "projectName");
    // Absent or null deployments stay unset. One malformed entry throws out of the loop, so a
    // partly read list is never returned.
    if (const auto found = json.find("deployments"); found != json.end() && !found->is_null()) {
        if (!found->is_array())
            throw std::invalid_argument("deployments");
        std::vector<EmbeddedDeployment> deployments;
        deployments.reserve(found->size());
        for (const auto &entry : *found)
            deployments.push_back({.name = requiredString(entry, "name"),
                                   .deploymentType = requiredString(entry, "deploymentType"),
                                   .projectId = requiredInteger(entry, "projectId"),
                                   .deploymentId = requiredString(entry, "deploymentId")});
        meta.deployments = std::move(deployments);
    }
    return meta;
}
} // namespace

std::optional<QString> parseTargetDatabase(const QString &connectionString)
{
    const qsizetype at = connectionString.indexOf(targetMarker);
    if (at < 0)
        return std::nullopt;
    // The view points into connectionString, so nothing is copied until the name is known:
    // "k#target=dev-1&x=2" gives "dev-1".
    const QStringView rest = QStringView(connectionString).mid(at + targetMarker.size());
    const qsizetype end = rest.indexOf(u'&');
    const QStringView name = end < 0 ? rest : rest.left(end);
    if (name.isEmpty())
        return std::nullopt;
    return name.toString();
}

QString connectionTokenPart(const QString &connectionString)
{
    const qsizetype hash = connectionString.indexOf(u'#');
    return hash < 0 ? connectionString : connectionString.left(hash);
}

DeployKeyAndMeta parseDeployKeyAndMeta(const QString &token)
{
    const qsizetype at = token.lastIndexOf(metaSeparator);
    if (at < 0)
        return {.deployKey = token, .meta = std::nullopt};
    // The key is cut off before decoding starts, so it is returned without the metadata text even
    // when that text proves unreadable.
    DeployKeyAndMeta result{.deployKey = token.left(at), .meta = std::nullopt};
    const QByteArray text = token.mid(at + metaSeparator.size()).toLatin1();
    std::optional<QByteArray> bytes = decodeStrictBase64(text);
    if (!bytes) {
        // Second attempt, for the URL-safe alphabet and for missing padding. A text of 10
        // characters gets (4 - 2) % 4 = 2 "=" signs; one of 12 gets none, which is what the outer
        // % 4 is for.
        QByteArray standard = text;
        standard.replace('-', '+').replace('_', '/');
        standard.append(QByteArray((4 - standard.size() % 4) % 4, '='));
        bytes = decodeStrictBase64(standard);
    }
    if (!bytes)
        return result;
    try {
        result.meta = decodeMeta(*bytes);
    } catch (const std::exception &) {
        // Undecodable metadata is only absent; connect reports it.
    }
    return result;
}

QString encodeEmbeddedToken(const QString &deployKey, const EmbeddedMeta &meta)
{
    // The doubled braces make an object: nlohmann reads a list of pairs that start with a string
    // as key and value.
    nlohmann::json json = {{"projectId", meta.projectId}};
    if (meta.teamName)
        json["teamName"] = meta.teamName->toStdString();
    if (meta.projectName)
        json["projectName"] = meta.projectName->toStdString();
    // An empty list is left out like an unset one, so it comes back from parseDeployKeyAndMeta as
    // unset.
    if (meta.deployments && !meta.deployments->empty()) {
        auto &list = json["deployments"] = nlohmann::json::array();
        for (const auto &deployment : *meta.deployments)
            list.push_back({{"name", deployment.name.toStdString()},
                            {"deploymentType", deployment.deploymentType.toStdString()},
                            {"projectId", deployment.projectId},
                            {"deploymentId", deployment.deploymentId.toStdString()}});
    }
    const std::string text = json.dump();
    return deployKey + metaSeparator + QString::fromLatin1(QByteArray(text.data(), qsizetype(text.size())).toBase64());
}

QString getDeploymentLabel(const ConvexDeployment &deployment, const std::optional<QString> &)
{
    if (deployment.deploymentType == QLatin1String("prod"))
        return QStringLiteral("Production");
    if (deployment.deploymentType == QLatin1String("dev"))
        return QStringLiteral("Development (Cloud)");
    if (deployment.deploymentType == QLatin1String("preview"))
        return QStringLiteral("Preview: ") +
               (deployment.previewIdentifier && !deployment.previewIdentifier->isEmpty() ? *deployment.previewIdentifier
                                                                                         : QStringLiteral("Unknown"));
    return {};
}

} // namespace vorn
