#pragma once

#include "Concurrency/TaskHandle.h"
#include "Models/ConnectionReadiness.h"
#include "Protocols/DatabaseWrapper.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QMenu;

namespace vorn {

class ConnectionInstance;
class HoverTrackingOutlineView;
class SidebarRowCell;
class SidebarViewModel;

// The sidebar's list of the current database's tables and views, sorted by name, and its
// functions and procedures under one collapsible "Functions" group after the last table. A click
// opens a table tab or a function editor tab; the row of the selected tab is highlighted. The list
// follows the instance's collections, the sidebar's search text, the readiness and the selected
// tab, each change causing one rebuild on a later turn. Main thread only.
class DatabaseListViewController final : public QWidget {
    Q_OBJECT
public:
    struct Row {
        enum class Kind { table, functionsGroup, function };

        static Row table(QString name, std::optional<QString> schema, QString type)
        {
            return Row{Kind::table, std::move(name), std::move(schema), std::move(type)};
        }
        static Row functionsGroup() { return Row{Kind::functionsGroup, {}, {}, {}}; }
        static Row function(QString name, std::optional<QString> schema, QString type)
        {
            return Row{Kind::function, std::move(name), std::move(schema), std::move(type)};
        }

        Kind kind = Kind::table;
        QString name;
        std::optional<QString> schema;
        QString type;

        friend bool operator==(const Row &, const Row &) = default;
    };

    DatabaseListViewController(std::shared_ptr<ConnectionInstance> instance, SidebarViewModel *viewModel,
                               QWidget *parent = nullptr);
    ~DatabaseListViewController() override;

    // Told when the list leaves its top (scrolled down by more than 20 points) or returns to it.
    std::function<void(bool)> onScrolledFromTopChanged;

    void setSidebarHovered(bool hovered);
    void setBottomContentInset(int inset);

    HoverTrackingOutlineView *outlineView() const { return outlineView_; }
    QLabel *emptyStateLabel() const { return emptyStateLabel_; }
    const QList<Row> &tables() const { return tables_; }
    const QList<Row> &functions() const { return functions_; }
    bool functionsExpanded() const { return functionsExpanded_; }
    bool isSidebarHovered() const { return isSidebarHovered_; }
    bool isScrolledFromTop() const { return isScrolledFromTop_; }
    const std::optional<Row> &renamingRow() const { return renamingRow_; }

    // The keys of the sidebar's search field: the highlight moves over the shown rows (from the
    // first one when nothing is highlighted), and the highlighted row opens, else the first match.
    void moveSelection(int delta);
    void openSelectedOrFirstRow();

    // The item of the outline at a shown row, if it is one.
    std::optional<Row> rowAt(int rowIndex) const;
    // The shown row of an item; -1 when it is not shown.
    int rowIndexOf(const Row &row) const;
    // What the outline shows for an item: absent for the row being renamed, whose field stands in.
    std::optional<SidebarRowCell> cellFor(const Row &row) const;

    void rebuildRows();
    void refreshSelection();
    void openFunction(const QString &name, const std::optional<QString> &schema);
    void loadCollectionsIfReady();

    // Context actions.
    QMenu *makeContextMenu(int rowIndex);
    QMenu *makeContextMenu(const Row &row);
    void beginRename(const Row &row);
    void commitRename(const Row &originalRow, const QString &currentName, const std::optional<QString> &schema,
                      const QString &newName);
    void confirmDelete(const Row &row);
    void performDelete(const Row &row);
    // The inline field while a table is being renamed.
    QWidget *inlineRenameHost() const;

private:
    class OutlineModel;

    void rowClicked();
    void openRow(const Row &row);
    void updateEmptyState(const QString &searchText);
    void scrollRowToVisibleIfNeeded(int rowIndex);
    void startObserving();
    void trackSelectedTab();
    void scheduleSelectionRefresh();
    void scrollBoundsDidChange();
    void reloadRow(const Row &row);
    QWidget *makeInlineRenameHost(const QString &initialText, const Row &row, const std::optional<QString> &schema);
    void contextOpenInNewTab(const Row &row);
    void contextCopyName(const Row &row);
    void presentError(const QString &title, const std::exception_ptr &error);
    QCoro::Task<> deletePostgresFunction(QString name, std::optional<QString> schema, QString type);
    // The listed object a row stands for; null once the list no longer has it.
    CollectionHandle listedCollection(const QString &name, const std::optional<QString> &schema, const QString &type) const;

    std::shared_ptr<ConnectionInstance> instance_;
    QPointer<SidebarViewModel> viewModel_;
    HoverTrackingOutlineView *outlineView_;
    OutlineModel *model_;
    QLabel *emptyStateLabel_;
    bool isScrolledFromTop_ = false;
    bool isSidebarHovered_ = false;
    QList<Row> tables_;
    QList<Row> functions_;
    bool functionsExpanded_ = false;
    std::optional<Row> renamingRow_;
    QPointer<QWidget> renameHost_;
    TaskHandle pendingCollectionLoadTask_;
    std::optional<ConnectionReadiness> observedReadiness_;
    // The reason the last load of this list failed, shown while the list is empty.
    std::optional<QString> loadFailure_;
    QList<QMetaObject::Connection> tabConnections_;
    bool selectionRefreshPending_ = false;
};

} // namespace vorn
