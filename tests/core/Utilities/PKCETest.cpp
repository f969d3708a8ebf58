#include "Utilities/PKCE.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace vorn;

namespace {

TEST(PKCETest, ChallengeMatchesTheRFCExample)
{
    // RFC 7636, appendix B.
    EXPECT_EQ(PKCE::codeChallenge(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")).toStdString(),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(PKCETest, VerifiersAreLongFreshAndDrawnFromTheWholeAlphabet)
{
    QSet<QChar> seen;
    QSet<QString> verifiers;
    for (int i = 0; i < 200; ++i) {
        const PKCE::Pair pair = PKCE::generate();
        ASSERT_EQ(pair.verifier.size(), 128);
        for (QChar c : pair.verifier) {
            ASSERT_TRUE(PKCE::verifierAlphabet.contains(c)) << QString(c).toStdString();
            seen.insert(c);
        }
        ASSERT_EQ(pair.challenge.size(), 43);
        ASSERT_FALSE(pair.challenge.contains(u'+') || pair.challenge.contains(u'/') || pair.challenge.contains(u'='));
        EXPECT_EQ(pair.challenge, PKCE::codeChallenge(pair.verifier));
        verifiers.insert(pair.verifier);
    }
    EXPECT_EQ(verifiers.size(), 200);
    // 25,600 draws leave no character of 66 unused unless the choice is skewed.
    EXPECT_EQ(seen.size(), PKCE::verifierAlphabet.size());
}

} // namespace
