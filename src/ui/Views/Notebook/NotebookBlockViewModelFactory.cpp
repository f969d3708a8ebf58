/*
 * Supplies notebook blocks with their view models through two interchangeable factories. The
 * standard one builds working view models, each given its block, a pointer to the controller and a
 * new driver session on that controller's pool. The placeholder one builds view models that keep a
 * copy of the block's configuration and finish every load or refresh at once without doing
 * anything. The factories hold no state, so one shared instance of each serves all controllers.
 * Caching is the caller's task, since asking twice for the same block makes two view models.
 */
#include "Views/Notebook/NotebookBlockViewModelFactory.h"

#include "Models/NotebookBlock.h"
#include "Services/ChartDriverSession.h"
#include "Views/Notebook/NotebookDataController.h"
#include "Views/Notebook/Chart/ChartBlockViewModel.h"
#include "Views/Notebook/Query/QueryBlockViewModel.h"
#include "Views/Notebook/SingleValue/SingleValueBlockViewModel.h"

namespace vorn {

namespace {

// Reads the block's configuration and loads nothing.
class PlaceholderQueryViewModel final : public QueryBlockViewModelInterface {
public:
    // The configuration is read through block_, not through the parameter, which has already been
    // moved from. This relies on block_ being declared before config_, because members are
    // initialized in declaration order. The block must not be null.
    explicit PlaceholderQueryViewModel(std::shared_ptr<NotebookBlock> block) : block_(std::move(block)), config_(block_->queryBlockConfig()) {}
    std::optional<QueryBlockConfig> config() const override { return config_; }
    // Nothing assigns result_, so it stays empty. It is a member because the interface returns a
    // reference, which needs an object that outlives the call.
    const std::optional<QueryResult> &queryResult() const override { return result_; }
    // The coroutine finishes without suspending, so a caller that awaits it simply carries on.
    QCoro::Task<> executeQuery() override { co_return; }
    QCoro::Task<> reconnectAndRefresh() override { co_return; }
    // config() hands out the copy taken at construction, so an edit to the block shows up here
    // only after this call.
    void reloadConfig() override { config_ = block_->queryBlockConfig(); }

private:
    std::shared_ptr<NotebookBlock> block_;
    std::optional<QueryBlockConfig> config_;
    std::optional<QueryResult> result_;
};

// Follows the same pattern for chart blocks: a copied configuration, renewed by reloadConfig, and
// fetches that complete with no data.
class PlaceholderChartViewModel final : public ChartBlockViewModelInterface {
public:
    explicit PlaceholderChartViewModel(std::shared_ptr<NotebookBlock> block) : block_(std::move(block)), config_(block_->chartConfig()) {}
    std::optional<ChartBlockConfig> config() const override { return config_; }
    QCoro::Task<> fetchChartData() override { co_return; }
    // There is no loaded schema to renew, so a changed source query needs no work here.
    void refreshQuerySourceSchema() override {}
    QCoro::Task<> reconnectAndRefresh() override { co_return; }
    void reloadConfig() override { config_ = block_->chartConfig(); }

private:
    std::shared_ptr<NotebookBlock> block_;
    std::optional<ChartBlockConfig> config_;
};

// The single value counterpart, which likewise keeps the block alive through its shared pointer
// and loads nothing.
class PlaceholderSingleValueViewModel final : public SingleValueBlockViewModelInterface {
public:
    explicit PlaceholderSingleValueViewModel(std::shared_ptr<NotebookBlock> block) : block_(std::move(block)), config_(block_->singleValueConfig()) {}
    std::optional<SingleValueBlockConfig> config() const override { return config_; }
    QCoro::Task<> fetchSingleValue() override { co_return; }
    QCoro::Task<> reconnectAndRefresh() override { co_return; }
    void reloadConfig() override { config_ = block_->singleValueConfig(); }

private:
    std::shared_ptr<NotebookBlock> block_;
    std::optional<SingleValueBlockConfig> config_;
};

class PlaceholderFactory final : public NotebookBlockViewModelFactory {
public:
    // The controller parameter is left unnamed in these three methods because a placeholder needs
    // neither the controller nor a session.
    std::shared_ptr<ChartBlockViewModelInterface> makeChartViewModel(std::shared_ptr<NotebookBlock> block, NotebookDataController &) override
    {
        return std::make_shared<PlaceholderChartViewModel>(std::move(block));
    }
    std::shared_ptr<SingleValueBlockViewModelInterface> makeSingleValueViewModel(std::shared_ptr<NotebookBlock> block, NotebookDataController &) override
    {
        return std::make_shared<PlaceholderSingleValueViewModel>(std::move(block));
    }
    std::shared_ptr<QueryBlockViewModelInterface> makeQueryViewModel(std::shared_ptr<NotebookBlock> block, NotebookDataController &) override
    {
        return std::make_shared<PlaceholderQueryViewModel>(std::move(block));
    }
};

// The blocks' own view models, on sessions of the notebook's pool.
class StandardFactory final : public NotebookBlockViewModelFactory {
public:
    std::shared_ptr<ChartBlockViewModelInterface> makeChartViewModel(std::shared_ptr<NotebookBlock> block,
                                                                     NotebookDataController &controller) override
    {
        // The view model shares ownership of the block but gets the controller as a plain pointer,
        // so it does not keep the controller alive.
        return std::make_shared<ChartBlockViewModel>(std::move(block), &controller, sessionOf(controller));
    }
    std::shared_ptr<SingleValueBlockViewModelInterface> makeSingleValueViewModel(std::shared_ptr<NotebookBlock> block,
                                                                                 NotebookDataController &controller) override
    {
        return std::make_shared<SingleValueBlockViewModel>(std::move(block), &controller, sessionOf(controller));
    }
    std::shared_ptr<QueryBlockViewModelInterface> makeQueryViewModel(std::shared_ptr<NotebookBlock> block,
                                                                     NotebookDataController &controller) override
    {
        return std::make_shared<QueryBlockViewModel>(std::move(block), &controller, sessionOf(controller));
    }

private:
    // Every call makes a new session, so no two view models share one; what they share is the
    // controller's pool behind the sessions.
    static std::shared_ptr<ChartDriverSession> sessionOf(NotebookDataController &controller)
    {
        return std::make_shared<ChartDriverSession>(controller.sessionPool());
    }
};

} // namespace

// The static local is built on the first call, which C++ makes thread-safe, and later calls return
// the same instance.
std::shared_ptr<NotebookBlockViewModelFactory> NotebookBlockViewModelFactory::standard()
{
    static const auto factory = std::make_shared<StandardFactory>();
    return factory;
}

// The controller falls back to this factory when its dependencies name none, so a caller that
// wants loading blocks has to pass standard() itself.
std::shared_ptr<NotebookBlockViewModelFactory> NotebookBlockViewModelFactory::placeholder()
{
    static const auto factory = std::make_shared<PlaceholderFactory>();
    return factory;
}

} // namespace vorn
