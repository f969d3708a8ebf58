/*
 * Checks decimal parsing and printing in two ways: fixed tables pin the text, bits and error
 * messages for chosen inputs, and libbson serves as the reference for raw bit patterns and random
 * texts. Small helpers turn an input into its printed form, its error message or its digits and
 * exponent, so a table row stays one line. The last test parses one text from four threads at
 * once.
 */
#include "Database/BSONDecimal128.h"

#include <gtest/gtest.h>

#include <bson/bson.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

namespace vorn {
namespace {

std::string printed(const char *text)
{
    return BSONDecimal128(QString::fromUtf8(text)).toStdString();
}

// An input that parses against expectation yields "parsed as ..." instead of a message, so the
// comparison fails and shows the value. Other exception types pass through and fail the test on
// their own.
std::string failureOf(const QString &text)
{
    try {
        BSONDecimal128 value(text);
        return "parsed as " + value.toStdString();
    } catch (const BSONError::InvalidArgumentError &error) {
        return error.message();
    }
}

// Digits and exponent of a finite value, read back from its bits.
std::pair<std::string, int> digitsAndExponent(const char *text)
{
    const UInt128 bits = BSONDecimal128(QString::fromUtf8(text)).rawValue();
    // Holds for finite values in the ordinary form: 14 exponent bits, stored with 6176 added,
    // above 49 high digit bits. "1.23e3" has the digits 123 and a stored exponent of 6177, which
    // reads back as 1.
    const int exponent = static_cast<int>((bits.high >> 49) & 0x3FFF) - 6176;
    const unsigned __int128 significand =
        (static_cast<unsigned __int128>(bits.high & 0x1FFFFFFFFFFFFULL) << 64) | bits.low;
    std::string digits;
    for (unsigned __int128 rest = significand; rest != 0; rest /= 10)
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(rest % 10)));
    // A zero significand never enters the loop, so its single digit is supplied here.
    return {digits.empty() ? "0" : digits, exponent};
}

