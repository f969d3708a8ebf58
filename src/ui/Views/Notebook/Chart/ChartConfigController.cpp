/*
 * Builds and runs the configuration panel of a chart block: a collapsible column panel on the left
 * and, on the right, a header with filter chips above the field slots and the chart. Widget
 * callbacks edit the view model, and observation loops on its change signals rebuild the affected
 * widgets from its state. A block without a configuration starts with a source picker, which fades
 * out and gives way to the split view once a configuration arrives. While its window is frozen,
 * the chart can be replaced by a picture cached after the last successful load.
 */
#include "Views/Notebook/Chart/ChartConfigController.h"

#include "Concurrency/TaskHandle.h"
#include "Models/AggregationFunction.h"
#include "Models/ChartType.h"
#include "Models/Connection.h"
#include "Models/DatabaseType.h"
#include "Platform/NotificationCenter.h"
#include "Shared/ObservationLoop.h"
#include "Shared/Palette.h"
#include "Shared/PopupPanel.h"
#include "Shared/TextStyles.h"
#include "Shared/WindowEnvironment.h"
#include "Utilities/NotificationNames.h"
#include "Views/Notebook/Chart/ChartBlockViewModel.h"
#include "Views/Notebook/Chart/ChartConfigHelperViews.h"
#include "Views/Notebook/Chart/ChartConnectionPickerViews.h"
#include "Views/Notebook/Chart/ChartFilterPopoverController.h"
#include "Views/Notebook/Chart/ChartPreviewView.h"
#include "Views/Notebook/Chart/ChartTypePickerButton.h"
#include "Views/Notebook/Chart/FilterChipView.h"
#include "Views/Notebook/Chart/SourceDropdownButton.h"
#include "Views/Notebook/Chart/StyledDropdown.h"
#include "Views/Notebook/NotebookDataController.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

// A small spinning indicator of the mini control size; it turns only while shown.
class MiniSpinner final : public QWidget {
public:
    // The timer is a child of the spinner and goes with it. It does not run yet: setVisible starts
    // it.
    explicit MiniSpinner(QWidget *parent) : QWidget(parent), timer_(new QTimer(this))
    {
        setFixedSize(12, 12);
        // A step of 30 degrees every 80 ms makes one turn in 12 steps, or 960 ms.
        timer_->setInterval(80);
        connect(timer_, &QTimer::timeout, this, [this] {
            angle_ = (angle_ + 30) % 360;
            update();
        });
    }
    // QWidget's show() and hide() go through this virtual method, so the timer also follows
    // callers that use those instead of setVisible.
    void setVisible(bool visible) override
    {
        QWidget::setVisible(visible);
        visible ? timer_->start() : timer_->stop();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor tint = Palette::shared().color(NamedColor::secondaryLabel);
        const QPointF centre(width() / 2.0, height() / 2.0);
        // Draws twelve spokes 30 degrees apart. The spoke at angle_ is opaque and each one behind
        // it is fainter, down to 1 - 11/14, about 0.21, for the last. As y grows downwards, a
        // growing angle_ turns the wheel clockwise.
        for (int i = 0; i < 12; ++i) {
            const double angle = (angle_ - i * 30) * M_PI / 180;
            const QPointF direction(std::cos(angle), std::sin(angle));
            painter.setPen(QPen(Palette::withOpacity(tint, 1.0 - i / 14.0), 1.2, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(centre + direction * 2.5, centre + direction * 5.5);
        }
    }

private:
    QTimer *timer_;
    int angle_ = 0;
};

// Writes the colour of the current appearance into the widget's palette once. The value does not
// follow a later change, so the appearance observer has to call this again for a widget coloured
// this way.
void tint(QWidget *widget, NamedColor color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, Palette::shared().color(color));
    widget->setPalette(palette);
}

// A caption in the tertiary label colour, recoloured when the appearance changes.
QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(TextStyles::systemFont(11, QFont::Medium));
    Palette::setWidgetColor(label, {QPalette::WindowText}, NamedColor::tertiaryLabel);
    return label;
}

// A scroll area without background whose content starts at the top and is as wide as it.
QScrollArea *topAlignedScrollArea(QWidget *content, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->setWidget(content);
    content->setAutoFillBackground(false); // setWidget switches it on
    return scroll;
}

// Takes a rebuilt area's old view out of the tree at once; it is deleted later, since the
// callback that started the rebuild may be running inside it.
void discard(QWidget *widget)
{
    // Without a parent the widget is no longer found by searches through the panel and no longer
    // dies with it, so deleteLater is what frees it. A layout item that held the widget is left to
    // the caller.
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

// A stored type name that matches no DatabaseType gives no icon instead of a substitute.
std::optional<QString> engineIcon(const QString &databaseType)
{
    if (const std::optional<DatabaseType> type = databaseTypeFromRawValue(databaseType))
        return icon(*type);
    return std::nullopt;
}

} // namespace

// Builds the whole widget tree first, since updateConnectionState and the observers use the
// dropdowns, labels and spinners without checking that they exist. The connections are fixed here
// and handed to each source dropdown; dataController may be null, which leaves the query sources
// empty and counts as not published.
ChartConfigController::ChartConfigController(std::shared_ptr<ChartBlockViewModel> viewModel,
                                             std::vector<std::shared_ptr<Connection>> connections, NotebookDataController *dataController,
                                             QWidget *parent)
    : QWidget(parent), viewModel_(std::move(viewModel)), connections_(std::move(connections)), dataController_(dataController)
{
    rootLayout_ = new QVBoxLayout(this);
    rootLayout_->setContentsMargins(0, 0, 0, 0);
    rootLayout_->setSpacing(0);
    setupSplitView();
    // The split view is built even when the picker is shown, only hidden, so that the observers
    // find their widgets and dismissing the picker has just to show it.
    if (!viewModel_->config()) {
        splitView_->hide();
        setupConnectionPicker();
    } else {
        // The block list holds this panel behind a published dashboard, which shows the stored
        // points without connecting: the source loads once the panel is shown off it.
        isSourceReloadPending_ = true;
        // On a published dashboard the flag stays set, and either showEvent or the
        // isViewingPublishedChanged handler does the load later.
        if (!dataController_ || !dataController_->isDashboardPublished())
            reloadSourceIfNeeded();
        // The panel is filled by hand here, so that it shows the stored configuration without
        // waiting for a change signal.
        updateConnectionState();
        refreshConfigUI();
    }
    startObservations();
    if (dataController_)
        connect(dataController_, &NotebookDataController::isViewingPublishedChanged, this, [this] {
            // Covers a panel that is already visible when the dashboard is left. One that is still
            // hidden at that moment loads from showEvent instead.
            if (isVisible() && !dataController_->isDashboardPublished())
                reloadSourceIfNeeded();
        });
    // One factory serves both notifications; the flag tells them apart, and the notification's
    // object carries the window that handleFreezeNotification compares with its own.
    const auto handler = [this](bool freeze) {
        return [this, freeze](const NotificationCenter::Notification &n) { handleFreezeNotification(n.object, freeze); };
    };
    NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, this,
                                             [this](const NotificationCenter::Notification &) {
                                                 // Rows take their colours when built.
                                                 rebuildFieldsList();
                                                 // The title got its colour as a plain palette value
                                                 // in setupConnectionPicker, so it is looked up by
                                                 // object name and coloured again. Once the picker is
                                                 // gone there is nothing to do.
                                                 if (connectionPickerView_)
                                                     if (auto *title = connectionPickerView_->findChild<QLabel *>(QStringLiteral("pickerTitle")))
                                                         tint(title, NamedColor::label);
                                                 update();
                                             });
    NotificationCenter::shared().addObserver(NotificationNames::notebookChartFreeze, nullptr, this, handler(true));
    NotificationCenter::shared().addObserver(NotificationNames::notebookChartUnfreeze, nullptr, this, handler(false));
}

