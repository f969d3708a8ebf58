#pragma once

#include "Views/Documents/TabContent/FilterBuilder/FilterBuilderControls.h"
#include "Views/Documents/TabContent/FilterBuilder/FilterBuilderRowView.h"

#include "Database/DatabaseSchemaInfo.h"
#include "Database/FilterCondition.h"
#include "Database/QueryColumnInfo.h"

#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QStringList>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace vorn {

// The filter bar above a table tab's grid: up to eight conditions (field, operator, value),
// Apply, Add Filter and Clear filters. It keeps its conditions through its host, asks the host
// for the engine's filter text and hands that back to apply; it never reaches a database. It
// opens and closes on `toggleFilterBuilder` for its own window and tab only.
//
// The host's protocol: make one bar per tab, call update(...) with the tab's columns, id,
// conditions and callbacks whenever they change, place the bar across the top with the height
// it reports (resolvedHeight until one is reported), and call showBuilder() when it made the bar
// in answer to a toggle. Main thread only.
class FilterBuilderWidget final : public FilterBuilderFlippedView {
    Q_OBJECT
public:
    static constexpr int maximumConditions = 8;
    static constexpr double defaultValueFieldWidth = 200;
    static constexpr double minimumValueFieldWidth = 120;
    static constexpr double maximumValueFieldWidth = 640;
    static inline const QString valueFieldWidthKey = QStringLiteral("FilterBuilder.valueFieldWidth");

    struct Callbacks {
        std::function<void(QList<FilterCondition>)> onConditionsChange;
        std::function<QString(QList<FilterCondition>)> generateFilterQuery;
        std::function<void(QString)> onApplyFilter;
        std::function<void()> onLayoutInvalidated;
        std::function<void(double)> onHeightChanged;
    };

    explicit FilterBuilderWidget(QWidget *parent = nullptr);

    void update(QList<DatabaseSchemaInfo> columns, QList<QueryColumnInfo> fallbackColumns, QUuid tabID,
                QList<FilterCondition> conditions, Callbacks callbacks);
    void showBuilder();
    double resolvedHeight() const;
    bool hasValidCondition() const;
    void applyCurrentFilter();
    static QStringList fallbackSignature(const QList<QueryColumnInfo> &columns);

    bool isShowingFilterBuilder() const { return showFilterBuilder_; }
    const QList<FilterCondition> &conditions() const { return conditions_; }
    const std::optional<QUuid> &tabID() const { return tabID_; }
    double valueFieldWidth() const { return valueFieldWidth_; }
    // The window the bar is in, as the toggles name it.
    QWidget *hostingWindow() const;

    const QList<FilterBuilderRowView *> &rowViews() const { return rowViews_; }
    FilterBuilderPrimaryButton *applyButton() const { return applyButton_; }
    FilterBuilderAddButton *addButton() const { return addButton_; }
    FilterBuilderClearButton *clearButton() const { return clearButton_; }
    FilterBuilderDragDivider *divider() const { return divider_; }

    // The actions, as their controls run them.
    void addFilterRow();
    void clearFilters();
    void deleteRow(int index);
    void handleDividerDrag(double delta);

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<DatabaseSchemaInfo> filterableColumns() const;
    QString defaultColumnName() const;
    void syncInitialFieldIfNeeded();
    void syncRows(bool forceRebuild);
    void updateActions();
    void reportHeightIfNeeded(bool force);
    void focusFirstRowAfterDelay();
    void closeBuilder(bool postCloseNotification);
    // What opening shows: the first field filled, the rows, the actions, the focus soon.
    void prepareOpenedRows();
    // After opening or closing: the host lays out again for the new height.
    void announceStateChange();
    void handleToggleFilterBuilder(const QVariantMap &userInfo, const void *object);
    void updateCondition(int index, const std::function<void(FilterCondition &)> &mutate);
    void updateConditionValue(int index, const QString &value);
    FilterCondition freshCondition(FilterConjunction conjunction) const;
    // One fresh row and no filter, as Clear filters and deleting the only row leave the bar.
    void resetToFreshCondition();
    // After a row was added or removed: new rows, the host told, the new height reported.
    void rowsChanged();
    void layoutContent();
    static double loadPersistedValueFieldWidth();

    QList<DatabaseSchemaInfo> columns_;
    QList<QueryColumnInfo> fallbackColumns_;
    QList<FilterCondition> conditions_;
    std::optional<QUuid> tabID_;
    bool showFilterBuilder_ = false;
    Callbacks callbacks_;
    QList<FilterBuilderRowView *> rowViews_;
    double lastReportedHeight_ = -1;
    QScrollArea *scrollView_;
    FilterBuilderFlippedView *documentView_;
    QWidget *contentStack_;
    QWidget *rowsStack_;
    QVBoxLayout *rowsLayout_;
    FilterBuilderDragDivider *divider_;
    double valueFieldWidth_;
    FilterBuilderPrimaryButton *applyButton_;
    FilterBuilderAddButton *addButton_;
    FilterBuilderClearButton *clearButton_;
};

} // namespace vorn
