#pragma once

#include "Models/AggregationFunction.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QVBoxLayout;

namespace vorn {

class Connection;
class NotebookDataController;
class SingleValueBlockViewModel;

// The editor of a single-value block, shown in a pop-up at the block's configure button: rows
// for the data source, environment, schema, table, column and aggregation. Each choice goes
// straight to the view model; the rows are rebuilt whenever the state they show changes (once per
// turn, however many changes).
class SingleValueConfigPopoverController final : public QWidget {
    Q_OBJECT
public:
    static constexpr int popoverWidth = 260;

    SingleValueConfigPopoverController(std::shared_ptr<SingleValueBlockViewModel> viewModel,
                                       std::vector<std::shared_ptr<Connection>> connections, NotebookDataController *dataController,
                                       QWidget *parent = nullptr);
    ~SingleValueConfigPopoverController() override;

    // The functions the aggregation row offers for the configured column, in menu order.
    QList<AggregationFunction> offeredAggregations() const;
    int rebuildCount() const { return rebuildCount_; }

private:
    void scheduleRebuild();
    void rebuildRows();
    QWidget *sourceRow();
    void addRow(const QString &title, QWidget *control);

    std::shared_ptr<SingleValueBlockViewModel> viewModel_;
    std::vector<std::shared_ptr<Connection>> connections_;
    QPointer<NotebookDataController> dataController_;
    QVBoxLayout *stack_ = nullptr;
    bool rebuildScheduled_ = false;
    int rebuildCount_ = 0;
};

} // namespace vorn
