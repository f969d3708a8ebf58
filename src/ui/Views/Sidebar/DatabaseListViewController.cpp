/*
 * Shows the connected database's collections as a searchable, sorted outline, with functions and
 * procedures under one collapsible group row, and opens, renames or deletes what a row stands for.
 * Signals from the connection instance, its service, the view model and the selected tab lead to
 * rebuildRows() or refreshSelection(). The first derives two row lists that the item model reads
 * in place, so they are replaced only between the model's two reset calls. A reset loses
 * expansion, selection and the inline rename field, and rebuildRows() restores them from the
 * controller's own state. Database work runs in detached coroutines that test a weak pointer to
 * the controller before touching it after a wait.
 */
#include "Views/Sidebar/DatabaseListViewController.h"

#include "Database/DatabaseError.h"
#include "Database/UnicodeText.h"
#include "Models/ConnectionInstance.h"
#include "Platform/NotificationCenter.h"
#include "Services/CollectionOperations.h"
#include "Services/DatabaseService.h"
#include "Services/ErrorDescription.h"
#include "Shared/Alert.h"
#include "Shared/ObservationLoop.h"
#include "Shared/Palette.h"
#include "Shared/Symbol.h"
#include "Shared/TextStyles.h"
#include "Shared/WindowEnvironment.h"
#include "Utilities/LocalizedCollator.h"
#include "Utilities/NotificationNames.h"
#include "Views/Home/WorkspaceActions.h"
#include "Views/Sidebar/ConnectionDetails/SectionActions.h"
#include "Views/Sidebar/HoverTrackingOutlineView.h"
#include "Views/Sidebar/InlineRenameView.h"
#include "Views/Sidebar/SidebarRowCell.h"
#include "Views/Sidebar/SidebarViewModel.h"

#include <QAbstractItemModel>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

// Lets a Row travel inside a QVariant, which is how a context menu item carries its row. The macro
// has to stand outside the namespace and ahead of the first fromValue<Row>().
Q_DECLARE_METATYPE(vorn::DatabaseListViewController::Row)

namespace vorn {

using Row = DatabaseListViewController::Row;

// The outline's tree over the controller's two lists: the tables, then the group row whose
// children are the functions. An index of a function carries `functionChild` as its id.
class DatabaseListViewController::OutlineModel final : public QAbstractItemModel {
public:
    // The model keeps no rows of its own. It reads the owner's lists through a plain pointer,
    // which holds because the owner is also its QObject parent.
    explicit OutlineModel(DatabaseListViewController *owner) : QAbstractItemModel(owner), owner_(owner) {}

    // The internal id tells the two levels apart, since row numbers start at 0 on both: row 1 may
    // be the second table or the second function.
    static constexpr quintptr topLevel = 0;
    static constexpr quintptr functionChild = 1;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override
    {
        // rowCount() is 0 for a table or function parent, so this check also refuses children
        // anywhere but under the group. With 3 tables and 2 functions, index(3, 0) is the group
        // and index(1, 0, group) the second function.
        if (column != 0 || row < 0 || row >= rowCount(parent))
            return {};
        return createIndex(row, 0, parent.isValid() ? functionChild : topLevel);
    }

    QModelIndex parent(const QModelIndex &child) const override
    {
        // The group's row number is worked out from the current table count. A function index made
        // before tables_ changes would name the wrong parent, which is one reason the lists change
        // only inside a reset.
        if (child.isValid() && child.internalId() == functionChild)
            return createIndex(int(owner_->tables_.size()), 0, topLevel);
        return {};
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        // The group row exists only while there are functions: 3 tables and 2 functions give 4
        // top-level rows, 3 tables alone give 3.
        if (!parent.isValid())
            return int(owner_->tables_.size()) + (owner_->functions_.isEmpty() ? 0 : 1);
        if (isGroup(parent))
            return int(owner_->functions_.size());
        return 0;
    }

    int columnCount(const QModelIndex & = QModelIndex()) const override { return 1; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Only text is served here. Icons and the disclosure chevron come from the cell that the
        // outline asks cellFor() to build.
        if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
            return {};
        const auto row = rowOf(index);
        if (!row)
            return {};
        return row->kind == Row::Kind::functionsGroup ? QStringLiteral("Functions") : row->name;
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        const auto row = rowOf(index);
        if (!row)
            return Qt::NoItemFlags;
        // The group row opens and closes; it is never selected.
        if (row->kind == Row::Kind::functionsGroup)
            return Qt::ItemIsEnabled;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    }

    bool isGroup(const QModelIndex &index) const
    {
        // Without the check for functions, the row just past the last table would pass for a group
        // that is not there.
        return index.isValid() && index.internalId() == topLevel && index.row() == owner_->tables_.size()
               && !owner_->functions_.isEmpty();
    }

