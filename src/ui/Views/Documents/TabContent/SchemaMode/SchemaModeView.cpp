/*
 * Shows a table's columns and indexes in two grids built on one Grid class, which reaches the view
 * through the callbacks in its Source. The view computes rows and cells on demand from the loaded
 * schema, with the tracker's pending records laid over it. A committed cell comes back as row,
 * field and text, the view turns it into a tracker call, and the tracker's change signals reset
 * the grid. Row numbers therefore hold only for the current search text and tracker content, and
 * are resolved again when they are used.
 */
#include "Views/Documents/TabContent/SchemaMode/SchemaModeView.h"

#include "Views/Documents/TabContent/SchemaMode/SchemaEditableCellView.h"
#include "Views/Documents/TabContent/TableListView/Components/CustomTableHeaderView.h"
#include "Views/Documents/TabContent/TableListView/Components/CustomTableView.h"

#include "Models/SchemaModificationTracker.h"
#include "Shared/ButtonStyles.h"
#include "Shared/FilterTextFieldStyle.h"
#include "Shared/Palette.h"
#include "Shared/SplitView.h"
#include "Shared/StyledButton.h"
#include "Shared/TextStyles.h"
#include "Shared/WindowEnvironment.h"
#include "Utilities/NotificationNames.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace vorn {

QStringList columnTypeNames(DatabaseType engine)
{
    switch (engine) {
    case DatabaseType::mysql:
        return {"int", "bigint", "smallint", "tinyint", "decimal", "float", "double", "varchar(255)", "char", "text",
                "longtext", "json", "date", "datetime", "timestamp", "time", "boolean", "blob", "enum"};
    case DatabaseType::sqlite:
        return {"INTEGER", "REAL", "TEXT", "BLOB", "NUMERIC", "BOOLEAN", "DATE", "DATETIME"};
    case DatabaseType::mongodb:
    case DatabaseType::convex:
        return {"string", "number", "boolean", "object", "array", "null"};
    // PostgreSQL's names also serve engines without a case of their own, in line with the
    // constructor, which falls back to postgres when no engine is known.
    default:
        return {"integer", "bigint", "smallint", "serial", "bigserial", "numeric", "real", "double precision",
                "character varying", "character", "text", "boolean", "date", "timestamp without time zone",
                "timestamp with time zone", "time without time zone", "interval", "uuid", "json", "jsonb", "bytea"};
    }
}

namespace {

// Travels from the model to the delegate as an int under Qt::UserRole. normal has to stay first:
// an empty QVariant converts to 0, which then paints without a tint.
enum class RowState { normal, added, modified, deleted };

// The text is both what the grid paints and what the editor starts from, so it must be the plain
// value without decoration.
struct GridCell {
    QString text;
    RowState state = RowState::normal;
    // A yes/no cell flips on a click instead of opening a field.
    bool toggle = false;
};

// One schema grid: the grid's table view over a small model, cells edited by one
// SchemaEditableCellView laid over the cell.
class Grid final : public QWidget, public GridCellProvider {
public:
    // rowCount, cell and commit must be set, as they are called unchecked and an empty
    // std::function throws. completions and undo may be left empty; the grid tests them or passes
    // them on. The row given to cell and commit counts the same rows that rowCount reports.
    struct Source {
        QStringList headers;
        std::function<int()> rowCount;
        std::function<GridCell(int, int)> cell;
        std::function<void(int, int, const QString &)> commit;
        std::function<QStringList(int)> completions;
        std::function<bool()> undo;
    };

    Grid(Source source, QWidget *parent);

    CustomTableView *table() const { return table_; }
    void reload();

    EditableCell *editableCell(int row, int column) override;
    bool isTextCell(int row, int column) const override { return !source_.cell(row, column).toggle; }
    std::optional<ForeignKeyCell> foreignKeyCell(int, int) const override { return std::nullopt; }
    bool activateCellControl(int row, int column) override;

