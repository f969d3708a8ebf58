#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace vorn {

// The colour a document formatter draws a value's text in. The views map each token to their
// palette's colour of the same name; primary and secondary follow the appearance.
enum class MongoFormattedColorToken {
    primary,
    secondary,
    gray,
    orange,
    purple,
    cyan,
    green,
    blue,
    white,
};

inline constexpr std::array<MongoFormattedColorToken, 9> allMongoFormattedColorTokens{
    MongoFormattedColorToken::primary, MongoFormattedColorToken::secondary,
    MongoFormattedColorToken::gray,    MongoFormattedColorToken::orange,
    MongoFormattedColorToken::purple,  MongoFormattedColorToken::cyan,
    MongoFormattedColorToken::green,   MongoFormattedColorToken::blue,
    MongoFormattedColorToken::white};

// The case name.
QString rawValue(MongoFormattedColorToken token);
std::optional<MongoFormattedColorToken> mongoFormattedColorTokenFromRawValue(QStringView text);

inline size_t qHash(MongoFormattedColorToken value, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(value), seed);
}

} // namespace vorn