    std::optional<Row> rowOf(const QModelIndex &index) const
    {
        // Each branch checks the row against the list's present size, so an index past the end
        // gives nothing instead of reading out of range.
        if (!index.isValid())
            return std::nullopt;
        if (index.internalId() == functionChild)
            return index.row() < owner_->functions_.size() ? std::optional(owner_->functions_[index.row()]) : std::nullopt;
        if (index.row() < owner_->tables_.size())
            return owner_->tables_[index.row()];
        if (isGroup(index))
            return Row::functionsGroup();
        return std::nullopt;
    }

    // Equal rows are the same item.
    QModelIndex indexOf(const Row &row) const
    {
        switch (row.kind) {
        case Row::Kind::table:
            // The search is linear and returns the first equal row, so two rows with the same
            // values would share one index.
            if (const qsizetype at = owner_->tables_.indexOf(row); at >= 0)
                return index(int(at), 0);
            return {};
        case Row::Kind::functionsGroup:
            return owner_->functions_.isEmpty() ? QModelIndex() : index(int(owner_->tables_.size()), 0);
        case Row::Kind::function:
            if (const qsizetype at = owner_->functions_.indexOf(row); at >= 0)
                return index(int(at), 0, index(int(owner_->tables_.size()), 0));
            return {};
        }
        return {};
    }

    // These open up the protected reset calls of QAbstractItemModel to the controller, which has
    // to change both lists between them.
    void beginReload() { beginResetModel(); }
    void endReload() { endResetModel(); }

private:
    DatabaseListViewController *owner_;
};

namespace {

const QCollator &nameCollator()
{
    // Built on the first call and shared by later ones, so a rebuild does not pay for a new
    // collator each time the search text changes.
    static const QCollator collator = localizedCollator(false);
    return collator;
}

bool isRoutineType(const QString &type)
{
    // Any other type, known or not, is listed among the tables; views land there too and differ
    // only by their icon.
    return type == QLatin1String("function") || type == QLatin1String("procedure");
}

// Schema equality where an absent schema equals only an absent one.
bool sameSchema(const std::optional<QString> &a, const std::optional<QString> &b)
{
    // An absent schema and an empty string are different values here, so a row without a schema
    // does not match a tab whose schema is "".
    return a == b;
}

} // namespace

DatabaseListViewController::DatabaseListViewController(std::shared_ptr<ConnectionInstance> instance, SidebarViewModel *viewModel,
                                                       QWidget *parent)
    : QWidget(parent), instance_(std::move(instance)), viewModel_(viewModel), outlineView_(new HoverTrackingOutlineView(this)),
      model_(new OutlineModel(this)), emptyStateLabel_(new QLabel(this))
{
    setObjectName(QStringLiteral("DatabaseListViewController"));
    outlineView_->setModel(model_);
    outlineView_->setContentInsets(QMargins(0, 0, 4, 0));
    // The providers live in the outline, a child widget that is still there while the base class
    // destroys this object, after the controller's own members are gone. They therefore test a
    // weak pointer first.
    QPointer<DatabaseListViewController> weak(this);
    outlineView_->cellProvider = [weak](const QModelIndex &index) -> std::optional<SidebarRowCell> {
        if (!weak)
            return std::nullopt;
        const auto row = weak->model_->rowOf(index);
        return row ? weak->cellFor(*row) : std::nullopt;
    };
    outlineView_->contextMenuProvider = [weak](int row) -> QMenu * { return weak ? weak->makeContextMenu(row) : nullptr; };
    connect(outlineView_, &HoverTrackingOutlineView::action, this, [this] { rowClicked(); });
    // The open state is kept outside the view because a model reset collapses the tree.
    // rebuildRows() reads this flag to open the group again, even after a search has hidden all
    // functions for a while.
    connect(outlineView_, &QTreeView::expanded, this, [this](const QModelIndex &index) {
        if (model_->isGroup(index))
            functionsExpanded_ = true;
    });
    connect(outlineView_, &QTreeView::collapsed, this, [this](const QModelIndex &index) {
        if (model_->isGroup(index))
            functionsExpanded_ = false;
    });

    emptyStateLabel_->setObjectName(QStringLiteral("emptyStateLabel"));
    emptyStateLabel_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    emptyStateLabel_->setFont(TextStyles::font(TextStyle::body));
    // A failure's reason can be long: it wraps rather than losing its end.
    emptyStateLabel_->setWordWrap(true);
    emptyStateLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    emptyStateLabel_->hide();
    // The label pointer is captured by value because the lambda outlives the constructor: it runs
    // once now and again at each appearance change, reading the colour afresh.
    const auto applyLabelColor = [label = emptyStateLabel_] {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Palette::shared().color(NamedColor::tertiaryLabel));
        label->setPalette(palette);
    };
    applyLabelColor();
    NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, emptyStateLabel_,
                                             [applyLabelColor](const auto &) { applyLabelColor(); });

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(outlineView_, 0, 0);
    // The label's host fills the same grid cell as the outline and lies over it, so it has to let
    // mouse events through or the rows below could not be clicked.
    auto *labelHost = new QWidget(this);
    labelHost->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *labelLayout = new QVBoxLayout(labelHost);
    labelLayout->setContentsMargins(16, 12, 16, 0);
    labelLayout->addWidget(emptyStateLabel_);
    labelLayout->addStretch(1);
    layout->addWidget(labelHost, 0, 0);

    // Rows come first, so that collections the instance already holds are listed before
    // startObserving() possibly begins a load.
    rebuildRows();
    startObserving();
    connect(outlineView_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { scrollBoundsDidChange(); });
}

