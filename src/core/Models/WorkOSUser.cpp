/*
 * Converts a user to and from JSON and picks the name to show. Decoding runs from bytes through
 * decode() to fromJSON(), which reads the members with the helpers below and reports bad input as
 * a DecodingError; encoding runs the other way, from toJSON() to encoded(). Unset optional members
 * are left out when writing, and a missing or null one reads back as unset.
 */
#include "Models/WorkOSUser.h"

#include "Database/DecodingError.h"

#include <QStringList>

#include <string>

namespace vorn {

namespace {

// Line breaks are not in this set, so a name made only of a newline does not count as blank.
bool isHorizontalSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// The pointer refers into the given JSON and is valid only while that value lives unchanged; null
// means the key is absent, not that its value is null.
const nlohmann::json *member(const nlohmann::json &json, const char *key)
{
    const auto found = json.find(key);
    return found == json.end() ? nullptr : &*found;
}

// A JSON null is present but not text, so it gives typeMismatch rather than keyNotFound.
QString requiredText(const nlohmann::json &json, const char *key)
{
    const nlohmann::json *value = member(json, key);
    if (!value)
        throw DecodingError(DecodingError::Kind::keyNotFound, std::string("No value associated with key \"") + key + "\".");
    if (!value->is_string())
        throw DecodingError(DecodingError::Kind::typeMismatch, std::string("Expected text for key \"") + key + "\".");
    return QString::fromStdString(value->get<std::string>());
}

std::optional<QString> optionalText(const nlohmann::json &json, const char *key)
{
    const nlohmann::json *value = member(json, key);
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_string())
        throw DecodingError(DecodingError::Kind::typeMismatch, std::string("Expected text for key \"") + key + "\".");
    return QString::fromStdString(value->get<std::string>());
}

} // namespace

QString WorkOSUser::displayName() const
{
    QStringList parts;
    if (firstName)
        parts << *firstName;
    if (lastName)
        parts << *lastName;
    const QString joined = parts.join(QLatin1Char(' '));
    // The two indexes only find out whether anything but spaces is left. Two empty names join to
    // one space, start reaches end at 1 and the e-mail is returned; "Ada" alone stops at 0 and 3,
    // and the joined text goes back untrimmed.
    qsizetype start = 0;
    qsizetype end = joined.size();
    while (start < end && isHorizontalSpace(joined[start]))
        ++start;
    while (end > start && isHorizontalSpace(joined[end - 1]))
        --end;
    return start == end ? email : joined;
}

nlohmann::ordered_json WorkOSUser::toJSON() const
{
    nlohmann::ordered_json json;
    json["id"] = id.toStdString();
    json["email"] = email.toStdString();
    if (firstName)
        json["first_name"] = firstName->toStdString();
    if (lastName)
        json["last_name"] = lastName->toStdString();
    if (profilePictureURL)
        json["profile_picture_url"] = profilePictureURL->toStdString();
    json["email_verified"] = emailVerified;
    return json;
}

QByteArray WorkOSUser::encoded() const
{
    return QByteArray::fromStdString(toJSON().dump());
}

WorkOSUser WorkOSUser::fromJSON(const nlohmann::json &json)
{
    if (!json.is_object())
        throw DecodingError(DecodingError::Kind::typeMismatch, "Expected an object for the user.");
    WorkOSUser user;
    user.id = requiredText(json, "id");
    user.email = requiredText(json, "email");
    user.firstName = optionalText(json, "first_name");
    user.lastName = optionalText(json, "last_name");
    user.profilePictureURL = optionalText(json, "profile_picture_url");
    const nlohmann::json *verified = member(json, "email_verified");
    if (!verified)
        throw DecodingError(DecodingError::Kind::keyNotFound, "No value associated with key \"email_verified\".");
    if (!verified->is_boolean())
        throw DecodingError(DecodingError::Kind::typeMismatch, "Expected a Boolean for key \"email_verified\".");
    user.emailVerified = verified->get<bool>();
    return user;
}

WorkOSUser WorkOSUser::decode(const QByteArray &data)
{
    // With exceptions turned off, malformed or empty input yields a discarded value, which becomes
    // a DecodingError instead of the library's own parse exception.
    const nlohmann::json json = nlohmann::json::parse(data.constBegin(), data.constEnd(), nullptr, false);
    if (json.is_discarded())
        throw DecodingError(DecodingError::Kind::dataCorrupted, "The data is not valid JSON.");
    return fromJSON(json);
}

} // namespace vorn
