#pragma once

#include "Services/QueryHistoryEntryViewModel.h"
#include "Views/Sidebar/QueryHistory/HistoryHeaderCell.h"
#include "Views/Sidebar/QueryHistory/HistoryRowCell.h"

#include <QHash>
#include <QMetaObject>
#include <QModelIndex>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QAction;
class QLabel;
class QMenu;

namespace vorn {

class ConnectionInstance;
class DatabaseService;
class HoverTrackingHistoryTableView;

// The connection sidebar's history mode: the connection's recorded statements, newest first,
// at most 500, under the day headers "Today", "Yesterday", "This Week", "Last Week" and
// "Older"; only the connected database's when one is connected. A click opens the statement in
// a new query editor tab; a right click offers copying, loading, opening its table and
// deleting. It fetches again when the connected database, the database service or the
// connection generation changes and after a delete; a statement recorded meanwhile shows at
// the next of these. Main thread only.
class QueryHistoryListViewController final : public QWidget {
    Q_OBJECT
public:
    struct Row {
        enum class Kind { header, entry };
        static Row header(QString title) { return {Kind::header, std::move(title)}; }
        static Row entry(QString id) { return {Kind::entry, std::move(id)}; }
        friend bool operator==(const Row &, const Row &) = default;

        Kind kind;
        // The header's title or the entry's id.
        QString value;
    };

    static constexpr qint64 fetchLimit = 500;

    explicit QueryHistoryListViewController(std::shared_ptr<ConnectionInstance> instance, QWidget *parent = nullptr);
    ~QueryHistoryListViewController() override;

    const std::vector<Row> &rows() const { return rows_; }
    const QHash<QString, QueryHistoryEntryViewModel> &entriesById() const { return entriesById_; }
    HoverTrackingHistoryTableView *tableView() const { return tableView_; }
    QLabel *emptyStateLabel() const { return emptyStateLabel_; }

    void reload();
    void setBottomContentInset(int inset);
    int bottomContentInset() const { return bottomInset_; }

    // The cells the list draws; none for a row of the other kind, outside the rows or whose
    // entry is unknown. An entry's cell is made the first time it is asked for.
    std::optional<HistoryHeaderCell> headerCell(int row) const;
    const HistoryRowCell *rowCell(int row);

    // A click on a row: an entry opens its statement in a new query editor tab.
    void rowClicked(const QModelIndex &index);
    // A right-clicked row's menu, or none for a header or an unknown row; a child of the list.
    QMenu *makeContextMenu(int row);
    void contextCopyQuery(const QAction *item);
    void contextLoadInEditor(const QAction *item);
    void contextOpenTable(const QAction *item);
    void contextDeleteEntry(const QAction *item);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class RowModel;
    class RowDelegate;

    // What a reload depends on; the list fetches again only when it differs.
    struct Followed {
        const DatabaseService *service = nullptr;
        std::optional<QString> databaseName;
        qint64 generation = 0;
        friend bool operator==(const Followed &, const Followed &) = default;
    };

    Followed followed() const;
    void startObserving();
    void scheduleObservation();
    void observeInstance();
    void updateEmptyState();
    void layoutEmptyStateLabel();
    void applyAppearance();
    // The entry an item names, when it names one the list holds.
    const QueryHistoryEntryViewModel *entryOf(const QAction *item) const;

    std::shared_ptr<ConnectionInstance> instance_;
    HoverTrackingHistoryTableView *tableView_;
    RowModel *model_;
    QLabel *emptyStateLabel_;
    std::vector<Row> rows_;
    QHash<QString, QueryHistoryEntryViewModel> entriesById_;
    std::vector<std::optional<HistoryRowCell>> rowCells_;
    int bottomInset_ = 12;
    Followed followed_;
    QMetaObject::Connection serviceConnection_;
    bool observationPending_ = false;
};

} // namespace vorn
