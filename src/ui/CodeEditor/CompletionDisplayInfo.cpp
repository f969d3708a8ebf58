/*
 * Maps each kind of completion item to its badge's letter and fill. Both switches name every kind
 * and have no default, so a new kind needs a case in each.
 */
#include "CodeEditor/CompletionDisplayInfo.h"

#include "Shared/Palette.h"

namespace vorn {

QString CompletionDisplayInfo::badgeLetter(Kind kind)
{
    switch (kind) {
    case Kind::keyword: return QStringLiteral("K");
    case Kind::function: return QStringLiteral("F");
    case Kind::table: return QStringLiteral("T");
    case Kind::column: return QStringLiteral("C");
    case Kind::info: return QStringLiteral("i");
    }
    // Reached only by a value outside the enum, which gets an empty letter.
    return {};
}

QColor CompletionDisplayInfo::badgeTint(Kind kind, bool dark)
{
    switch (kind) {
    case Kind::keyword: return QColor::fromRgbF(0.40f, 0.58f, 0.95f);
    case Kind::function: return QColor::fromRgbF(0.72f, 0.46f, 0.91f);
    case Kind::table: return QColor::fromRgbF(0.27f, 0.70f, 0.54f);
    case Kind::column: return Palette::color(NamedColor::secondaryLabel, dark);
    case Kind::info: return Palette::color(NamedColor::tertiaryLabel, dark);
    }
    // A default QColor is invalid, not black.
    return {};
}

} // namespace vorn
