/*
 * Forwards the block list's calls to a query controller that this host creates and deletes. query_
 * is a QPointer, so the calls do nothing, or return null, once that controller is gone.
 */
#include "Views/Notebook/Blocks/QueryBlockHost.h"

#include "CodeEditor/CodeView.h"
#include "Views/Notebook/Query/QueryBlockController.h"
#include "Views/Notebook/Query/QueryBlockViewModel.h"

namespace vorn {

// The query controller gets block_, since the block parameter has already been moved into the
// base.
QueryBlockHost::QueryBlockHost(std::shared_ptr<NotebookBlock> block, NotebookDataController &dataController, QObject *parent)
    : NotebookBlockController(std::move(block), dataController, parent),
      query_(new QueryBlockController(block_, &dataController))
{
}

// The query controller hands a waiting edit to its view model as it goes.
QueryBlockHost::~QueryBlockHost()
{
    delete query_.data();
}

QueryBlockController *QueryBlockHost::queryController() const
{
    return query_;
}

QWidget *QueryBlockHost::view()
{
    return query_ ? query_->view() : nullptr;
}

void QueryBlockHost::loadDataIfNeeded()
{
    if (query_)
        query_->viewModel()->loadDataIfNeeded();
}

QCoro::Task<> QueryBlockHost::run()
{
    if (!query_)
        co_return;
    // Must come before executeQuery(), or the run could miss an edit still waiting to be saved.
    query_->flushPendingSave();
    const auto viewModel = query_->viewModel();
    co_await viewModel->executeQuery();
}

void QueryBlockHost::cleanupSession()
{
    if (query_)
        query_->cleanupSession();
}

} // namespace vorn
