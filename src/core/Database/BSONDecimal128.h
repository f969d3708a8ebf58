#pragma once

#include "Database/BSONError.h"

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <bson/bson.h>

#include <cstdint>
#include <utility>

namespace vorn {

struct UInt128 {
    std::uint64_t high = 0;
    std::uint64_t low = 0;

    // Long division over four 32-bit limbs, most significant first.
    std::pair<UInt128, std::uint32_t> divideBy1Billion() const noexcept;

    bool operator==(const UInt128 &) const = default;
};

// Decimal text to and from IEEE 754-2008 decimal128 in its binary integer encoding, the BSON
// decimal type. Parsing is exact: text that needs rounding is refused, never rounded.
class BSONDecimal128 {
public:
    // Throws BSONError::InvalidArgumentError with a "Syntax Error: ", "Overflow Error: " or
    // "Underflow Error: " message.
    explicit BSONDecimal128(QStringView text);
    explicit constexpr BSONDecimal128(UInt128 value) noexcept : value_(value) {}
    explicit constexpr BSONDecimal128(const bson_decimal128_t &value) noexcept
        : value_{value.high, value.low}
    {
    }

    static constexpr BSONDecimal128 NaN() noexcept { return BSONDecimal128(UInt128{0x7C00000000000000ULL, 0}); }
    static constexpr BSONDecimal128 infinity() noexcept { return BSONDecimal128(UInt128{0x7800000000000000ULL, 0}); }
    static constexpr BSONDecimal128 negativeInfinity() noexcept
    {
        return BSONDecimal128(UInt128{0xF800000000000000ULL, 0});
    }

    constexpr UInt128 rawValue() const noexcept { return value_; }
    // libbson already keeps both words in host order: no byte reversal here.
    bson_decimal128_t toBSON() const noexcept
    {
        bson_decimal128_t result;
        result.high = value_.high;
        result.low = value_.low;
        return result;
    }

    // "1.23E+3", "0.000001", "-0", "Infinity", "NaN". Never fails.
    QString description() const;
    // The same text, as UTF-8 for writers that build byte strings.
    std::string toStdString() const;

    bool operator==(const BSONDecimal128 &) const = default;

private:
    UInt128 value_;
};

inline size_t qHash(const BSONDecimal128 &value, size_t seed = 0) noexcept
{
    return qHashMulti(seed, value.rawValue().high, value.rawValue().low);
}

} // namespace vorn
