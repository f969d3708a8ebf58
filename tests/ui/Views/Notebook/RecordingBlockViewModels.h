/*
 * Gives the notebook controller view models that run no queries but note what they are asked to
 * do. The factory passes one recorder to all of them, so calls on different blocks land in a
 * single log in the order they were made. Asynchronous members go through the recorder's step,
 * which can hold them open, while synchronous ones write to the log directly and are never held.
 * Each view model copies its block's configuration when it is made and again in reloadConfig, so a
 * change to the block shows up no sooner.
 */
#pragma once

#include "Concurrency/AsyncChannel.h"
#include "Models/NotebookBlock.h"
#include "Views/Notebook/NotebookBlockViewModelFactory.h"
#include "Views/Notebook/NotebookDataController.h"

#include <QPointer>
#include <QStringList>

#include <memory>
#include <vector>

namespace vorn::test {

// The shared log of every call the notebook controller makes on the block view models, one
// "<block title>: <member>" line each. While `gated`, each asynchronous call waits until the
// test releases it, so a test can hold refreshes open and end them in any order.
class BlockViewModelRecorder {
public:
    QStringList log;
    bool gated = false;

    QCoro::Task<> step(QString entry)
    {
        // Logged before any waiting, so the log gives the order in which calls started, not the
        // order in which they ended.
        log << std::move(entry);
        // Read once per call: clearing the flag later does not free calls that already wait, which
        // still need release.
        if (!gated)
            co_return;
        AsyncChannel<bool> gate;
        // The list holds a copy of the channel awaited below. This relies on copies sharing one
        // state, as release sends through its own copy.
        pending_.push_back(gate);
        co_await gate.next();
    }
    qsizetype waiting() const { return qsizetype(pending_.size()); }
    // Ends the `count` oldest waiting calls (all when negative).
    void release(qsizetype count = -1)
    {
        // With two calls waiting, release(5) and release() both end two, and release(0) ends none.
        if (count < 0 || count > waiting())
            count = waiting();
        // The gates are moved out of the list before any is opened. A call that resumes may start
        // another step and append to pending_, which would upset a loop over it; such a new call
        // keeps waiting for the next release.
        std::vector<AsyncChannel<bool>> ending(pending_.begin(), pending_.begin() + count);
        pending_.erase(pending_.begin(), pending_.begin() + count);
        for (auto &gate : ending)
            gate.send(true);
    }

private:
    std::vector<AsyncChannel<bool>> pending_;
};

class RecordingQueryViewModel final : public QueryBlockViewModelInterface {
public:
    RecordingQueryViewModel(std::shared_ptr<NotebookBlock> block, NotebookDataController &controller,
                            std::shared_ptr<BlockViewModelRecorder> recorder)
        : block_(std::move(block)), controller_(&controller), recorder_(std::move(recorder)), config_(block_->queryBlockConfig())
    {
    }
    std::optional<QueryBlockConfig> config() const override { return config_; }
    const std::optional<QueryResult> &queryResult() const override { return result_; }
    // As the real one: a successful run keeps its result and tells the controller.
    QCoro::Task<> executeQuery() override
    {
        co_await recorder_->step(block_->title() + ": executeQuery");
        // Read after the gate, so a test can still choose the result while the run is held open.
        // It is copied, so later runs obtain it again.
        result_ = nextResult;
        if (controller_)
            controller_->queryBlockDidUpdate(block_->id());
    }
    // Leaves the result alone and does not notify the controller, unlike executeQuery.
    QCoro::Task<> reconnectAndRefresh() override { co_await recorder_->step(block_->title() + ": reconnectAndRefresh"); }
    void reloadConfig() override
    {
        recorder_->log << block_->title() + ": reloadConfig";
        config_ = block_->queryBlockConfig();
    }

