#pragma once

#include "Database/DatabaseSchemaResult.h"
#include "Database/InformationSchema.h"
#include "Database/QueryResult.h"
#include "Models/ChartBlockConfig.h"
#include "Models/ChartDataPoint.h"
#include "Models/DatabaseType.h"
#include "Protocols/DatabaseWrapper.h"
#include "Services/ChartDriverSession.h"
#include "Views/Notebook/Shared/BlockSourceModel.h"
#include "Views/Notebook/ChartBlockViewModelInterface.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace vorn {

class Connection;
class NotebookBlock;
class NotebookDataController;

// The view model of one chart block: its configuration, its own driver session, and what the
// block, its configuration panel and its dashboard card show. Lives on the GUI thread and is
// always owned by a shared_ptr (its tasks keep it alive until they end). Each property has a
// change signal, emitted only when the value changes, except config, availableCollections,
// availableSchemas and chartData, which tell of every set. No member throws: failures become
// chartError (loading, drawing) or connectionError (source choices).
class ChartBlockViewModel final : public QObject,
                                  public BlockSourceModel<ChartBlockViewModel>,
                                  public ChartBlockViewModelInterface,
                                  public std::enable_shared_from_this<ChartBlockViewModel> {
    Q_OBJECT
public:
    // The most rows a table read asks for, and the most categories a chart keeps.
    static constexpr qint64 rowCap = 200;
    static constexpr int categoryCap = 160;

    // Loads and connects nothing. The session is the block's own unless one is given.
    ChartBlockViewModel(std::shared_ptr<NotebookBlock> block, NotebookDataController *dataController,
                        std::shared_ptr<ChartDriverSession> session = nullptr);
    ~ChartBlockViewModel() override;

    // ---- Observed state
    std::optional<ChartBlockConfig> config() const override { return config_; }
    const QList<ChartDataPoint> &chartData() const { return chartData_; }
    bool isLoadingChart() const { return isLoadingChart_; }
    const std::optional<QString> &chartError() const { return chartError_; }
    bool hasStartedLoading() const { return hasStartedLoading_; }

    // ---- Questions about the configuration and the columns
    // The numeric columns of schemaResult, in schema order.
    QList<DatabaseSchemaInfo> measureColumns() const;
    // The stored aggregation of the column in that slot, else its default for the column's type
    // and the chart type (pie: count; numeric: sum; else count).
    AggregationFunction resolvedAggregation(const QString &fieldKey, const QString &column) const;
    // A configuration that is not a pivot table, with an x column and, unless a histogram, a y
    // column.
    static bool shouldFetchChart(const std::optional<ChartBlockConfig> &config);
    // The columns of a query block's result as a table's schema.
    static DatabaseSchemaResult querySourceSchema(const QueryResult &result, const QString &tableName);

    // ---- The pipeline
    QCoro::Task<> fetchChartData() override;
    // Keeps at most maxPoints categories (shared between the series), spread evenly from the
    // first to the last; every series of a kept category stays.
    static QList<ChartDataPoint> reduceChartData(const QList<ChartDataPoint> &points, int maxPoints);
    // The points of an aggregated read: each measure's value is its aggregate's cell, or the
    // plain column's where the result has no aggregate column; an empty cell gives no point.
    static QList<ChartDataPoint> aggregatedPoints(const QueryResult &rows, const QString &xColumn, const QList<ChartMeasure> &measures);

    // ---- Loading and running
    // Once per view model: the cached points on the published dashboard, otherwise the live load.
    void loadDataIfNeeded();
    // Reruns a source query block first; a table chart only fetches (no reconnect).
    QCoro::Task<> runChart();
    void refreshQuerySourceSchema() override;
    QCoro::Task<> reconnectAndRefresh() override;
    void reloadConfig() override;
    // Disconnects the session (when the block leaves the notebook).
    QCoro::Task<> cleanup();

    // ---- Source selection
    QCoro::Task<> connectToSource(std::shared_ptr<Connection> connection);
    void connectToQuerySource(const QUuid &blockId, const QString &outputName);
    QCoro::Task<> switchEnvironment(QString name);
    QCoro::Task<> loadCollections(std::optional<QString> schema);
    void confirmTableSelection(const QString &tableName);

    // ---- Field, aggregation and filter editing
    void setFieldColumn(const QString &key, const QString &column);
    void addFieldColumn(const QString &key, const QString &column);
    void removeFieldColumn(const QString &key, const QString &column);
    void resetFields();
    void setAggregation(AggregationFunction aggregation, const QString &fieldKey, const QString &column);
    void setChartType(ChartType chartType);
    void addFilter(const ChartFilterCondition &filter);
    void updateFilter(const ChartFilterCondition &filter);
    void removeFilter(const QUuid &id);

    // The texts the pipeline shows.
    static inline const QString selectXAxisMessage = QStringLiteral("Select an X-axis to render chart");
    static inline const QString runSourceQueryFirstMessage = QStringLiteral("Run the source query block first");
    // A configured chart whose saved connection no longer exists.
    static inline const QString connectionNotFoundMessage = QStringLiteral("Connection not found");

Q_SIGNALS:
    void configChanged();
    void availableCollectionsChanged();
    void availableSchemasChanged();
    void selectedPickerSchemaChanged();
    void availableEnvironmentsChanged();
    void selectedEnvironmentChanged();
    void schemaResultChanged();
    void chartDataChanged();
    void isLoadingChartChanged();
    void chartErrorChanged();
    void isConnectingChanged();
    void connectionErrorChanged();
    void hasStartedLoadingChanged();

private:
    void setConfig(std::optional<ChartBlockConfig> config);
    void setChartData(QList<ChartDataPoint> value);
    void setIsLoadingChart(bool value);
    void setChartError(std::optional<QString> value);
    void setHasStartedLoading(bool value);

    void persistConfig();
    bool isMeasureFieldKey(const QString &key) const;
    AggregationFunction defaultAggregation(const QString &column) const;
    void setDefaultAggregation(const QString &fieldKey, const QString &column);
    void triggerFetchIfReady();
    void applyChartPoints(const QList<ChartDataPoint> &points);
    void saveChartCache();
    // Empties the points and the block's stored ones (a source change, which persists its
    // configuration next).
    void clearChartData();
    QList<ChartDataPoint> chartPoints(const QueryResult &result, const ChartBlockConfig &config, const QString &xColumn) const;

    QCoro::Task<> reconnectAndLoad(ChartBlockConfig config);
    std::optional<QString> resolveConnectionUri(const ChartBlockConfig &config) const;
    void loadFromQuerySource(const QUuid &blockId, const ChartBlockConfig &config);
    QCoro::Task<> loadSchemaForConfig();
    // Runs f in a new task on the GUI thread that keeps this view model alive.
    template <typename F>
    void startTask(F f);

    std::optional<ChartBlockConfig> config_;
    QList<ChartDataPoint> chartData_;
    bool isLoadingChart_ = false;
    std::optional<QString> chartError_;
    bool hasStartedLoading_ = false;
};

} // namespace vorn
