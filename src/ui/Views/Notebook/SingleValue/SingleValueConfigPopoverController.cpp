/*
 * Builds the popover in which one single-value block is configured, as a column of titled rows.
 * Nothing is patched in place: each rebuild discards the rows and makes new ones from the view
 * model's current state. A user's choice goes from a control's callback to the view model, whose
 * change signals schedule the next rebuild, so the controls hold no state that has to be
 * synchronised back. Callbacks reach the view model through weak pointers, and rebuilds are
 * deferred to the event loop, which merges bursts of signals into one.
 */
#include "Views/Notebook/SingleValue/SingleValueConfigPopoverController.h"

#include "Concurrency/TaskHandle.h"
#include "Models/Connection.h"
#include "Models/DatabaseType.h"
#include "Platform/NotificationCenter.h"
#include "Utilities/NotificationNames.h"
#include "Shared/CustomTooltip.h"
#include "Shared/Palette.h"
#include "Shared/TextStyles.h"
#include "Views/Documents/TabContent/SQLEditor/ProgressSpinner.h"
#include "Views/Notebook/Blocks/BlockActionBar.h"
#include "Views/Notebook/Chart/SourceDropdownButton.h"
#include "Views/Notebook/Chart/StyledDropdown.h"
#include "Views/Notebook/NotebookDataController.h"
#include "Views/Notebook/SingleValue/SingleValueBlockViewModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace vorn {

// The view model must not be null, since the first rebuildRows() already dereferences it. That
// first build runs directly, so the rows exist when the constructor returns. The signals in the
// loop match the state the rows read; a row that shows a further property needs that property's
// signal added here, or it keeps its old value. The list deduces one type, so each entry must be a
// signal with the same signature.
SingleValueConfigPopoverController::SingleValueConfigPopoverController(std::shared_ptr<SingleValueBlockViewModel> viewModel,
                                                                       std::vector<std::shared_ptr<Connection>> connections,
                                                                       NotebookDataController *dataController, QWidget *parent)
    : QWidget(parent), viewModel_(std::move(viewModel)), connections_(std::move(connections)), dataController_(dataController)
{
    setObjectName(QStringLiteral("SingleValueConfigPopover"));
    setFixedWidth(popoverWidth);
    stack_ = new QVBoxLayout(this);
    stack_->setContentsMargins(12, 12, 12, 12);
    stack_->setSpacing(14);
    rebuildRows();
    auto *model = viewModel_.get();
    for (auto signal : {&SingleValueBlockViewModel::configChanged, &SingleValueBlockViewModel::availableCollectionsChanged,
                        &SingleValueBlockViewModel::availableSchemasChanged, &SingleValueBlockViewModel::availableEnvironmentsChanged,
                        &SingleValueBlockViewModel::selectedPickerSchemaChanged, &SingleValueBlockViewModel::selectedEnvironmentChanged,
                        &SingleValueBlockViewModel::schemaResultChanged, &SingleValueBlockViewModel::isConnectingChanged})
        connect(model, signal, this, &SingleValueConfigPopoverController::scheduleRebuild);
    // The section titles take their colour when built.
    NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, this,
                                             [this](const NotificationCenter::Notification &) { scheduleRebuild(); });
}

SingleValueConfigPopoverController::~SingleValueConfigPopoverController() = default;

// A choice made in a row can raise a signal while that row's own callback is still running, so the
// rows are replaced from the event loop and not on the spot. The flag merges signals: if three
// arrive in one pass, the first starts the timer, the other two return early, and rebuildCount_
// grows by one.
void SingleValueConfigPopoverController::scheduleRebuild()
{
    if (rebuildScheduled_)
        return;
    rebuildScheduled_ = true;
    // Passing this as the context object cancels the call if the popover is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // Cleared before rebuilding, so that a change signalled during the rebuild schedules
        // another one and is not lost.
        rebuildScheduled_ = false;
        rebuildRows();
    });
}