    // What executeQuery obtains.
    QueryResult nextResult;
    // Public, so a test can also put a result in place without a run.
    std::optional<QueryResult> result_;

private:
    // Must stay declared before config_: members are initialised in declaration order, and config_
    // is read through block_ because the constructor's parameter has been moved from.
    std::shared_ptr<NotebookBlock> block_;
    // Turns null when the controller is destroyed, which can happen while a run is held open;
    // executeQuery then skips the notification.
    QPointer<NotebookDataController> controller_;
    std::shared_ptr<BlockViewModelRecorder> recorder_;
    std::optional<QueryBlockConfig> config_;
};

// Keeps no data and reports nothing back, so it needs no controller. As in the query view model,
// block_ has to come before config_.
class RecordingChartViewModel final : public ChartBlockViewModelInterface {
public:
    RecordingChartViewModel(std::shared_ptr<NotebookBlock> block, std::shared_ptr<BlockViewModelRecorder> recorder)
        : block_(std::move(block)), recorder_(std::move(recorder)), config_(block_->chartConfig())
    {
    }
    std::optional<ChartBlockConfig> config() const override { return config_; }
    QCoro::Task<> fetchChartData() override { co_await recorder_->step(block_->title() + ": fetchChartData"); }
    void refreshQuerySourceSchema() override { recorder_->log << block_->title() + ": refreshQuerySourceSchema"; }
    QCoro::Task<> reconnectAndRefresh() override { co_await recorder_->step(block_->title() + ": reconnectAndRefresh"); }
    void reloadConfig() override
    {
        recorder_->log << block_->title() + ": reloadConfig";
        config_ = block_->chartConfig();
    }

private:
    std::shared_ptr<NotebookBlock> block_;
    std::shared_ptr<BlockViewModelRecorder> recorder_;
    std::optional<ChartBlockConfig> config_;
};

// Follows the chart's pattern, with fetchSingleValue as the call that can be held open.
class RecordingSingleValueViewModel final : public SingleValueBlockViewModelInterface {
public:
    RecordingSingleValueViewModel(std::shared_ptr<NotebookBlock> block, std::shared_ptr<BlockViewModelRecorder> recorder)
        : block_(std::move(block)), recorder_(std::move(recorder)), config_(block_->singleValueConfig())
    {
    }
    std::optional<SingleValueBlockConfig> config() const override { return config_; }
    QCoro::Task<> fetchSingleValue() override { co_await recorder_->step(block_->title() + ": fetchSingleValue"); }
    QCoro::Task<> reconnectAndRefresh() override { co_await recorder_->step(block_->title() + ": reconnectAndRefresh"); }
    void reloadConfig() override
    {
        recorder_->log << block_->title() + ": reloadConfig";
        config_ = block_->singleValueConfig();
    }

private:
    std::shared_ptr<NotebookBlock> block_;
    std::shared_ptr<BlockViewModelRecorder> recorder_;
    std::optional<SingleValueBlockConfig> config_;
};

class RecordingBlockViewModelFactory final : public NotebookBlockViewModelFactory {
public:
    explicit RecordingBlockViewModelFactory(std::shared_ptr<BlockViewModelRecorder> recorder) : recorder_(std::move(recorder)) {}

    std::shared_ptr<ChartBlockViewModelInterface> makeChartViewModel(std::shared_ptr<NotebookBlock> block, NotebookDataController &) override
    {
        return std::make_shared<RecordingChartViewModel>(std::move(block), recorder_);
    }
    std::shared_ptr<SingleValueBlockViewModelInterface> makeSingleValueViewModel(std::shared_ptr<NotebookBlock> block, NotebookDataController &) override
    {
        return std::make_shared<RecordingSingleValueViewModel>(std::move(block), recorder_);
    }
    // The one kind that is given the controller, because a finished run has to be reported to it.
    std::shared_ptr<QueryBlockViewModelInterface> makeQueryViewModel(std::shared_ptr<NotebookBlock> block, NotebookDataController &controller) override
    {
        return std::make_shared<RecordingQueryViewModel>(std::move(block), controller, recorder_);
    }

private:
    std::shared_ptr<BlockViewModelRecorder> recorder_;
};

} // namespace vorn::test
