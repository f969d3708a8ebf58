/*
 * Converts decimal text to the 128-bit BSON decimal layout and back. The constructor splits the
 * text with a regular expression, gathers its significant digits and an exponent, brings that
 * exponent into range by adding or dropping trailing zeros, and packs the result into value_. It
 * never rounds: digits that do not fit raise an error through fail. toStdString unpacks the same
 * fields, gets the digits by repeated division by one billion, and picks plain or scientific
 * notation.
 */
#include "Database/BSONDecimal128.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

namespace vorn {

namespace {

// These limits apply to the exponent of the last digit, with the significand taken as an integer.
// Adding the bias maps them to 0 through 12287, which fits the 14-bit field.
constexpr int exponentMax = 6111;
constexpr int exponentMin = -6176;
constexpr int exponentBias = 6176;
constexpr std::size_t maxDigits = 34;
constexpr std::uint64_t signBit = 0x8000000000000000ULL;

// Case-insensitive; `\d` also admits other scripts' decimal digits, which the digit walk then
// refuses with a message that names the character.
const QRegularExpression &decimal128Regex()
{
    // The constructor relies on the group numbers: 1 sign, 2 digits with an optional point, 3
    // exponent sign, 4 exponent digits, 5 infinity, and 6 the NaN added below. "1.", ".5" and
    // "1.5e-3" match; "." and "-NaN" do not.
    static const QString numericValueRegex = QStringLiteral(
        R"(([+-])?(?:((?:\d+)\.(?:\d+)?|\.?(?:\d+))(?:(?:e)([+-])?((?:\d+)))?|(infinity|inf)))");
    // QRegularExpression is only reentrant; one compiled copy per thread avoids sharing it.
    thread_local const QRegularExpression expression(
        QLatin1Char('^') + numericValueRegex + QStringLiteral("$|^(NaN)$"),
        QRegularExpression::CaseInsensitiveOption |
            QRegularExpression::UseUnicodePropertiesOption);
    return expression;
}

std::uint64_t decimalDigitsToUInt64(const std::uint8_t *digits, std::size_t count)
{
    // Holds for up to 19 digits before 64 bits could overflow; the constructor passes at most 17.
    // A count of zero gives 0.
    std::uint64_t result = 0;
    for (std::size_t i = 0; i < count; ++i)
        result = result * 10 + digits[i];
    return result;
}

// Bits [from, to] of `word`, counted from the most significant bit (0) down, left in place.
constexpr std::uint64_t getBitsUnshifted(std::uint64_t word, int from, int to)
{
    // Bits 1 to 5 give a width of 5 and the mask 0x7C00000000000000. The full width is handled
    // apart because shifting a 64-bit value by 64 is undefined.
    const int width = to - from + 1;
    const std::uint64_t mask = width >= 64 ? ~0ULL : ((1ULL << width) - 1) << (63 - to);
    return word & mask;
}

// A decimal integer of ASCII digits that fits a signed 64-bit number, or 0.
qint64 exponentValue(QStringView digits)
{
    qint64 value = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return 0;
        const int digit = c.unicode() - u'0';
        // Checked before multiplying, so the signed value cannot overflow. Empty input skips the
        // loop and gives 0, the right exponent for text that has none.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return 0;
        value = value * 10 + digit;
    }
    return value;
}

[[noreturn]] void fail(const QString &message)
{
    throw BSONError::InvalidArgumentError(message.toStdString());
}

} // namespace

std::pair<UInt128, std::uint32_t> UInt128::divideBy1Billion() const noexcept
{
    constexpr std::uint64_t divisor = 1000000000;
    const std::uint32_t limbs[4] = {static_cast<std::uint32_t>(high >> 32),
                                    static_cast<std::uint32_t>(high),
                                    static_cast<std::uint32_t>(low >> 32),
                                    static_cast<std::uint32_t>(low)};
    std::uint32_t quotient[4];
    std::uint64_t remainder = 0;
    // Long division in base 2^32, highest limb first. The remainder stays below one billion, so
    // remainder and next limb together fit in 64 bits and each partial quotient fits in 32.
    for (int i = 0; i < 4; ++i) {
        const std::uint64_t current = (remainder << 32) | limbs[i];
        quotient[i] = static_cast<std::uint32_t>(current / divisor);
        remainder = current % divisor;
    }
    return {UInt128{(std::uint64_t(quotient[0]) << 32) | quotient[1],
                    (std::uint64_t(quotient[2]) << 32) | quotient[3]},
            static_cast<std::uint32_t>(remainder)};
}

