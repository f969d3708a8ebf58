/*
 * Maps the colour tag of a connection to three forms: the text it is stored by, the English label
 * shown for it, and its RGB number. The mappings are plain switches that share no state, so a new
 * colour needs a case in each of them as well as an entry in the header's array. Reading goes the
 * other way, by searching that array for the stored text.
 */
#include "Models/ConnectionColor.h"

#include "Utilities/RawValue.h"

namespace vorn {

// Spells each colour exactly as its enumerator. Saved records hold these texts, so changing one
// would leave records written earlier with a text that no longer matches any colour.
QString rawValue(ConnectionColor value)
{
    switch (value) {
    case ConnectionColor::magenta:
        return QStringLiteral("magenta");
    case ConnectionColor::turquoise:
        return QStringLiteral("turquoise");
    case ConnectionColor::darkGray:
        return QStringLiteral("darkGray");
    case ConnectionColor::blue:
        return QStringLiteral("blue");
    case ConnectionColor::mint:
        return QStringLiteral("mint");
    case ConnectionColor::lightBlue:
        return QStringLiteral("lightBlue");
    case ConnectionColor::lime:
        return QStringLiteral("lime");
    case ConnectionColor::emerald:
        return QStringLiteral("emerald");
    case ConnectionColor::indigo:
        return QStringLiteral("indigo");
    case ConnectionColor::mauve:
        return QStringLiteral("mauve");
    case ConnectionColor::purple:
        return QStringLiteral("purple");
    case ConnectionColor::pink:
        return QStringLiteral("pink");
    case ConnectionColor::red:
        return QStringLiteral("red");
    case ConnectionColor::coral:
        return QStringLiteral("coral");
    case ConnectionColor::salmon:
        return QStringLiteral("salmon");
    case ConnectionColor::orange:
        return QStringLiteral("orange");
    case ConnectionColor::yellow:
        return QStringLiteral("yellow");
    case ConnectionColor::teal:
        return QStringLiteral("teal");
    }
    // Reached when the value is none of the enumerators, such as a number cast to the type; the
    // result is then a null QString. As the switch has no default label, compiler warnings can
    // point out a colour without a case.
    return {};
}

std::optional<ConnectionColor> connectionColorFromRawValue(QStringView text)
{
    // The candidates come from `allConnectionColors`, so a colour absent from that array could be
    // written but not read back.
    return fromRawValue(allConnectionColors, text);
}

// Labels for people, which may differ from the raw value: `darkGray` is stored as "darkGray" but
// labelled "Dark Gray". A label therefore can't be turned back into a colour with
// `connectionColorFromRawValue`.
QString displayName(ConnectionColor value)
{
    switch (value) {
    case ConnectionColor::magenta:
        return QStringLiteral("Magenta");
    case ConnectionColor::turquoise:
        return QStringLiteral("Turquoise");
    case ConnectionColor::darkGray:
        return QStringLiteral("Dark Gray");
    case ConnectionColor::blue:
        return QStringLiteral("Blue");
    case ConnectionColor::mint:
        return QStringLiteral("Mint");
    case ConnectionColor::lightBlue:
        return QStringLiteral("Light Blue");
    case ConnectionColor::lime:
        return QStringLiteral("Lime");
    case ConnectionColor::emerald:
        return QStringLiteral("Emerald");
    case ConnectionColor::indigo:
        return QStringLiteral("Indigo");
    case ConnectionColor::mauve:
        return QStringLiteral("Mauve");
    case ConnectionColor::purple:
        return QStringLiteral("Purple");
    case ConnectionColor::pink:
        return QStringLiteral("Pink");
    case ConnectionColor::red:
        return QStringLiteral("Red");
    case ConnectionColor::coral:
        return QStringLiteral("Coral");
    case ConnectionColor::salmon:
        return QStringLiteral("Salmon");
    case ConnectionColor::orange:
        return QStringLiteral("Orange");
    case ConnectionColor::yellow:
        return QStringLiteral("Yellow");
    case ConnectionColor::teal:
        return QStringLiteral("Teal");
    }
    return {};
}

// Two hex digits per channel, with the top byte left zero: red's 0xFF3B30 is red 255, green 59,
// blue 48. Code that expects an alpha byte has to add it.
quint32 color(ConnectionColor value)
{
    switch (value) {
    case ConnectionColor::magenta:
        return 0xEC4899;
    case ConnectionColor::turquoise:
        return 0x2DD4BF;
    case ConnectionColor::darkGray:
        return 0x505050;
    case ConnectionColor::blue:
        return 0x007AFF;
    case ConnectionColor::mint:
        return 0x22C55E;
    case ConnectionColor::lightBlue:
        return 0x38BDF8;
    case ConnectionColor::lime:
        return 0x32CD32;
    case ConnectionColor::emerald:
        return 0x47BA7F;
    case ConnectionColor::indigo:
        return 0x4B0082;
    case ConnectionColor::mauve:
        return 0xE0B0FF;
    case ConnectionColor::purple:
        return 0x9932CC;
    case ConnectionColor::pink:
        return 0xFF69B4;
    case ConnectionColor::red:
        return 0xFF3B30;
    case ConnectionColor::coral:
        return 0xFF4500;
    case ConnectionColor::salmon:
        return 0xFFA07A;
    case ConnectionColor::orange:
        return 0xFF9500;
    case ConnectionColor::yellow:
        return 0xFFCC00;
    case ConnectionColor::teal:
        return 0x008080;
    }
    // An unknown value comes out as black, which no listed colour uses.
    return 0;
}

} // namespace vorn
