#pragma once

#include "Platform/NotificationCenter.h"
#include "Protocols/DatabaseWrapper.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace vorn {

class ClickableRowView;
class ConnectionInstance;
class KeyDownMonitor;
class RecentTableEntry;
class StyledButton;

// The document area of a connection without tabs: "Open Quickly" over the connected
// database's cached tables, views and functions, and, while the search is empty, the tables
// recently opened in that database (and schema). Ctrl+K asks the sidebar for its database
// switcher, Ctrl+T opens a query tab. The panel that holds it calls tearDown() before it goes.
class EmptyStateViewController final : public QWidget {
    Q_OBJECT
public:
    explicit EmptyStateViewController(std::shared_ptr<ConnectionInstance> instance, QWidget *parent = nullptr);
    ~EmptyStateViewController() override;

    void tearDown();
    void clearSearch();
    void reloadContent();

    QString currentSearchQuery() const;
    QList<CollectionHandle> filteredCollections(const QString &query) const;
    std::optional<QString> normalizedSchemaName(const std::optional<QString> &schema) const;
    std::optional<QString> currentRecentSchemaName() const;
    bool recentEntryMatchesCurrentSelection(const RecentTableEntry &entry) const;
    // The recents shown: at most 6 of the 50 newest that belong to the current selection.
    std::vector<std::shared_ptr<RecentTableEntry>> shownRecents() const;

    void openCollection(const CollectionHandle &collection);
    void openRecentEntry(const RecentTableEntry &entry);
    void openFunction(const QString &name, const QString &oid, const std::optional<QString> &schema);

    QLineEdit *searchField() const { return searchField_; }
    int activeIndex() const { return activeIndex_; }
    QList<ClickableRowView *> recentRows() const;
    QList<ClickableRowView *> matchRows() const;
    bool isRecentAreaShown() const;
    bool isMatchAreaShown() const;
    // The match list's visible height: n x 38 + (n - 1) x 4, at most 320.
    int dropdownHeight() const;
    static int dropdownHeight(int matches);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setupSearchBar();
    void setupRecentArea();
    void setupDropdownArea();
    void setupLayout();
    void setupEventMonitor();
    void setupConnectedDatabaseObservation();
    bool handleKey(const QKeyEvent &event, QObject *target);
    void textChanged();
    void clearRows(QVBoxLayout *stack);
    void updateActiveIndex(int from, int to);
    void scrollToActiveRow();
    void updateContainerAppearance();
    DatabaseHandle connectedDatabase() const;

    std::shared_ptr<ConnectionInstance> instance_;
    QWidget *searchContainer_ = nullptr;
    QLineEdit *searchField_ = nullptr;
    QLabel *searchIcon_ = nullptr;
    StyledButton *clearButton_ = nullptr;
    QWidget *recentHeader_ = nullptr;
    QWidget *recentList_ = nullptr;
    QVBoxLayout *recentStackView_ = nullptr;
    QWidget *dropdownContainer_ = nullptr;
    QScrollArea *dropdownScrollView_ = nullptr;
    QVBoxLayout *dropdownStackView_ = nullptr;
    int activeIndex_ = 0;
    int dropdownHeight_ = 0;
    std::unique_ptr<KeyDownMonitor> eventMonitor_;
    NotificationCenter::Token connectedDatabaseObserver_;
    NotificationCenter::Token appearanceObserver_;
};

} // namespace vorn
