/*
 * Shows the home screen's saved items as a sortable, searchable list with buttons to create more.
 * New items, a changed search text or a new sort choice all lead to rebuild, which filters and
 * sorts the items, replaces every row and shows either the empty state, a "No Results" text or the
 * list. The sort choice lives in QSettings and is read again each time, while the search text
 * lives in the field itself. An event filter on the search field and the rows handles arrow keys
 * and Escape.
 */
#include "Views/Home/WorkspaceList.h"

#include "Database/UnicodeText.h"
#include "Models/Connection.h"
#include "Models/Notebook.h"
#include "Shared/ButtonStyles.h"
#include "Shared/FocusRing.h"
#include "Shared/Keymap.h"
#include "Shared/Palette.h"
#include "Shared/StyledButton.h"
#include "Shared/TextStyles.h"
#include "Shared/ToolbarIslandModifier.h"
#include "Views/Home/WorkspaceEmptyState.h"
#include "Views/Home/WorkspaceRow.h"

#include <QApplication>
#include <QCollator>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QSettings>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace vorn {

namespace {

// Names under which the sort choice is saved; changing one makes users fall back to the defaults.
const QString sortFieldKey = QStringLiteral("homeWorkspaceSortField");
const QString sortDirectionKey = QStringLiteral("homeWorkspaceSortDirection");

const QCollator &nameCollator()
{
    // The file browser's order: case-insensitive, digit runs by value.
    static const QCollator collator = [] {
        // The C locale's collator compares code units; its digits would not count as numbers.
        QCollator c(QLocale().name() == QLatin1String("C") ? QLocale(QLocale::English, QLocale::UnitedStates) : QLocale());
        // Puts "Notebook 2" before "Notebook 10", which a plain text comparison would reverse.
        c.setNumericMode(true);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

ButtonStyle toolbarActionStyle()
{
    return ActionButtonStyle({.padding = QMarginsF(7, 5, 7, 5), .cornerRadius = 7, .disableScaleEffect = false, .isActive = false});
}

StyledButton *toolbarActionButton(Symbol symbol, QWidget *parent)
{
    auto *button = new StyledButton(toolbarActionStyle(), parent);
    button->setSymbol(symbol);
    Palette::styleForAppearance(button, [button] { button->setLabelColor(Palette::shared().color(NamedColor::secondaryLabel)); });
    return button;
}

// The open search field's faint fill behind a rounded rectangle, ringed while the field has
// the focus (the borderless field shows none of its own).
class SearchFieldBackground final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Looks up the line edit among its children and checks its focus at paint time. Nothing here
    // notices a focus change, so eventFilter requests the repaint.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::shared().isDarkMode() ? Palette::white(0.04) : Palette::black(0.02));
        painter.drawRoundedRect(QRectF(rect()), 7, 7);
        if (const auto *field = findChild<QLineEdit *>(); field && field->hasFocus()) {
            QPainterPath shape;
            // One point inside the fill, with the radius reduced from 7 to 6 to follow the same
            // curve.
            shape.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
            FocusRing::paint(painter, shape);
        }
    }
};

// A wrapped label centred in a wider column. Aligned, the column gives it the width of its hint
// but asks its height for the column's whole width, where the text takes fewer lines: both are
// held to the maximum width, so every wrapped line shows.
class CappedWrapLabel final : public QLabel {
public:
    using QLabel::QLabel;
    // Relies on a maximum width having been set; without one, Qt's huge default would become the
    // hint.
    QSize sizeHint() const override { return {maximumWidth(), heightForWidth(maximumWidth())}; }
    int heightForWidth(int width) const override { return QLabel::heightForWidth(std::min(width, maximumWidth())); }
};

} // namespace

// These strings are written to the settings and matched again by selectedSortField, so they have
// to stay stable. The visible names come from title and can change freely.
QString rawValue(WorkspaceSortField field)
{
    switch (field) {
    case WorkspaceSortField::name: return QStringLiteral("name");
    case WorkspaceSortField::lastViewed: return QStringLiteral("lastViewed");
    case WorkspaceSortField::dateCreated: return QStringLiteral("dateCreated");
    case WorkspaceSortField::dateUpdated: return QStringLiteral("dateUpdated");
    }
    return {};
}