TEST(BSONDecimal128Test, PrintsPlainOrScientificAsTheDigitsAndExponentDemand)
{
    // Scientific notation starts when the exponent is above 0 or the leading digit lies below
    // 10^-6: 0.000001 stays plain, 0.0000001 becomes 1E-7. Exponents just out of range are folded
    // in when no digit is lost. The top is 6111, so 1E+6112 becomes 10 with exponent 6111; the
    // bottom is -6176, so 10E-6177 gives up its zero.
    const std::vector<std::pair<const char *, const char *>> cases{
        {"1.23e3", "1.23E+3"}, {"1230", "1230"},   {"1.00", "1.00"},       {".5", "0.5"},
        {"5.", "5"},           {"0.000001", "0.000001"}, {"0.0000001", "1E-7"}, {"1e5", "1E+5"},
        {"-0", "-0"},          {"0E-3", "0.000"}, {"00", "0"},            {"0.0", "0.0"},
        {"+12.5", "12.5"},     {"-1.5E-2", "-0.015"}, {"1E+6112", "1.0E+6112"},
        {"10E-6177", "1E-6176"}, {"0E-6200", "0E-6176"}, {"1e99999999999999999999", "1"},
        {"1234567890123456789012345678901234", "1234567890123456789012345678901234"},
        {"Infinity", "Infinity"}, {"INF", "Infinity"}, {"-inf", "-Infinity"}, {"nan", "NaN"},
        {"NaN", "NaN"},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(printed(text), expected) << text;

    EXPECT_EQ(digitsAndExponent("1.23e3"), std::make_pair(std::string("123"), 1));
    EXPECT_EQ(digitsAndExponent("1E+6112"), std::make_pair(std::string("10"), 6111));
    EXPECT_EQ(digitsAndExponent("10E-6177"), std::make_pair(std::string("1"), -6176));
    EXPECT_EQ(digitsAndExponent("0E-6200"), std::make_pair(std::string("0"), -6176));
    EXPECT_EQ(BSONDecimal128(QStringLiteral("-inf")), BSONDecimal128::negativeInfinity());
    EXPECT_EQ(BSONDecimal128(QStringLiteral("nAn")), BSONDecimal128::NaN());
}

TEST(BSONDecimal128Test, RefusesWhatItWouldHaveToRoundOrCannotRead)
{
    const QString arabicIndicOne = QString(QChar(0x0661));
    // The limit is 34 digits, and a trailing zero counts, so 34 digits followed by ".0" overflow.
    // 1E+6200 would need 89 padding zeros to come down to 6111. 0.0E-6177 underflows, although
    // 0E-6200 in the table above is clamped. A non-ASCII digit gets its own message, naming just
    // that character.
    const std::vector<std::pair<QString, std::string>> cases{
        {"-NaN", "Syntax Error: Invalid Decimal128 string -NaN"},
        {"+NaN", "Syntax Error: Invalid Decimal128 string +NaN"},
        {"1,5", "Syntax Error: Invalid Decimal128 string 1,5"},
        {"1e", "Syntax Error: Invalid Decimal128 string 1e"},
        {"e5", "Syntax Error: Invalid Decimal128 string e5"},
        {"", "Syntax Error: Invalid Decimal128 string "},
        {" 1", "Syntax Error: Invalid Decimal128 string  1"},
        {"12345678901234567890123456789012345", "Overflow Error: 12345678901234567890123456789012345"},
        {"1234567890123456789012345678901234.0", "Overflow Error: 1234567890123456789012345678901234.0"},
        {"1E+6200", "Overflow Error: 1E+6200"},
        {"1E-6177", "Underflow Error: 1E-6177"},
        {"0.0E-6177", "Underflow Error: 0.0E-6177"},
        {arabicIndicOne + "2", (QStringLiteral("Syntax Error: ") + arabicIndicOne + " is not a digit '0'-'9'").toStdString()},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(failureOf(text), expected) << text.toStdString();
}

TEST(BSONDecimal128Test, SecondFormAndNaNPayloadsPrintLikeLibbson)
{
    const std::vector<UInt128> values{
        {0x6000000000000000ULL, 0},            // second form, exponent bits 124-111 zero
        {0x6C10000000000000ULL, 0x1234},       // second form with an exponent
        {0xFC00000000000000ULL, 0},            // NaN with the sign bit
        {0x7E00000000000000ULL, 1},            // signalling NaN with payload
        {0x0001ED09BEAD87C0ULL, 0x378D8E63FFFFFFFFULL}, // 10^34 - 1 at the lowest exponent
        {0x3041ED09BEAD87C0ULL, 0x378D8E6400000000ULL}, // 10^34, above the canonical range
    };
    // The expected text comes from libbson at run time, so these rows hold bit patterns alone and
    // state no text of their own.
    for (const UInt128 &value : values) {
        bson_decimal128_t bits;
        bits.high = value.high;
        bits.low = value.low;
        char expected[BSON_DECIMAL128_STRING];
        bson_decimal128_to_string(&bits, expected);
        EXPECT_EQ(BSONDecimal128(value).toStdString(), expected) << std::hex << value.high;
    }
}

// Random texts of up to 34 significant digits give libbson's bits and libbson's text.
TEST(BSONDecimal128Test, AgreesWithLibbsonOnRandomDecimalTexts)
{
    // The fixed seed repeats the same texts on each run with one standard library; another library
    // may map the numbers to ranges differently.
    std::mt19937_64 random(20261221);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    int compared = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        if (const int sign = pick(0, 2); sign == 1)
            text += '-';
        else if (sign == 2)
            text += '+';
        text.append(static_cast<std::size_t>(pick(0, 1) * pick(0, 3)), '0');
        const int digitCount = pick(1, 34);
        std::string digits;
        // A first digit of 1 to 9 makes digitCount the true number of significant digits.
        for (int i = 0; i < digitCount; ++i)
            digits += static_cast<char>('0' + pick(i == 0 ? 1 : 0, 9));
        if (pick(0, 9) == 0)
            digits = std::string(static_cast<std::size_t>(digitCount), '0');
        if (pick(0, 1) == 1) {
            const int point = pick(0, digitCount - 1);
            digits.insert(static_cast<std::size_t>(point == 0 ? 0 : point), ".");
            if (point == 0 && pick(0, 1) == 1)
                digits.insert(0, "0");
        }
        text += digits;
        const int exponentKind = pick(0, 3);
        if (exponentKind > 0) {
            text += pick(0, 1) ? 'e' : 'E';
            // Even with 34 digits after the point, -6100 gives an exponent of -6134, so these
            // texts stay clear of the limits at -6176 and 6111. The fixed tables cover those
            // edges.
            const int exponent = exponentKind == 1 ? pick(-20, 20) : pick(-6100, 6080);
            text += std::to_string(exponent);
        }

        bson_decimal128_t expected;
        // Without a reference value there is nothing to compare, so a text that libbson refuses is
        // skipped and not counted.
        if (!bson_decimal128_from_string(text.c_str(), &expected))
            continue;
        ++compared;
        const BSONDecimal128 value(QString::fromStdString(text));
        ASSERT_EQ(value.rawValue(), (UInt128{expected.high, expected.low})) << text;
        char expectedText[BSON_DECIMAL128_STRING];
        bson_decimal128_to_string(&expected, expectedText);
        ASSERT_EQ(value.toStdString(), expectedText) << text;
        ASSERT_EQ(value.description(), QString::fromLatin1(expectedText));
        ASSERT_EQ(BSONDecimal128(value.toBSON()), value);
    }
    // Guards against a loop that passes because it skipped nearly everything.
    EXPECT_GT(compared, 15000);
}

TEST(BSONDecimal128Test, ParsesFromSeveralThreadsAtOnce)
{
    std::vector<std::thread> threads;
    // Threads just count mismatches; the assertion waits until they have been joined. The expected
    // text follows from 12345 with exponent 7 - 3 = 4, whose leading digit stands at 10^8.
    std::atomic<int> mismatches = 0;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i)
                if (BSONDecimal128(QStringLiteral("-12.345E+7")).toStdString() != "-1.2345E+8")
                    ++mismatches;
        });
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, 0);
}

} // namespace
} // namespace vorn
