#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace vorn {

// What a notebook block is. The single-value kind is stored as "metric". Stored and coded by its raw value.
enum class NotebookBlockKind { chart, text, singleValue, query };

// Declaration order.
inline constexpr std::array<NotebookBlockKind, 4> allNotebookBlockKinds{
    NotebookBlockKind::chart, NotebookBlockKind::text, NotebookBlockKind::singleValue, NotebookBlockKind::query};
inline constexpr const auto &allCasesOf(NotebookBlockKind) { return allNotebookBlockKinds; }

QString rawValue(NotebookBlockKind value);
// Exact, case-sensitive match of a whole raw value.
std::optional<NotebookBlockKind> notebookBlockKindFromRawValue(QStringView text);
QString displayName(NotebookBlockKind kind);

} // namespace vorn