DatabaseListViewController::~DatabaseListViewController() = default;

void DatabaseListViewController::setSidebarHovered(bool hovered)
{
    if (hovered == isSidebarHovered_)
        return;
    isSidebarHovered_ = hovered;
    // Only the group row's chevron depends on it.
    const QModelIndex group = model_->indexOf(Row::functionsGroup());
    if (group.isValid())
        outlineView_->viewport()->update(outlineView_->visualRect(group));
}

void DatabaseListViewController::setBottomContentInset(int inset)
{
    // Starts from the present margins so that the right margin of 4 set in the constructor
    // survives.
    QMargins insets = outlineView_->contentInsets();
    if (insets.bottom() == inset)
        return;
    insets.setBottom(inset);
    outlineView_->setContentInsets(insets);
}

std::optional<Row> DatabaseListViewController::rowAt(int rowIndex) const
{
    // The number counts rows as the outline shows them, not as one model level does. With 3 tables
    // and an open group, row 3 is the group and row 4 the first function.
    return model_->rowOf(outlineView_->indexForRow(rowIndex));
}

int DatabaseListViewController::rowIndexOf(const Row &row) const
{
    // Negative for a row that is not on show, such as a function inside the closed group;
    // refreshSelection() and moveSelection() rely on that.
    return outlineView_->rowForIndex(model_->indexOf(row));
}

QWidget *DatabaseListViewController::inlineRenameHost() const
{
    return renameHost_;
}

std::optional<SidebarRowCell> DatabaseListViewController::cellFor(const Row &row) const
{
    switch (row.kind) {
    case Row::Kind::table:
        // No cell is given for the row being renamed, because the inline field set by reloadRow()
        // takes its place.
        if (renamingRow_ && *renamingRow_ == row)
            return std::nullopt;
        return SidebarRowCell(row.type == QLatin1String("view") ? Symbol("eye.fill") : Symbol("table"), row.name, false, false);
    case Row::Kind::function:
        return SidebarRowCell(row.type == QLatin1String("procedure") ? Symbol("gearshape") : Symbol("f.cursive"), row.name, false,
                              false);
    case Row::Kind::functionsGroup: {
        SidebarRowCell cell(std::nullopt, QStringLiteral("Functions"), true, true);
        // The chevron follows the pointer being over the sidebar, and the expanded state is read
        // from the view each time. The rotation is updated last, once isExpanded has its value.
        cell.showDisclosure = isSidebarHovered_;
        cell.isDisclosureHidden = !isSidebarHovered_;
        cell.isExpanded = outlineView_->isExpanded(model_->indexOf(row));
        cell.updateDisclosureRotation();
        return cell;
    }
    }
    return std::nullopt;
}