ChartConfigController::~ChartConfigController() = default;

ConnectionPickerDropdown *ChartConfigController::pickerDropdown() const { return pickerDropdownRef_; }

// Answers null as soon as the picker has been dismissed, even if the label itself still waits for
// its deletion.
QLabel *ChartConfigController::pickerErrorLabel() const { return connectionPickerView_ ? pickerErrorLabel_.data() : nullptr; }

// ---- Observation

void ChartConfigController::startObservations()
{
    ChartBlockViewModel *model = viewModel_.get();
    (new ObservationLoop(this, [this] {
        // The first configuration to arrive ends the picker. The rest of the callback still runs,
        // so the split view is already filled when the fade uncovers it.
        if (viewModel_->config() && connectionPickerView_)
            dismissConnectionPicker();
        updateConnectionState();
        refreshConfigUI();
    }))->track(model, &ChartBlockViewModel::configChanged);
    (new ObservationLoop(this, [this] {
        // The schema feeds three places: the list of fields, the columns each slot offers, and the
        // test whether a filter's field is still valid.
        rebuildFieldsList();
        rebuildAxisFields();
        rebuildFilterPills();
    }))->track(model, &ChartBlockViewModel::schemaResultChanged);
    (new ObservationLoop(this, [this] {
        // A picture is taken only of a chart with points, no error and no load under way. In any
        // other state the old one is dropped at once, and freezeChart then has nothing to show and
        // leaves the live view in place.
        if (!viewModel_->isLoadingChart() && !viewModel_->chartError() && !viewModel_->chartData().isEmpty())
            scheduleSnapshotCache();
        else
            cachedSnapshot_ = QPixmap();
    }))
        ->track(model, &ChartBlockViewModel::chartDataChanged)
        .track(model, &ChartBlockViewModel::isLoadingChartChanged)
        .track(model, &ChartBlockViewModel::chartErrorChanged);
    (new ObservationLoop(this, [this] { updateConnectionState(); }))
        ->track(model, &ChartBlockViewModel::isConnectingChanged)
        .track(model, &ChartBlockViewModel::connectionErrorChanged);
    (new ObservationLoop(this, [this] { rebuildTableDropdown(); }))
        ->track(model, &ChartBlockViewModel::availableCollectionsChanged)
        .track(model, &ChartBlockViewModel::configChanged);
    (new ObservationLoop(this, [this] { updateSchemaVisibility(); }))
        ->track(model, &ChartBlockViewModel::availableSchemasChanged)
        .track(model, &ChartBlockViewModel::selectedPickerSchemaChanged);
    (new ObservationLoop(this, [this] { updateEnvironmentVisibility(); }))
        ->track(model, &ChartBlockViewModel::availableEnvironmentsChanged)
        .track(model, &ChartBlockViewModel::selectedEnvironmentChanged);
    (new ObservationLoop(this, [this] { rebuildFilterPills(); }))->track(model, &ChartBlockViewModel::configChanged);
}

// Brings every control that depends on the configuration in line with the view model. It holds no
// state of its own, so it can be run at any time after the split view is built; without a
// configuration the chart type falls back to groupedColumn.
void ChartConfigController::refreshConfigUI()
{
    if (chartTypeButton_)
        chartTypeButton_->updateSelection(viewModel_->config() ? viewModel_->config()->chartType : ChartType::groupedColumn);
    rebuildTableDropdown();
    updateSchemaVisibility();
    updateEnvironmentVisibility();
    rebuildFieldsList();
    rebuildAxisFields();
    rebuildFilterPills();
}

// ---- The split tree

void ChartConfigController::setupSplitView()
{
    // The two setup calls add their panes in order, column panel at index 0 and right side at
    // index 1. The stretch factors below rely on that: a wider window gives its extra room to the
    // right side.
    splitView_ = new CollapsibleSplitView(this);
    rootLayout_->addWidget(splitView_);
    setupColumnPanel();
    setupRightSide();
    splitView_->setStretchFactor(0, 0);
    splitView_->setStretchFactor(1, 1);
    splitView_->setSizes({paneMinimum, 600});
}

// Makes one of two equal source dropdowns: one sits in the column panel, the other in the header
// for when that panel is collapsed. Both lead to the same view model calls, and
// labelSourceDropdown keeps their texts alike.
SourceDropdownButton *ChartConfigController::makeSourceDropdown(QWidget *parent)
{
    // The pointer turns null when the controller is destroyed, so a callback that comes late
    // returns without touching it.
    const QPointer<ChartConfigController> self(this);
    auto *dropdown = new SourceDropdownButton(
        connections_,
        [self]() -> std::vector<NotebookDataController::QueryDataSource> {
            if (!self || !self->dataController_)
                return {};
            return self->dataController_->availableQueryDataSources();
        },
        [self](std::shared_ptr<Connection> connection) {
            if (!self)
                return;
            // The task captures the shared view model and not the controller, so a connection
            // attempt can outlive the panel that started it.
            detach([model = self->viewModel_, connection]() -> QCoro::Task<> { co_await model->connectToSource(connection); });
        },
        [self](NotebookDataController::QueryDataSource source) {
            if (self)
                self->viewModel_->connectToQuerySource(source.blockId, source.outputName);
        },
        parent);
    labelSourceDropdown(dropdown);
    return dropdown;
}

// Leaves the present label alone when there is no dropdown, no configuration or an empty
// connection name.
void ChartConfigController::labelSourceDropdown(SourceDropdownButton *dropdown)
{
    const std::optional<ChartBlockConfig> config = viewModel_->config();
    if (!dropdown || !config || config->connectionName.isEmpty())
        return;
    // A query source is the output of another block and has no engine to picture, so it gets a
    // fixed symbol in place of the engine icon.
    if (config->sourceQueryBlockId)
        dropdown->updateLabel(config->connectionName, std::nullopt, QStringLiteral("tablecells"));
    else
        dropdown->updateLabel(config->connectionName, engineIcon(config->databaseType), std::nullopt);
}

