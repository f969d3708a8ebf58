#pragma once

#include "Views/Home/WorkspaceActions.h"
#include "Views/Home/WorkspaceItem.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace vorn {

class StyledButton;
class WorkspaceEmptyState;

enum class WorkspaceSortField { name, lastViewed, dateCreated, dateUpdated };
enum class WorkspaceSortDirection { ascending, descending };

inline constexpr std::array<WorkspaceSortField, 4> allWorkspaceSortFields{
    WorkspaceSortField::name, WorkspaceSortField::lastViewed, WorkspaceSortField::dateCreated, WorkspaceSortField::dateUpdated};
QString rawValue(WorkspaceSortField field);
QString title(WorkspaceSortField field);
QString rawValue(WorkspaceSortDirection direction);

// The home screen's flat list of connections and notebooks: the create buttons, the sort menu
// and the search field above, then the empty state, "No Results" or the rows. The sort is kept
// in QSettings under "homeWorkspaceSortField" and "homeWorkspaceSortDirection".
class WorkspaceList final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(std::shared_ptr<Connection>)> onOpenConnection;
        std::function<void(std::shared_ptr<Notebook>)> onOpenNotebook;
        std::function<void()> onCreateConnection;
        std::function<void()> onCreateNotebook;
    };
    WorkspaceList(Actions actions, const HomeServices *services, QWidget *parent = nullptr);

    void setItems(std::vector<WorkspaceItem> items);
    const std::vector<WorkspaceItem> &items() const { return items_; }

    // Stored values that name no case read as dateCreated and descending.
    static WorkspaceSortField selectedSortField();
    static WorkspaceSortDirection sortDirection();
    void handleSortSelection(WorkspaceSortField field);
    // Whether `left` goes before `right`: the field in the direction, ties by name A to Z, then id.
    static bool shouldPlaceBefore(const WorkspaceItem &left, const WorkspaceItem &right, WorkspaceSortField field,
                                  WorkspaceSortDirection direction);
    // The items whose search text contains the trimmed query, case and accents folded.
    static std::vector<WorkspaceItem> filterItems(const std::vector<WorkspaceItem> &items, const QString &searchText);
    std::vector<WorkspaceItem> filteredItems() const;
    std::vector<WorkspaceItem> displayedItems() const;

    QString searchText() const;
    void setSearchText(const QString &text);
    bool isSearchVisible() const { return isSearchVisible_; }
    void showSearch();
    QLineEdit *searchField() const { return searchField_; }
    StyledButton *sortButton() const { return sortButton_; }
    StyledButton *searchToggleButton() const { return searchToggle_; }
    StyledButton *createNotebookButton() const { return createNotebook_; }
    StyledButton *createConnectionButton() const { return createConnection_; }
    // The rows shown, in order.
    QList<QWidget *> rows() const;
    // "empty", "noResults" or "list".
    QString contentState() const;
    QString noResultsText() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void showContent(QWidget *content);
    void handleSearchExitCommand();
    void collapseSearchField();
    void focusSearchField();
    void updateSearchControl();
    void showSortMenu();
    void confirmNotebookDelete(std::shared_ptr<Notebook> notebook);
    // Focuses the row `delta` rows from `from` (the first row without one); false past either end.
    bool moveRowFocus(QWidget *from, int delta);

    Actions actions_;
    const HomeServices *services_;
    std::vector<WorkspaceItem> items_;
    bool isSearchVisible_ = false;

    QWidget *sortSearchIsland_ = nullptr;
    StyledButton *createNotebook_ = nullptr;
    StyledButton *createConnection_ = nullptr;
    StyledButton *sortButton_ = nullptr;
    QWidget *searchControl_ = nullptr;
    StyledButton *searchToggle_ = nullptr;
    QWidget *searchExpanded_ = nullptr;
    QLineEdit *searchField_ = nullptr;
    StyledButton *clearButton_ = nullptr;
    WorkspaceEmptyState *emptyState_ = nullptr;
    QLabel *noResults_ = nullptr;
    QWidget *listContent_ = nullptr;
    QVBoxLayout *rowsLayout_ = nullptr;
};

} // namespace vorn
