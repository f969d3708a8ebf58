/*
 * Pins down the text abbreviatedString gives for a number and a locale name: which suffix is
 * chosen, how many decimals remain and how digits are grouped.
 */
#include "Views/Notebook/Shared/FormattedValue.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vorn;

TEST(AbbreviatedString, EachRuleAndItsRoundingInEnglish)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    // From a million up the value is shown in M with one decimal, from 10,000 in K with none, from
    // 1,000 in K with one. Below that, and for all negatives, it is written out, with two decimals
    // unless whole. Ties go to the even digit: 12.5 gives 12K, 13.5 gives 14K. The suffix is
    // chosen before rounding, so 999,999 becomes 1,000K.
    const struct {
        double value;
        const char16_t *text;
    } cases[] = {
        {1'000'000, u"1.0M"},       {1'250'000, u"1.2M"},   {1'350'000, u"1.4M"}, {1e9, u"1,000.0M"}, {inf, u"∞M"},
        {999'999, u"1,000K"},       {12'345, u"12K"},       {12'500, u"12K"},     {13'500, u"14K"},   {9'999, u"10.0K"},
        {1'234, u"1.2K"},           {1'000, u"1.0K"},       {999, u"999"},        {0, u"0"},          {-3, u"-3"},
        {-1'500'000, u"-1,500,000"}, {-2.5, u"-2.50"},      {0.5, u"0.50"},       {999.5, u"999.50"}, {0.125, u"0.12"},
        {-1e19, u"-10,000,000,000,000,000,000"},            {-inf, u"-∞"},        {-9'223'372'036'854'775'808.0, u"-9,223,372,036,854,775,808"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(abbreviatedString(c.value, "en_US"), QString::fromUtf16(c.text)) << c.value;
    EXPECT_EQ(abbreviatedString(std::numeric_limits<double>::quiet_NaN(), "en_US"), QStringLiteral("NaN"));
}

// Numbers of a hundred digits and more come out whole, never clipped to their suffix or empty.
TEST(AbbreviatedString, HugeNumbersInFull)
{
    // "1" and `zeros` zeros, grouped in threes.
    const auto grouped = [](int zeros) {
        QString digits = QStringLiteral("1") + QString(zeros, u'0');
        // Working from the right keeps the positions still to come valid; stopping above 0 avoids
        // a leading comma, so 100 stays 100.
        for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
            digits.insert(at, u',');
        return digits;
    };
    // The M suffix takes six zeros away: 1e101 leaves 95. Negatives keep them all.
    const struct {
        double value;
        QString text;
    } cases[] = {
        {1e101, grouped(95) + QStringLiteral(".0M")},
        {1e200, grouped(194) + QStringLiteral(".0M")},
        {-1e96, u'-' + grouped(96)},
        {-1e300, u'-' + grouped(300)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(abbreviatedString(c.value, "en_US"), c.text) << c.value;
}

TEST(AbbreviatedString, SeparatorsFollowTheLocale)
{
    EXPECT_EQ(abbreviatedString(1'234.5, "de_DE"), QStringLiteral("1,2K"));
    EXPECT_EQ(abbreviatedString(12.5, "de_DE"), QStringLiteral("12,50"));
    // Shows both German separators at once: a point between groups and a comma before the decimal.
    EXPECT_EQ(abbreviatedString(1e9, "de_DE"), QStringLiteral("1.000,0M"));
    EXPECT_EQ(abbreviatedString(-1'500'000, "de_DE"), QStringLiteral("-1.500.000"));
}
