#pragma once

#include "Views/Documents/FloatingActionBar/BarClock.h"

#include "Shared/StyledButton.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>



namespace vorn {

class TableModificationTracker;

// The page control at the left of the content bar: previous, a label and next. The label shows
// the loaded page's row count, and the page number for a moment after every page change and
// while the pointer rests on an arrow. Before it leaves a page it ends the cell edit in progress
// (so the typed value is recorded) and, while row edits are pending, asks whether to save them.
// "Save" waits for the commit and moves on only when it left nothing pending.
class Pagination final : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        // The page shown, counted from 1: a two-way binding to the bar's page.
        std::function<qint64()> currentPage;
        std::function<void(qint64)> setCurrentPage;
        qint64 totalCount = 0;
        qint64 totalPerPage = 300;
        // Reloads the page that currentPage holds when it runs.
        std::function<void()> onRefresh;
        TableModificationTracker *modificationTracker = nullptr;
        std::function<QCoro::Task<>()> onCommitModifications;
        BarClock *const *clock = nullptr;
    };

    static constexpr int pageNumberMilliseconds = 1100;

    explicit Pagination(Inputs inputs, QWidget *parent = nullptr);
    ~Pagination() override;

    void setTotalCount(qint64 count);
    // The bar's page changed (by this control or by the host): flashes the number.
    void currentPageDidChange();

    // The page steps guarded by the unsaved-changes question.
    void requestPreviousPage();
    void requestNextPage();
    void checkForUnsavedChanges(std::function<void()> action);
    void showPageNumberBriefly();

    bool isOnFirstPage() const { return inputs_.currentPage() < 2; }
    bool isFullPage() const { return inputs_.totalCount == inputs_.totalPerPage; }
    bool isShowingPageNumber() const { return isShowingPageNumber_; }
    bool isAnyButtonHovering() const { return isPreviousHovering_ || isNextHovering_; }
    QString labelText() const;
    StyledButton *previousButton() const { return previous_; }
    StyledButton *nextButton() const { return next_; }
    StyledButton *label() const { return label_; }
    // The open unsaved-changes question, if any.
    QMessageBox *unsavedChangesDialog() const { return dialog_; }
    bool hasPendingPageAction() const { return static_cast<bool>(pendingPageAction_); }

    // The English plural forms of the bar's counted texts ("%n row(s)").
    static void installEnglishPlurals();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void previousPage();
    void nextPage();
    void refresh();
    void saveThenRun();
    bool hasPendingRowEdits() const;

    Inputs inputs_;
    StyledButton *previous_;
    StyledButton *label_;
    StyledButton *next_;
    bool isPreviousHovering_ = false;
    bool isNextHovering_ = false;
    bool isShowingPageNumber_ = false;
    BarTimerSlot pageIndicatorTask_;
    QPointer<QMessageBox> dialog_;
    std::function<void()> pendingPageAction_;
};

} // namespace vorn