BSONDecimal128::BSONDecimal128(QStringView text)
{
    const QRegularExpressionMatch match = decimal128Regex().match(text);
    if (!match.hasMatch())
        fail(QStringLiteral("Syntax Error: Invalid Decimal128 string ") + text.toString());

    const bool isNegative = match.capturedView(1) == u"-";
    if (match.hasCaptured(6)) {
        value_ = NaN().value_;
        return;
    }
    if (match.hasCaptured(5)) {
        value_ = (isNegative ? negativeInfinity() : infinity()).value_;
        return;
    }
    const int exponentSign = match.capturedView(3) == u"-" ? -1 : 1;
    if (!match.hasCaptured(2))
        fail(QStringLiteral("Syntax Error: ") + text.toString() +
             QStringLiteral(" Missing digits in front of the exponent"));

    const QStringView digitsText = match.capturedView(2);
    std::vector<std::uint8_t> digits;
    digits.reserve(static_cast<std::size_t>(digitsText.size()));
    if (digitsText == u"0") {
        digits.push_back(0);
    } else {
        bool seenNonZero = false;
        // Walks whole code points instead of UTF-16 units, so a refused digit outside the basic
        // plane appears complete in the message.
        for (char32_t c : digitsText.toUcs4()) {
            if (c == U'.')
                continue;
            if (c < U'0' || c > U'9')
                fail(QStringLiteral("Syntax Error: ") + QString::fromUcs4(&c, 1) +
                     QStringLiteral(" is not a digit '0'-'9'"));
            // Leading zeros must not count towards the 34 digits. Text such as 0.00 leaves the
            // vector empty, which packs as significand 0 with exponent -2.
            if (c == U'0' && !seenNonZero)
                continue;
            seenNonZero = true;
            digits.push_back(static_cast<std::uint8_t>(c - U'0'));
        }
    }

    qint64 exponent = exponentValue(match.capturedView(4)) * exponentSign;
    // Each digit after the point lowers the exponent by one: 12.34e5 has the digits 1234 and
    // exponent 5 - 2 = 3.
    if (const auto point = digitsText.indexOf(u'.'); point >= 0)
        exponent -= digitsText.size() - point - 1;

    // Trades exponent for trailing zeros without changing the value: 1e6113 becomes 100 with
    // exponent 6111. The size check also ends the loop early for huge exponents.
    while (exponent > exponentMax) {
        if (digits.size() > maxDigits)
            fail(QStringLiteral("Overflow Error: ") + text.toString());
        digits.push_back(0);
        --exponent;
    }
    // The reverse trade: 100e-6178 becomes 1 with exponent -6176. Only zeros may be dropped, since
    // removing another digit would change the value.
    while (exponent < exponentMin) {
        if (digits.size() == 1 && digits.front() == 0) {
            exponent = exponentMin;
            break;
        }
        if (digits.empty() || digits.back() != 0)
            fail(QStringLiteral("Underflow Error: ") + text.toString());
        digits.pop_back();
        ++exponent;
    }
    if (digits.size() > maxDigits)
        fail(QStringLiteral("Overflow Error: ") + text.toString());

    // At most 34 digits split into two groups of up to 17, each of which fits in 64 bits; the
    // multiplier 10^17 moves the upper group into place. The result is below 2^113, so its high
    // word uses only 49 bits.
    const std::size_t lowCount = std::min<std::size_t>(digits.size(), 17);
    const std::size_t highCount = digits.size() - lowCount;
    const unsigned __int128 significand =
        static_cast<unsigned __int128>(decimalDigitsToUInt64(digits.data(), highCount)) *
            100000000000000000ULL +
        decimalDigitsToUInt64(digits.data() + highCount, lowCount);

    // The exponent sits directly above those 49 bits and the sign in the top bit. 1.5 has
    // significand 15 and exponent -1, stored as 6175. As the stored exponent is at most 12287, its
    // top two bits are never both set, the pattern toStdString treats as special.
    value_.high = static_cast<std::uint64_t>(significand >> 64) |
                  (static_cast<std::uint64_t>((exponent + exponentBias) & 0x3FFF) << 49) |
                  (isNegative ? signBit : 0);
    value_.low = static_cast<std::uint64_t>(significand);
}

