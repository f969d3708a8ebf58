/*
 * Converts the bar's two enums to and from raw strings, integers and display text; input that
 * matches no enumerator gives nullopt instead of a default.
 */
#include "Views/Documents/FloatingActionBar/ActionBar.h"

namespace vorn {

QString rawValue(ActionBar action)
{
    switch (action) {
    case ActionBar::main: return QStringLiteral("main");
    case ActionBar::search: return QStringLiteral("search");
    case ActionBar::create: return QStringLiteral("create");
    case ActionBar::commandPalette: return QStringLiteral("commandPalette");
    }
    return {};
}

// Compares against rawValue(), so the spellings are kept in one place. The match is
// case-sensitive: "Main" gives nullopt. A new enumerator must be added to this list to be found.
std::optional<ActionBar> actionBarFromRawValue(const QString &text)
{
    for (ActionBar action : {ActionBar::main, ActionBar::search, ActionBar::create, ActionBar::commandPalette})
        if (rawValue(action) == text)
            return action;
    return std::nullopt;
}

std::optional<ProcessingStage> processingStageFromRawValue(int value)
{
    // The bounds follow the enumerators 0 to 2, so 3 is refused before the cast.
    if (value < 0 || value > 2)
        return std::nullopt;
    return static_cast<ProcessingStage>(value);
}

QString description(ProcessingStage stage)
{
    switch (stage) {
    case ProcessingStage::idle: return {};
    case ProcessingStage::writingQuery: return QStringLiteral("Writing query");
    case ProcessingStage::fetchingData: return QStringLiteral("Fetching data");
    }
    return {};
}

} // namespace vorn
