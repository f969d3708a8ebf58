/*
 * Checks the text handling around a Convex connection: cutting it into token and target database,
 * unpacking the metadata that can follow a deploy key as base64 JSON, packing it again, and naming
 * deployments and their URLs. A '#' ends the token, and within the token "|m=" separates the key
 * from its metadata. Tables of cases run through one loop, with a trace or a streamed value naming
 * the row that failed. Decoding is first tested on base64 made here and only then on the encoder's
 * output, so the two are not checked merely against each other.
 */
#include "Drivers/Convex/ConvexSettings.h"
#include "Drivers/Convex/ConvexToken.h"

#include <gtest/gtest.h>

using namespace vorn;

namespace {
QString base64(const char *json) { return QString::fromLatin1(QByteArray(json).toBase64()); }

// Uses '-' and '_' where the standard alphabet has '+' and '/'. The ">>?" in the team name below
// is three bytes on a group boundary, so it comes out as "Pj4_" here and would be "Pj4/" in the
// standard form.
QString urlSafeUnpadded(const char *json)
{
    return QString::fromLatin1(QByteArray(json).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}
} // namespace

TEST(ConvexToken, TargetAndTokenParts)
{
    struct Case {
        const char *connection;
        std::optional<QString> target;
        const char *token;
    } cases[] = {
        {"key|m=abc", std::nullopt, "key|m=abc"},
        {"key#target=Production&more=1", QStringLiteral("Production"), "key"},
        {"key#target=", std::nullopt, "key"},
        {"key#target=&x", std::nullopt, "key"},
        {"key#other#target=Dev Name", QStringLiteral("Dev Name"), "key"},
        {"key#target=a%20b", QStringLiteral("a%20b"), "key"},
    };
    // The token stops at the first '#', but the target may stand behind a later one, as in
    // "key#other#target=Dev Name". Its value runs to the next '&' and is not percent-decoded, so
    // "a%20b" stays as written. An empty value means no target rather than an empty name.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.connection);
        EXPECT_EQ(parseTargetDatabase(QString::fromUtf8(c.connection)), c.target);
        EXPECT_EQ(connectionTokenPart(QString::fromUtf8(c.connection)), QString::fromUtf8(c.token));
    }
}

TEST(ConvexToken, MetadataDecodingAndItsFailures)
{
    const char *full = R"({"projectId":7,"teamName":"T","projectName":"P/x","deployments":[{"name":"d","deploymentType":"dev","projectId":7,"deploymentId":"happy-cat-1"}],"extra":1})";
    struct Case {
        const char *what;
        QString token;
        bool hasMeta;
    } cases[] = {
        {"no separator", QStringLiteral("prod:abc|def"), false},
        {"standard", QStringLiteral("prod:key|m=") + base64(full), true},
        {"url-safe unpadded", QStringLiteral("prod:key|m=") + urlSafeUnpadded(R"({"projectId":7,"teamName":">>??"})"), true},
        {"remainder of one", QStringLiteral("prod:key|m=abcde"), false},
        {"not JSON", QStringLiteral("prod:key|m=") + base64("not json"), false},
        {"no projectId", QStringLiteral("prod:key|m=") + base64(R"({"teamName":"T"})"), false},
        {"string projectId", QStringLiteral("prod:key|m=") + base64(R"({"projectId":"7"})"), false},
        {"deployment lacking its id", QStringLiteral("prod:key|m=") + base64(R"({"projectId":7,"deployments":[{"name":"d","deploymentType":"dev","projectId":7}]})"), false},
    };
    // Metadata is all or nothing: one deployment without its id discards the whole block, even
    // though projectId is valid. "abcde" fails earlier, because five characters leave a remainder
    // of one, which no base64 length can have.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto parsed = parseDeployKeyAndMeta(c.token);
        EXPECT_EQ(parsed.meta.has_value(), c.hasMeta);
        // The key is split off wherever "|m=" occurs, even if what follows cannot be decoded.
        // Without that separator the whole token is the key, so "prod:abc|def" keeps its bar.
        EXPECT_EQ(parsed.deployKey, c.hasMeta || c.token.contains(QLatin1String("|m=")) ? QStringLiteral("prod:key") : c.token);
    }

    const auto parsed = parseDeployKeyAndMeta(QStringLiteral("prod:key|m=") + base64(full));
    ASSERT_TRUE(parsed.meta);
    EXPECT_EQ(parsed.meta->projectId, 7);
    EXPECT_EQ(parsed.meta->teamName, QStringLiteral("T"));
    EXPECT_EQ(parsed.meta->projectName, QStringLiteral("P/x"));
    ASSERT_TRUE(parsed.meta->deployments);
    EXPECT_EQ(parsed.meta->deployments->at(0).deploymentId, QStringLiteral("happy-cat-1"));

    // Null and missing optional members are both absent; the last "|m=" splits.
    for (const char *json : {R"({"projectId":7,"teamName":null,"deployments":null})", R"({"projectId":7})"}) {
        const auto meta = parseDeployKeyAndMeta(QStringLiteral("a|m=b|m=") + base64(json));
        EXPECT_EQ(meta.deployKey, QStringLiteral("a|m=b"));
        ASSERT_TRUE(meta.meta);
        EXPECT_FALSE(meta.meta->teamName);
        EXPECT_FALSE(meta.meta->deployments);
    }
}

