#pragma once

#include "Database/QueryResult.h"
#include "Models/QueryBlockConfig.h"
#include "Views/Notebook/QueryBlockViewModelInterface.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace vorn {

class ChartDriverSession;
class Connection;
class NotebookBlock;
class NotebookDataController;

// The state of one query block and all it does with a database: it connects the block's own
// session to the saved connection its configuration names, runs the block's text read-only,
// keeps the newest run's result, caches at most 500 rows of it in the block and tells the
// notebook. GUI thread only; made by the notebook controller (through its factory) and held
// by shared pointer, so the work it starts keeps it alive until it ends. Each property's
// signal fires only when the value changes; config and queryResult signal on every assignment.
class QueryBlockViewModel final : public QObject,
                                  public QueryBlockViewModelInterface,
                                  public std::enable_shared_from_this<QueryBlockViewModel> {
    Q_OBJECT
public:
    static inline const QString enterQueryMessage = QStringLiteral("Enter a query to execute");
    static inline const QString readOnlyMessage = QStringLiteral("Only read-only queries are supported");

    QueryBlockViewModel(std::shared_ptr<NotebookBlock> block, NotebookDataController *dataController,
                        std::shared_ptr<ChartDriverSession> session = nullptr);
    ~QueryBlockViewModel() override;

    const std::shared_ptr<NotebookBlock> &block() const { return block_; }
    ChartDriverSession &session() const { return *session_; }

    std::optional<QueryBlockConfig> config() const override { return config_; }
    const std::optional<QueryResult> &queryResult() const override { return queryResult_; }
    bool isExecutingQuery() const { return isExecutingQuery_; }
    std::optional<QString> queryError() const override { return queryError_; }
    const std::optional<double> &executionTime() const { return executionTime_; }
    bool isConnecting() const { return isConnecting_; }
    const std::optional<QString> &connectionError() const { return connectionError_; }
    bool hasStartedLoading() const { return hasStartedLoading_; }

    // Once per instance: the cached result on a published dashboard, else a reconnect and run
    // in a task of its own when the configuration names a connection. Returns at once.
    void loadDataIfNeeded();
    // Validates, runs read-only, keeps and caches the result, tells the notebook. Only the
    // newest of overlapping runs decides the outcome.
    QCoro::Task<> executeQuery() override;
    // Connects to the chosen connection and points the configuration at it, keeping the
    // query text and output name.
    QCoro::Task<> connectToSource(std::shared_ptr<Connection> connection);
    QCoro::Task<> reconnectAndRefresh() override;
    // Text edits and the output name: written into the configuration and stored. Without a
    // configuration they are kept in memory for the first connection chosen. Text that differs
    // from the block's is a person's from then on: the block runs it as typed.
    void setQueryText(const QString &text);
    void setOutputName(const QString &name);
    void persistConfig();
    void reloadConfig() override;
    QCoro::Task<> cleanup();

    // What a run or a source change first asks for: the block controller hands over editor
    // text still waiting for its save. One hook; an empty function removes it.
    void setPendingEditFlush(std::function<void()> flush) { pendingEditFlush_ = std::move(flush); }

Q_SIGNALS:
    void configChanged();
    void queryResultChanged();
    void isExecutingQueryChanged();
    void queryErrorChanged();
    void executionTimeChanged();
    void isConnectingChanged();
    void connectionErrorChanged();

private:
    QCoro::Task<> reconnectAndLoad(QueryBlockConfig config);
    std::optional<QString> resolveConnectionUri(const QueryBlockConfig &config) const;
    void saveQueryCache();
    void flushPendingEdits();

    void setConfig(std::optional<QueryBlockConfig> value);
    void setQueryResult(std::optional<QueryResult> value);
    void setIsExecutingQuery(bool value);
    void setQueryError(std::optional<QString> value);
    void setExecutionTime(std::optional<double> value);
    void setIsConnecting(bool value);
    void setConnectionError(std::optional<QString> value);

    std::shared_ptr<NotebookBlock> block_;
    QPointer<NotebookDataController> dataController_;
    std::shared_ptr<ChartDriverSession> session_;
    std::optional<QueryBlockConfig> config_;
    std::optional<QueryResult> queryResult_;
    bool isExecutingQuery_ = false;
    std::optional<QString> queryError_;
    std::optional<double> executionTime_;
    bool isConnecting_ = false;
    std::optional<QString> connectionError_;
    bool hasStartedLoading_ = false;
    // Edits made while the block had no configuration.
    std::optional<QString> unsavedQueryText_;
    std::optional<QString> unsavedOutputName_;
    // The newest run started; an older run that ends later changes nothing.
    quint64 runGeneration_ = 0;
    std::function<void()> pendingEditFlush_;
};

} // namespace vorn