// Narrows the choices by the data type of the chosen column. While no column is chosen, no schema
// is loaded, or the schema lacks that column, the type is unknown and the full list is offered.
QList<AggregationFunction> SingleValueConfigPopoverController::offeredAggregations() const
{
    const QList<AggregationFunction> all(allAggregationFunctions.begin(), allAggregationFunctions.end());
    const std::optional<SingleValueBlockConfig> config = viewModel_->config();
    const std::optional<DatabaseSchemaResult> &schema = viewModel_->schemaResult();
    if (!config || !config->column || !schema)
        return all;
    const DatabaseSchemaInfo *column = schema->column(*config->column);
    if (!column)
        return all;
    return availableAggregations(column->dataType);
}

// Takes ownership of the control, which callers create without a parent: it becomes a child of the
// row, and the row a child of the popover, so deleting the row deletes both. The title also forms
// the object name, for example "row:Table".
void SingleValueConfigPopoverController::addRow(const QString &title, QWidget *control)
{
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("row:") + title);
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(2, 0, 0, 0);
    layout->setSpacing(4);
    auto *label = new QLabel(title, row);
    label->setFont(TextStyles::systemFont(11, QFont::Medium));
    Palette::setWidgetColor(label, {QPalette::WindowText}, NamedColor::tertiaryLabel);
    layout->addWidget(label);
    control->setParent(row);
    layout->addWidget(control);
    stack_->addWidget(row);
}

// Returns a widget without a parent; the caller has to place it, as rebuildRows() does through
// addRow().
QWidget *SingleValueConfigPopoverController::sourceRow()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const std::weak_ptr<SingleValueBlockViewModel> weakModel = viewModel_;
    // Becomes null when the data controller is destroyed; the source list is then empty.
    const QPointer<NotebookDataController> data = dataController_;
    auto *button = new SourceDropdownButton(
        connections_,
        [data] { return data ? data->availableQueryDataSources() : std::vector<NotebookDataController::QueryDataSource>(); },
        [weakModel](std::shared_ptr<Connection> connection) {
            // The task captures the locked, strong pointer because connecting may still be waiting
            // after this callback has returned.
            if (const auto model = weakModel.lock())
                detach([model, connection]() -> QCoro::Task<> { co_await model->connectToSource(connection); });
        },
        [weakModel](NotebookDataController::QueryDataSource source) {
            if (const auto model = weakModel.lock())
                model->connectToQuerySource(source.blockId, source.outputName);
        },
        row);
    button->setObjectName(QStringLiteral("sourceButton"));
    const std::optional<SingleValueBlockConfig> config = viewModel_->config();
    // The order of the tests matters: a query block as source is checked before the database type,
    // so it gets the document icon even if the config also holds a valid type. An unrecognised
    // type falls through to the bare name.
    if (!config || config->connectionName.isEmpty())
        button->updateLabel(QStringLiteral("Select data source"));
    else if (config->sourceQueryBlockId && !config->sourceQueryBlockId->isEmpty())
        button->updateLabel(config->connectionName, std::nullopt, QStringLiteral("doc.text"));
    else if (const std::optional<DatabaseType> type = databaseTypeFromRawValue(config->databaseType))
        button->updateLabel(config->connectionName, icon(*type));
    else
        button->updateLabel(config->connectionName);
    layout->addWidget(button);
    if (viewModel_->isConnecting()) {
        auto *spinner = new ProgressSpinner(10, row);
        spinner->setObjectName(QStringLiteral("connectingSpinner"));
        layout->addWidget(spinner);
    }
    // Without a config there is nothing to reset, so the button is left out.
    if (config) {
        layout->addStretch(1);
        auto *reset = new BlockActionButton(QStringLiteral("arrow.counterclockwise"), 10,
                                            [weakModel](BlockActionButton &) {
                                                if (const auto model = weakModel.lock())
                                                    model->resetConfig();
                                            },
                                            row);
        reset->setObjectName(QStringLiteral("resetButton"));
        reset->setFixedSize(24, 24);
        installCustomTooltip(reset, QStringLiteral("Reset"), {.position = TooltipPosition::top, .delay = 0, .spacing = 8});
        layout->addWidget(reset);
    }
    return row;
}

