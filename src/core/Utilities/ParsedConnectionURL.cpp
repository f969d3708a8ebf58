/*
 * Translates TLS modes to their texts and back through one table, so the two directions cannot
 * disagree.
 */
#include "Utilities/ParsedConnectionURL.h"

#include <array>
#include <utility>

namespace vorn {

namespace {
// Keep the count equal to the rows: a spare entry would be filled with `disable` and a null text.
constexpr std::array<std::pair<ParsedConnectionURL::SSLMode, const char16_t *>, 6> rawValues{{
    {ParsedConnectionURL::SSLMode::disable, u"disable"},
    {ParsedConnectionURL::SSLMode::allow, u"allow"},
    {ParsedConnectionURL::SSLMode::prefer, u"prefer"},
    {ParsedConnectionURL::SSLMode::require, u"require"},
    {ParsedConnectionURL::SSLMode::verifyCa, u"verify-ca"},
    {ParsedConnectionURL::SSLMode::verifyFull, u"verify-full"},
}};
} // namespace

QString ParsedConnectionURL::rawValue(SSLMode mode)
{
    for (const auto &[candidate, text] : rawValues) {
        if (candidate == mode)
            return QString::fromUtf16(text);
    }
    // Reached only for a value without a row.
    return QString();
}

std::optional<ParsedConnectionURL::SSLMode> ParsedConnectionURL::sslModeFromRawValue(QStringView text)
{
    for (const auto &[mode, raw] : rawValues) {
        // Case counts: "verify-ca" matches, "VERIFY-CA" does not.
        if (text == QStringView(raw))
            return mode;
    }
    return std::nullopt;
}

} // namespace vorn
