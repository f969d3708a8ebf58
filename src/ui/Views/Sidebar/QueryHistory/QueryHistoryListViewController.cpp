/*
 * Lists a connection's stored queries under day headers and reloads them when the connection or
 * its database changes. reload builds the rows and swaps them in with the entries and the cell
 * cache inside one model reset; the model and the delegate hold no data and read it through their
 * owner. Signals from the instance pass through scheduleObservation to observeInstance, which
 * compares a snapshot with the last one and reloads only on a difference. Rows and menu items
 * carry an entry's id, and the entry is looked up when it is needed.
 */
#include "Views/Sidebar/QueryHistory/QueryHistoryListViewController.h"

#include "Models/ConnectionInstance.h"
#include "Platform/NotificationCenter.h"
#include "Services/DatabaseService.h"
#include "Services/QueryHistoryService.h"
#include "Shared/Palette.h"
#include "Shared/Symbol.h"
#include "Shared/TextStyles.h"
#include "Utilities/NotificationNames.h"
#include "Views/Sidebar/QueryHistory/HistoryDateGroups.h"
#include "Views/Sidebar/QueryHistory/HoverTrackingHistoryTableView.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>

#include <array>

namespace vorn {

// A thin view of the owner's rows_. Because nothing is copied, rows_ may change only inside reset,
// or the list would work with a row count that no longer holds.
class QueryHistoryListViewController::RowModel final : public QAbstractListModel {
public:
    explicit RowModel(QueryHistoryListViewController *owner) : QAbstractListModel(owner), owner_(owner) {}

    // Runs the change between the two reset signals, so the list drops its old indexes and
    // selection along with the old rows.
    void reset(const std::function<void()> &change)
    {
        beginResetModel();
        change();
        endResetModel();
    }

    // A flat list: a valid parent is itself a row, and rows have no children.
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : int(owner_->rows_.size()); }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid() || size_t(index.row()) >= owner_->rows_.size())
            return Qt::NoItemFlags;
        // Headers take no selection, no hover and no click.
        if (owner_->rows_[size_t(index.row())].kind == Row::Kind::header)
            return Qt::ItemIsEnabled;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || size_t(index.row()) >= owner_->rows_.size())
            return {};
        const Row &row = owner_->rows_[size_t(index.row())];
        switch (role) {
        case Qt::DisplayRole:
            // Entries give no display text, as the delegate paints them from their cells.
            return row.kind == Row::Kind::header ? row.value : QVariant();
        case Qt::ToolTipRole:
            if (row.kind == Row::Kind::entry) {
                // Asking for a tooltip may be what builds the cell, if the row has not been
                // painted yet.
                if (const HistoryRowCell *cell = owner_->rowCell(index.row()))
                    return cell->toolTip();
            }
            return {};
        case Qt::SizeHintRole:
            // The width can stay 0 because the list stretches its rows to the viewport; only the
            // height counts.
            return QSize(0, row.kind == Row::Kind::header ? HistoryHeaderCell::height : HistoryRowCell::height);
        default:
            return {};
        }
    }

private:
    QueryHistoryListViewController *owner_;
};

// Paints each row: selection and hover as one highlight behind it (the separator colour at
// half opacity, radius 10, inset 2 by 1), then its cell.
class QueryHistoryListViewController::RowDelegate final : public QStyledItemDelegate {
public:
    explicit RowDelegate(QueryHistoryListViewController *owner) : QStyledItemDelegate(owner), owner_(owner) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int row = index.row();
        const bool dark = Palette::shared().isDarkMode();
        // The painter is shared by all rows, so whatever is changed here has to be undone before
        // the next one.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const bool selectable = index.flags().testFlag(Qt::ItemIsSelectable);
        // One condition covers both states, so a row that is selected and hovered gets a single
        // fill and no darker one.
        if (selectable && (option.state.testFlag(QStyle::State_Selected) || owner_->tableView_->isRowHovered(row))) {
            QPainterPath path;
            path.addRoundedRect(QRectF(option.rect).adjusted(2, 1, -2, -1), 10, 10);
            painter->setOpacity(0.5);
            painter->fillPath(path, Palette::color(NamedColor::separator, dark));
            // The half opacity is for the highlight alone; left in place it would fade the cell's
            // text as well.
            painter->setOpacity(1.0);
        }
        if (const auto header = owner_->headerCell(row))
            header->paint(*painter, option.rect, dark);
        else if (const HistoryRowCell *cell = owner_->rowCell(row))
            cell->paint(*painter, option.rect, dark);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        // Takes the height from the model instead of letting the base class measure a text that
        // entries do not have.
        return index.data(Qt::SizeHintRole).toSize();
    }