void SingleValueConfigPopoverController::rebuildRows()
{
    ++rebuildCount_;
    // takeAt() hands over the layout item but not its widget, so each is disposed of separately.
    // deleteLater() acts only once control is back in the event loop; hide() keeps the old rows
    // from showing beside the new ones until then.
    while (QLayoutItem *item = stack_->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const std::weak_ptr<SingleValueBlockViewModel> weakModel = viewModel_;
    const std::optional<SingleValueBlockConfig> config = viewModel_->config();
    addRow(QStringLiteral("Data Source"), sourceRow());

    // The environment and schema rows appear only when there is something to choose; the table,
    // column and aggregation rows are added even with empty lists.
    if (!viewModel_->availableEnvironments().isEmpty()) {
        auto *dropdown = new StyledDropdown(QStringLiteral("Select environment"), [weakModel](const QString &title) {
            if (const auto model = weakModel.lock())
                detach([model, title]() -> QCoro::Task<> { co_await model->switchEnvironment(title); });
        });
        dropdown->setItems(viewModel_->availableEnvironments());
        if (viewModel_->selectedEnvironment())
            dropdown->selectItem(*viewModel_->selectedEnvironment());
        addRow(QStringLiteral("Environment"), dropdown);
    }
    if (!viewModel_->availableSchemas().isEmpty()) {
        auto *dropdown = new StyledDropdown(QStringLiteral("Select schema"), [weakModel](const QString &title) {
            if (const auto model = weakModel.lock())
                detach([model, title]() -> QCoro::Task<> { co_await model->loadCollections(title); });
        });
        QStringList names;
        for (const InformationSchema &schema : viewModel_->availableSchemas())
            names.append(schema.name);
        dropdown->setItems(names);
        if (viewModel_->selectedPickerSchema())
            dropdown->selectItem(*viewModel_->selectedPickerSchema());
        addRow(QStringLiteral("Schema"), dropdown);
    }

    auto *table = new StyledDropdown(QStringLiteral("Select table"), [weakModel](const QString &title) {
        if (const auto model = weakModel.lock())
            model->confirmTableSelection(title);
    });
    QStringList tables;
    for (const CollectionHandle &collection : viewModel_->availableCollections())
        tables.append(collection->name());
    table->setItems(tables);
    // The selection comes from the config and not from the list, so it is also set while no
    // collections are loaded.
    if (config && !config->tableName.isEmpty())
        table->selectItem(config->tableName);
    addRow(QStringLiteral("Table"), table);

    auto *column = new StyledDropdown(QStringLiteral("Select column"), [weakModel](const QString &title) {
        if (const auto model = weakModel.lock())
            model->setColumn(title);
    });
    QStringList columns;
    if (const std::optional<DatabaseSchemaResult> &schema = viewModel_->schemaResult())
        for (const DatabaseSchemaInfo &info : schema->columns)
            columns.append(info.columnName);
    column->setItems(columns);
    if (config && config->column)
        column->selectItem(*config->column);
    addRow(QStringLiteral("Column"), column);

    auto *aggregation = new StyledDropdown(QStringLiteral("Select aggregation"), [weakModel](const QString &title) {
        const auto model = weakModel.lock();
        if (!model)
            return;
        // The dropdown reports only a title, so the function is found by comparing display names.
        // These must therefore be distinct, as the first match wins; an unknown title changes
        // nothing.
        for (AggregationFunction function : allAggregationFunctions)
            if (displayName(function) == title) {
                model->setAggregation(function);
                return;
            }
    });
    QStringList aggregations;
    // Worked out afresh on each rebuild, so a config or schema change updates the choices as well.
    for (AggregationFunction function : offeredAggregations())
        aggregations.append(displayName(function));
    aggregation->setItems(aggregations);
    if (config)
        aggregation->selectItem(displayName(config->aggregation));
    addRow(QStringLiteral("Aggregation"), aggregation);
}

} // namespace vorn