void DatabaseListViewController::rebuildRows()
{
    const QString searchText = viewModel_ ? viewModel_->searchText() : QString();
    QList<CollectionHandle> kept;
    // With no connected database, or none of its collections loaded yet, `kept` stays empty and
    // both lists come out empty.
    if (const DatabaseHandle database = instance_->connectedDatabase()) {
        const auto entry = instance_->collections().constFind(database->name());
        if (entry != instance_->collections().constEnd()) {
            if (searchText.isEmpty()) {
                kept = *entry;
            } else {
                for (const auto &collection : *entry)
                    if (UnicodeText::localizedStandardContains(collection->name(), searchText))
                        kept.append(collection);
            }
        }
    }
    const QCollator &collator = nameCollator();
    // Names that collate as equal keep their incoming order. The same input thus gives the same
    // lists, which the equality check below needs to recognise an unchanged result.
    std::stable_sort(kept.begin(), kept.end(), [&collator](const CollectionHandle &a, const CollectionHandle &b) {
        return collator.compare(a->name(), b->name()) < 0;
    });
    // Has to follow the sort, which would otherwise scatter the exact matches again.
    if (!searchText.isEmpty())
        UnicodeText::moveExactMatchesFirst(kept, searchText, [](const CollectionHandle &c) { return c->name(); });
    QList<Row> tables;
    QList<Row> functions;
    // One pass over the sorted list, so tables and routines each keep the order set above.
    for (const auto &collection : std::as_const(kept)) {
        const QString type = collection->type();
        if (isRoutineType(type))
            functions.append(Row::function(collection->name(), collection->schema(), type));
        else
            tables.append(Row::table(collection->name(), collection->schema(), type));
    }

    // Unchanged rows skip the reset and with it the loss of selection, scroll work and an open
    // rename field. The message may still have to change, for instance when a load ends and the
    // database proves empty.
    if (tables == tables_ && functions == functions_) {
        updateEmptyState(searchText);
        return;
    }
    // The order is fixed: the view must be told before the lists change, and may ask for rows
    // again only when both are in place.
    model_->beginReload();
    tables_ = std::move(tables);
    functions_ = std::move(functions);
    model_->endReload();
    updateEmptyState(searchText);
    if (functionsExpanded_ && !functions_.isEmpty())
        outlineView_->expand(model_->indexOf(Row::functionsGroup()));
    // A reload makes the row's cells anew, the rename field among them.
    if (renamingRow_)
        reloadRow(*renamingRow_);
    // The reset dropped the highlight, so it is set again from the selected tab.
    refreshSelection();
}

void DatabaseListViewController::updateEmptyState(const QString &searchText)
{
    const QString noun = instance_->databaseType() == DatabaseType::mongodb ? QStringLiteral("collections") : QStringLiteral("tables");
    QString text;
    // The first case that holds wins. Any row hides the message; then an active search, a failed
    // connection and a failed load are tried in that order. "No tables" is claimed only when the
    // connection is ready and no load is running, so a load in progress shows a blank list.
    if (!tables_.isEmpty() || !functions_.isEmpty())
        text.clear();
    else if (!searchText.isEmpty())
        text = QStringLiteral("No results");
    else if (instance_->connectionStatus() == ConnectionStatus::error && instance_->lastError())
        // The header says only "Error"; the reason is the one thing the person can act on.
        text = QStringLiteral("Connection failed: ") + localizedDescription(instance_->lastError());
    else if (loadFailure_)
        // A failed load is not an empty database.
        text = QStringLiteral("Failed to load tables: ") + *loadFailure_;
    else if (instance_->isReady() && !instance_->isLoadingCollections())
        text = QStringLiteral("No ") + noun;
    // Empty text is the sign that there is nothing to say.
    if (text.isEmpty()) {
        emptyStateLabel_->hide();
        return;
    }
    emptyStateLabel_->setText(text);
    emptyStateLabel_->show();
}

void DatabaseListViewController::refreshSelection()
{
    const auto &tab = instance_->selectedTab();
    if (!tab) {
        outlineView_->clearSelection();
        return;
    }
    // Name and schema together identify the row, so "users" in two schemas does not highlight the
    // wrong one. The tab's type is not compared, hence tables are searched before functions and
    // win if both match.
    const auto matches = [&tab](const Row &row) { return row.name == tab->name() && sameSchema(row.schema, tab->databaseSchema()); };
    std::optional<Row> match;
    if (const auto found = std::find_if(tables_.cbegin(), tables_.cend(), matches); found != tables_.cend())
        match = *found;
    else if (const auto function = std::find_if(functions_.cbegin(), functions_.cend(), matches); function != functions_.cend())
        match = *function;
    if (!match) {
        outlineView_->clearSelection();
        return;
    }
    const int rowIndex = rowIndexOf(*match);
    // A function inside the collapsed group: the highlight stays where it was.
    if (rowIndex < 0)
        return;
    // This moves only the highlight. Tabs are opened from the outline's action signal, so
    // following the selected tab does not open another.
    outlineView_->selectionModel()->select(model_->indexOf(*match), QItemSelectionModel::ClearAndSelect);
    scrollRowToVisibleIfNeeded(rowIndex);
}

