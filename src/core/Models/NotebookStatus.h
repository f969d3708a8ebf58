#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace vorn {

// The workflow state of a notebook; the raw value is also its label. Stored and coded by its raw value.
enum class NotebookStatus { exploratory, inProgress, approved, endorsed };

// Declaration order.
inline constexpr std::array<NotebookStatus, 4> allNotebookStatuss{
    NotebookStatus::exploratory, NotebookStatus::inProgress, NotebookStatus::approved, NotebookStatus::endorsed};
inline constexpr const auto &allCasesOf(NotebookStatus) { return allNotebookStatuss; }

QString rawValue(NotebookStatus value);
// Exact, case-sensitive match of a whole raw value.
std::optional<NotebookStatus> notebookStatusFromRawValue(QStringView text);
struct StatusColor {
    double red;
    double green;
    double blue;
};
// The status colour's components (alpha 1); views make the colour from them.
StatusColor statusColor(NotebookStatus status);

} // namespace vorn
