/*
 * Feeds server replies written as Extended JSON to the build info decoder and checks which members
 * it needs, which number types it takes for ok and which kind of error it throws otherwise.
 */
#include "Database/MongoBuildInfo.h"

#include "Database/DecodingError.h"

#include <gtest/gtest.h>

#include <bson/bson.h>

#include <memory>

namespace vorn {
namespace {

// Hands the caller ownership, with bson_destroy as deleter; the length -1 lets libbson measure the
// text. EXPECT is used because ASSERT cannot leave a function that returns a value.
std::unique_ptr<bson_t, void (*)(bson_t *)> reply(const char *json)
{
    bson_error_t error;
    bson_t *document = bson_new_from_json(reinterpret_cast<const std::uint8_t *>(json), -1, &error);
    EXPECT_NE(document, nullptr) << error.message;
    return {document, bson_destroy};
}

TEST(MongoBuildInfoTest, ReadsVersionAndOkAndIgnoresTheRest)
{
    // The temporary document lives until the end of the full expression, so the reference stays
    // valid during the call.
    EXPECT_EQ(MongoBuildInfo::fromReply(*reply(
                  R"({"version":"7.0.5","gitVersion":"abc","versionArray":[7,0,5,0],"ok":{"$numberDouble":"1.0"}})")),
              (MongoBuildInfo{QStringLiteral("7.0.5"), 1}));
    EXPECT_EQ(MongoBuildInfo::fromReply(*reply(R"({"ok":{"$numberInt":"1"},"version":"6.0.0"})")).ok, 1);
    EXPECT_EQ(MongoBuildInfo::fromReply(*reply(R"({"ok":{"$numberLong":"0"},"version":""})")).ok, 0);
}

TEST(MongoBuildInfoTest, MissingOrMistypedMembersFailDecoding)
{
    // A fractional ok is refused rather than cut to 1, and a numeric string is not converted.
    const std::vector<std::pair<const char *, DecodingError::Kind>> cases{
        {R"({"version":"7.0.5"})", DecodingError::Kind::keyNotFound},
        {R"({"ok":1.0})", DecodingError::Kind::keyNotFound},
        {R"({"ok":1.5,"version":"7.0.5"})", DecodingError::Kind::typeMismatch},
        {R"({"ok":"1","version":"7.0.5"})", DecodingError::Kind::typeMismatch},
        {R"({"ok":1.0,"version":7})", DecodingError::Kind::typeMismatch},
    };
    for (const auto &[json, kind] : cases) {
        try {
            MongoBuildInfo::fromReply(*reply(json));
            ADD_FAILURE() << json;
        } catch (const DecodingError &error) {
            EXPECT_EQ(error.kind(), kind) << json;
        }
    }
}

} // namespace
} // namespace vorn
