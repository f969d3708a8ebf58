#pragma once

#include "Views/Documents/FloatingActionBar/BarClock.h"
#include "Views/Documents/FloatingActionBar/DebouncedLoading.h"

#include "Models/DatabaseTab.h"
#include "Models/DatabaseType.h"
#include "Shared/StyledButton.h"

#include <QHBoxLayout>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace vorn {

class NotificationCenter;
class SchemaModificationTracker;
class TableModificationTracker;
class ViewModeToggle;

// What the floating action bar hands its mode bars: the tab's state as values and bindings,
// and the host's actions. Each bar reads the fields it shows.
struct ModeBarInputs {
    std::function<qint64()> currentPage;
    std::function<void(qint64)> setCurrentPage;
    DatabaseTab::ViewMode tabViewMode = DatabaseTab::ViewMode::content;
    std::function<void(DatabaseTab::ViewMode)> setTabViewMode;
    qint64 totalCount = 0;
    qint64 totalPerPage = 300;
    qint64 columnCount = 0;
    TableModificationTracker *modificationTracker = nullptr;
    SchemaModificationTracker *schemaModificationTracker = nullptr;
    bool isProcessingUpdates = false;
    QString tableName;
    bool isLoading = false;
    bool debouncedIsLoading = false;
    std::optional<DatabaseType> databaseType;
    std::function<void(qint64 page, qint64 perPage, bool force)> onRefresh;
    std::function<QCoro::Task<>()> onCommitModifications;
    std::function<void()> onNewRecord;
    std::function<void()> onOpenAISearch;
    std::function<void()> onToggleFilterBuilder;
    std::function<void(bool)> onDebounceLoadingChange;
    std::function<void()> onDiscardChanges;
    std::function<void()> onCommitSchemaModifications;
    std::function<void()> onNewField;
    NotificationCenter *notificationCenter = nullptr;
    BarClock *const *clock = nullptr;
};

// One row of controls 5 points apart inside 8 points of margin, with the Refresh button whose
// busy look follows the debounced loading state, and the view-mode toggle at its end.
class ModeBar : public QWidget {
    Q_OBJECT
public:
    ModeBar(ModeBarInputs inputs, QWidget *parent);

    const ModeBarInputs &inputs() const { return inputs_; }
    virtual void setIsLoading(bool loading);
    void setDebouncedIsLoading(bool busy);
    virtual void setTabViewMode(DatabaseTab::ViewMode mode);
    virtual void setTotalCount(qint64) {}
    virtual void setIsProcessingUpdates(bool) {}
    virtual void setColumnCount(qint64) {}
    virtual void currentPageDidChange() {}

    StyledButton *refreshButton() const { return refresh_; }
    ViewModeToggle *viewModeToggle() const { return toggle_; }
    bool isDebounceWaiting() const { return debounce_.isWaiting(); }

protected:
    // Refresh: nothing while loading; otherwise the waiting report is dropped and `reload` runs.
    void pressRefresh(const std::function<void()> &reload);
    StyledButton *makeRefreshButton();
    void addViewModeToggle();
    NotificationCenter &center() const;

    ModeBarInputs inputs_;
    QHBoxLayout *row_;
    StyledButton *refresh_ = nullptr;
    ViewModeToggle *toggle_ = nullptr;
    DebouncedLoading debounce_;
};

} // namespace vorn
