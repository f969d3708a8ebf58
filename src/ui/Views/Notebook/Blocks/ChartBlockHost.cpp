/*
 * Builds a chart block's widget on first request and forwards loading, running and cleanup to the
 * view model, which is looked up once at construction and may be null.
 */
#include "Views/Notebook/Blocks/ChartBlockHost.h"

#include "Concurrency/TaskHandle.h"
#include "Views/Notebook/Chart/ChartBlockController.h"
#include "Views/Notebook/Chart/ChartBlockViewModel.h"

namespace vorn {

ChartBlockHost::ChartBlockHost(std::shared_ptr<NotebookBlock> block, NotebookDataController &dataController, QObject *parent)
    : NotebookBlockController(std::move(block), dataController, parent),
      viewModel_(std::dynamic_pointer_cast<ChartBlockViewModel>(dataController.chartViewModel(block_)))
{
}

ChartBlockHost::~ChartBlockHost()
{
    // The QPointer is null if a Qt parent has already destroyed the widget, so it is not deleted
    // twice.
    delete view_.data();
}

QWidget *ChartBlockHost::view()
{
    if (view_)
        return view_;
    if (viewModel_) {
        chart_ = new ChartBlockController(block_, viewModel_, dataController_);
        view_ = chart_.data();
    } else {
        view_ = new QWidget;
        view_->setObjectName(QStringLiteral("EmptyBlockCard"));
    }
    return view_;
}

void ChartBlockHost::loadDataIfNeeded()
{
    if (viewModel_)
        viewModel_->loadDataIfNeeded();
}

QCoro::Task<> ChartBlockHost::run()
{
    // The local copy keeps the view model alive while the coroutine is suspended, even if this
    // host goes away.
    if (const auto viewModel = viewModel_)
        co_await viewModel->runChart();
}

void ChartBlockHost::cleanupSession()
{
    // Once a chart controller exists, cleanup goes through it alone.
    if (chart_) {
        chart_->cleanupSession();
        return;
    }
    if (const auto viewModel = viewModel_)
        detach([viewModel]() -> QCoro::Task<> { co_await viewModel->cleanup(); });
}

} // namespace vorn
