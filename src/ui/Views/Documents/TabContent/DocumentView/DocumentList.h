#pragma once

#include "Database/DatabaseSchemaResult.h"
#include "Database/QueryResult.h"
#include "Models/TableListViewState.h"
#include "Models/TableModificationTracker.h"

#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace vorn {

class ConnectionInstance;
class DatabaseTab;
class DocumentRowView;
class FloatingActionBar;

// The scrolling cards of one page. Cards are made as they come near the visible area, so a page
// of 300 documents does not build 300 cards at once; with no rows it shows the empty state.
class DocumentListScrollView final : public QScrollArea {
    Q_OBJECT
public:
    // `onSaved` hears of every card's successful save with its position and the saved row.
    DocumentListScrollView(QueryResult queryResult, std::function<QCoro::Task<>()> onRefresh,
                           std::shared_ptr<ConnectionInstance> instance,
                           std::function<void(int index, const QueryRow &row)> onSaved = {}, QWidget *parent = nullptr);

    int madeCardCount() const { return int(cards_.size()); }
    QList<DocumentRowView *> cards() const { return cards_; }
    // Makes the cards down to the end of the page (tests, screenshots).
    void makeAllCards();
    QWidget *emptyState() const { return emptyState_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void makeCardsNearView();
    void appendCards(int count);

    QueryResult queryResult_;
    std::function<QCoro::Task<>()> onRefresh_;
    std::shared_ptr<ConnectionInstance> instance_;
    std::function<void(int, const QueryRow &)> onSaved_;
    QVBoxLayout *stack_ = nullptr;
    QList<DocumentRowView *> cards_;
    QWidget *emptyState_ = nullptr;
};

// The content of a MongoDB collection tab: one page of the collection's documents as cards,
// loaded through the connection's database service (300 a page, pages from 1), with the last
// page kept for the tab's name so that coming back needs no query. The floating action bar over
// its bottom edge (paging, refresh, filter and AI search, new document) drives it through
// onRefresh and onLoadDocuments. Main thread only.
class DocumentList final : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 pageSize = 300;

    DocumentList(std::shared_ptr<DatabaseTab> selectedTab, std::shared_ptr<ConnectionInstance> instance, QWidget *parent = nullptr);
    ~DocumentList() override;

    // The bar's callbacks: a page (its size as the limit; the force flag changes nothing), and a
    // filter (a non-empty text is remembered for later pages, an empty one clears it).
    void onRefresh(int page, qint64 limit, bool force);
    void onLoadDocuments(std::optional<QString> filter);

    QCoro::Task<> loadDocuments(int page, qint64 limit, std::optional<QString> filter);
    QCoro::Task<> loadDocumentsIfNeeded();
    std::optional<QString> generateInitialFilter() const;

    const TableListViewState &viewState() const { return viewState_; }
    std::optional<QueryResult> currentQueryResult() const;
    const std::optional<QString> &currentActiveFilter() const { return currentActiveFilter_; }
    TableModificationTracker &modificationTracker() { return modificationTracker_; }
    DocumentListScrollView *scrollView() const { return scrollView_; }
    // The failure shown in the list area, when the last load failed.
    QString shownError() const;
    int queryCount() const { return queryCount_; }
    // The floating action bar over the list's bottom edge.
    FloatingActionBar *actionBar() const { return bar_; }

    // The cards of the live lists showing `tab` that are open for editing with changed text.
    static std::vector<QPointer<DocumentRowView>> editedCardsOf(const DatabaseTab &tab);

Q_SIGNALS:
    void viewStateChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setViewState(TableListViewState state);
    void mountActionBar();
    void updateBarInputs();
    // A card's save: the cached page (and the shown one) hold the document as saved.
    void rememberSavedRow(int index, const QueryRow &row);

    std::shared_ptr<DatabaseTab> selectedTab_;
    std::shared_ptr<ConnectionInstance> instance_;
    TableListViewState viewState_ = TableListViewState::loading();
    std::optional<QString> currentActiveFilter_;
    std::optional<QueryResult> cachedDocuments_;
    std::optional<QString> cachedTabName_;
    TableModificationTracker modificationTracker_;
    DatabaseSchemaResult schemaToUse_;
    quint64 loadID_ = 0;
    int queryCount_ = 0;

    QVBoxLayout *layout_ = nullptr;
    QPointer<DocumentListScrollView> scrollView_;
    QLabel *errorLabel_ = nullptr;
    FloatingActionBar *bar_ = nullptr;
};

} // namespace vorn
