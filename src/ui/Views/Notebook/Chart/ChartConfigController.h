#pragma once

#include "Database/DatabaseSchemaResult.h"
#include "Models/ChartFieldDefinition.h"
#include "Models/ChartFilterCondition.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QSplitter;
class QVBoxLayout;

namespace vorn {

class ChartBlockViewModel;
class ChartConnectionPickerViews;
class ChartFilterPopoverController;
class ChartPreviewView;
class ChartTypePickerButton;
class CollapsibleSplitView;
class Connection;
class ConnectionPickerDropdown;
class FieldRowCell;
class HoverIconButton;
class NotebookDataController;
class SourceDropdownButton;
class StyledDropdown;

// The editing panel of one chart block: the table's columns, the chart's field slots and the
// live chart side by side, under a header with the source and the filters. Everything is read
// from and changed through the block's view model; the panel follows the model's properties
// and rebuilds the affected area from scratch. Before a source is chosen a picker fills it.
class ChartConfigController final : public QWidget {
    Q_OBJECT
public:
    static constexpr int paneMinimum = 250;

    ChartConfigController(std::shared_ptr<ChartBlockViewModel> viewModel, std::vector<std::shared_ptr<Connection>> connections,
                          NotebookDataController *dataController, QWidget *parent = nullptr);
    ~ChartConfigController() override;

    const std::shared_ptr<ChartBlockViewModel> &viewModel() const { return viewModel_; }

    // The symbol of a column's type in the column list.
    static QString iconName(const DatabaseSchemaInfo &column);
    // The column names a slot offers.
    QStringList columnsForFilter(ChartFieldDefinition::ColumnFilter filter) const;

    // Freeze requests nest: only the first swaps the live chart for its cached bitmap (when one
    // fits a drawn chart), only the matching last swaps it back.
    void freezeChart();
    void unfreezeChart();
    int freezeDepth() const { return freezeDepth_; }
    bool isChartFrozen() const;
    const QPixmap &cachedSnapshot() const { return cachedSnapshot_; }
    void cacheChartSnapshot();

    void toggleColumnPanel();
    bool isColumnPanelCollapsed() const { return isColumnPanelCollapsed_; }
    void showFilterPopover(QWidget *anchor, const std::optional<ChartFilterCondition> &editing);
    void clearFields();