// The order of calls is the order on screen: the source row first, then placeColumnPanelRows, then
// the Fields caption and its list. The labels and dropdowns must exist before placeColumnPanelRows
// puts them in the layout.
void ChartConfigController::setupColumnPanel()
{
    columnPanelContainer_ = new QWidget(splitView_);
    columnPanelContainer_->setMinimumWidth(paneMinimum);
    auto *column = new QVBoxLayout(columnPanelContainer_);
    column->setContentsMargins(8, 8, 8, 10);
    column->setSpacing(0);
    columnRows_ = column;

    auto *top = new QHBoxLayout;
    top->setSpacing(6);
    connectionDropdown_ = makeSourceDropdown(columnPanelContainer_);
    connectionDropdown_->setFixedHeight(24);
    connectionSpinner_ = new MiniSpinner(columnPanelContainer_);
    connectionSpinner_->hide();
    const QPointer<ChartConfigController> self(this);
    // This button collapses the panel and is hidden along with it, so the header has a second one,
    // expandButton_, to bring the panel back.
    collapseButton_ = new HoverIconButton(QStringLiteral("rectangle.leftthird.inset.filled"), this,
                                          [self](HoverIconButton *) {
                                              if (self)
                                                  self->toggleColumnPanel();
                                          },
                                          columnPanelContainer_);
    top->addWidget(connectionDropdown_, 0, Qt::AlignVCenter);
    top->addWidget(connectionSpinner_, 0, Qt::AlignVCenter);
    top->addStretch(1);
    top->addWidget(collapseButton_, 0, Qt::AlignVCenter);
    column->addLayout(top);

    environmentLabel_ = caption(QStringLiteral("Environment"), columnPanelContainer_);
    schemaLabel_ = caption(QStringLiteral("Schema"), columnPanelContainer_);
    tableLabel_ = caption(QStringLiteral("Table"), columnPanelContainer_);
    fieldsLabel_ = caption(QStringLiteral("Fields"), columnPanelContainer_);
    environmentLabel_->hide();
    schemaLabel_->hide();
    environmentDropdown_ = new StyledDropdown(QStringLiteral("Select environment"), [self](const QString &name) {
        // The name is captured by value because the task may run on after this callback has
        // returned.
        if (self)
            detach([model = self->viewModel_, name]() -> QCoro::Task<> { co_await model->switchEnvironment(name); });
    }, columnPanelContainer_);
    environmentDropdown_->hide();
    tableDropdown_ = new StyledDropdown(QStringLiteral("Select a table"), [self](const QString &name) {
        if (self)
            self->viewModel_->confirmTableSelection(name);
    }, columnPanelContainer_);
    // Stays disabled until rebuildTableDropdown finds at least one collection to offer.
    tableDropdown_->setControlEnabled(false);
    schemaDropdown_ = new StyledDropdown(QStringLiteral("Select schema"), [self](const QString &name) {
        if (self)
            detach([model = self->viewModel_, name]() -> QCoro::Task<> { co_await model->loadCollections(name); });
    }, columnPanelContainer_);
    schemaDropdown_->hide();
    rebuildEnvironmentDropdown();
    rebuildTableDropdown();

    // Made without a parent; the scroll area takes ownership when it receives the widget as its
    // content.
    auto *list = new QWidget;
    fieldsStackView_ = new QVBoxLayout(list);
    fieldsStackView_->setContentsMargins(0, 0, 0, 0);
    fieldsStackView_->setSpacing(0);
    // The stretch stays the last item and presses the rows to the top. rebuildFieldsList inserts
    // its rows before it and does not remove it.
    fieldsStackView_->addStretch(1);
    auto *scroll = topAlignedScrollArea(list, columnPanelContainer_);
    placeColumnPanelRows();
    column->addWidget(fieldsLabel_);
    column->addSpacing(4);
    column->addWidget(scroll, 1);
    rebuildFieldsList();
    splitView_->addWidget(columnPanelContainer_);
}

// The rows under the source dropdown, each caption 14 (the Fields caption 10) below the row
// above it; hidden rows take no room, so the captions follow the shown rows.
void ChartConfigController::placeColumnPanelRows()
{
    const auto row = [this](QLabel *label, StyledDropdown *dropdown) {
        columnRows_->addSpacing(14);
        columnRows_->addWidget(label);
        label->setContentsMargins(6, 0, 0, 0);
        columnRows_->addSpacing(4);
        auto *line = new QHBoxLayout;
        line->setContentsMargins(4, 0, 4, 0);
        line->addWidget(dropdown);
        columnRows_->addLayout(line);
    };
    row(environmentLabel_, environmentDropdown_);
    row(schemaLabel_, schemaDropdown_);
    row(tableLabel_, tableDropdown_);
    columnRows_->addSpacing(10);
    fieldsLabel_->setContentsMargins(6, 0, 0, 0);
}

// headerBar_ has to exist before setupFilterBar, which parents the chips to it, and
// innerSplitView_ before the axis and chart panels, which add themselves to it as index 0 and 1.
void ChartConfigController::setupRightSide()
{
    auto *right = new QWidget(splitView_);
    auto *layout = new QVBoxLayout(right);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    headerBar_ = new QWidget(right);
    headerBar_->setFixedHeight(38);
    auto *header = new QHBoxLayout(headerBar_);
    header->setContentsMargins(6, 0, 8, 0);
    header->setSpacing(0);
    const QPointer<ChartConfigController> self(this);
    expandButton_ = new HoverIconButton(QStringLiteral("rectangle.leftthird.inset.filled"), this,
                                        [self](HoverIconButton *) {
                                            if (self)
                                                self->toggleColumnPanel();
                                        },
                                        headerBar_);
    // The expand button, the header's source dropdown and its spinner stand in for the column
    // panel, so they start hidden and toggleColumnPanel reveals them when the panel collapses. The
    // spinner also needs a connection attempt under way.
    expandButton_->hide();
    headerConnectionDropdown_ = makeSourceDropdown(headerBar_);
    headerConnectionDropdown_->setFixedHeight(24);
    headerConnectionDropdown_->hide();
    headerSpinner_ = new MiniSpinner(headerBar_);
    headerSpinner_->hide();
    header->addWidget(expandButton_, 0, Qt::AlignVCenter);
    header->addSpacing(4);
    header->addWidget(headerConnectionDropdown_, 0, Qt::AlignVCenter);
    header->addSpacing(6);
    header->addWidget(headerSpinner_, 0, Qt::AlignVCenter);
    header->addSpacing(2);
    setupFilterBar(header);
    header->addStretch(1);
    layout->addWidget(headerBar_);
    auto *separator = new QFrame(right);
    separator->setFrameShape(QFrame::HLine);
    separator->setFixedHeight(1);
    Palette::setWidgetColor(separator, {QPalette::WindowText}, NamedColor::separator);
    layout->addWidget(separator);

    innerSplitView_ = new QSplitter(Qt::Horizontal, right);
    innerSplitView_->setHandleWidth(1);
    innerSplitView_->setChildrenCollapsible(false);
    layout->addWidget(innerSplitView_, 1);
    setupAxisConfigPanel();
    setupChartPanel();
    innerSplitView_->setStretchFactor(0, 0);
    innerSplitView_->setStretchFactor(1, 1);
    innerSplitView_->setSizes({paneMinimum, 400});
    splitView_->addWidget(right);
}

