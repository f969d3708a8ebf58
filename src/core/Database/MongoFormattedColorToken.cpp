/*
 * Turns a colour token into its case name and back. The way back is given the list of all tokens
 * to match against, so a new token belongs in both that list and the switch here.
 */
#include "Database/MongoFormattedColorToken.h"

#include "Utilities/RawValue.h"

namespace vorn {

QString rawValue(MongoFormattedColorToken token)
{
    switch (token) {
    case MongoFormattedColorToken::primary: return QStringLiteral("primary");
    case MongoFormattedColorToken::secondary: return QStringLiteral("secondary");
    case MongoFormattedColorToken::gray: return QStringLiteral("gray");
    case MongoFormattedColorToken::orange: return QStringLiteral("orange");
    case MongoFormattedColorToken::purple: return QStringLiteral("purple");
    case MongoFormattedColorToken::cyan: return QStringLiteral("cyan");
    case MongoFormattedColorToken::green: return QStringLiteral("green");
    case MongoFormattedColorToken::blue: return QStringLiteral("blue");
    case MongoFormattedColorToken::white: return QStringLiteral("white");
    }
    // Each enumerator has returned by now; only a number cast to the enum could get here, which is
    // undefined behaviour.
    Q_UNREACHABLE();
}

std::optional<MongoFormattedColorToken> mongoFormattedColorTokenFromRawValue(QStringView text)
{
    return fromRawValue(allMongoFormattedColorTokens, text);
}

} // namespace vorn
