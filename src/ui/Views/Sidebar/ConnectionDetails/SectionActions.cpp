/*
 * Builds the menu items, clipboard copy, delete dialog and error alert that ListSection and its
 * subclasses use. The helpers keep no state: what the user chooses goes back through the callbacks
 * passed in, which ListSection uses to update its own flags.
 */
#include "Views/Sidebar/ConnectionDetails/SectionActions.h"

#include "Services/ErrorDescription.h"
#include "Shared/Alert.h"
#include "Shared/Palette.h"
#include "Views/Home/WorkspaceActions.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMessageBox>

#include <memory>

namespace vorn::SectionActions {

QAction *addItem(QMenu *menu, const QString &title, Symbol symbol, std::function<void()> action)
{
    // The icon is tinted with the label color read now, when the item is made.
    QAction *item = menu->addAction(symbol.icon(Palette::shared().color(NamedColor::label)), title);
    QObject::connect(item, &QAction::triggered, menu, [action = std::move(action)] { action(); });
    return item;
}

void copyName(const QString &name)
{
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(name);
}

void confirmDelete(QWidget *from, const QString &title, const QString &message, std::function<void()> onDelete,
                   std::function<void(bool deleted)> onClosed)
{
    // Shared because two separate callbacks need it: the delete handler sets it and the finished
    // handler reads it later.
    auto deleted = std::make_shared<bool>(false);
    QMessageBox *box = askToDelete(from, title, message, [deleted, onDelete = std::move(onDelete)] {
        *deleted = true;
        onDelete();
    });
    box->setIcon(QMessageBox::Critical);
    // With `from` as context, onClosed is not called once that widget is destroyed, so callers may
    // capture it.
    QObject::connect(box, &QMessageBox::finished, from, [deleted, onClosed = std::move(onClosed)] { onClosed(*deleted); });
}

void presentError(QWidget *from, const QString &title, const std::exception_ptr &error, std::function<void()> onClosed)
{
    QMessageBox *alert = presentAlert(from, title, localizedDescription(error), QMessageBox::Warning);
    // Named after its title, so the open alert can be found by object name.
    alert->setObjectName(title);
    QObject::connect(alert, &QMessageBox::finished, from, [onClosed = std::move(onClosed)] { onClosed(); });
}

} // namespace vorn::SectionActions