    Source source_;

private:
    class Model;
    CustomTableView *table_;
    Model *model_;
    // One editor serves the whole grid: it is configured anew and moved for each cell that opens.
    SchemaEditableCellView *editor_;
};

// Holds no data of its own. Each request goes to the grid's Source, so a change in the tracker
// needs no copying here, only a reset to make the table ask again.
class Grid::Model final : public QAbstractTableModel {
public:
    explicit Model(Grid *grid) : QAbstractTableModel(grid), grid_(grid) {}
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : grid_->source_.rowCount(); }
    int columnCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : int(grid_->source_.headers.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // The cell is built afresh for each role, so painting one cell calls the Source at least
        // twice: once for the text and once for the state.
        if (role == Qt::DisplayRole)
            return grid_->source_.cell(index.row(), index.column()).text;
        if (role == Qt::UserRole)
            return int(grid_->source_.cell(index.row(), index.column()).state);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return grid_->source_.headers.value(section);
        return {};
    }
    // An empty reset is enough, because the next rowCount and data calls read the current state.
    // As with other model resets, the table's selection and current cell are lost.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    Grid *grid_;
};

// Paints a cell's text over the tint of its row's pending state.
class SchemaCellDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Does not call the base class, so nothing but the tint and the text is drawn here. The tint
    // goes first because the text has to lie on top of it.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool dark = Palette::shared().isDarkMode();
        const auto state = RowState(index.data(Qt::UserRole).toInt());
        QColor tint;
        switch (state) {
        // The alpha of 46 out of 255 is about 18 percent, so the background still shows through in
        // light and dark mode.
        case RowState::added: tint = QColor(0x34, 0xC7, 0x59, 46); break;
        case RowState::modified: tint = QColor(0xFF, 0x95, 0x00, 46); break;
        case RowState::deleted: tint = QColor(0xFF, 0x3B, 0x30, 46); break;
        case RowState::normal: break;
        }
        if (tint.isValid())
            painter->fillRect(option.rect, tint);
        painter->setPen(Palette::color(state == RowState::deleted ? NamedColor::secondaryLabel : NamedColor::label, dark));
        painter->setFont(TextStyles::systemFont(13));
        QFont font = painter->font();
        // Set for each cell in both directions, so a deleted row's strikethrough does not carry
        // over to the next cell painted with the same painter.
        font.setStrikeOut(state == RowState::deleted);
        painter->setFont(font);
        // The text keeps 8 pixels free on each side, hence the 16 taken from the width used for
        // eliding: a 180 pixel column leaves 164 for text.
        painter->drawText(option.rect.adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, option.rect.width() - 16));
    }
};

// source_ is filled in the initializer list because setModel makes the table query the model,
// which calls straight into source_.
Grid::Grid(Source source, QWidget *parent) : QWidget(parent), source_(std::move(source))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    table_ = new CustomTableView(this);
    model_ = new Model(this);
    table_->setModel(model_);
    table_->setItemDelegate(new SchemaCellDelegate(table_));
    table_->setCellProvider(this);
    // The header is replaced before it is configured; settings made on the table's default header
    // would be lost with it.
    table_->setHorizontalHeader(new CustomTableHeaderView(table_));
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->horizontalHeader()->setDefaultSectionSize(180);
    table_->undoHandler = [this] { return source_.undo && source_.undo(); };
    // Both numbers can be negative, when no row is selected or the click hit no column, and then
    // no editor opens.
    table_->doubleAction = [this] {
        const int row = table_->selectedRow();
        if (row >= 0 && table_->clickedColumn() >= 0)
            table_->enterEditModeForCell(row, table_->clickedColumn());
    };
    // The editor is a child of the viewport, not of the table, so that it shares the coordinates
    // in which the cells are laid out.
    editor_ = new SchemaEditableCellView(table_->viewport());
    layout->addWidget(table_);
}

