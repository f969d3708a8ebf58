#include "Models/WorkOSUser.h"

#include "Database/DecodingError.h"

#include <gtest/gtest.h>

using namespace vorn;

namespace {

TEST(WorkOSUserTest, DisplayNameJoinsTheNamesOrFallsBackToTheEmail)
{
    struct Case {
        std::optional<QString> first;
        std::optional<QString> last;
        QString expected;
    } cases[] = {
        {std::nullopt, std::nullopt, "ada@example.com"},
        {QStringLiteral("  "), QStringLiteral("\t\u00a0"), "ada@example.com"},
        {QStringLiteral("Ada"), std::nullopt, "Ada"},
        {std::nullopt, QStringLiteral("Lovelace"), "Lovelace"},
        {QStringLiteral("Ada "), QStringLiteral("Lovelace"), "Ada  Lovelace"},
        // A line break is not horizontal space: the joined text stands as it is.
        {QStringLiteral("\n"), std::nullopt, "\n"},
    };
    for (const Case &c : cases) {
        const WorkOSUser user{.id = "u", .email = "ada@example.com", .firstName = c.first, .lastName = c.last};
        EXPECT_EQ(user.displayName(), c.expected);
    }
}

TEST(WorkOSUserTest, EncodingLeavesAbsentMembersOutAndDecodingNeedsEveryRequiredOne)
{
    const WorkOSUser user{.id = "user_1", .email = "ada@example.com", .firstName = "Ada", .emailVerified = true};
    EXPECT_EQ(user.encoded().toStdString(), R"({"id":"user_1","email":"ada@example.com","first_name":"Ada","email_verified":true})");
    const WorkOSUser back = WorkOSUser::decode(user.encoded());
    EXPECT_EQ(back.firstName, QStringLiteral("Ada"));
    EXPECT_FALSE(back.lastName);
    EXPECT_TRUE(back.emailVerified);

    // The identity service's own form: null members, members we do not read.
    const WorkOSUser served = WorkOSUser::decode(
        R"({"object":"user","id":"u","email":"e","first_name":null,"profile_picture_url":"https://p/x.png","email_verified":false})");
    EXPECT_FALSE(served.firstName);
    EXPECT_EQ(served.profilePictureURL, QStringLiteral("https://p/x.png"));

    for (const char *bad : {R"({"id":"u","email":"e"})", R"({"id":"u","email":"e","email_verified":"yes"})",
                            R"({"id":7,"email":"e","email_verified":true})", R"({"email":"e","email_verified":true})",
                            R"({"id":"u","email":"e","last_name":1,"email_verified":true})", "[]", "not json"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(WorkOSUser::decode(bad), DecodingError);
    }
}

} // namespace