void ChartConfigController::setupFilterBar(QHBoxLayout *header)
{
    filterContainer_ = new QWidget(headerBar_);
    filterLayout_ = new QHBoxLayout(filterContainer_);
    filterLayout_->setContentsMargins(0, 0, 0, 0);
    filterLayout_->setSpacing(4);
    header->addWidget(filterContainer_, 0, Qt::AlignVCenter);
    rebuildFilterPills();
}

// The live preview is in the layout from the start. The snapshot label is only a hidden child and
// enters the layout when freezeChart swaps the two.
void ChartConfigController::setupChartPanel()
{
    chartHostingContainer_ = new QWidget(innerSplitView_);
    chartHostingContainer_->setMinimumWidth(paneMinimum);
    chartContainerLayout_ = new QVBoxLayout(chartHostingContainer_);
    chartContainerLayout_->setContentsMargins(0, 0, 0, 0);
    chartHostingView_ = new ChartPreviewView(viewModel_, chartHostingContainer_);
    chartContainerLayout_->addWidget(chartHostingView_);
    snapshotImageView_ = new QLabel(chartHostingContainer_);
    // If the pane changes size while frozen, the picture is stretched to the label and not cut
    // off.
    snapshotImageView_->setScaledContents(true);
    snapshotImageView_->hide();
    innerSplitView_->addWidget(chartHostingContainer_);
}

// Being shown is the moment a panel held behind a published dashboard may have to load, provided
// the dashboard has been left by then.
void ChartConfigController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!dataController_ || !dataController_->isDashboardPublished())
        reloadSourceIfNeeded();
    applyInitialDividerPositionsIfNeeded();
}

// Loads the source at most once for each time the flag is set, however many show events or
// dashboard changes follow.
void ChartConfigController::reloadSourceIfNeeded()
{
    if (!isSourceReloadPending_)
        return;
    // Cleared before any work, so a call that arrives while reloadConfig runs returns at the first
    // test.
    isSourceReloadPending_ = false;
    // config() returns by value; binding it to a const reference keeps the temporary alive to the
    // end of the method.
    const auto &config = viewModel_->config();
    if (!config)
        return;
    // A query source has no collections, so their absence means something only for a table source.
    // With a schema present and no collections, a table source reloads and a query source does
    // not.
    const bool tableSource = !config->sourceQueryBlockId;
    if (!viewModel_->schemaResult() || (tableSource && viewModel_->availableCollections().isEmpty()))
        viewModel_->reloadConfig();
}

void ChartConfigController::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyInitialDividerPositionsIfNeeded();
}

// Sets both dividers once, when real widths are known; after that the user's own positions are
// kept. The flag is set last, so a call that comes too early changes nothing and the next resize
// or show tries again.
void ChartConfigController::applyInitialDividerPositionsIfNeeded()
{
    // While the picker is up the split view is hidden and this returns. dismissConnectionPicker
    // calls it again after showing the split view.
    if (didSetInitialDividerPositions_ || !splitView_ || !innerSplitView_ || splitView_->isHidden())
        return;
    if (splitView_->width() <= paneMinimum || innerSplitView_->width() <= paneMinimum)
        return;
    const int outer = splitView_->width() - splitView_->handleWidth();
    splitView_->setSizes({paneMinimum, std::max(0, outer - paneMinimum)});
    // The handle's width is not shared between the panes. With an inner splitter 601 wide and its
    // handle of 1, the panes share 600: paneMinimum for the slots and the rest for the chart.
    const int inner = innerSplitView_->width() - innerSplitView_->handleWidth();
    innerSplitView_->setSizes({paneMinimum, std::max(0, inner - paneMinimum)});
    didSetInitialDividerPositions_ = true;
}

// ---- The chart's snapshot and freeze

void ChartConfigController::scheduleSnapshotCache()
{
    // The picture is taken from the event loop 50 ms later, not inside the change signal. With
    // this as the timer's context, the call is dropped if the controller goes first. Several
    // changes in a row each take a picture and the last one stays.
    QTimer::singleShot(50, this, [this] { cacheChartSnapshot(); });
}

// Keeps the earlier picture when the preview has no area to draw or is detached, which is its
// state while frozen.
void ChartConfigController::cacheChartSnapshot()
{
    if (!chartHostingView_ || chartHostingView_->width() <= 0 || chartHostingView_->height() <= 0 || !chartHostingView_->parentWidget())
        return;
    cachedSnapshot_ = chartHostingView_->grab();
}

// The frozen state is read from the preview's missing parent, not from freezeDepth_. The two can
// differ: a freeze that found no picture raises the depth but leaves the live chart in place.
bool ChartConfigController::isChartFrozen() const
{
    return chartHostingView_ && !chartHostingView_->parentWidget();
}

// The notification reaches the panels of every window, so one that names another window is
// ignored.
void ChartConfigController::handleFreezeNotification(const void *window, bool freeze)
{
    if (window != static_cast<const void *>(windowOf(this)))
        return;
    freeze ? freezeChart() : unfreezeChart();
}

// Replaces the live chart by its cached picture. Freezes nest and the outermost one makes the
// swap: freeze, freeze, unfreeze, unfreeze takes the depth through 1, 2, 1, 0, with the swap at
// the first step and the return at the last.
void ChartConfigController::freezeChart()
{
    ++freezeDepth_;
    // The depth has already been raised here, so that the matching unfreeze still balances when
    // the swap is refused. A nested freeze does not try the swap again, even if a picture has
    // become available since.
    if (freezeDepth_ != 1 || viewModel_->chartData().isEmpty() || viewModel_->isLoadingChart() || viewModel_->chartError()
        || !snapshotImageView_ || cachedSnapshot_.isNull())
        return;
    snapshotImageView_->setPixmap(cachedSnapshot_);
    // Copied while the preview is still laid out, so the picture starts in exactly the same place
    // and the swap does not make it jump.
    snapshotImageView_->setGeometry(chartHostingView_->geometry());
    chartContainerLayout_->removeWidget(chartHostingView_);
    chartContainerLayout_->addWidget(snapshotImageView_);
    snapshotImageView_->show();
    // Taking the preview out of the widget tree keeps it from being laid out and painted with the
    // window. It is also what isChartFrozen and cacheChartSnapshot test for.
    chartHostingView_->setParent(nullptr);
}

