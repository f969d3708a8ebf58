#pragma once

#include <QString>

#include <optional>

namespace vorn {

// Whether a notebook window shows the notebook or its dashboard; window state, never stored.
enum class NotebookViewMode { notebook, dashboard };

inline QString rawValue(NotebookViewMode mode)
{
    return mode == NotebookViewMode::dashboard ? QStringLiteral("dashboard") : QStringLiteral("notebook");
}

inline std::optional<NotebookViewMode> notebookViewModeFromRawValue(const QString &raw)
{
    if (raw == QLatin1String("notebook"))
        return NotebookViewMode::notebook;
    if (raw == QLatin1String("dashboard"))
        return NotebookViewMode::dashboard;
    return std::nullopt;
}

} // namespace vorn