QString title(WorkspaceSortField field)
{
    switch (field) {
    case WorkspaceSortField::name: return QStringLiteral("Name");
    case WorkspaceSortField::lastViewed: return QStringLiteral("Last Viewed");
    case WorkspaceSortField::dateCreated: return QStringLiteral("Date Created");
    case WorkspaceSortField::dateUpdated: return QStringLiteral("Date Updated");
    }
    return {};
}

QString rawValue(WorkspaceSortDirection direction)
{
    return direction == WorkspaceSortDirection::ascending ? QStringLiteral("ascending") : QStringLiteral("descending");
}

// Builds all widgets first and fills them last: updateSearchControl and rebuild use the buttons,
// the field, the three content widgets and the row layout, so they run only once all of these
// exist.
WorkspaceList::WorkspaceList(Actions actions, const HomeServices *services, QWidget *parent)
    : QWidget(parent), actions_(std::move(actions)), services_(services)
{
    setObjectName(QStringLiteral("WorkspaceList"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    header->addStretch(1);
    ButtonStyle createStyle = WorkspaceCreateButtonStyle(7);
    createStyle.stack = true;
    createNotebook_ = new StyledButton(QStringLiteral("Notebook"), createStyle);
    createNotebook_->setSymbol(Symbol("plus"));
    createConnection_ = new StyledButton(QStringLiteral("Connection"), createStyle);
    createConnection_->setSymbol(Symbol("plus"));
    // The callbacks are called without a check, so the ones in actions_ must be set.
    connect(createNotebook_, &QAbstractButton::clicked, this, [this] { actions_.onCreateNotebook(); });
    connect(createConnection_, &QAbstractButton::clicked, this, [this] { actions_.onCreateConnection(); });
    header->addWidget(toolbarIsland(createNotebook_));
    header->addWidget(toolbarIsland(createConnection_));

    auto *sortSearch = new QWidget;
    auto *sortSearchRow = new QHBoxLayout(sortSearch);
    sortSearchRow->setContentsMargins(0, 0, 0, 0);
    sortSearchRow->setSpacing(0);
    sortButton_ = toolbarActionButton(Symbol("arrow.up.arrow.down"), sortSearch);
    sortButton_->setObjectName(QStringLiteral("sortMenu"));
    connect(sortButton_, &QAbstractButton::clicked, this, &WorkspaceList::showSortMenu);
    sortSearchRow->addWidget(sortButton_);

    searchControl_ = new QWidget(sortSearch);
    auto *searchRow = new QHBoxLayout(searchControl_);
    searchRow->setContentsMargins(0, 0, 0, 0);
    searchRow->setSpacing(0);
    searchToggle_ = toolbarActionButton(Symbol("magnifyingglass"), searchControl_);
    searchToggle_->setObjectName(QStringLiteral("searchToggle"));
    connect(searchToggle_, &QAbstractButton::clicked, this, &WorkspaceList::showSearch);
    searchRow->addWidget(searchToggle_);
    searchExpanded_ = new SearchFieldBackground(searchControl_);
    auto *expandedRow = new QHBoxLayout(searchExpanded_);
    expandedRow->setContentsMargins(4, 5, 0, 5);
    expandedRow->setSpacing(6);
    auto *magnifier = new QLabel(searchExpanded_);
    Palette::styleForAppearance(magnifier, [magnifier] {
        magnifier->setPixmap(Symbol("magnifyingglass").pixmap(QSize(14, 14), Palette::shared().color(NamedColor::secondaryLabel),
                                                               magnifier->devicePixelRatioF()));
    });
    magnifier->setFixedWidth(20);
    magnifier->setAlignment(Qt::AlignCenter);
    expandedRow->addWidget(magnifier);
    searchField_ = new QLineEdit(searchExpanded_);
    searchField_->setObjectName(QStringLiteral("searchField"));
    searchField_->setPlaceholderText(QStringLiteral("Search workspace"));
    searchField_->setFrame(false);
    searchField_->setFont(TextStyles::systemFont(12));
    searchField_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    // Lets eventFilter see Down and Escape before the line edit handles them.
    searchField_->installEventFilter(this);
    expandedRow->addWidget(searchField_, 1);
    clearButton_ = new StyledButton(ButtonStyle{}, searchExpanded_);
    clearButton_->setObjectName(QStringLiteral("clearSearch"));
    clearButton_->setSymbol(Symbol("xmark.circle.fill"));
    // A click on the button must not pull the focus out of the search field.
    clearButton_->setFocusPolicy(Qt::NoFocus);
    Palette::styleForAppearance(clearButton_, [button = clearButton_] { button->setLabelColor(Palette::shared().color(NamedColor::secondaryLabel)); });
    // Clearing the field emits textChanged, which hides this button and rebuilds the list; the
    // focus then goes back to the field for the next search.
    connect(clearButton_, &QAbstractButton::clicked, this, [this] {
        searchField_->clear();
        focusSearchField();
    });
    expandedRow->addWidget(clearButton_);
    expandedRow->addSpacing(8);
    searchRow->addWidget(searchExpanded_);
    sortSearchRow->addWidget(searchControl_);
    sortSearchIsland_ = toolbarIsland(sortSearch);
    header->addWidget(sortSearchIsland_);
    // The one place where a new search text takes effect, whether it was typed, cleared or set
    // through setSearchText.
    connect(searchField_, &QLineEdit::textChanged, this, [this] {
        updateSearchControl();
        rebuild();
    });
    column->addLayout(header);

    // Ctrl+F anywhere in the window while the list is shown opens the search field.
    auto *find = new QShortcut(Keymap::sequence(KeyCommand::searchWorkspace), this);
    find->setContext(Qt::WindowShortcut);
    connect(find, &QShortcut::activated, this, &WorkspaceList::showSearch);

    // One of the three is shown; the hidden ones take no room.
    emptyState_ = new WorkspaceEmptyState([this] { actions_.onCreateConnection(); });
    column->addWidget(emptyState_);
    noResults_ = new CappedWrapLabel;
    noResults_->setObjectName(QStringLiteral("noResults"));
    noResults_->setAlignment(Qt::AlignCenter);
    noResults_->setWordWrap(true);
    // The width that CappedWrapLabel wraps and measures against.
    noResults_->setMaximumWidth(400);
    noResults_->setContentsMargins(0, 40, 0, 40);
    column->addWidget(noResults_, 0, Qt::AlignHCenter);
    listContent_ = new QWidget;
    auto *list = new QVBoxLayout(listContent_);
    list->setContentsMargins(0, 4, 0, 4);
    list->setSpacing(0);
    auto *columns = new QHBoxLayout;
    columns->setContentsMargins(10, 2, 10, 10);
    columns->setSpacing(8);
    // A width of 0 leaves the label at its natural size; the other headings get a fixed width.
    auto header_label = [](const QString &text, int width) {
        auto *label = new QLabel(text);
        label->setFont(TextStyles::systemFont(12));
        label->setForegroundRole(QPalette::PlaceholderText);
        if (width > 0)
            label->setFixedWidth(width);
        return label;
    };
    columns->addWidget(header_label(QStringLiteral("Name"), 0));
    columns->addStretch(1);
    // The widths come from WorkspaceRow, so headings and rows share one set of numbers.
    columns->addWidget(header_label(QStringLiteral("Kind"), WorkspaceRow::kindWidth));
    columns->addWidget(header_label(QStringLiteral("Last Opened"), WorkspaceRow::lastOpenedWidth));
    columns->addWidget(header_label(QStringLiteral("Created"), WorkspaceRow::createdWidth));
    list->addLayout(columns);
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    Palette::styleForAppearance(divider, [divider] {
        divider->setStyleSheet(QStringLiteral("color: %1; background: %1; border: none;")
                                   .arg(Palette::shared().color(NamedColor::separator).name(QColor::HexArgb)));
    });
    list->addWidget(divider);
    list->addSpacing(8);
    rowsLayout_ = new QVBoxLayout;
    rowsLayout_->setSpacing(6);
    list->addLayout(rowsLayout_);
    column->addWidget(listContent_);

    // Tab goes from the search to the sort menu, the create buttons and then the rows.
    setTabOrder(searchToggle_, searchField_);
    // Each call places the second widget right after the first, so the pairs have to form one
    // chain in this order. rebuild continues it from createConnection_.
    setTabOrder(searchField_, sortButton_);
    setTabOrder(sortButton_, createNotebook_);
    setTabOrder(createNotebook_, createConnection_);
    // Reachable with Tab, but a click does not take the focus away from the search field or a row.
    for (StyledButton *button : {searchToggle_, sortButton_, createNotebook_, createConnection_})
        button->setFocusPolicy(Qt::TabFocus);

    updateSearchControl();
    rebuild();
}

// Replaces the whole list; search text and sort choice stay in force for the new items.
void WorkspaceList::setItems(std::vector<WorkspaceItem> items)
{
    items_ = std::move(items);
    rebuild();
}

// A missing or unknown stored value gives dateCreated, so a damaged setting cannot leave the list
// without an order.
WorkspaceSortField WorkspaceList::selectedSortField()
{
    const QString stored = QSettings().value(sortFieldKey, QStringLiteral("dateCreated")).toString();
    for (WorkspaceSortField field : allWorkspaceSortFields) {
        if (rawValue(field) == stored)
            return field;
    }
    return WorkspaceSortField::dateCreated;
}

// Only the exact word "ascending" counts; a missing or different value means descending.
WorkspaceSortDirection WorkspaceList::sortDirection()
{
    return QSettings().value(sortDirectionKey).toString() == QLatin1String("ascending") ? WorkspaceSortDirection::ascending
                                                                                        : WorkspaceSortDirection::descending;
}

// Picking the current field again flips the direction, and picking another starts it descending.
// From dateCreated descending, choosing dateCreated gives oldest first, while choosing name gives
// Z to A.
void WorkspaceList::handleSortSelection(WorkspaceSortField field)
{
    QSettings settings;
    if (field == selectedSortField()) {
        const auto toggled = sortDirection() == WorkspaceSortDirection::ascending ? WorkspaceSortDirection::descending
                                                                                  : WorkspaceSortDirection::ascending;
        settings.setValue(sortDirectionKey, rawValue(toggled));
    } else {
        settings.setValue(sortFieldKey, rawValue(field));
        settings.setValue(sortDirectionKey, rawValue(WorkspaceSortDirection::descending));
    }
    rebuild();
}

// The ordering used by displayedItems. It returns false for an item compared with itself, as
// std::stable_sort requires, and falls back to the id so that different items get a fixed order.
bool WorkspaceList::shouldPlaceBefore(const WorkspaceItem &left, const WorkspaceItem &right, WorkspaceSortField field,
                                      WorkspaceSortDirection direction)
{
    const bool ascending = direction == WorkspaceSortDirection::ascending;
    const int names = nameCollator().compare(left.name(), right.name());
    const auto byId = [&] { return left.id() < right.id(); };
    if (field == WorkspaceSortField::name) {
        // Names that differ only in case compare as equal, so "Sales" and "sales" are ordered by
        // id, the same way in both directions.
        if (names != 0)
            return ascending ? names < 0 : names > 0;
        return byId();
    }
    const auto date = [field](const WorkspaceItem &item) {
        switch (field) {
        case WorkspaceSortField::lastViewed: return item.lastViewedAt();
        case WorkspaceSortField::dateUpdated: return item.updatedAt();
        // Reached for dateCreated only, since sorting by name has already returned above.
        default: return item.createdAt();
        }
    };
    const QDateTime a = date(left);
    const QDateTime b = date(right);
    // The direction does not apply to ties: two items created at the same moment are listed A to Z
    // whether the newest or the oldest come first.
    if (a == b)
        return names != 0 ? names < 0 : byId();
    return ascending ? a < b : a > b;
}

// A query of nothing but spaces counts as no filter and returns all items. Otherwise an item stays
// if its search tokens contain the query as one piece, so "sales plan" does not find "plan sales".
std::vector<WorkspaceItem> WorkspaceList::filterItems(const std::vector<WorkspaceItem> &items, const QString &searchText)
{
    const QString query = searchText.trimmed();
    if (query.isEmpty())
        return items;
    // Query and tokens go through the same folding, or the comparison below would depend on how
    // each was written. The query needs it only once.
    const QString folded = UnicodeText::foldedForSearch(query);
    std::vector<WorkspaceItem> kept;
    for (const WorkspaceItem &item : items) {
        if (UnicodeText::foldedForSearch(item.searchTokens()).contains(folded))
            kept.push_back(item);
    }
    return kept;
}

std::vector<WorkspaceItem> WorkspaceList::filteredItems() const
{
    return filterItems(items_, searchText());
}

std::vector<WorkspaceItem> WorkspaceList::displayedItems() const
{
    std::vector<WorkspaceItem> items = filteredItems();
    // Both settings are read once before sorting. The comparison must not change midway, and
    // reading them inside it would query QSettings for each pair.
    const WorkspaceSortField field = selectedSortField();
    const WorkspaceSortDirection direction = sortDirection();
    std::stable_sort(items.begin(), items.end(), [&](const WorkspaceItem &a, const WorkspaceItem &b) {
        return shouldPlaceBefore(a, b, field, direction);
    });
    return items;
}

QString WorkspaceList::searchText() const
{
    return searchField_->text();
}

// Takes effect through textChanged, so setting the text that is already there does not rebuild
// anything. It does not open a collapsed search field.
void WorkspaceList::setSearchText(const QString &text)
{
    searchField_->setText(text);
}

// Reads the rows from the layout, so they come in the order displayed; moveRowFocus depends on
// that.
QList<QWidget *> WorkspaceList::rows() const
{
    QList<QWidget *> rows;
    for (int i = 0; i < rowsLayout_->count(); ++i) {
        if (QWidget *widget = rowsLayout_->itemAt(i)->widget())
            rows << widget;
    }
    return rows;
}

// Asks isHidden rather than isVisible, because isVisible is also false while the window itself is
// not shown. The answer then reflects what showContent set last.
QString WorkspaceList::contentState() const
{
    if (!emptyState_->isHidden())
        return QStringLiteral("empty");
    if (!noResults_->isHidden())
        return QStringLiteral("noResults");
    return QStringLiteral("list");
}

// Shows one of the three and hides the other two in the same pass, so two states never appear
// together.
void WorkspaceList::showContent(QWidget *content)
{
    for (QWidget *candidate : {static_cast<QWidget *>(emptyState_), static_cast<QWidget *>(noResults_), listContent_})
        candidate->setVisible(candidate == content);
}

QString WorkspaceList::noResultsText() const
{
    return noResults_->text();
}

// Creates all rows anew instead of updating them. Since the widgets change, the focused item is
// remembered by its id, and the tab order is linked again row by row.
void WorkspaceList::rebuild()
{
    // A row that has the keys gets them back in the rebuilt list.
    QString focusedItem;
    // Has to happen before the old rows are hidden, because hiding a focused widget takes its
    // focus away.
    if (QWidget *focused = QApplication::focusWidget(); focused && rows().contains(focused))
        focusedItem = focused->property("workspaceItemId").toString();
    // With no items at all there is nothing to sort or search. A search without matches keeps the
    // control, so the text can still be changed.
    sortSearchIsland_->setVisible(!items_.empty());
    while (QLayoutItem *item = rowsLayout_->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // deleteLater keeps the row alive until control is back in the event loop; without
            // hiding it, the old row would stay on screen among the new ones.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt hands the layout item to the caller, and deleting it does not delete the widget.
        delete item;
    }
    if (items_.empty()) {
        showContent(emptyState_);
        return;
    }
    const std::vector<WorkspaceItem> shown = displayedItems();
    QWidget *previous = createConnection_;
    if (shown.empty()) {
        // The label reads this as rich text, so the search text is escaped; a typed "<b>" then
        // appears as typed instead of changing the format.
        noResults_->setText(QStringLiteral("<span style='font-size:17px; font-weight:600'>No Results</span><br><br>") +
                            QStringLiteral("No workspace items match \"%1\".").arg(searchText().trimmed().toHtmlEscaped()));
        showContent(noResults_);
        return;
    }
    for (const WorkspaceItem &item : shown) {
        QWidget *row = nullptr;
        if (auto connection = item.asConnection()) {
            row = new WorkspaceConnectionRow(connection, actions_.onOpenConnection, services_);
        } else {
            // The row keeps this callback, so it holds the list weakly and does nothing if the
            // list is gone.
            QPointer<WorkspaceList> self(this);
            row = new WorkspaceNotebookRow(item.asNotebook(), actions_.onOpenNotebook, [self](std::shared_ptr<Notebook> notebook) {
                if (self)
                    self->confirmNotebookDelete(std::move(notebook));
            });
        }
        // The id that the next rebuild reads back from the focused row.
        row->setProperty("workspaceItemId", item.id());
        rowsLayout_->addWidget(row);
        row->installEventFilter(this);
        // Comes after addWidget, which gives the row its parent: setTabOrder needs both widgets in
        // the same window.
        setTabOrder(previous, row);
        previous = row;
        if (!focusedItem.isEmpty() && item.id() == focusedItem) {
            // A newly added row is not visible yet, and a hidden widget cannot take the focus
            // right away.
            row->show();
            row->setFocus(Qt::OtherFocusReason);
        }
    }
    showContent(listContent_);
}

// A widget that is not a row, or null, leads to the first row and ignores delta. Returns false
// without moving at either end: with three rows, going down from the last gives index 3, which is
// out of range. An empty list also returns false.
bool WorkspaceList::moveRowFocus(QWidget *from, int delta)
{
    const QList<QWidget *> shown = rows();
    const int at = int(shown.indexOf(from));
    const int next = at < 0 ? 0 : at + delta;
    if (next < 0 || next >= shown.size())
        return false;
    shown.at(next)->setFocus(Qt::TabFocusReason);
    return true;
}

void WorkspaceList::confirmNotebookDelete(std::shared_ptr<Notebook> notebook)
{
    NotebookActions::confirmDelete(this, std::move(notebook), services_);
}

// popup returns while the menu is still open, so the menu lives on the heap and deletes itself on
// close. It is built anew each time, so the check mark matches the current setting.
void WorkspaceList::showSortMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("SortMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addSection(QStringLiteral("Sort By"));
    const WorkspaceSortField selected = selectedSortField();
    for (WorkspaceSortField field : allWorkspaceSortFields) {
        QAction *action = menu->addAction(title(field));
        if (field == selected)
            action->setIcon(Symbol("checkmark").icon(Palette::shared().color(NamedColor::label)));
        connect(action, &QAction::triggered, this, [this, field] { handleSortSelection(field); });
    }
    // Opens the menu at the button's lower left corner.
    menu->popup(sortButton_->mapToGlobal(QPoint(0, sortButton_->height())));
}

// Also asks for the focus when the field is already open, so pressing the shortcut again leads
// back to it from elsewhere in the window.
void WorkspaceList::showSearch()
{
    if (!isSearchVisible_) {
        isSearchVisible_ = true;
        updateSearchControl();
    }
    focusSearchField();
}

// Waits 100 ms before moving the focus. The field may be collapsed or destroyed in that time, so
// both are checked when the timer fires.
void WorkspaceList::focusSearchField()
{
    QPointer<QLineEdit> field(searchField_);
    QTimer::singleShot(100, this, [field] {
        if (field && field->isVisible())
            field->setFocus(Qt::ShortcutFocusReason);
    });
}

// Escape works in two steps: with "abc" in the field the first press clears it and brings the full
// list back, and the second collapses the field.
void WorkspaceList::handleSearchExitCommand()
{
    if (!searchField_->text().isEmpty()) {
        searchField_->clear();
        return;
    }
    collapseSearchField();
}

// handleSearchExitCommand gets here only when the text is empty, so no filter stays active behind
// a collapsed field.
void WorkspaceList::collapseSearchField()
{
    isSearchVisible_ = false;
    updateSearchControl();
    searchField_->clearFocus();
}

// Derives the control's whole look from isSearchVisible_ and the field's text, so it has to run
// after either changes. The fixed width switches between 28 points for the button and 220 for the
// open field.
void WorkspaceList::updateSearchControl()
{
    searchToggle_->setVisible(!isSearchVisible_);
    searchExpanded_->setVisible(isSearchVisible_);
    searchControl_->setFixedWidth(isSearchVisible_ ? 220 : 28);
    clearButton_->setVisible(!searchField_->text().isEmpty());
}

// Sees events of the search field and of the rows before they do. Returning true ends the handling
// here; false lets the widget process the event itself.
bool WorkspaceList::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Arrow keys on the keypad carry KeypadModifier, so it is ignored. Combinations such as
        // Shift+Down are not plain and pass through.
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        const bool up = key->key() == Qt::Key_Up;
        if (plain && (up || key->key() == Qt::Key_Down)) {
            // Arrows move between the rows; Down leaves the search field for the first row.
            if (watched == searchField_ && !up)
                return moveRowFocus(nullptr, 0);
            if (auto *row = qobject_cast<WorkspaceRow *>(watched)) {
                // The result is ignored on purpose: at the first or last row the key is still
                // consumed, so it has no other effect.
                moveRowFocus(row, up ? -1 : 1);
                return true;
            }
        }
    }
    // Only asks for a repaint of the focus ring and lets the event continue, since the field still
    // has to process its focus change.
    if (watched == searchField_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        searchExpanded_->update();
    if (watched == searchField_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        handleSearchExitCommand();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vorn