private:
    QueryHistoryListViewController *owner_;
};

QueryHistoryListViewController::QueryHistoryListViewController(std::shared_ptr<ConnectionInstance> instance, QWidget *parent)
    : QWidget(parent), instance_(std::move(instance)), tableView_(new HoverTrackingHistoryTableView(this)),
      model_(new RowModel(this)), emptyStateLabel_(new QLabel(QStringLiteral("No queries yet"), this))
{
    setObjectName(QStringLiteral("QueryHistoryListViewController"));

    tableView_->setFrameShape(QFrame::NoFrame);
    tableView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tableView_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tableView_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    tableView_->setSelectionMode(QAbstractItemView::SingleSelection);
    tableView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableView_->setFocusPolicy(Qt::NoFocus);
    // Headers are 28 high and entries 44, so the list must not assume one height for all rows.
    tableView_->setUniformItemSizes(false);
    tableView_->setAutoFillBackground(false);
    tableView_->viewport()->setAutoFillBackground(false);
    tableView_->setModel(model_);
    tableView_->setItemDelegate(new RowDelegate(this));
    // The right margin of 4 is repeated in setBottomContentInset, and the two have to stay equal.
    tableView_->setViewportMargins(0, 0, 4, bottomInset_);
    QPointer<QueryHistoryListViewController> weak(this);
    // The provider is stored in the list, and the guarded pointer makes it answer with no menu
    // once this view is gone.
    tableView_->contextMenuProvider = [weak](int row) -> QMenu * { return weak ? weak->makeContextMenu(row) : nullptr; };
    connect(tableView_, &QAbstractItemView::clicked, this, &QueryHistoryListViewController::rowClicked);

    emptyStateLabel_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    emptyStateLabel_->setFont(TextStyles::font(TextStyle::body));
    emptyStateLabel_->hide();

    applyAppearance();
    NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, this,
                                             [this](const NotificationCenter::Notification &) { applyAppearance(); });

    // The snapshot is taken together with the first load, so a later signal that brings nothing
    // new does not load the same list again.
    followed_ = followed();
    reload();
    startObserving();
}

QueryHistoryListViewController::~QueryHistoryListViewController() = default;

// The label and the list keep colours in their palettes, which have to be set again after a change
// of appearance. The rows ask for theirs while painting, so a repaint is enough for them.
void QueryHistoryListViewController::applyAppearance()
{
    QPalette palette = emptyStateLabel_->palette();
    palette.setColor(QPalette::WindowText, Palette::shared().color(NamedColor::tertiaryLabel));
    emptyStateLabel_->setPalette(palette);
    QPalette listPalette = tableView_->palette();
    listPalette.setColor(QPalette::Base, Qt::transparent);
    tableView_->setPalette(listPalette);
    tableView_->viewport()->update();
}

// Builds the new content aside and swaps it in at the end. Without a history service the new
// content stays empty, which clears the list and shows the label.
void QueryHistoryListViewController::reload()
{
    std::vector<Row> rows;
    QHash<QString, QueryHistoryEntryViewModel> entries;
    if (const auto &service = instance_->queryHistoryService()) {
        const DatabaseHandle database = instance_->connectedDatabase();
        auto fetched = service->fetchHistory(
            {.limit = fetchLimit, .offset = 0, .databaseName = database ? std::optional(database->name()) : std::nullopt});

        // All entries are measured against one moment, so a load that runs over midnight cannot
        // mix two sets of boundaries.
        const HistoryDateGroups groups = HistoryDateGroups::at(QDateTime::currentDateTime());
        std::array<std::vector<QString>, 5> idsByGroup;
        entries.reserve(qsizetype(fetched.size()));
        for (auto &entry : fetched) {
            // Entries are appended as fetched, so each group keeps the order in which the service
            // returned them.
            idsByGroup[size_t(groups.groupIndex(entry.executedAt))].push_back(entry.id);
            // The id is copied first because the entry is moved from in the next statement.
            const QString id = entry.id;
            entries.insert(id, std::move(entry));
        }
        // Room for the worst case of a header for every group: 12 entries reserve 17 rows.
        rows.reserve(fetched.size() + idsByGroup.size());
        for (size_t group = 0; group < idsByGroup.size(); ++group) {
            // A group without entries gets no header: two queries of today and an older one make
            // five rows, "Today", two entries, "Older" and one entry.
            if (idsByGroup[group].empty())
                continue;
            rows.push_back(Row::header(HistoryDateGroups::titles()[group]));
            for (auto &id : idsByGroup[group])
                rows.push_back(Row::entry(std::move(id)));
        }
    }
    model_->reset([&] {
        entriesById_ = std::move(entries);
        rows_ = std::move(rows);
        // rowCells_ is indexed like rows_ and must match its length. Emptying it also makes the
        // relative dates come out fresh.
        rowCells_.assign(rows_.size(), std::nullopt);
    });
    updateEmptyState();
}