    // ---- The views, for hosts and tests
    CollapsibleSplitView *splitView() const { return splitView_; }
    QSplitter *innerSplitView() const { return innerSplitView_; }
    ChartPreviewView *preview() const { return chartHostingView_; }
    QWidget *chartHostingContainer() const { return chartHostingContainer_; }
    QLabel *snapshotImageView() const { return snapshotImageView_; }
    QWidget *connectionPickerView() const { return connectionPickerView_; }
    QLabel *pickerErrorLabel() const;
    ConnectionPickerDropdown *pickerDropdown() const;
    SourceDropdownButton *connectionDropdown() const { return connectionDropdown_; }
    SourceDropdownButton *headerConnectionDropdown() const { return headerConnectionDropdown_; }
    QWidget *connectionSpinner() const { return connectionSpinner_; }
    QWidget *headerSpinner() const { return headerSpinner_; }
    StyledDropdown *environmentDropdown() const { return environmentDropdown_; }
    StyledDropdown *schemaDropdown() const { return schemaDropdown_; }
    StyledDropdown *tableDropdown() const { return tableDropdown_; }
    QLabel *tableLabel() const { return tableLabel_; }
    QLabel *schemaLabel() const { return schemaLabel_; }
    QLabel *environmentLabel() const { return environmentLabel_; }
    QLabel *fieldsLabel() const { return fieldsLabel_; }
    HoverIconButton *collapseButton() const { return collapseButton_; }
    HoverIconButton *expandButton() const { return expandButton_; }
    HoverIconButton *resetButton() const { return resetButton_; }
    ChartTypePickerButton *chartTypeButton() const { return chartTypeButton_; }
    QWidget *filterContainer() const { return filterContainer_; }
    QWidget *axisFieldsStack() const { return axisFieldsStack_; }
    QList<FieldRowCell *> fieldRows() const;
    ChartFilterPopoverController *filterPopover() const;
    // Where the filter pills start: 0 the header's edge, 1 after the header dropdown, 2 after the
    // header spinner.
    int filterLeadingAnchor() const { return filterLeading_; }
    // What the column panel's rows sit under: "connection", "environment", "schema" or "table".
    QString tableLabelTop() const { return tableLabelTop_; }
    QString schemaLabelTop() const { return schemaLabelTop_; }
    QString fieldsLabelTop() const { return fieldsLabelTop_; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupSplitView();
    void setupColumnPanel();
    void setupRightSide();
    void setupFilterBar(QHBoxLayout *header);
    void setupChartPanel();
    void setupAxisConfigPanel();
    void setupConnectionPicker();
    void dismissConnectionPicker();
    void startObservations();
    void refreshConfigUI();
    void applyInitialDividerPositionsIfNeeded();
    void reloadSourceIfNeeded();
    void scheduleSnapshotCache();
    void handleFreezeNotification(const void *window, bool freeze);

    void updateConnectionState();
    void rebuildTableDropdown();
    void updateSchemaVisibility();
    void updateEnvironmentVisibility();
    void rebuildEnvironmentDropdown();
    void updateColumnPanelConstraints();
    void updateFilterLeadingConstraint();
    void rebuildFieldsList();
    void rebuildAxisFields();
    void rebuildFilterPills();
    void placeColumnPanelRows();

    StyledDropdown *makeAggregationDropdown(const QString &fieldKey, const QString &column);
    void addRowWithAggregation(QWidget *mainView, StyledDropdown *aggDropdown, QVBoxLayout *to);
    SourceDropdownButton *makeSourceDropdown(QWidget *parent);
    void labelSourceDropdown(SourceDropdownButton *dropdown);

    std::shared_ptr<ChartBlockViewModel> viewModel_;
    std::vector<std::shared_ptr<Connection>> connections_;
    QPointer<NotebookDataController> dataController_;

    QVBoxLayout *rootLayout_ = nullptr;
    CollapsibleSplitView *splitView_ = nullptr;
    QSplitter *innerSplitView_ = nullptr;
    QVBoxLayout *fieldsStackView_ = nullptr;
    ChartPreviewView *chartHostingView_ = nullptr;
    QWidget *chartHostingContainer_ = nullptr;
    QVBoxLayout *chartContainerLayout_ = nullptr;
    QLabel *snapshotImageView_ = nullptr;
    QPixmap cachedSnapshot_;
    int freezeDepth_ = 0;

    SourceDropdownButton *connectionDropdown_ = nullptr;
    QWidget *connectionSpinner_ = nullptr;
    StyledDropdown *environmentDropdown_ = nullptr;
    QLabel *environmentLabel_ = nullptr;
    StyledDropdown *tableDropdown_ = nullptr;
    QLabel *tableLabel_ = nullptr;
    StyledDropdown *schemaDropdown_ = nullptr;
    QLabel *schemaLabel_ = nullptr;
    QLabel *fieldsLabel_ = nullptr;
    QVBoxLayout *columnRows_ = nullptr;
    QString tableLabelTop_ = QStringLiteral("connection");
    QString schemaLabelTop_ = QStringLiteral("connection");
    QString fieldsLabelTop_ = QStringLiteral("table");

    HoverIconButton *collapseButton_ = nullptr;
    HoverIconButton *expandButton_ = nullptr;
    QWidget *columnPanelContainer_ = nullptr;
    SourceDropdownButton *headerConnectionDropdown_ = nullptr;
    QWidget *headerSpinner_ = nullptr;
    QWidget *headerBar_ = nullptr;
    ChartTypePickerButton *chartTypeButton_ = nullptr;
    HoverIconButton *resetButton_ = nullptr;
    QWidget *axisFieldsStack_ = nullptr;
    QVBoxLayout *axisFieldsLayout_ = nullptr;
    QWidget *filterContainer_ = nullptr;
    QHBoxLayout *filterLayout_ = nullptr;
    QPointer<QWidget> filterPopover_;
    QWidget *connectionPickerView_ = nullptr;
    QPointer<QLabel> pickerErrorLabel_;
    // The picker goes with its fade; its dropdown is referenced only while it lives.
    QPointer<ConnectionPickerDropdown> pickerDropdownRef_;
    int filterLeading_ = 0;
    bool didSetInitialDividerPositions_ = false;
    bool isColumnPanelCollapsed_ = false;
    // The source's tables and schema wait until the panel is shown off the published dashboard.
    bool isSourceReloadPending_ = false;
};

} // namespace vorn