void DatabaseListViewController::scrollRowToVisibleIfNeeded(int rowIndex)
{
    if (rowIndex < 0 || rowIndex >= outlineView_->numberOfRows())
        return;
    const QRect row = outlineView_->rectOfRow(rowIndex);
    const QRect visible = outlineView_->viewport()->rect();
    // A row only partly in view fails this test too and is scrolled in fully.
    if (visible.contains(row))
        return;
    QScrollBar *bar = outlineView_->verticalScrollBar();
    // Moves by the least distance that brings the row in. In a viewport 300 high (bottom edge 299)
    // with the bar at 100, a row with its bottom at 333 gives 100 + 333 - 299 = 134, while a row
    // with its top at -10 gives 90.
    const int target = row.top() < visible.top() ? bar->value() + row.top() - visible.top()
                                                 : bar->value() + row.bottom() - visible.bottom();
    // The bar is the animation's parent, so it goes with the bar if that is destroyed midway;
    // otherwise it deletes itself when it stops.
    auto *animation = new QPropertyAnimation(bar, "value", bar);
    animation->setDuration(150);
    animation->setEndValue(std::clamp(target, bar->minimum(), bar->maximum()));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void DatabaseListViewController::rowClicked()
{
    const int clicked = outlineView_->clickedRow();
    // A negative row means the click hit no row.
    if (clicked < 0)
        return;
    if (const auto row = rowAt(clicked))
        openRow(*row);
}

void DatabaseListViewController::openRow(const Row &row)
{
    switch (row.kind) {
    case Row::Kind::table:
        instance_->createNewTab(row.name, std::nullopt, std::nullopt, row.schema);
        break;
    case Row::Kind::function:
        openFunction(row.name, row.schema);
        break;
    case Row::Kind::functionsGroup: {
        const QModelIndex group = model_->indexOf(row);
        // Toggling through the view raises its expanded or collapsed signal, whose handler in the
        // constructor records the new state in functionsExpanded_.
        outlineView_->setExpanded(group, !outlineView_->isExpanded(group));
        break;
    }
    }
}

void DatabaseListViewController::moveSelection(int delta)
{
    const int count = outlineView_->numberOfRows();
    if (count == 0)
        return;
    const QModelIndexList selected = outlineView_->selectionModel()->selectedRows();
    const int current = selected.isEmpty() ? -1 : outlineView_->rowForIndex(selected.first());
    // With nothing selected, or the selected function hidden in the closed group, a step down
    // starts at the first row and a step up at the last. Otherwise the result is held in range:
    // with 5 rows, +1 from row 4 stays at 4.
    const int next = current < 0 ? (delta < 0 ? count - 1 : 0) : std::clamp(current + delta, 0, count - 1);
    outlineView_->selectionModel()->select(outlineView_->indexForRow(next), QItemSelectionModel::ClearAndSelect);
    outlineView_->viewport()->update();
    scrollRowToVisibleIfNeeded(next);
}

void DatabaseListViewController::openSelectedOrFirstRow()
{
    const QModelIndexList selected = outlineView_->selectionModel()->selectedRows();
    // Falls back to row 0 when nothing is selected; in an empty outline rowAt() finds no row there
    // and nothing opens.
    const int row = selected.isEmpty() ? 0 : outlineView_->rowForIndex(selected.first());
    if (const auto item = rowAt(row))
        openRow(*item);
}

void DatabaseListViewController::openFunction(const QString &name, const std::optional<QString> &schema)
{
    const DatabaseHandle database = instance_->connectedDatabase();
    if (!database)
        return;
    // The caller passes only names, so the collection, and the oid read from it below, are looked
    // up in the instance's current list.
    const auto entry = instance_->collections().constFind(database->name());
    if (entry == instance_->collections().constEnd())
        return;
    const auto found = std::find_if(entry->cbegin(), entry->cend(), [&](const CollectionHandle &collection) {
        return collection->name() == name && sameSchema(collection->schema(), schema);
    });
    if (found == entry->cend())
        return;
    const CollectionHandle collection = *found;
    // Only PostgreSQL lists routines with an oid to read them by.
    const auto oid = CollectionOperations::postgresOid(collection);
    if (!oid)
        return;
    QPointer<DatabaseListViewController> weak(this);
    // The shared pointer keeps the instance alive during the wait. The editor tab is opened
    // through it, so that still works if this view has gone meanwhile; only the alert needs the
    // view.
    auto instance = instance_;
    detach([weak, instance, collection, oid = *oid]() -> QCoro::Task<> {
        if (!weak)
            co_return;
        try {
            const QString definition = co_await instance->databaseService()->getFunctionDefinition(oid);
            instance->createFunctionEditorTab(collection->name(), definition, oid, collection->schema());
        } catch (...) {
            if (weak)
                presentAlert(weak, QStringLiteral("Error"),
                             QStringLiteral("Failed to open function: ") + localizedDescription(std::current_exception()),
                             QMessageBox::Warning);
        }
    });
}

void DatabaseListViewController::startObserving()
{
    ConnectionInstance *instance = instance_.get();
    // This loop covers what changes the rows or the message without calling for a new load.
    auto *collections = new ObservationLoop(this, [this] { rebuildRows(); });
    collections->track(instance, &ConnectionInstance::collectionsChanged)
        .track(instance, &ConnectionInstance::isLoadingCollectionsChanged)
        .track(instance, &ConnectionInstance::lastErrorChanged)
        .track(instance, &ConnectionInstance::databaseServiceChanged);
    // This loop covers what may call for a load: it loads when the connection has become ready,
    // then rebuilds the rows either way.
    auto *readiness = new ObservationLoop(this, [this] {
        // Only a change of the readiness itself counts.
        const ConnectionReadiness now = instance_->readiness();
        if (observedReadiness_ == now)
            return;
        observedReadiness_ = now;
        loadCollectionsIfReady();
        rebuildRows();
    });
    readiness->track(instance, &ConnectionInstance::connectionStatusChanged)
        .track(instance, &ConnectionInstance::databaseServiceChanged);
    // The service may be absent now or replaced later, and its signals belong to one object. So
    // this runs once at the start and again whenever the instance gets another service.
    const auto trackService = [instance, collections, readiness] {
        if (auto *service = instance->databaseService().get()) {
            collections->track(service, &DatabaseService::connectedDatabaseChanged);
            readiness->track(service, &DatabaseService::connectedDatabaseChanged);
        }
    };
    trackService();
    connect(instance, &ConnectionInstance::databaseServiceChanged, this, trackService);
    if (viewModel_) {
        auto *search = new ObservationLoop(this, [this] { rebuildRows(); });
        search->track(viewModel_.data(), &SidebarViewModel::searchTextChanged);
    }
    connect(instance, &ConnectionInstance::selectedTabChanged, this, [this] { scheduleSelectionRefresh(); });
    trackSelectedTab();
    // A failure stands for the last load only; any new load clears it.
    connect(instance, &ConnectionInstance::isLoadingCollectionsChanged, this, [this] {
        if (instance_->isLoadingCollections())
            loadFailure_.reset();
    });

    // A connection that is already ready may send no further signal, so the first load is started
    // by hand. The readiness is recorded before it, so that a later signal without a real change
    // does not load twice.
    observedReadiness_ = instance_->readiness();
    loadCollectionsIfReady();
}

void DatabaseListViewController::trackSelectedTab()
{
    // Drops the links to the tab tracked before; otherwise they would pile up with each call, and
    // changes to a tab no longer selected would still cause refreshes.
    for (const auto &connection : std::as_const(tabConnections_))
        disconnect(connection);
    tabConnections_.clear();
    if (const auto &tab = instance_->selectedTab()) {
        tabConnections_ << connect(tab.get(), &DatabaseTab::nameChanged, this, [this] { scheduleSelectionRefresh(); })
                        << connect(tab.get(), &DatabaseTab::databaseSchemaChanged, this, [this] { scheduleSelectionRefresh(); });
    }
}

void DatabaseListViewController::scheduleSelectionRefresh()
{
    // Gathers a burst of signals into one refresh on the next turn of the event loop: a tab switch
    // followed by a name and a schema change costs one pass, which sees the final state.
    if (selectionRefreshPending_)
        return;
    selectionRefreshPending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the work, so that a signal raised during the refresh can schedule
        // another.
        selectionRefreshPending_ = false;
        trackSelectedTab();
        refreshSelection();
    });
}

