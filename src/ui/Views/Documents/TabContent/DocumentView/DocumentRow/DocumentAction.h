#pragma once

#include <QString>

#include <array>

namespace vorn {

// The pending action of a document card: marked for deletion, or being edited.
enum class DocumentAction { delete_, update };

inline constexpr std::array<DocumentAction, 2> allDocumentActions{DocumentAction::delete_, DocumentAction::update};

// "delete" or "update".
inline QString rawValue(DocumentAction action)
{
    return action == DocumentAction::delete_ ? QStringLiteral("delete") : QStringLiteral("update");
}

} // namespace vorn