// Undoes one freeze and puts the chart back when the last one ends.
void ChartConfigController::unfreezeChart()
{
    // An unfreeze without a matching freeze leaves the depth at 0, so it cannot cancel a later
    // freeze.
    freezeDepth_ = std::max(0, freezeDepth_ - 1);
    if (freezeDepth_ > 0)
        return;
    if (chartHostingView_ && chartHostingContainer_ && !chartHostingView_->parentWidget()) {
        chartContainerLayout_->removeWidget(snapshotImageView_);
        chartHostingView_->setParent(chartHostingContainer_);
        chartContainerLayout_->addWidget(chartHostingView_);
        // setParent hides a widget, so the preview has to be shown explicitly after its return.
        chartHostingView_->show();
        snapshotImageView_->stackUnder(chartHostingView_);
    }
    // Runs after a refused freeze as well, where the label is already hidden and empty.
    // cachedSnapshot_ is kept, so the next freeze can use it without a new grab.
    snapshotImageView_->hide();
    snapshotImageView_->clear();
}

// ---- The connection picker and the source controls

void ChartConfigController::setupConnectionPicker()
{
    connectionPickerView_ = new QWidget(this);
    auto *outer = new QVBoxLayout(connectionPickerView_);
    outer->addStretch(1);
    auto *stack = new QVBoxLayout;
    stack->setSpacing(16);
    auto *artwork = new NotebookArtworkView(connectionPickerView_);
    artwork->setFixedSize(80, 80);
    stack->addWidget(artwork, 0, Qt::AlignHCenter);
    auto *title = new QLabel(QStringLiteral("Start by selecting a data source"), connectionPickerView_);
    // The appearance observer finds the title by this name; change both together.
    title->setObjectName(QStringLiteral("pickerTitle"));
    title->setFont(TextStyles::systemFont(14, QFont::DemiBold));
    title->setAlignment(Qt::AlignHCenter);
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, Palette::shared().color(NamedColor::label));
    title->setPalette(palette);
    stack->addWidget(title, 0, Qt::AlignHCenter);
    const QPointer<ChartConfigController> self(this);
    // Offers the same connections and query blocks as the source dropdowns and makes the same view
    // model calls, so a choice made here takes the same path as a later change of source.
    pickerDropdownRef_ = new ConnectionPickerDropdown(
        connections_,
        [self]() -> std::vector<NotebookDataController::QueryDataSource> {
            if (!self || !self->dataController_)
                return {};
            return self->dataController_->availableQueryDataSources();
        },
        [self](std::shared_ptr<Connection> connection) {
            if (!self)
                return;
            detach([model = self->viewModel_, connection]() -> QCoro::Task<> { co_await model->connectToSource(connection); });
        },
        [self](NotebookDataController::QueryDataSource source) {
            if (self)
                self->viewModel_->connectToQuerySource(source.blockId, source.outputName);
        },
        connectionPickerView_);
    pickerDropdownRef_->setFixedWidth(260);
    stack->addWidget(pickerDropdownRef_, 0, Qt::AlignHCenter);
    // A source that failed to connect says why under the picker.
    pickerErrorLabel_ = caption(QString(), connectionPickerView_);
    pickerErrorLabel_->setObjectName(QStringLiteral("pickerError"));
    pickerErrorLabel_->setAlignment(Qt::AlignHCenter);
    pickerErrorLabel_->setWordWrap(true);
    // Error text can contain angle brackets or other markup characters; as plain text they are
    // shown as they are.
    pickerErrorLabel_->setTextFormat(Qt::PlainText);
    pickerErrorLabel_->hide();
    stack->addWidget(pickerErrorLabel_);
    outer->addLayout(stack);
    // The stack's centre sits 20 above the middle.
    outer->addSpacing(40);
    // The two stretches share the free height equally, so the fixed 40 below the stack lifts its
    // centre by half of that, 20.
    outer->addStretch(1);
    rootLayout_->addWidget(connectionPickerView_);
}

// Fades the picker out over 200 ms and then shows the split view. Until the fade ends
// connectionPickerView_ stays set, so the picker still counts as present for the error label and
// the appearance observer.
void ChartConfigController::dismissConnectionPicker()
{
    if (!connectionPickerView_)
        return;
    QWidget *picker = connectionPickerView_;
    auto *effect = new QGraphicsOpacityEffect(picker);
    picker->setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", picker);
    fade->setDuration(200);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    const QPointer<ChartConfigController> self(this);
    // Passing this as the context ends the connection with the controller, whose child the picker
    // is.
    connect(fade, &QPropertyAnimation::finished, this, [self, picker] {
        picker->hide();
        picker->deleteLater();
        if (!self)
            return;
        self->connectionPickerView_ = nullptr;
        self->splitView_->show();
        // The split view has just been shown and has no final size yet. Activating the layout
        // gives it one now; without that, the call below could read old widths.
        self->layout()->activate();
        self->applyInitialDividerPositionsIfNeeded();
    });
    fade->start();
}

// Carries the connection's progress, source and error into the column panel, the header and the
// picker. Observers call it for each change of those, and toggleColumnPanel does so because the
// spinner moves with the panel.
void ChartConfigController::updateConnectionState()
{
    const bool connecting = viewModel_->isConnecting();
    const std::optional<ChartBlockConfig> config = viewModel_->config();
    const bool querySource = config && config->sourceQueryBlockId;
    connectionDropdown_->setButtonEnabled(!connecting);
    // At most one spinner turns: the one in the column panel while that is open, the one in the
    // header while it is collapsed.
    connectionSpinner_->setVisible(connecting && !isColumnPanelCollapsed_);
    headerSpinner_->setVisible(connecting && isColumnPanelCollapsed_);
    if (config && !config->connectionName.isEmpty()) {
        labelSourceDropdown(connectionDropdown_);
        labelSourceDropdown(headerConnectionDropdown_);
        // A block opened with a configuration never built a picker, hence the check.
        if (pickerDropdownRef_)
            pickerDropdownRef_->setConnecting(connecting, config->connectionName,
                                              querySource ? std::nullopt : engineIcon(config->databaseType));
    } else if (pickerDropdownRef_) {
        // With no source name to show yet, the picker is told only whether a connection is under
        // way.
        pickerDropdownRef_->setConnecting(connecting);
    }
    if (pickerErrorLabel_ && connectionPickerView_) {
        const std::optional<QString> &error = viewModel_->connectionError();
        pickerErrorLabel_->setText(error.value_or(QString()));
        // An earlier error disappears while a new attempt runs and comes back only if the view
        // model still reports one afterwards.
        pickerErrorLabel_->setVisible(error && !connecting);
    }
    // A query source delivers its columns directly, so there is no table to choose.
    tableDropdown_->setVisible(!querySource);
    tableLabel_->setVisible(!querySource);
    fieldsLabelTop_ = querySource ? QStringLiteral("connection") : QStringLiteral("table");
    // This only hides the rows. Showing them again is left to updateSchemaVisibility and
    // updateEnvironmentVisibility, which also check that there is something to offer.
    if (querySource) {
        schemaDropdown_->hide();
        schemaLabel_->hide();
        environmentDropdown_->hide();
        environmentLabel_->hide();
    }
    updateFilterLeadingConstraint();
}