void DatabaseListViewController::loadCollectionsIfReady()
{
    if (!instance_->isReady())
        return;
    // A newer load replaces the one still running. The cancelled one sees its token and keeps its
    // error to itself.
    pendingCollectionLoadTask_.cancel();
    QPointer<DatabaseListViewController> weak(this);
    auto instance = instance_;
    pendingCollectionLoadTask_ = detach([weak, instance](CancellationToken token) -> QCoro::Task<> {
        if (!weak)
            co_return;
        try {
            co_await instance->loadCollectionsForCurrentDatabase(instance->databaseService()->currentSchema(), token);
        } catch (const DatabaseError &error) {
            // A cancelled load must not leave its failure over the state of the newer one. Having
            // no database selected is not treated as a failure to show.
            if (token.isCancelled() || error.code() == DatabaseError::Code::databaseNotSelected || !weak)
                co_return;
            weak->loadFailure_ = error.errorDescription();
            // Setting loadFailure_ sends no signal, and the rows have not changed, so the message
            // is brought up to date directly.
            weak->updateEmptyState(weak->viewModel_ ? weak->viewModel_->searchText() : QString());
        } catch (...) {
            if (token.isCancelled() || !weak)
                co_return;
            weak->loadFailure_ = localizedDescription(std::current_exception());
            weak->updateEmptyState(weak->viewModel_ ? weak->viewModel_->searchText() : QString());
        }
    });
}

void DatabaseListViewController::scrollBoundsDidChange()
{
    // Reports only the crossing of the 20 mark: moving from 15 to 25 calls back once with true,
    // and going on to 40 calls nothing.
    const bool scrolled = outlineView_->verticalScrollBar()->value() > 20;
    if (scrolled == isScrolledFromTop_)
        return;
    isScrolledFromTop_ = scrolled;
    if (onScrolledFromTopChanged)
        onScrolledFromTopChanged(scrolled);
}