void QueryHistoryListViewController::updateEmptyState()
{
    emptyStateLabel_->setVisible(entriesById_.isEmpty());
}

void QueryHistoryListViewController::setBottomContentInset(int inset)
{
    if (inset == bottomInset_)
        return;
    bottomInset_ = inset;
    tableView_->setViewportMargins(0, 0, 4, bottomInset_);
}

// Returns nothing for an entry or a row out of range, which is how the delegate tells the two
// kinds apart.
std::optional<HistoryHeaderCell> QueryHistoryListViewController::headerCell(int row) const
{
    if (row < 0 || size_t(row) >= rows_.size() || rows_[size_t(row)].kind != Row::Kind::header)
        return std::nullopt;
    return HistoryHeaderCell(rows_[size_t(row)].value);
}

// Returns a pointer into rowCells_, good only until the next reload replaces the cells; it must
// not be kept.
const HistoryRowCell *QueryHistoryListViewController::rowCell(int row)
{
    if (row < 0 || size_t(row) >= rows_.size() || rows_[size_t(row)].kind != Row::Kind::entry)
        return nullptr;
    auto &cell = rowCells_[size_t(row)];
    // A cell is built the first time its row is painted or asked for a tooltip, and its relative
    // date counts from that moment.
    if (!cell) {
        const auto entry = entriesById_.constFind(rows_[size_t(row)].value);
        if (entry == entriesById_.cend())
            return nullptr;
        cell.emplace(*entry);
    }
    return &*cell;
}

void QueryHistoryListViewController::rowClicked(const QModelIndex &index)
{
    if (!index.isValid() || size_t(index.row()) >= rows_.size())
        return;
    const Row &row = rows_[size_t(index.row())];
    // Headers are enabled though not selectable, so the list reports clicks on them too, and they
    // end here.
    if (row.kind != Row::Kind::entry)
        return;
    const auto entry = entriesById_.constFind(row.value);
    if (entry != entriesById_.cend())
        instance_->createSQLEditorTab(entry->query);
}

QMenu *QueryHistoryListViewController::makeContextMenu(int row)
{
    if (row < 0 || size_t(row) >= rows_.size() || rows_[size_t(row)].kind != Row::Kind::entry)
        return nullptr;
    const QString id = rows_[size_t(row)].value;
    const auto entry = entriesById_.constFind(id);
    if (entry == entriesById_.cend())
        return nullptr;

    // The list has the menu delete itself after closing; the parent takes care of one that is
    // never shown.
    auto *menu = new QMenu(this);
    // Menus do not show their items' tooltips unless told to, and the table item below has one.
    menu->setToolTipsVisible(true);
    const QColor tint = Palette::shared().color(NamedColor::label);
    const auto add = [&](Symbol symbol, const QString &title, void (QueryHistoryListViewController::*action)(const QAction *)) {
        QAction *item = menu->addAction(symbol.icon(tint), title);
        // The item carries the id and not the row number, so a reload while the menu is open
        // cannot point the action at another entry.
        item->setData(id);
        connect(item, &QAction::triggered, this, [this, item, action] { (this->*action)(item); });
        return item;
    };
    add("doc.on.doc", QStringLiteral("Copy Query"), &QueryHistoryListViewController::contextCopyQuery);
    add("arrow.up.forward.square", QStringLiteral("Load in Editor"), &QueryHistoryListViewController::contextLoadInEditor);
    // The item needs a table name that is both present and not empty; otherwise it is left out
    // together with its separator.
    if (entry->tableName && !entry->tableName->isEmpty()) {
        menu->addSeparator();
        add("table", QStringLiteral("Open Table: ") + *entry->tableName, &QueryHistoryListViewController::contextOpenTable)
            ->setToolTip(*entry->tableName);
    }
    menu->addSeparator();
    add("trash", QStringLiteral("Delete"), &QueryHistoryListViewController::contextDeleteEntry);
    return menu;
}

