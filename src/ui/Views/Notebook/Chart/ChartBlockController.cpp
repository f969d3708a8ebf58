/*
 * Hosts the configuration panel of one chart block in a plain container without margins. The panel
 * gets the shared view model and the connections known at construction, and the preview is reached
 * through the panel.
 */
#include "Views/Notebook/Chart/ChartBlockController.h"

#include "Concurrency/TaskHandle.h"
#include "Views/Notebook/Chart/ChartBlockViewModel.h"
#include "Views/Notebook/Chart/ChartConfigController.h"
#include "Views/Notebook/Chart/ChartPreviewView.h"
#include "Views/Notebook/NotebookDataController.h"

#include <QVBoxLayout>

namespace vorn {

// The panel is built from viewModel_ and blockContainer_, so both must stay declared before
// configController_ in the class. Without a data controller the panel starts with an empty
// connection list.
ChartBlockController::ChartBlockController(std::shared_ptr<NotebookBlock> block, std::shared_ptr<ChartBlockViewModel> viewModel,
                                           NotebookDataController *dataController, QWidget *parent)
    : QWidget(parent), block_(std::move(block)), viewModel_(std::move(viewModel)), dataController_(dataController),
      blockContainer_(new QWidget(this)),
      configController_(new ChartConfigController(viewModel_, dataController ? dataController->connections() : std::vector<std::shared_ptr<Connection>>{},
                                                  dataController, blockContainer_))
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(blockContainer_);
    auto *container = new QVBoxLayout(blockContainer_);
    container->setContentsMargins(0, 0, 0, 0);
    container->addWidget(configController_);
}

ChartBlockController::~ChartBlockController() = default;

ChartPreviewView *ChartBlockController::preview() const { return configController_->preview(); }

void ChartBlockController::cleanupSession()
{
    // The lambda captures the shared pointer rather than this, so the widget may be destroyed
    // while the disconnect is still running.
    detach([viewModel = viewModel_]() -> QCoro::Task<> { co_await viewModel->cleanup(); });
}

} // namespace vorn