// --- context actions ---

QMenu *DatabaseListViewController::makeContextMenu(int rowIndex)
{
    const auto row = rowAt(rowIndex);
    return row ? makeContextMenu(*row) : nullptr;
}

QMenu *DatabaseListViewController::makeContextMenu(const Row &row)
{
    if (row.kind == Row::Kind::functionsGroup)
        return nullptr;
    const bool isTable = row.kind == Row::Kind::table;
    // Items are gathered in a list first, so that the loop below can give each the same wiring:
    // the row it carries, the kind check and the separator.
    struct Item {
        QString title;
        Symbol symbol;
        std::function<void(DatabaseListViewController &, const Row &)> action;
        bool separatorAfter;
    };
    QList<Item> items;
    // The opening item has to stay first, because the end of this method disables it by position.
    if (isTable)
        items << Item{QStringLiteral("Open in New Tab"), Symbol("arrow.up.forward.square"),
                      [](auto &self, const Row &row) { self.contextOpenInNewTab(row); }, true};
    else
        items << Item{QStringLiteral("Open in Editor"), Symbol("arrow.up.forward.square"),
                      [](auto &self, const Row &row) { self.openFunction(row.name, row.schema); }, true};
    items << Item{QStringLiteral("Copy Name"), Symbol("doc.on.clipboard"), [](auto &self, const Row &row) { self.contextCopyName(row); },
                  true};
    if (isTable)
        items << Item{QStringLiteral("Rename"), Symbol("square.and.pencil"), [](auto &self, const Row &row) { self.beginRename(row); },
                      false};
    items << Item{QStringLiteral("Delete"), Symbol("trash"), [](auto &self, const Row &row) { self.confirmDelete(row); }, false};

    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("outlineContextMenu"));
    for (const auto &entry : std::as_const(items)) {
        QAction *item = menu->addAction(entry.symbol.icon(Palette::shared().color(NamedColor::label)), entry.title);
        // The row is stored by value, so a rebuild while the menu is open cannot make an item act
        // on a different row.
        item->setData(QVariant::fromValue(row));
        // Each item acts on the row it carries, and only on a row of the kind it was made for.
        connect(item, &QAction::triggered, this, [this, item, kind = row.kind, action = entry.action] {
            if (!item->data().canConvert<Row>())
                return;
            const Row carried = item->data().value<Row>();
            if (carried.kind == kind)
                action(*this, carried);
        });
        if (entry.separatorAfter)
            menu->addSeparator();
    }
    // No new tab for the table the selected tab already shows.
    const auto &tab = instance_->selectedTab();
    if (isTable && tab && tab->name() == row.name && sameSchema(tab->databaseSchema(), row.schema))
        menu->actions().first()->setEnabled(false);
    return menu;
}

void DatabaseListViewController::contextOpenInNewTab(const Row &row)
{
    instance_->createNewTab(row.name, std::nullopt, std::nullopt, row.schema);
}

void DatabaseListViewController::contextCopyName(const Row &row)
{
    SectionActions::copyName(row.name);
}

void DatabaseListViewController::beginRename(const Row &row)
{
    // Set before the reload, because both reloadRow() and cellFor() decide by this field whether
    // the row shows its editor or its plain cell.
    renamingRow_ = row;
    reloadRow(row);
}

QWidget *DatabaseListViewController::makeInlineRenameHost(const QString &initialText, const Row &row,
                                                          const std::optional<QString> &schema)
{
    QPointer<DatabaseListViewController> weak(this);
    // The first callback takes the entered name, the second ends the edit without a change. The
    // latter clears renamingRow_ before reloading, or reloadRow() would put a new field in place
    // of the old. The view has no parent yet; setIndexWidget() takes ownership of it.
    return new InlineRenameView(
        initialText,
        [weak, row, schema](const QString &newName) {
            if (weak)
                weak->commitRename(row, row.name, schema, newName);
        },
        [weak, row] {
            if (!weak)
                return;
            weak->renamingRow_.reset();
            weak->reloadRow(row);
        });
}

void DatabaseListViewController::reloadRow(const Row &row)
{
    const QModelIndex index = model_->indexOf(row);
    // A row filtered out or gone from the lists has no index, and there is nothing to redraw.
    if (!index.isValid())
        return;
    if (renamingRow_ && *renamingRow_ == row) {
        QWidget *host = makeInlineRenameHost(row.name, row, row.schema);
        outlineView_->setIndexWidget(index, host);
        renameHost_ = host;
    } else if (outlineView_->indexWidget(index)) {
        // Passing null takes the rename field away. Qt deletes the old widget later from the event
        // loop, which matters because this can run inside a callback of that very field.
        outlineView_->setIndexWidget(index, nullptr);
    }
    outlineView_->viewport()->update(outlineView_->visualRect(index));
}

