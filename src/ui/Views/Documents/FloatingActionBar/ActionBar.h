#pragma once

#include <QString>

#include <optional>

namespace vorn {

// What the floating action bar's row shows: its mode bar, the AI search field or quick open.
// No step enters `create`; it shows as `main`.
enum class ActionBar { main, search, create, commandPalette };

QString rawValue(ActionBar action);
std::optional<ActionBar> actionBarFromRawValue(const QString &text);

// The stage of an AI search request, shown by the bar's query editor pill.
enum class ProcessingStage { idle = 0, writingQuery = 1, fetchingData = 2 };

std::optional<ProcessingStage> processingStageFromRawValue(int value);
// "" for idle, "Writing query", "Fetching data".
QString description(ProcessingStage stage);

} // namespace vorn
