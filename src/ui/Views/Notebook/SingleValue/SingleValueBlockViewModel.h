#pragma once

#include "Database/DatabaseSchemaResult.h"
#include "Database/InformationSchema.h"
#include "Database/QueryResult.h"
#include "Models/DatabaseType.h"
#include "Models/SingleValueBlockConfig.h"
#include "Protocols/DatabaseWrapper.h"
#include "Services/ChartDriverSession.h"
#include "Views/Notebook/Shared/BlockSourceModel.h"
#include "Views/Notebook/SingleValueBlockViewModelInterface.h"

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

// The view model of one single-value block: its configuration, its own driver session and the
// one number its card, popover and dashboard item show. Lives on the GUI thread and is always
// owned by a shared_ptr (its tasks keep it alive). Each property has a change signal, emitted
// only when the value changes, except config, availableCollections and availableSchemas, which
// tell of every set. No member throws: failures become singleValueError (loading, fetching) or
// connectionError (source choices).
class SingleValueBlockViewModel final : public QObject,
                                        public BlockSourceModel<SingleValueBlockViewModel>,
                                        public SingleValueBlockViewModelInterface,
                                        public std::enable_shared_from_this<SingleValueBlockViewModel> {
    Q_OBJECT
public:
    // Loads and connects nothing. The session is the block's own unless one is given.
    SingleValueBlockViewModel(std::shared_ptr<NotebookBlock> block, NotebookDataController *dataController,
                              std::shared_ptr<ChartDriverSession> session = nullptr);
    ~SingleValueBlockViewModel() override;

    // ---- Observed state
    std::optional<SingleValueBlockConfig> config() const override { return config_; }
    const std::optional<double> &singleValueResult() const { return singleValueResult_; }
    bool isLoadingSingleValue() const { return isLoadingSingleValue_; }
    const std::optional<QString> &singleValueError() const { return singleValueError_; }
    bool hasStartedLoading() const { return hasStartedLoading_; }

    // ---- Pure helpers
    // The whole text as one C-locale floating-point literal; no leading space, nothing after it.
    static std::optional<double> parseNumber(const QString &text);
    // The metric of a query block's result column: numbers for sum, average, min, max and none;
    // count and countDistinct count the non-null cells (distinct by their text).
    static std::optional<double> aggregateColumn(const QueryResult &result, const QString &column, AggregationFunction aggregation);

    // ---- Loading and running
    // Once per view model: the cached number on the published dashboard, otherwise the live load.
    void loadDataIfNeeded();
    QCoro::Task<> fetchSingleValue() override;
    QCoro::Task<> reconnectAndRefresh() override;
    void reloadConfig() override;
    // Disconnects the session (when the block leaves the notebook).
    QCoro::Task<> cleanup();

    // ---- Source selection
    QCoro::Task<> connectToSource(std::shared_ptr<Connection> connection);
    void connectToQuerySource(const QUuid &blockId, const QString &outputName);
    void resetConfig();
    QCoro::Task<> switchEnvironment(QString name);
    QCoro::Task<> loadCollections(std::optional<QString> schema);
    void confirmTableSelection(const QString &tableName);

    // ---- What to show
    void setColumn(const QString &name);
    void setAggregation(AggregationFunction aggregation);
    void setLabel(const QString &text);

    static inline const QString selectColumnMessage = QStringLiteral("Select a column to display");
    static inline const QString runSourceQueryFirstMessage = QStringLiteral("Run the source query block first");

Q_SIGNALS:
    void configChanged();
    void availableCollectionsChanged();
    void availableSchemasChanged();
    void selectedPickerSchemaChanged();
    void availableEnvironmentsChanged();
    void selectedEnvironmentChanged();
    void schemaResultChanged();
    void singleValueResultChanged();
    void isLoadingSingleValueChanged();
    void singleValueErrorChanged();
    void isConnectingChanged();
    void connectionErrorChanged();
    void hasStartedLoadingChanged();

private:
    void setConfig(std::optional<SingleValueBlockConfig> config);
    void setSingleValueResult(std::optional<double> value);
    void setIsLoadingSingleValue(bool value);
    void setSingleValueError(std::optional<QString> value);

    void persistConfig();
    void triggerFetchIfReady();
    void saveSingleValueCache();
    QCoro::Task<> reconnectAndLoad(SingleValueBlockConfig config);
    std::optional<QString> resolveConnectionUri(const SingleValueBlockConfig &config) const;
    QCoro::Task<> loadSchemaForConfig();
    template <typename F>
    void startTask(F f);

    std::optional<SingleValueBlockConfig> config_;
    std::optional<double> singleValueResult_;
    bool isLoadingSingleValue_ = false;
    std::optional<QString> singleValueError_;
    bool hasStartedLoading_ = false;
};

} // namespace vorn
