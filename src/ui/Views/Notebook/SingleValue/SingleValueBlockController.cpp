/*
 * Builds the widget of a single-value block on first request and passes load, run and cleanup
 * calls on to the block's view model. The controller creates a container with a config widget in
 * it, and that widget adds the display view once the view model has a configuration, either at
 * construction or on a later configChanged. Without a view model the container stays empty and the
 * calls do nothing.
 */
#include "Views/Notebook/SingleValue/SingleValueBlockController.h"

#include "Concurrency/TaskHandle.h"
#include "Views/Notebook/SingleValue/SingleValueBlockViewModel.h"
#include "Views/Notebook/SingleValue/SingleValueDisplayView.h"

#include <QVBoxLayout>

namespace vorn {

SingleValueConfigController::SingleValueConfigController(std::shared_ptr<SingleValueBlockViewModel> viewModel,
                                                         std::vector<std::shared_ptr<Connection>> connections,
                                                         NotebookDataController *dataController, QWidget *parent)
    : QWidget(parent), viewModel_(std::move(viewModel)), connections_(std::move(connections)), dataController_(dataController)
{
    setObjectName(QStringLiteral("SingleValueConfigController"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (viewModel_->config())
        setupSingleValueDisplay();
    // Queued: the display appears in the turn after the configuration does.
    connect(viewModel_.get(), &SingleValueBlockViewModel::configChanged, this,
            [this] {
                // Asked again here because the queued call runs later, when a reset may have
                // removed the configuration.
                if (viewModel_->config())
                    setupSingleValueDisplay();
            },
            Qt::QueuedConnection);
}

SingleValueConfigController::~SingleValueConfigController() = default;

void SingleValueConfigController::setupSingleValueDisplay()
{
    // configChanged comes with later edits too, and those calls must find the view and stop.
    if (singleValueDisplayView_)
        return;
    singleValueDisplayView_ = new SingleValueDisplayView(viewModel_, std::nullopt, true, this);
    layout()->addWidget(singleValueDisplayView_);
}

// The lookup reads the base's block_, since the argument has been moved from by then.
SingleValueBlockController::SingleValueBlockController(std::shared_ptr<NotebookBlock> block, NotebookDataController &dataController,
                                                       bool showChrome, QObject *parent)
    : NotebookBlockController(std::move(block), dataController, parent),
      viewModel_(std::dynamic_pointer_cast<SingleValueBlockViewModel>(dataController.singleValueViewModel(block_))), showChrome_(showChrome)
{
}

SingleValueBlockController::~SingleValueBlockController()
{
    // The QPointer is null if a parent widget has already deleted the container, and deleting null
    // does nothing.
    delete blockContainer_.data();
}

QWidget *SingleValueBlockController::view()
{
    if (blockContainer_)
        return blockContainer_;
    blockContainer_ = new QWidget;
    blockContainer_->setObjectName(QStringLiteral("SingleValueBlockContainer"));
    auto *layout = new QVBoxLayout(blockContainer_);
    layout->setContentsMargins(0, 0, 0, 0);
    if (viewModel_) {
        configController_ = new SingleValueConfigController(viewModel_, dataController_ ? dataController_->connections() : std::vector<std::shared_ptr<Connection>>(),
                                                            dataController_, blockContainer_);
        layout->addWidget(configController_);
    }
    return blockContainer_;
}

void SingleValueBlockController::loadDataIfNeeded()
{
    if (viewModel_)
        viewModel_->loadDataIfNeeded();
}

QCoro::Task<> SingleValueBlockController::run()
{
    // The local copy keeps the view model alive until the fetch ends, even if the controller goes
    // first.
    if (const auto viewModel = viewModel_)
        co_await viewModel->fetchSingleValue();
}

void SingleValueBlockController::cleanupSession()
{
    // As in run, the view model is held, not the controller.
    if (const auto viewModel = viewModel_)
        detach([viewModel]() -> QCoro::Task<> { co_await viewModel->cleanup(); });
}

} // namespace vorn
