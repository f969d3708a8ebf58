#pragma once

#include "Models/ConnectionReadiness.h"
#include "Platform/NotificationCenter.h"
#include "Views/Sidebar/SidebarCollectionLoadCoordinator.h"
#include "Views/Sidebar/SidebarViewModel.h"

#include <QMenu>

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QAbstractButton;
class QHBoxLayout;

namespace vorn {

class CancellationToken;
class ConnectionInstance;
class SidebarCollectionLoadCoordinator;
class SidebarViewModel;

// The left of the sidebar's controls row: the database and schema pickers, a refresh button
// (a stop button while a reload runs) and the schema visualizer button. It keeps the schema
// list of the connected database and the service's current schema in step with the pick,
// reloads the collections through the window's loader when the schema changes, switches
// databases (in place when none is connected, else in a window of its own) and answers Ctrl+K
// in its own window with the "Switch Database" menu. Main thread only.
class DatabaseHeader final : public QWidget {
    Q_OBJECT
public:
    DatabaseHeader(std::shared_ptr<ConnectionInstance> instance, SidebarViewModel *viewModel,
                   SidebarCollectionLoadCoordinator *collectionLoader, QWidget *parent = nullptr);
    ~DatabaseHeader() override;

    void setSidebarHovered(bool hovered);

    const QStringList &availableSchemas() const { return availableSchemas_; }
    const QString &selectedSchema() const { return selectedSchema_; }
    bool supportsCreateDatabase() const;
    QWidget *pickers() const { return pickers_; }
    QAbstractButton *refreshButton() const { return refreshButton_; }
    QAbstractButton *visualizerButton() const { return visualizerButton_; }
    QMenu *shortcutMenu() const { return shortcutMenu_; }
    QWidget *createPopover() const { return createPopover_; }

    // The schema the header settles on among `schemas`: the current one when still listed, else
    // "public" ("app" for Convex) when listed, else the first; empty for none.
    static QString defaultSchema(const QStringList &schemas, const QString &current, bool convex);

    void handleDatabaseSelection(const QString &name);
    void showShortcutDatabaseMenu(QWidget *anchor);
    QCoro::Task<> reloadAvailableSchemas();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    void observeService();
    void readinessMayHaveChanged();
    void handleSchemaSelection(const QString &name);
    void handleSchemaCreated(const QString &name);
    void loadAvailableSchemas();
    QCoro::Task<QStringList> fetchSchemas();
    QCoro::Task<> loadCollectionsForSchemaChange(std::optional<QString> schema, CancellationToken token);
    void refreshSidebarItems();
    QCoro::Task<> performSidebarRefresh(CancellationToken token);
    void presentRefreshError(const QString &description);
    void showCreateDatabasePopover();
    void showCreateSchemaPopover();
    void updateButtons();

    std::shared_ptr<ConnectionInstance> instance_;
    QPointer<SidebarViewModel> viewModel_;
    QPointer<SidebarCollectionLoadCoordinator> collectionLoader_;
    bool isSidebarHovered_ = false;
    QStringList availableSchemas_;
    QString selectedSchema_;
    std::optional<ConnectionReadiness> lastReadiness_;
    std::optional<QString> lastCurrentSchema_;
    bool hasAppeared_ = false;
    QList<QMetaObject::Connection> serviceConnections_;
    NotificationCenter::Token shortcutObserver_;

    QHBoxLayout *pickersHost_ = nullptr;
    QPointer<QWidget> pickers_;
    QAbstractButton *refreshButton_ = nullptr;
    QAbstractButton *visualizerButton_ = nullptr;
    QPointer<QMenu> shortcutMenu_;
    QPointer<QWidget> createPopover_;
};

} // namespace vorn