TEST(ConvexToken, EncodedTokenRoundTripsAndOmitsAbsentMembers)
{
    // The id is 2^53 + 1, which a double cannot hold: a detour through one would give
    // 9007199254740992 and break the equality below. The deployments are listed as b, a, so
    // sorting them would break it too.
    const EmbeddedMeta meta{.projectId = 9007199254740993,
                            .teamName = QStringLiteral("Team"),
                            .projectName = std::nullopt,
                            .deployments = std::vector<EmbeddedDeployment>{
                                {QStringLiteral("b"), QStringLiteral("prod"), 9007199254740993, QStringLiteral("fast-owl-2")},
                                {QStringLiteral("a"), QStringLiteral("dev"), 9007199254740993, QStringLiteral("slow-cat-1")}}};
    const QString token = encodeEmbeddedToken(QStringLiteral("prod:k|x"), meta);
    // A '#' in the token would make connectionTokenPart cut it short once it stands in a
    // connection string.
    EXPECT_FALSE(token.contains(u'#'));
    const auto parsed = parseDeployKeyAndMeta(token);
    EXPECT_EQ(parsed.deployKey, QStringLiteral("prod:k|x"));
    EXPECT_EQ(parsed.meta, meta);

    // An empty deployment list is left out just like an absent one. The text before the base64 is
    // "k|m=", four characters, hence mid(4).
    const QString bare = encodeEmbeddedToken(QStringLiteral("k"), {.projectId = 3, .deployments = std::vector<EmbeddedDeployment>{}});
    EXPECT_EQ(QByteArray::fromBase64(bare.mid(4).toLatin1()), QByteArray(R"({"projectId":3})"));
}

TEST(ConvexToken, LabelsAndDeploymentUrls)
{
    struct Case {
        const char *type;
        std::optional<QString> preview;
        const char *label;
    } cases[] = {
        {"prod", std::nullopt, "Production"},
        {"Prod", std::nullopt, ""},
        {"dev", std::nullopt, "Development (Cloud)"},
        {"preview", QStringLiteral("pr-12"), "Preview: pr-12"},
        {"preview", QString(), "Preview: Unknown"},
        {"preview", std::nullopt, "Preview: Unknown"},
        {"custom", std::nullopt, ""},
    };
    // Types match by exact case, so "Prod" gets an empty label. A preview identifier that is
    // present but empty reads as "Unknown", the same as an absent one.
    for (const auto &c : cases) {
        const ConvexDeployment deployment{.name = QStringLiteral("n"), .deploymentType = QString::fromUtf8(c.type), .previewIdentifier = c.preview};
        EXPECT_EQ(getDeploymentLabel(deployment, QStringLiteral("ignored")), QString::fromUtf8(c.label)) << c.type;
    }

    const QString suffix = QStringLiteral(".convex.test");
    // The dotted id shows that deploymentId takes all that lies between scheme and suffix, not
    // just the part before the first dot.
    for (const char *id : {"happy-otter-123", "a", "127.0.0.1"}) {
        const QString url = ConvexSettings::deploymentUrl(QString::fromUtf8(id), suffix);
        EXPECT_EQ(url, QStringLiteral("https://") + id + QStringLiteral(".convex.test"));
        EXPECT_EQ(ConvexSettings::deploymentId(url, suffix), QString::fromUtf8(id));
    }
}
