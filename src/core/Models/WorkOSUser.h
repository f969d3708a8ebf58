#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace vorn {

// The signed-in account's user, as the identity service describes it and as it is kept under
// "workos_current_user". JSON keys are snake_case; absent optional members are left out.
struct WorkOSUser {
    QString id;
    QString email;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> profilePictureURL;
    bool emailVerified = false;

    // The names joined with one space, or the e-mail address when they are blank.
    QString displayName() const;

    nlohmann::ordered_json toJSON() const;
    QByteArray encoded() const;
    // Throws DecodingError when a required member is missing or a member has another type.
    static WorkOSUser fromJSON(const nlohmann::json &json);
    static WorkOSUser decode(const QByteArray &data);
};

} // namespace vorn
