/*
 * Builds the menus and confirmation dialogs for saved connections and notebooks, and carries out
 * what the user picks. A menu's delete action leads to askToDelete, and only its "Delete" button
 * runs the function that removes records from the store. Each removal uses the record's own
 * ModelContext and falls back to the one in HomeServices; with neither, nothing happens. Menus and
 * dialogs return at once and delete themselves on close, while their callbacks keep the raw
 * HomeServices pointer, so it must outlive them.
 */
#include "Views/Home/WorkspaceActions.h"

#include "Core/Windows/WindowController.h"
#include "Models/AgentChat.h"
#include "Models/AgentMessage.h"
#include "Models/Connection.h"
#include "Models/Notebook.h"
#include "Models/NotebookBlock.h"
#include "Platform/ModelContext.h"
#include "Platform/StoreError.h"
#include "Services/AnalyticsService.h"
#include "Services/QueryHistoryService.h"
#include "Shared/Palette.h"
#include "Shared/Symbol.h"
#include "Shared/WindowEnvironment.h"
#include "Utilities/KeychainHelper.h"
#include "Views/CreateConnection/CreateConnectionForm.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QLoggingCategory>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTimer>

namespace vorn {

namespace {

Q_LOGGING_CATEGORY(lcHome, "doc.vorn.HomeView")

QAction *addAction(QMenu *menu, const QString &title, Symbol symbol, std::function<void()> action)
{
    const QColor tint = Palette::shared().color(NamedColor::label);
    QAction *item = menu->addAction(symbol.icon(tint), title);
    // The menu is the connection's context object, so the callback is dropped together with the
    // menu.
    QObject::connect(item, &QAction::triggered, menu, [action = std::move(action)] { action(); });
    return item;
}

// Falls back to the shared instance, so callers can use the result without HomeServices::analytics
// being set.
std::shared_ptr<AnalyticsService> analyticsOf(const HomeServices &services)
{
    return services.analytics ? services.analytics : AnalyticsService::shared();
}

} // namespace

// Opens the dialog without blocking: the answer arrives later through the buttonClicked handler.
// The box destroys itself on close, so a caller must not keep the returned pointer beyond that.
QMessageBox *askToDelete(QWidget *from, const QString &title, const QString &message, std::function<void()> onDelete)
{
    auto *box = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::NoButton, windowOf(from));
    box->setObjectName(title);
    box->setInformativeText(message);
    auto *remove = box->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The clicked button is compared with the stored one, so "Cancel" closes the box without
    // running onDelete.
    QObject::connect(box, &QMessageBox::buttonClicked, box, [remove, onDelete = std::move(onDelete)](QAbstractButton *button) {
        if (button == remove)
            onDelete();
    });
    box->open();
    return box;
}

// The callbacks hold the connection by shared pointer, which keeps the record object alive as long
// as the menu. The parent is held by QPointer instead, and "Edit" and "Delete" do nothing once it
// is gone.
QMenu *ConnectionActions::makeMenu(QWidget *parent, std::shared_ptr<Connection> connection, std::function<void()> onOpen,
                                   const HomeServices *services)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("ConnectionMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QWidget> from(parent);
    addAction(menu, QStringLiteral("Connect"), Symbol("arrow.up.forward.square"), std::move(onOpen));
    menu->addSeparator();
    addAction(menu, QStringLiteral("Edit"), Symbol("square.and.pencil"), [from, connection, services] {
        if (from)
            edit(from, connection, services);
    });
    menu->addSeparator();
    addAction(menu, QStringLiteral("Copy connection string"), Symbol("doc.on.doc"), [connection] { copyConnectionString(*connection); });
    menu->addSeparator();
    addAction(menu, QStringLiteral("Delete"), Symbol("trash"), [from, connection, services] {
        if (from)
            confirmDelete(from, connection, services);
    });
    return menu;
}

void ConnectionActions::edit(QWidget *from, std::shared_ptr<Connection> connection, const HomeServices *services)
{
    CreateConnectionForm::Dependencies dependencies;
    dependencies.analytics = services->analytics;
    CreateConnectionForm::presentSheet(windowOf(from), 480, std::move(connection), {}, std::move(dependencies));
}

void ConnectionActions::copyConnectionString(const Connection &connection)
{
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->clear();
    // The clipboard takes ownership of this object in setMimeData, so it is not deleted here.
    auto *data = new QMimeData;
    data->setText(connection.copyableConnectionUri());
    // The string holds the password (a Convex deploy key is the whole of it): clipboard managers
    // keep no history of it.
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    clipboard->setMimeData(data);
}