void Grid::reload()
{
    model_->reset();
}

// Configures the shared editor for the cell, then places it and hands it back to the table. The
// text and completions are read at this moment; a later tracker change does not update an open
// editor.
EditableCell *Grid::editableCell(int row, int column)
{
    const GridCell cell = source_.cell(row, column);
    editor_->configure({.text = cell.text,
                        .placeholder = source_.headers.value(column),
                        .completions = source_.completions ? source_.completions(column) : QStringList(),
                        .onCommit = [this, row, column](const QString &text) {
                            // The reload that follows replaces the model under the editor: let it end first.
                            QTimer::singleShot(0, this, [this, row, column, text] { source_.commit(row, column, text); });
                        },
                        .onUndo = source_.undo});
    table_->placeCellControl(editor_, row, column);
    return editor_;
}

// Returns false for a text cell, leaving it unchanged. For a toggle it commits the opposite value
// at once: no editor is open, so the delay used in editableCell is not needed.
bool Grid::activateCellControl(int row, int column)
{
    const GridCell cell = source_.cell(row, column);
    if (!cell.toggle)
        return false;
    // Any text other than YES flips to YES, so the compared word has to stay the one that
    // columnText and yesNo produce.
    source_.commit(row, column, cell.text == u"YES" ? QStringLiteral("NO") : QStringLiteral("YES"));
    return true;
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("YES") : QStringLiteral("NO");
}

} // namespace

// A named wrapper outside the unnamed namespace, which lets the header declare the view's members
// without knowing Grid.
class SchemaGrid final : public QWidget {
public:
    SchemaGrid(Grid *grid, QWidget *parent) : QWidget(parent), grid(grid)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(grid);
    }
    Grid *grid;
};

struct SchemaModeView::ColumnRow {
    // The loaded column, or the pending addition's column.
    DatabaseSchemaInfo original;
    bool isNew = false;
};

namespace {

// The rows the column grid shows: loaded columns, then pending additions, matching the search.
struct ColumnRows {
    QList<DatabaseSchemaInfo> columns;
    QList<bool> isNew;
};

} // namespace

// The one place that defines the column grid's row order; counting, painting, editing and deleting
// go through it, so a row number means the same column in each. Loaded columns are returned as
// loaded, without their pending modification, because the tracker is keyed by the loaded name. The
// search tests that name too: with "id" renamed to "key" but not committed, searching "id" still
// finds the row.
static ColumnRows columnRows(const std::optional<DatabaseSchemaResult> &schema, const SchemaModificationTracker *tracker,
                             const QString &search)
{
    ColumnRows rows;
    auto matches = [&search](const DatabaseSchemaInfo &column) {
        return search.isEmpty() || column.columnName.contains(search, Qt::CaseInsensitive);
    };
    if (schema)
        for (const auto &column : schema->columns)
            if (matches(column)) {
                rows.columns << column;
                rows.isNew << false;
            }
    // An addition without a column is skipped, so a row number must not be used as a position in
    // the tracker's own list.
    if (tracker)
        for (const auto &addition : tracker->columnAdditions())
            if (addition.column && matches(*addition.column)) {
                rows.columns << *addition.column;
                rows.isNew << true;
            }
    return rows;
}

