#pragma once

#include "Shared/Symbol.h"

#include <QString>

#include <exception>
#include <functional>

class QAction;
class QMenu;
class QWidget;

namespace vorn::SectionActions {

// The pieces both list sections' menus, confirmations and alerts are made of.

// A menu item with its symbol, tinted as menu labels are.
QAction *addItem(QMenu *menu, const QString &title, Symbol symbol, std::function<void()> action);
// Replaces the clipboard's content with the name as plain text.
void copyName(const QString &name);
// The critical "Delete ..." dialog, window-modal: onDelete runs on "Delete"; onClosed runs when
// it closes either way, told whether "Delete" was chosen.
void confirmDelete(QWidget *from, const QString &title, const QString &message, std::function<void()> onDelete,
                   std::function<void(bool deleted)> onClosed);
// An alert titled `title` with the error's description; onClosed runs when it closes.
void presentError(QWidget *from, const QString &title, const std::exception_ptr &error, std::function<void()> onClosed);

} // namespace vorn::SectionActions