QMessageBox *ConnectionActions::confirmDelete(QWidget *from, std::shared_ptr<Connection> connection, const HomeServices *services)
{
    return askToDelete(from, QStringLiteral("Delete Connection"),
                       QStringLiteral("Are you sure you want to delete this connection? This action cannot be undone."),
                       [connection, services] { deleteConnection(connection, *services); });
}

// History and password are both found by the keychain id, so they are cleared while the connection
// is still in the store. The analytics part waits for the event loop and works on copies, not on
// the connection.
void ConnectionActions::deleteConnection(const std::shared_ptr<Connection> &connection, const HomeServices &services)
{
    ModelContext *context = connection->modelContext() ? connection->modelContext() : services.modelContext;
    if (!context)
        return;
    // Read before the removal, because the delayed analytics call still needs the type afterwards.
    const DatabaseType databaseType = connection->databaseType();
    QueryHistoryService::deleteHistoryForConnection(*context, connection->keychainId());
    KeychainHelper::shared().deletePassword(connection->keychainId());
    context->remove(*connection);
    QPointer<ModelContext> guard(context);
    // With the context as receiver, the timer is cancelled if the context is destroyed first, so
    // guard is still set when the lambda runs.
    QTimer::singleShot(0, context, [guard, databaseType, analytics = analyticsOf(services)] {
        analytics->trackConnectionDeleted(databaseType);
        std::vector<std::shared_ptr<Connection>> remaining;
        try {
            remaining = guard->fetch<Connection>();
        } catch (const StoreError &error) {
            qCDebug(lcHome) << "Failed to count connections:" << error.description();
        }
        // Collects each database type once, in the order first met: two Postgres connections and
        // one MySQL connection give a count of 3 and two types.
        QStringList types;
        for (const auto &other : remaining) {
            const QString name = rawValue(other->databaseType());
            if (!types.contains(name))
                types << name;
        }
        analytics->updateConnectionSuperProperties(qint64(remaining.size()), types);
    });
}

// Unlike the connection menu, this one does not ask for confirmation itself; onDelete is run
// directly, so the caller decides whether a dialog comes first.
QMenu *NotebookActions::makeMenu(QWidget *parent, std::function<void()> onOpen, std::function<void()> onDelete)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("NotebookMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    addAction(menu, QStringLiteral("Open"), Symbol("arrow.up.forward.square"), std::move(onOpen));
    menu->addSeparator();
    addAction(menu, QStringLiteral("Delete"), Symbol("trash"), std::move(onDelete));
    return menu;
}

QMessageBox *NotebookActions::confirmDelete(QWidget *from, std::shared_ptr<Notebook> notebook, const HomeServices *services)
{
    return askToDelete(from, QStringLiteral("Delete Notebook"),
                       QStringLiteral("Are you sure you want to delete this notebook? This action cannot be undone."),
                       [notebook, services] { deleteNotebook(notebook, *services); });
}

void NotebookActions::deleteNotebook(const std::shared_ptr<Notebook> &notebook, const HomeServices &services)
{
    ModelContext *context = notebook->modelContext() ? notebook->modelContext() : services.modelContext;
    if (!context)
        return;
    // Copied up front, since both the window call and the queries below look things up by this id.
    const QUuid id = notebook->id();
    // An open window would keep editing a record that no longer exists.
    if (services.closeNotebookWindow)
        services.closeNotebookWindow(id);
    else
        WindowController::closeNotebookWindow(id);
    try {
        // Blocks and chats point to their notebook by id, so they are fetched and removed one by
        // one here.
        const Predicate ofNotebook = Predicate::equal(QStringLiteral("notebookId"), id);
        for (const auto &block : context->fetch<NotebookBlock>({.predicate = ofNotebook}))
            context->remove(*block);
        // Messages know only their chat's id, not the notebook's. They have to be found through
        // each chat, and are removed before it.
        for (const auto &chat : context->fetch<AgentChat>({.predicate = ofNotebook})) {
            for (const auto &message : context->fetch<AgentMessage>({.predicate = Predicate::equal(QStringLiteral("chatId"), chat->id())}))
                context->remove(*message);
            context->remove(*chat);
        }
        context->remove(*notebook);
        // A single save at the end covers all removals above. If a fetch throws earlier, this line
        // is skipped.
        context->save();
    } catch (const StoreError &error) {
        // Pending deletions stay pending; the next save writes them.
        qCWarning(lcHome) << "Failed to delete notebook:" << error.description();
    }
}

} // namespace vorn