std::string BSONDecimal128::toStdString() const
{
    const std::uint64_t high = value_.high;
    const bool isNegative = (high & signBit) != 0;
    int biasedExponent;
    UInt128 significand;
    if (getBitsUnshifted(high, 1, 2) == getBitsUnshifted(~0ULL, 1, 2)) {
        // The five bits below the sign tell the special values apart: 11110 is infinity and 11111
        // is NaN, whose sign is ignored.
        const std::uint64_t combination = getBitsUnshifted(high, 1, 5);
        if (combination == getBitsUnshifted(0x7800000000000000ULL, 1, 5))
            return isNegative ? "-Infinity" : "Infinity";
        if (combination == getBitsUnshifted(0x7C00000000000000ULL, 1, 5))
            return "NaN";
        // Second form: the significand exceeds the canonical range and reads as zero.
        biasedExponent = static_cast<int>((high >> 47) & 0x3FFF);
    } else {
        biasedExponent = static_cast<int>((high >> 49) & 0x3FFF);
        significand = UInt128{high & 0x1FFFFFFFFFFFFULL, value_.low};
    }

    std::string digits;
    if ((significand.high == 0 && significand.low == 0) || (significand.high >> 32) >= (1U << 17)) {
        digits = "0";
    } else {
        // Four groups of nine digits, filled from the right because each division yields the
        // lowest nine. 1234567890123 puts 567890123 in the last group and 000001234 in the one
        // before.
        char buffer[36];
        for (int chunk = 3; chunk >= 0; --chunk) {
            auto [quotient, remainder] = significand.divideBy1Billion();
            significand = quotient;
            for (int i = 8; i >= 0; --i) {
                buffer[chunk * 9 + i] = static_cast<char>('0' + remainder % 10);
                remainder /= 10;
            }
        }
        std::size_t first = 0;
        // Stopping at 35 always leaves one digit.
        while (first < 35 && buffer[first] == '0')
            ++first;
        digits.assign(buffer + first, buffer + 36);
    }

    const int exponent = biasedExponent - exponentBias;
    const int count = static_cast<int>(digits.size());
    // The power of ten of the first digit, as scientific notation needs it.
    const int adjusted = count - 1 + exponent;
    std::string text = isNegative ? "-" : "";
    // A positive exponent is never written out as zeros: 1E+3 printed as 1000 would read back with
    // a different significand and exponent. Small values stay plain down to 0.000001, and the next
    // power gives 1E-7.
    if (exponent <= 0 && adjusted >= -6) {
        if (exponent == 0) {
            text += digits;
        } else if (const int p = count + exponent; p <= 0) {
            text += "0.";
            text.append(static_cast<std::size_t>(-p), '0');
            text += digits;
        } else {
            // p is the number of digits before the point: 12345 with exponent -2 has p = 3 and
            // gives 123.45. With exponent -7, p is -2 and the branch above gives 0.0012345.
            text.append(digits, 0, static_cast<std::size_t>(p));
            text += '.';
            text.append(digits, static_cast<std::size_t>(p));
        }
    } else {
        // 12345 with exponent 3 becomes 1.2345E+7; a single digit gets no point.
        text += digits.front();
        if (count > 1) {
            text += '.';
            text.append(digits, 1);
        }
        char exponentText[16];
        std::snprintf(exponentText, sizeof exponentText, "E%+d", adjusted);
        text += exponentText;
    }
    return text;
}

QString BSONDecimal128::description() const
{
    // Latin-1 is enough, since the text holds only ASCII digits, letters, signs and a point.
    return QString::fromLatin1(toStdString());
}

} // namespace vorn