// Refills the dropdown from the loaded collections and then selects the configured table. With no
// collections, as before a connection, it is emptied and disabled.
void ChartConfigController::rebuildTableDropdown()
{
    if (!tableDropdown_)
        return;
    QStringList names;
    for (const CollectionHandle &collection : viewModel_->availableCollections())
        names << collection->name();
    tableDropdown_->setItems(names);
    tableDropdown_->setControlEnabled(!names.isEmpty());
    if (const auto config = viewModel_->config(); config && !config->tableName.isEmpty())
        tableDropdown_->selectItem(config->tableName);
}

// Shows the schema row when the source has schemas and is not a query block. The list is refilled
// even while the row is hidden for a query source, so its content matches the view model when the
// row returns.
void ChartConfigController::updateSchemaVisibility()
{
    const bool querySource = viewModel_->config() && viewModel_->config()->sourceQueryBlockId;
    const bool shown = !viewModel_->availableSchemas().isEmpty() && !querySource;
    schemaLabel_->setVisible(shown);
    schemaDropdown_->setVisible(shown);
    if (!viewModel_->availableSchemas().isEmpty()) {
        QStringList names;
        for (const InformationSchema &schema : viewModel_->availableSchemas())
            names << schema.name;
        schemaDropdown_->setItems(names);
        if (viewModel_->selectedPickerSchema())
            schemaDropdown_->selectItem(*viewModel_->selectedPickerSchema());
    }
    updateColumnPanelConstraints();
}

void ChartConfigController::rebuildEnvironmentDropdown()
{
    environmentDropdown_->setItems(viewModel_->availableEnvironments());
    if (viewModel_->selectedEnvironment())
        environmentDropdown_->selectItem(*viewModel_->selectedEnvironment());
}

// Shows the environment row by the same rule as the schema row: there must be environments and the
// source must not be a query block.
void ChartConfigController::updateEnvironmentVisibility()
{
    const bool querySource = viewModel_->config() && viewModel_->config()->sourceQueryBlockId;
    const bool shown = !viewModel_->availableEnvironments().isEmpty() && !querySource;
    environmentLabel_->setVisible(shown);
    environmentDropdown_->setVisible(shown);
    if (!viewModel_->availableEnvironments().isEmpty())
        rebuildEnvironmentDropdown();
    updateColumnPanelConstraints();
}

// Records which row each caption comes after, passing over rows with no content. With environments
// but no schemas, both captions follow "environment"; with both present, the schema caption
// follows "environment" and the table caption "schema". No widget is moved here.
void ChartConfigController::updateColumnPanelConstraints()
{
    const bool environments = !viewModel_->availableEnvironments().isEmpty();
    const bool schemas = !viewModel_->availableSchemas().isEmpty();
    schemaLabelTop_ = environments ? QStringLiteral("environment") : QStringLiteral("connection");
    if (schemas)
        tableLabelTop_ = QStringLiteral("schema");
    else
        tableLabelTop_ = environments ? QStringLiteral("environment") : QStringLiteral("connection");
}

// filterLeading_ is 0 while the column panel is open, 1 when it is collapsed and 2 when it is
// collapsed during a connection attempt. The last case uses the same condition that shows
// headerSpinner_.
void ChartConfigController::updateFilterLeadingConstraint()
{
    // The header's hidden widgets take no room, so the pills follow the first shown of them.
    if (!isColumnPanelCollapsed_)
        filterLeading_ = 0;
    else
        filterLeading_ = viewModel_->isConnecting() ? 2 : 1;
}

// ---- The column panel

QString ChartConfigController::iconName(const DatabaseSchemaInfo &column)
{
    // Lowercased because engines spell types differently: TIMESTAMP and timestamp both have to
    // match "time" below.
    const QString type = column.dataType.toLower();
    // The numeric test comes first and decides alone; the name fragments are tried only for the
    // remaining types. DATETIME gets the calendar, BOOLEAN the check mark, and a type that matches
    // nothing, such as VARCHAR, the text icon.
    if (isNumericDataType(column.dataType))
        return QStringLiteral("numbers.rectangle");
    if (type.contains(u"date") || type.contains(u"time"))
        return QStringLiteral("calendar");
    if (type.contains(u"bool"))
        return QStringLiteral("checkmark.circle");
    return QStringLiteral("textformat");
}

// Reads the rows back from the layout, which is the one place they are kept. The trailing stretch
// has no widget, so the cast gives null and skips it; before the layout exists the list is empty.
QList<FieldRowCell *> ChartConfigController::fieldRows() const
{
    QList<FieldRowCell *> rows;
    for (int i = 0; fieldsStackView_ && i < fieldsStackView_->count(); ++i)
        if (auto *row = qobject_cast<FieldRowCell *>(fieldsStackView_->itemAt(i)->widget()))
            rows << row;
    return rows;
}

void ChartConfigController::rebuildFieldsList()
{
    if (!fieldsStackView_)
        return;
    // fieldRows() returns a separate list, so taking rows out of the layout does not disturb this
    // loop.
    for (FieldRowCell *row : fieldRows()) {
        fieldsStackView_->removeWidget(row);
        discard(row);
    }
    // Without a schema the list stays empty, which also clears the fields of a previous source.
    if (!viewModel_->schemaResult())
        return;
    int at = 0;
    for (const DatabaseSchemaInfo &column : viewModel_->schemaResult()->columns) {
        // Created without a parent; insertWidget gives it to the list widget. Counting from 0 puts
        // the rows in schema order ahead of the stretch.
        auto *row = new FieldRowCell;
        row->configure(column.columnName, iconName(column), column.dataType);
        fieldsStackView_->insertWidget(at++, row);
    }
}

// Collapses or reopens the column panel and moves its source controls to the header or back.
void ChartConfigController::toggleColumnPanel()
{
    isColumnPanelCollapsed_ = !isColumnPanelCollapsed_;
    splitView_->setHideDivider(isColumnPanelCollapsed_);
    // The minimum width is lifted while collapsed, so that the hidden pane makes no claim on the
    // splitter.
    columnPanelContainer_->setMinimumWidth(isColumnPanelCollapsed_ ? 0 : paneMinimum);
    columnPanelContainer_->setVisible(!isColumnPanelCollapsed_);
    // Reopening starts at paneMinimum again; a width the user had dragged to earlier is not
    // restored.
    if (!isColumnPanelCollapsed_) {
        const int total = splitView_->width() - splitView_->handleWidth();
        splitView_->setSizes({paneMinimum, std::max(0, total - paneMinimum)});
    }
    expandButton_->setVisible(isColumnPanelCollapsed_);
    headerConnectionDropdown_->setVisible(isColumnPanelCollapsed_);
    updateConnectionState();
    updateFilterLeadingConstraint();
}