// Gives null for an item without a string id and for an entry that a reload has removed since the
// menu was made. The pointer leads into entriesById_ and ends with the next reload.
const QueryHistoryEntryViewModel *QueryHistoryListViewController::entryOf(const QAction *item) const
{
    if (!item || item->data().typeId() != QMetaType::QString)
        return nullptr;
    const auto entry = entriesById_.constFind(item->data().toString());
    return entry == entriesById_.cend() ? nullptr : &*entry;
}

void QueryHistoryListViewController::contextCopyQuery(const QAction *item)
{
    if (const auto *entry = entryOf(item)) {
        QClipboard *clipboard = QApplication::clipboard();
        clipboard->clear();
        clipboard->setText(entry->query);
    }
}

void QueryHistoryListViewController::contextLoadInEditor(const QAction *item)
{
    if (const auto *entry = entryOf(item))
        instance_->createSQLEditorTab(entry->query);
}

void QueryHistoryListViewController::contextOpenTable(const QAction *item)
{
    // The table name is checked again because the entry is looked up anew, possibly after a
    // reload.
    if (const auto *entry = entryOf(item); entry && entry->tableName)
        instance_->createNewTab(*entry->tableName, std::nullopt, std::nullopt, entry->schemaName);
}

void QueryHistoryListViewController::contextDeleteEntry(const QAction *item)
{
    // Only the id is needed: an entry gone from the list can still go from the store.
    if (!item || item->data().typeId() != QMetaType::QString)
        return;
    if (const auto &service = instance_->queryHistoryService())
        service->deleteEntry(item->data().toString());
    // Loading everything again also removes a header whose last entry went, and lets an older
    // entry move up into the fetched limit.
    reload();
}

QueryHistoryListViewController::Followed QueryHistoryListViewController::followed() const
{
    const DatabaseHandle database = instance_->connectedDatabase();
    // The bare pointer serves only to notice that the service was replaced; nothing is called
    // through it.
    return {.service = instance_->databaseService().get(),
            .databaseName = database ? std::optional(database->name()) : std::nullopt,
            .generation = instance_->connectionGeneration()};
}

void QueryHistoryListViewController::startObserving()
{
    connect(instance_.get(), &ConnectionInstance::databaseServiceChanged, this, [this] { scheduleObservation(); });
    connect(instance_.get(), &ConnectionInstance::connectionGenerationChanged, this, [this] { scheduleObservation(); });
    // This connection is kept in a member because it has to move when the instance gets another
    // service, while the two above last as long as the instance.
    if (const auto &service = instance_->databaseService())
        serviceConnection_ = connect(service.get(), &DatabaseService::connectedDatabaseChanged, this,
                                     [this] { scheduleObservation(); });
}

// Changes until the queued pass runs fold into it, and it reads the values current then.
void QueryHistoryListViewController::scheduleObservation()
{
    if (observationPending_)
        return;
    observationPending_ = true;
    QTimer::singleShot(0, this, [this] {
        // The flag is cleared before the pass runs, so a change that arrives during the reload
        // queues another pass instead of being lost.
        observationPending_ = false;
        observeInstance();
    });
}

void QueryHistoryListViewController::observeInstance()
{
    const Followed now = followed();
    // The signal moves to the new service before anything else. If there is none now, nothing is
    // connected until databaseServiceChanged leads back here.
    if (now.service != followed_.service) {
        disconnect(serviceConnection_);
        if (const auto &service = instance_->databaseService())
            serviceConnection_ = connect(service.get(), &DatabaseService::connectedDatabaseChanged, this,
                                         [this] { scheduleObservation(); });
    }
    // The service also announces a database it was merely told again.
    if (now == followed_)
        return;
    // Stored before reloading, so the next pass compares with the state this load was made for.
    followed_ = now;
    reload();
}

void QueryHistoryListViewController::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // There is no layout here: the list fills the view and the label is placed by hand, so both
    // follow each resize through this method.
    tableView_->setGeometry(rect());
    layoutEmptyStateLabel();
}

void QueryHistoryListViewController::layoutEmptyStateLabel()
{
    // Leaves 16 on either side, so a view 260 wide gives the label 228; one narrower than 32 gives
    // 0 instead of a negative width.
    const int width = qMax(0, this->width() - 32);
    emptyStateLabel_->setGeometry(16, 12, width, emptyStateLabel_->sizeHint().height());
}

} // namespace vorn
