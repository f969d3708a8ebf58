/*
 * Checks that DecimalNumber::plainText() writes a decimal string out digit for digit without an
 * exponent, and yields no value for malformed, non-finite or hugely scaled input.
 */
#include "Database/DecimalNumber.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

TEST(DecimalNumberTest, PlainTextNeverRoundsAndDropsTheExponent)
{
    const std::vector<std::pair<const char *, std::optional<const char *>>> cases{
        {"1.10", "1.10"},
        {"-0", "-0"},
        {"+5", "5"},
        {".5", "0.5"},
        {"5.", "5"},
        {"007.50", "7.50"},
        {"12345678901234567890123456789012.34", "12345678901234567890123456789012.34"},
        {"1.5E+3", "1500"},
        {"1.23e1", "12.3"},
        {"-12e-4", "-0.0012"},
        {"0.0e5", "0"},
        {"", std::nullopt},
        {"-", std::nullopt},
        {".", std::nullopt},
        {"1e", std::nullopt},
        {"1e+", std::nullopt},
        {" 1", std::nullopt},
        {"1.2.3", std::nullopt},
        {"NaN", std::nullopt},
        {"Infinity", std::nullopt},
        {"1e99999", std::nullopt},
    };
    for (const auto &[input, expected] : cases) {
        SCOPED_TRACE(input);
        const auto text = DecimalNumber{QString::fromLatin1(input)}.plainText();
        // Has to stop the test on a mismatch: if text came back where none was expected, the
        // comparison below would dereference an empty optional.
        ASSERT_EQ(text.has_value(), expected.has_value());
        if (text)
            EXPECT_EQ(text->toStdString(), *expected);
    }
    // The smallest Decimal128 exponent still expands in full.
    const auto tiny = DecimalNumber{QStringLiteral("1E-6176")}.plainText();
    ASSERT_TRUE(tiny);
    // Two characters for "0.", then 6175 zeros and the final 1, make 6178.
    EXPECT_EQ(tiny->size(), 6178);
    EXPECT_TRUE(tiny->startsWith(QStringLiteral("0.000")) && tiny->endsWith(u'1'));
}

} // namespace
} // namespace vorn