void DatabaseListViewController::commitRename(const Row &originalRow, const QString &currentName,
                                              const std::optional<QString> &schema, const QString &newName)
{
    // The edit counts as over before anything else happens, so the reloads below bring back the
    // plain cell.
    renamingRow_.reset();
    const QString name = newName.trimmed();
    // A blank or unchanged name ends the edit without asking the server: " orders " for a table
    // called "orders" is trimmed and found equal.
    if (name.isEmpty() || name == currentName) {
        reloadRow(originalRow);
        return;
    }
    QPointer<DatabaseListViewController> weak(this);
    auto instance = instance_;
    detach([weak, instance, originalRow, currentName, schema, name]() -> QCoro::Task<> {
        if (!weak)
            co_return;
        try {
            // Only a failure puts the plain cell back here. After success this method leaves the
            // field in place, and the next model reset takes it away.
            co_await CollectionOperations::rename(instance, schema, currentName, name);
        } catch (...) {
            if (!weak)
                co_return;
            weak->presentError(QStringLiteral("Rename Error"), std::current_exception());
            weak->reloadRow(originalRow);
        }
    });
}

void DatabaseListViewController::confirmDelete(const Row &row)
{
    QWidget *window = windowOf(this);
    // The question needs a visible window to appear in, and the group row stands for nothing that
    // could be deleted.
    if (!window || !window->isVisible() || row.kind == Row::Kind::functionsGroup)
        return;
    const QString noun = row.kind == Row::Kind::function ? QStringLiteral("Function")
                         : instance_->databaseType() == DatabaseType::mongodb ? QStringLiteral("Collection")
                                                                               : QStringLiteral("Table");
    QPointer<DatabaseListViewController> weak(this);
    askToDelete(this, QStringLiteral("Delete ") + noun,
                QStringLiteral("Are you sure you want to delete \"") + row.name + QStringLiteral("\"? This action cannot be undone."),
                [weak, row] {
                    if (weak)
                        weak->performDelete(row);
                });
}

CollectionHandle DatabaseListViewController::listedCollection(const QString &name, const std::optional<QString> &schema,
                                                              const QString &type) const
{
    const DatabaseHandle database = instance_->connectedDatabase();
    if (!database)
        return nullptr;
    // The type is compared as well, so a table and a function sharing name and schema are told
    // apart. A database without an entry yields an empty list, and the result is then null.
    for (const auto &candidate : instance_->collections().value(database->name()))
        if (candidate->name() == name && sameSchema(candidate->schema(), schema) && candidate->type() == type)
            return candidate;
    return nullptr;
}

void DatabaseListViewController::performDelete(const Row &row)
{
    if (row.kind == Row::Kind::functionsGroup)
        return;
    QPointer<DatabaseListViewController> weak(this);
    detach([weak, row]() -> QCoro::Task<> {
        if (!weak)
            co_return;
        try {
            if (row.kind == Row::Kind::function) {
                // The collection is looked up when the deletion runs, not when it was confirmed.
                // If it has left the list by then, neither branch drops anything and no error is
                // shown.
                co_await weak->deletePostgresFunction(row.name, row.schema, row.type);
            } else if (auto table = weak->listedCollection(row.name, row.schema, row.type)) {
                co_await CollectionOperations::remove(weak->instance_, std::move(table));
            }
        } catch (...) {
            if (weak)
                weak->presentError(QStringLiteral("Delete Error"), std::current_exception());
        }
    });
}

// The parameters are taken by value because a coroutine keeps its own copies across a wait, where
// references could outlive what they refer to. Procedures come this way too, told apart from
// functions by `type`.
QCoro::Task<> DatabaseListViewController::deletePostgresFunction(QString name, std::optional<QString> schema, QString type)
{
    // Dropped by the listed routine's oid: the server names the signature, so the listed name,
    // whatever characters it holds, never becomes SQL.
    auto function = listedCollection(name, schema, type);
    if (!function)
        co_return;
    co_await CollectionOperations::dropFunction(instance_, std::move(function));
}

void DatabaseListViewController::presentError(const QString &title, const std::exception_ptr &error)
{
    QWidget *window = windowOf(this);
    // Without a visible window the error is not shown at all.
    if (!window || !window->isVisible())
        return;
    // open() returns at once, so the box lives on the heap and deletes itself when closed. It
    // blocks only its own window, leaving other windows usable.
    auto *alert = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::NoButton, window);
    alert->setObjectName(title);
    alert->setInformativeText(localizedDescription(error));
    alert->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->open();
}

} // namespace vorn
