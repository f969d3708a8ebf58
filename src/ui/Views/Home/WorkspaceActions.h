#pragma once

#include <QString>
#include <QUuid>

#include <functional>
#include <memory>

class QMenu;
class QMessageBox;
class QWidget;

namespace vorn {

class AnalyticsService;
class Connection;
class ModelContext;
class Notebook;

// What the home screen's rows and cards reach beyond themselves: the store's context that holds
// the listed records, analytics and the window operations. Made by HomeView, shared by pointer.
struct HomeServices {
    ModelContext *modelContext = nullptr;
    std::shared_ptr<AnalyticsService> analytics;
    // The application shell's window operation; the registry's static when not set.
    std::function<void(const QUuid &)> closeNotebookWindow;
};

// The actions a saved connection offers on a row and on a card, in one place so both agree.
namespace ConnectionActions {
// "Connect", "Edit", "Copy connection string" and "Delete", separated; a popup owned by `parent`.
QMenu *makeMenu(QWidget *parent, std::shared_ptr<Connection> connection, std::function<void()> onOpen,
                const HomeServices *services);
// The edit sheet, 480 wide, over the window of `from`.
void edit(QWidget *from, std::shared_ptr<Connection> connection, const HomeServices *services);
void copyConnectionString(const Connection &connection);
// Asks "Delete Connection"; "Delete" runs deleteConnection. Returns the open dialog.
QMessageBox *confirmDelete(QWidget *from, std::shared_ptr<Connection> connection, const HomeServices *services);
// History, then the secret, then the record; analytics after the action has returned. Open
// windows of the connection are left alone.
void deleteConnection(const std::shared_ptr<Connection> &connection, const HomeServices &services);
} // namespace ConnectionActions

namespace NotebookActions {
// "Open" and "Delete", separated.
QMenu *makeMenu(QWidget *parent, std::function<void()> onOpen, std::function<void()> onDelete);
// Asks "Delete Notebook"; "Delete" runs deleteNotebook. Returns the open dialog.
QMessageBox *confirmDelete(QWidget *from, std::shared_ptr<Notebook> notebook, const HomeServices *services);
// Closes the notebook's windows, then removes it with its blocks, chats and their messages in
// one save, so nothing it owned stays behind in the store.
void deleteNotebook(const std::shared_ptr<Notebook> &notebook, const HomeServices &services);
} // namespace NotebookActions

// A window-modal warning with a destructive "Delete" and "Cancel"; `onDelete` runs on Delete.
QMessageBox *askToDelete(QWidget *from, const QString &title, const QString &message, std::function<void()> onDelete);

} // namespace vorn