// ---- The field slot editors

void ChartConfigController::setupAxisConfigPanel()
{
    auto *container = new QWidget(innerSplitView_);
    container->setMinimumWidth(paneMinimum);
    auto *layout = new QVBoxLayout(container);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(14);
    auto *top = new QHBoxLayout;
    const QPointer<ChartConfigController> self(this);
    chartTypeButton_ = new ChartTypePickerButton(viewModel_->config() ? viewModel_->config()->chartType : ChartType::groupedColumn,
                                                 [self](ChartType type) {
                                                     if (!self)
                                                         return;
                                                     self->viewModel_->setChartType(type);
                                                     // The chart type decides which slots exist, so they
                                                     // are built anew after it changes.
                                                     self->rebuildAxisFields();
                                                 },
                                                 container);
    resetButton_ = new HoverIconButton(QStringLiteral("arrow.counterclockwise"), this,
                                       [self](HoverIconButton *) {
                                           if (self)
                                               self->clearFields();
                                       },
                                       container);
    resetButton_->setToolTip(QStringLiteral("Clear fields"));
    top->addWidget(chartTypeButton_, 0, Qt::AlignVCenter);
    top->addStretch(1);
    top->addWidget(resetButton_, 0, Qt::AlignVCenter);
    layout->addLayout(top);
    axisFieldsStack_ = new QWidget;
    axisFieldsLayout_ = new QVBoxLayout(axisFieldsStack_);
    axisFieldsLayout_->setContentsMargins(0, 0, 0, 0);
    axisFieldsLayout_->setSpacing(14);
    // The last item of the layout; rebuildAxisFields clears down to this one and inserts the slots
    // before it.
    axisFieldsLayout_->addStretch(1);
    layout->addWidget(topAlignedScrollArea(axisFieldsStack_, container), 1);
    rebuildAxisFields();
    innerSplitView_->addWidget(container);
}

// The column names a slot may offer, in schema order: the measure columns for a numeric slot, all
// columns otherwise. Empty while no schema is loaded.
QStringList ChartConfigController::columnsForFilter(ChartFieldDefinition::ColumnFilter filter) const
{
    QStringList names;
    if (!viewModel_->schemaResult())
        return names;
    const QList<DatabaseSchemaInfo> columns =
        filter == ChartFieldDefinition::ColumnFilter::numeric ? viewModel_->measureColumns() : viewModel_->schemaResult()->columns;
    for (const DatabaseSchemaInfo &column : columns)
        names << column.columnName;
    return names;
}

// Builds the aggregation choice for one column in one slot. What it offers depends on the column's
// type and the chart type, so it is made again with each rebuild of the slots.
StyledDropdown *ChartConfigController::makeAggregationDropdown(const QString &fieldKey, const QString &column)
{
    // Stays empty if there is no schema or the column is not in it, for instance after the table
    // changed. The offered list is then worked out for an empty type.
    QString type;
    if (viewModel_->schemaResult())
        for (const DatabaseSchemaInfo &info : viewModel_->schemaResult()->columns)
            if (info.columnName == column) {
                type = info.dataType;
                break;
            }
    const std::optional<ChartType> chartType = viewModel_->config() ? std::optional(viewModel_->config()->chartType) : std::nullopt;
    const QList<AggregationFunction> offered = availableAggregations(type, chartType);
    const QPointer<ChartConfigController> self(this);
    auto *dropdown = new StyledDropdown(QStringLiteral("Aggregation"), [self, offered, fieldKey, column](const QString &title) {
        if (!self)
            return;
        // The dropdown reports a title, so the function is found by comparing display names. The
        // callback keeps its own copy of the offered list, and a title not in it changes nothing.
        const auto match = std::find_if(offered.begin(), offered.end(), [&](AggregationFunction f) { return displayName(f) == title; });
        if (match == offered.end())
            return;
        self->viewModel_->setAggregation(*match, fieldKey, column);
        self->rebuildAxisFields();
    });
    QStringList titles;
    for (AggregationFunction f : offered)
        titles << displayName(f);
    dropdown->setItems(titles);
    // Shows the stored aggregation or, if none was chosen, the default in effect: for a numeric
    // column sum, but in a pie chart count.
    dropdown->selectItem(displayName(viewModel_->resolvedAggregation(fieldKey, column)));
    return dropdown;
}

void ChartConfigController::addRowWithAggregation(QWidget *mainView, StyledDropdown *aggDropdown, QVBoxLayout *to)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(mainView, 1);
    aggDropdown->setFixedWidth(90);
    row->addWidget(aggDropdown, 0);
    // The aggregation dropdown arrives without a parent. Adding the row to the slot's layout gives
    // both widgets to the slot, so they are discarded with it.
    to->addLayout(row);
}

void ChartConfigController::rebuildAxisFields()
{
    if (!axisFieldsLayout_)
        return;
    // Everything but the trailing stretch goes; each rebuild starts from the view model.
    while (axisFieldsLayout_->count() > 1) {
        // takeAt hands over the layout item but not its widget, so the widget is discarded and the
        // item deleted separately.
        QLayoutItem *item = axisFieldsLayout_->takeAt(0);
        if (QWidget *widget = item->widget())
            discard(widget);
        delete item;
    }
    const std::optional<ChartBlockConfig> config = viewModel_->config();
    QList<ChartFieldDefinition> definitions = fieldDefinitions(config ? config->chartType : ChartType::groupedColumn);
    // Slots for one column come before slots for several, and the stable sort keeps the defined
    // order within each group. Slots defined as several A, one B, several C, one D appear as B, D,
    // A, C.
    std::stable_sort(definitions.begin(), definitions.end(), [](const ChartFieldDefinition &a, const ChartFieldDefinition &b) {
        return a.cardinality == ChartFieldDefinition::Cardinality::single && b.cardinality == ChartFieldDefinition::Cardinality::multiple;
    });
    const QPointer<ChartConfigController> self(this);
    int at = 0;
    for (const ChartFieldDefinition &definition : definitions) {
        auto *slot = new QWidget(axisFieldsStack_);
        slot->setObjectName(QStringLiteral("slot:") + definition.key);
        auto *rows = new QVBoxLayout(slot);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(4);
        rows->addWidget(caption(definition.label, slot));
        // A slot with nothing chosen gives an empty list, and so does a block without a
        // configuration.
        const QStringList selected = config ? config->fields.value(definition.key) : QStringList();
        const QStringList available = columnsForFilter(definition.columnFilter);
        const bool measure = definition.isMeasureField();
        // Copied, because the callbacks run long after the list of definitions is gone.
        const QString key = definition.key;
        if (definition.cardinality == ChartFieldDefinition::Cardinality::multiple) {
            for (const QString &column : selected) {
                auto *chip = new FieldColumnChipView(column, available, [self, key, column](const QString &replacement) {
                    if (!self)
                        return;
                    // Replacing a column is two edits, removing the old one and adding the new
                    // one. Either may rebuild the slots and discard the chip that is calling,
                    // which is why discard postpones the deletion.
                    self->viewModel_->removeFieldColumn(key, column);
                    self->viewModel_->addFieldColumn(key, replacement);
                    self->rebuildAxisFields();
                }, slot);
                if (measure)
                    addRowWithAggregation(chip, makeAggregationDropdown(key, column), rows);
                else
                    rows->addWidget(chip);
            }
            // The add dropdown offers only columns the slot does not hold yet, which prevents
            // duplicates, and it is left out when none remain. With a, b, c available and b
            // selected, it lists a and c.
            QStringList remaining;
            for (const QString &column : available)
                if (!selected.contains(column))
                    remaining << column;
            if (!remaining.isEmpty()) {
                auto *add = new StyledDropdown(QStringLiteral("Add column"), [self, key](const QString &column) {
                    if (!self)
                        return;
                    self->viewModel_->addFieldColumn(key, column);
                    self->rebuildAxisFields();
                }, slot);
                add->setItems(remaining);
                rows->addWidget(add);
            }
        } else {
            auto *dropdown = new StyledDropdown(QStringLiteral("Select column"), [self, key](const QString &column) {
                if (!self)
                    return;
                self->viewModel_->setFieldColumn(key, column);
                self->rebuildAxisFields();
            }, slot);
            dropdown->setItems(available);
            // A slot of this kind shows its first stored column; with none it keeps the
            // placeholder.
            if (!selected.isEmpty())
                dropdown->selectItem(selected.first());
            // An aggregation belongs to a column, so the choice appears only once a measure slot
            // has one.
            if (measure && !selected.isEmpty())
                addRowWithAggregation(dropdown, makeAggregationDropdown(key, selected.first()), rows);
            else
                rows->addWidget(dropdown);
        }
        axisFieldsLayout_->insertWidget(at++, slot);
    }
}

