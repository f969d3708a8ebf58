/*
 * Resolves a formatted value's colour token to a concrete colour for the light or dark appearance,
 * and copies a payload into the form the tree draws, leaving its token unresolved.
 */
#include "Views/Documents/TabContent/DocumentView/DocumentRow/FormattedPrimitive.h"

#include "Shared/Palette.h"

namespace vorn {

QColor color(MongoFormattedColorToken token, bool dark)
{
    switch (token) {
    case MongoFormattedColorToken::primary: return Palette::color(NamedColor::label, dark);
    case MongoFormattedColorToken::secondary: return Palette::color(NamedColor::secondaryLabel, dark);
    case MongoFormattedColorToken::gray: return Palette::color(NamedColor::systemGray, dark);
    case MongoFormattedColorToken::orange: return Palette::color(NamedColor::systemOrange, dark);
    case MongoFormattedColorToken::purple: return Palette::color(NamedColor::systemPurple, dark);
    case MongoFormattedColorToken::cyan: return Palette::color(NamedColor::systemCyan, dark);
    case MongoFormattedColorToken::green: return Palette::color(NamedColor::systemGreen, dark);
    case MongoFormattedColorToken::blue: return Palette::color(NamedColor::systemBlue, dark);
    // White on the light card cannot be read: the label's colour there.
    case MongoFormattedColorToken::white: return dark ? QColor(Qt::white) : Palette::color(NamedColor::label, dark);
    }
    // Reached only by a token value outside the listed enumerators. The switch has no default, so
    // a compiler that checks enum switches can warn when a new token lacks a case.
    return Palette::color(NamedColor::label, dark);
}

FormattedPrimitive FormattedPrimitive::of(const MongoFormattedPrimitivePayload &payload)
{
    return {.value = payload.value, .colorToken = payload.colorToken, .isExpandable = payload.isExpandable, .type = payload.type};
}

} // namespace vorn