// Missing indexes become an empty list. The engine is the given one, else the one of the parent's
// window, else postgres. Without a tracker the grids still show the loaded state, and the edit
// methods return without doing anything.
SchemaModeView::SchemaModeView(std::optional<DatabaseSchemaResult> schema, std::optional<QList<DatabaseIndexInfo>> indexes,
                               QString tableName, std::optional<QString> schemaName, SchemaModificationTracker *modificationTracker,
                               std::optional<DatabaseType> engine, NotificationCenter *center, QWidget *parent)
    : QWidget(parent), schema_(std::move(schema)), indexes_(indexes.value_or(QList<DatabaseIndexInfo>())),
      tableName_(std::move(tableName)), schemaName_(std::move(schemaName)), tracker_(modificationTracker),
      engine_(engine.value_or(WindowEnvironment::of(parent).currentDatabaseType.value_or(DatabaseType::postgres))),
      center_(center ? center : &NotificationCenter::shared())
{
    setObjectName(QStringLiteral("SchemaModeView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 0);
    layout->setSpacing(8);

    // Header: the table's name, renamed in place, and the column search.
    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    renameField_ = new QLineEdit(tableName_, this);
    renameField_->setObjectName(QStringLiteral("renameField"));
    renameField_->setFrame(false);
    // A plain field, as the kit's inline renames: the view shows through, no box of its own.
    Palette::setWidgetColor(renameField_, {QPalette::Base}, [](bool) { return QColor(Qt::transparent); });
    renameField_->setFont(TextStyles::systemFont(15, QFont::DemiBold));
    renameCancel_ = new StyledButton(tr("Cancel"), RenameCancelButtonStyle(), this);
    renameSave_ = new StyledButton(tr("Save"), RenameSaveButtonStyle(Color::primaryButton()), this);
    renameCancel_->hide();
    renameSave_->hide();
    searchField_ = new QLineEdit(this);
    searchField_->setObjectName(QStringLiteral("searchField"));
    searchField_->setPlaceholderText(tr("Search columns"));
    searchField_->setClearButtonEnabled(true);
    searchField_->setMaximumWidth(220);
    FilterTextFieldStyle::apply(searchField_);
    header->addWidget(renameField_, 1);
    header->addWidget(renameCancel_);
    header->addWidget(renameSave_);
    header->addWidget(searchField_);
    layout->addLayout(header);
    auto editingName = [this] {
        const bool differs = renameField_->text().trimmed() != tracker_->tableRename().value_or(TableRename{tableName_, tableName_}).newName;
        renameCancel_->setVisible(differs);
        renameSave_->setVisible(differs);
    };
    // textEdited fires for typing only, not for setText, so showTableName can fill the field
    // without bringing the buttons back.
    connect(renameField_, &QLineEdit::textEdited, this, editingName);
    connect(renameField_, &QLineEdit::returnPressed, this, [this] { commitRename(renameField_->text()); });
    connect(renameSave_, &QAbstractButton::clicked, this, [this] { commitRename(renameField_->text()); });
    connect(renameCancel_, &QAbstractButton::clicked, this, &SchemaModeView::showTableName);
    // textChanged also fires for setText, so setSearchText ends up calling itself once; its
    // comparison with the stored text stops it there.
    connect(searchField_, &QLineEdit::textChanged, this, &SchemaModeView::setSearchText);

    // tracker_ is a QPointer and turns null if the tracker is destroyed first, in which case undo
    // reports that nothing was undone.
    auto undo = [this] { return tracker_ && tracker_->undo(); };
    auto *columns = new Grid(
        {.headers = {tr("Name"), tr("Type"), tr("Nullable"), tr("Default")},
         .rowCount = [this] { return columnRowCount(); },
         .cell = [this](int row, int column) {
             // Rows are computed again for each cell with the same filter as columnRowCount, which
             // keeps at(row) in range as long as the grid was reset after the last change.
             const auto rows = columnRows(schema_, tracker_, searchText_);
             GridCell cell{.text = columnText(row, ColumnField(column)), .toggle = column == columnNullable};
             const QString &name = rows.columns.at(row).columnName;
             // The order decides the tint. An addition is checked first since it has no loaded
             // name to look up, and deletion comes before modification, so a column that was
             // edited and then marked for deletion is painted as deleted.
             if (rows.isNew.at(row))
                 cell.state = RowState::added;
             else if (tracker_ && tracker_->isColumnMarkedForDeletion(name))
                 cell.state = RowState::deleted;
             else if (tracker_ && tracker_->getColumnUpdate(name))
                 cell.state = RowState::modified;
             return cell;
         },
         .commit = [this](int row, int column, const QString &text) { editColumn(row, ColumnField(column), text); },
         .completions = [this](int column) { return column == columnType ? columnTypeNames(engine_) : QStringList(); },
         .undo = undo},
        this);
    auto *indexes2 = new Grid(
        {.headers = {tr("Index"), tr("Columns"), tr("Unique")},
         .rowCount = [this] { return indexRowCount(); },
         .cell = [this](int row, int column) {
             GridCell cell{.text = indexText(row, IndexField(column)), .toggle = column == indexUnique};
             // Rows past the loaded indexes are pending additions. The test comes first because
             // indexes_.at(row) would be out of range for them.
             if (row >= indexes_.size())
                 cell.state = RowState::added;
             else if (tracker_ && tracker_->isIndexMarkedForDeletion(indexes_.at(row).name))
                 cell.state = RowState::deleted;
             else if (tracker_ && tracker_->getIndexUpdate(indexes_.at(row).name))
                 cell.state = RowState::modified;
             return cell;
         },
         .commit = [this](int row, int column, const QString &text) { editIndex(row, IndexField(column), text); },
         .completions = {},
         .undo = undo},
        this);
    columnGrid_ = new SchemaGrid(columns, this);
    indexGrid_ = new SchemaGrid(indexes2, this);
    splitView_ = new SplitView(SplitViewDirection::vertical, splitRatio_, Palette::shared().color(NamedColor::separator), 80,
                               QSizeF(1, 1), columnGrid_, indexGrid_, this);
    Palette::styleForAppearance(splitView_, [split = splitView_] { split->setDividerColor(Palette::shared().color(NamedColor::separator)); });
    // The view owns the ratio: a drag is stored in splitRatio_, and then handed back to the split
    // view to take effect.
    connect(splitView_, &SplitView::splitChanged, this, [this](double split) {
        splitRatio_ = split;
        splitView_->setSplit(split);
    });
    layout->addWidget(splitView_, 1);

    // These signals close the loop of an edit: editColumn and editIndex only tell the tracker and
    // do not refresh the grid themselves.
    if (tracker_) {
        connect(tracker_, &SchemaModificationTracker::columnModificationsChanged, this, &SchemaModeView::rebuildColumns);
        connect(tracker_, &SchemaModificationTracker::indexModificationsChanged, this, &SchemaModeView::rebuildIndexes);
        // A discard or a commit drops the pending rename: the header shows the table's name again.
        connect(tracker_, &SchemaModificationTracker::tableRenameChanged, this, &SchemaModeView::showTableName);
    }
    // The Delete key in a grid drops the selected rows.
    NotificationCenter::shared().addObserver(NotificationNames::didRequestDelete, nullptr, this,
                                             [this](const NotificationCenter::Notification &notification) {
                                                 if (!tracker_)
                                                     return;
                                                 const auto rows = notification.userInfo.value(QStringLiteral("rows")).toList();
                                                 if (notification.object == columnTable()) {
                                                     // The shown rows are copied once before the loop, so
                                                     // the row numbers of the request keep their meaning
                                                     // even if tracking one deletion alters the tracker's
                                                     // lists.
                                                     const auto shown = columnRows(schema_, tracker_, searchText_);
                                                     for (const QVariant &row : rows)
                                                         if (row.toInt() < shown.columns.size())
                                                             tracker_->trackColumnDeletion(shown.columns.at(row.toInt()));
                                                 } else if (notification.object == indexTable()) {
                                                     for (const QVariant &row : rows)
                                                         if (row.toInt() < indexes_.size())
                                                             tracker_->trackIndexDeletion(indexes_.at(row.toInt()));
                                                 }
                                             });
    reloadObserver_ = center_->addObserver(NotificationNames::tableReloadData, nullptr, this,
                                           [this](const NotificationCenter::Notification &notification) {
                                               const bool editNew = notification.userInfo.value(QStringLiteral("autoEditLastRow")).toBool();
                                               // A new column of another tab is none of this view's business.
                                               if (editNew && (!tracker_ || notification.object != tracker_.data()))
                                                   return;
                                               // The grids are reset before the editor opens: the
                                               // new column must already be a row of the table, and
                                               // a later reset would disturb the open cell.
                                               rebuildColumns();
                                               rebuildIndexes();
                                               if (editNew)
                                                   startEditingNewColumn();
                                           });
}

// The editing cell is shared by the whole application, so it is ended only if it lies inside this
// view. That has to happen here, while the members its callbacks use are still alive; the child
// widgets are deleted after them.
SchemaModeView::~SchemaModeView()
{
    if (SchemaEditableCellView::currentEditingCell() && isAncestorOf(SchemaEditableCellView::currentEditingCell()))
        SchemaEditableCellView::exitCurrentEditMode();
}

CustomTableView *SchemaModeView::columnTable() const
{
    return static_cast<Grid *>(columnGrid_->grid)->table();
}

CustomTableView *SchemaModeView::indexTable() const
{
    return static_cast<Grid *>(indexGrid_->grid)->table();
}

// Replaces the loaded state but leaves the tracker's records alone. Missing indexes compare equal
// to an empty list, so passing none when none were loaded counts as no change.
void SchemaModeView::setSchema(std::optional<DatabaseSchemaResult> schema, std::optional<QList<DatabaseIndexInfo>> indexes)
{
    // The same description again leaves the grids, and a cell being edited in them, alone.
    QList<DatabaseIndexInfo> loadedIndexes = indexes.value_or(QList<DatabaseIndexInfo>());
    if (schema == schema_ && loadedIndexes == indexes_)
        return;
    schema_ = std::move(schema);
    indexes_ = std::move(loadedIndexes);
    rebuildColumns();
    rebuildIndexes();
}

void SchemaModeView::setTableName(const QString &tableName)
{
    tableName_ = tableName;
    showTableName();
}

// Also serves as Cancel: whatever was typed and not saved is overwritten. A pending rename wins
// over the table's name, so cancelling goes back to the last saved name, not necessarily to the
// loaded one.
void SchemaModeView::showTableName()
{
    renameField_->setText(tracker_ && tracker_->tableRename() ? tracker_->tableRename()->newName : tableName_);
    renameCancel_->hide();
    renameSave_->hide();
}

void SchemaModeView::setSearchText(const QString &text)
{
    if (text == searchText_)
        return;
    // Stored before the field is updated, because setText calls back into this method and must
    // find the text already equal. The index grid is not rebuilt, as the search covers columns
    // only.
    searchText_ = text;
    if (searchField_->text() != text)
        searchField_->setText(text);
    rebuildColumns();
}

void SchemaModeView::rebuildColumns()
{
    static_cast<Grid *>(columnGrid_->grid)->reload();
}

void SchemaModeView::rebuildIndexes()
{
    static_cast<Grid *>(indexGrid_->grid)->reload();
}

// Opens the name cell of the column added last. Does nothing without a tracker or an addition.
void SchemaModeView::startEditingNewColumn()
{
    if (!tracker_)
        return;
    const auto additions = tracker_->columnAdditions(); // a copy: the column below is read from it
    if (additions.isEmpty() || !additions.back().column)
        return;
    // The newest addition is the last row, unless the search hides it: then the search goes, so
    // the name typed next lands on the new column and not on a filtered-in loaded one.
    const DatabaseSchemaInfo &added = *additions.back().column;
    auto rows = columnRows(schema_, tracker_, searchText_);
    // With "id" searched and the addition named "total", the last row shown is a loaded column or
    // there is none, so the search is cleared and the rows are computed again.
    if (rows.columns.isEmpty() || !rows.isNew.back() || rows.columns.back() != added) {
        setSearchText(QString());
        rows = columnRows(schema_, tracker_, searchText_);
    }
    const int last = int(rows.columns.size()) - 1;
    // Checked once more after the search was cleared, so that an editor never opens on a row other
    // than the addition's.
    if (last >= 0 && rows.isNew.at(last) && rows.columns.at(last) == added)
        columnTable()->enterEditModeForCell(last, columnName);
}

int SchemaModeView::columnRowCount() const
{
    return int(columnRows(schema_, tracker_, searchText_).columns.size());
}

// Looks up the name as the grid shows it, not as it was loaded: with "id" renamed to "key", "key"
// finds the row and "id" does not. The first match wins, hidden rows are not found, and -1 means
// no match.
int SchemaModeView::columnRow(const QString &name) const
{
    const auto rows = columnRows(schema_, tracker_, searchText_);
    for (int row = 0; row < rows.columns.size(); ++row) {
        const auto modification = tracker_ && !rows.isNew.at(row) ? tracker_->getColumnUpdate(rows.columns.at(row).columnName)
                                                                  : std::nullopt;
        const QString shown = modification && modification->column ? modification->column->columnName : rows.columns.at(row).columnName;
        if (shown == name)
            return row;
    }
    return -1;
}

// A pending modification replaces the loaded column as a whole before the field is picked. A row
// out of range gives an empty text.
QString SchemaModeView::columnText(int row, ColumnField field) const
{
    const auto rows = columnRows(schema_, tracker_, searchText_);
    if (row < 0 || row >= rows.columns.size())
        return {};
    DatabaseSchemaInfo column = rows.columns.at(row);
    if (!rows.isNew.at(row) && tracker_)
        if (const auto modification = tracker_->getColumnUpdate(column.columnName); modification && modification->column)
            column = *modification->column;
    switch (field) {
    case columnName: return column.columnName;
    // A fresh column has only its format type until a type is chosen.
    case columnType: return column.dataType.isEmpty() ? column.formatType : column.dataType;
    // Anything but an exact YES reads as NO, so the toggle has just two states to flip between.
    case columnNullable: return column.isNullable == u"YES" ? QStringLiteral("YES") : QStringLiteral("NO");
    case columnDefault: return column.columnDefault.value_or(QString());
    }
    return {};
}

// Applies one field to the column's current pending state, then decides which record the tracker
// keeps. An empty name or type is refused and leaves the tracker as it was.
void SchemaModeView::editColumn(int row, ColumnField field, const QString &value)
{
    if (!tracker_)
        return;
    const auto rows = columnRows(schema_, tracker_, searchText_);
    if (row < 0 || row >= rows.columns.size())
        return;
    const DatabaseSchemaInfo original = rows.columns.at(row);
    const bool isNew = rows.isNew.at(row);
    // Starts from the pending modification if there is one, so edits add up: after int became
    // bigint, switching nullable records both changes, not only the last.
    DatabaseSchemaInfo updated = original;
    if (!isNew)
        if (const auto modification = tracker_->getColumnUpdate(original.columnName); modification && modification->column)
            updated = *modification->column;
    const QString text = value.trimmed();
    switch (field) {
    case columnName:
        if (text.isEmpty())
            return;
        updated.columnName = text;
        break;
    case columnType:
        if (text.isEmpty())
            return;
        // The loaded type typed back is the loaded column again (PostgreSQL reads "text" with the
        // format type "TEXT"), so its record is withdrawn below.
        if (!isNew && text.compare(original.dataType.isEmpty() ? original.formatType : original.dataType, Qt::CaseInsensitive) == 0) {
            updated.dataType = original.dataType;
            updated.formatType = original.formatType;
        } else {
            // Both type fields are set, since columnText shows formatType when dataType is empty
            // and the two would otherwise describe different types.
            updated.dataType = text;
            updated.formatType = text;
        }
        break;
    case columnNullable: updated.isNullable = text == u"NO" ? QStringLiteral("NO") : QStringLiteral("YES"); break;
    // An emptied cell means no default at all, not a default of empty text.
    case columnDefault: updated.columnDefault = text.isEmpty() ? std::nullopt : std::optional(text); break;
    }
    if (isNew)
        tracker_->updateColumnAddition(tracker_->getNewColumnName(original.ordinalPosition).value_or(original.columnName), updated);
    else if (updated == original)
        tracker_->removeColumnModification(original.columnName);
    else
        tracker_->trackColumnModification(original, updated);
}

// Additions follow the loaded indexes: with 3 loaded and 2 added there are 5 rows, and row 3 is
// the first addition.
int SchemaModeView::indexRowCount() const
{
    return int(indexes_.size() + (tracker_ ? tracker_->indexAdditions().size() : 0));
}

QString SchemaModeView::indexText(int row, IndexField field) const
{
    DatabaseIndexInfo index;
    if (row >= 0 && row < indexes_.size()) {
        index = indexes_.at(row);
        if (tracker_)
            if (const auto modification = tracker_->getIndexUpdate(index.name); modification && modification->index)
                index = *modification->index;
    } else if (tracker_ && row >= indexes_.size() && row < indexRowCount()) {
        index = *tracker_->indexAdditions().at(row - indexes_.size()).index;
    } else {
        return {};
    }
    switch (field) {
    case indexName: return index.name;
    case indexColumns: return index.columns.join(QStringLiteral(", "));
    case indexUnique: return yesNo(index.isUnique);
    }
    return {};
}

// Works like editColumn, but finds additions by position after the loaded indexes. An empty name
// or an empty column list is refused.
void SchemaModeView::editIndex(int row, IndexField field, const QString &value)
{
    if (!tracker_ || row < 0 || row >= indexRowCount())
        return;
    const bool isNew = row >= indexes_.size();
    const DatabaseIndexInfo original = isNew ? *tracker_->indexAdditions().at(row - indexes_.size()).index : indexes_.at(row);
    DatabaseIndexInfo updated = original;
    if (!isNew)
        if (const auto modification = tracker_->getIndexUpdate(original.name); modification && modification->index)
            updated = *modification->index;
    const QString text = value.trimmed();
    switch (field) {
    case indexName:
        if (text.isEmpty())
            return;
        updated.name = text;
        break;
    case indexColumns: {
        // A key typed as the grid showed it stays that key, and keeps its kind (column name or
        // expression) on commit.
        const QStringList columns = DatabaseIndexInfo::columnsFromDisplay(text, updated.columns + original.columns);
        if (columns.isEmpty())
            return;
        updated.columns = columns;
        break;
    }
    // Only an exact YES makes the index unique; other text makes it not unique.
    case indexUnique: updated.isUnique = text == u"YES"; break;
    }
    // The catalog's definition no longer describes the edited index.
    updated.definition.reset();
    if (isNew)
        tracker_->updateIndexAddition(original.name, updated);
    else if (updated.name == original.name && updated.columns == original.columns && updated.isUnique == original.isUnique)
        tracker_->removeIndexModification(original.name);
    else
        tracker_->trackIndexModification(original, updated);
}

// An empty name or the table's present name withdraws the pending rename: for "users", typing "
// users " is trimmed to the same name and records nothing. Without a tracker the field and buttons
// stay as they are.
void SchemaModeView::commitRename(const QString &newName)
{
    if (!tracker_)
        return;
    const QString name = newName.trimmed();
    if (name.isEmpty() || name == tableName_)
        tracker_->removeTableRename();
    else
        tracker_->trackTableRename(tableName_, name);
    renameField_->setText(name.isEmpty() ? tableName_ : name);
    renameCancel_->hide();
    renameSave_->hide();
}

} // namespace vorn