void ChartConfigController::clearFields()
{
    viewModel_->resetFields();
    rebuildAxisFields();
}

// ---- The filter bar

void ChartConfigController::rebuildFilterPills()
{
    if (!filterLayout_)
        return;
    // The filter bar has no trailing stretch of its own, so everything is taken out; takeAt
    // returns null on the empty layout and ends the loop.
    while (QLayoutItem *item = filterLayout_->takeAt(0)) {
        if (QWidget *widget = item->widget())
            discard(widget);
        delete item;
    }
    const std::optional<ChartBlockConfig> config = viewModel_->config();
    // Filters need a table source: the bar is hidden without a configuration, for a query block as
    // source, and when no connection id is stored.
    const bool hidden = !config || config->sourceQueryBlockId || config->connectionKeychainId.isEmpty();
    filterContainer_->setVisible(!hidden);
    if (hidden)
        return;
    const QList<ChartFilterCondition> filters = config->filters;
    const QPointer<ChartConfigController> self(this);
    // Reads "Add filter" while there are none and shows their number in the accent style
    // otherwise, so three filters give "3". A click starts a new filter in both cases.
    auto *first = new FilterChipView(QStringLiteral("line.3.horizontal.decrease"),
                                     filters.isEmpty() ? QStringLiteral("Add filter") : QString::number(filters.size()),
                                     filters.isEmpty() ? FilterChipView::Style::normal : FilterChipView::Style::accent,
                                     [self] {
                                         // The anchor is looked up at the time of the click, as
                                         // the chip at index 0, so the callback needs no pointer
                                         // to the chip it belongs to.
                                         if (self && self->filterLayout_->count() > 0)
                                             self->showFilterPopover(self->filterLayout_->itemAt(0)->widget(), std::nullopt);
                                     },
                                     filterContainer_);
    filterLayout_->addWidget(first);
    if (filters.isEmpty())
        return;
    for (const ChartFilterCondition &filter : filters) {
        const QUuid id = filter.id;
        // Each pill keeps a copy of its filter, and that copy is what the editor opens with. It
        // stays current because a configuration change rebuilds the pills; a schema change does
        // too, which refreshes the validity mark.
        filterLayout_->addWidget(new FilterPillView(
            filter, viewModel_->isFilterFieldValid(filter),
            [self, filter](QWidget *pill) {
                if (self)
                    self->showFilterPopover(pill, filter);
            },
            [self, id] {
                if (self)
                    self->viewModel_->removeFilter(id);
            },
            filterContainer_));
    }
    // With two filters the layout holds the count chip, two pills and this chip, so its anchor is
    // the last item, index 3.
    filterLayout_->addWidget(new FilterChipView(QStringLiteral("plus"), std::nullopt, FilterChipView::Style::normal,
                                                [self] {
                                                    if (self && self->filterLayout_->count() > 0)
                                                        self->showFilterPopover(
                                                            self->filterLayout_->itemAt(self->filterLayout_->count() - 1)->widget(),
                                                            std::nullopt);
                                                },
                                                filterContainer_));
}

// Finds the editor inside the open panel; null when no popover is open.
ChartFilterPopoverController *ChartConfigController::filterPopover() const
{
    return filterPopover_ ? filterPopover_->findChild<ChartFilterPopoverController *>() : nullptr;
}

// Opens the filter editor at the anchor, empty when editing is nullopt and otherwise filled with
// that filter.
void ChartConfigController::showFilterPopover(QWidget *anchor, const std::optional<ChartFilterCondition> &editing)
{
    // At most one popover is open. The old one is closed before the tests below, so it goes away
    // even if no new one can be shown.
    if (filterPopover_) {
        filterPopover_->close();
        filterPopover_ = nullptr;
    }
    const QList<DatabaseSchemaInfo> columns = viewModel_->schemaResult() ? viewModel_->schemaResult()->columns : QList<DatabaseSchemaInfo>();
    // Without columns there is nothing to filter on, so no editor opens until a schema has been
    // loaded.
    if (columns.isEmpty() || !anchor)
        return;
    const QPointer<ChartConfigController> self(this);
    // Fixed when the popover opens and captured by value, as it decides whether the finished
    // filter is added or replaces an existing one.
    const bool adding = !editing.has_value();
    auto *editor = new ChartFilterPopoverController(columns, editing, [self, adding](ChartFilterCondition filter) {
        if (!self)
            return;
        // The popover closes before the edit is applied, since a changed configuration rebuilds
        // the pills and discards the anchor it was placed against.
        if (self->filterPopover_) {
            self->filterPopover_->close();
            self->filterPopover_ = nullptr;
        }
        adding ? self->viewModel_->addFilter(filter) : self->viewModel_->updateFilter(filter);
    });
    QWidget *panel = makePopupPanel(anchor, editor, QStringLiteral("chartFilterPopover"));
    // Placed before it is shown, so the panel does not appear somewhere else first.
    placePopup(panel, anchor, {.gap = 4});
    panel->show();
    filterPopover_ = panel;
}

} // namespace vorn
