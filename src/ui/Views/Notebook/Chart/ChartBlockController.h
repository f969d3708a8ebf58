#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

namespace vorn {

class ChartBlockViewModel;
class ChartConfigController;
class ChartPreviewView;
class NotebookBlock;
class NotebookDataController;

// The view of one chart block in the notebook's block list: it fills its block item with the
// block's configuration panel, which shows the chart beside its editors, and draws no chrome
// of its own. The view model is the one the data controller keeps for the block, shared with
// the dashboard's card; loading and running are started through viewModel() by the host.
class ChartBlockController final : public QWidget {
    Q_OBJECT
public:
    ChartBlockController(std::shared_ptr<NotebookBlock> block, std::shared_ptr<ChartBlockViewModel> viewModel,
                         NotebookDataController *dataController, QWidget *parent = nullptr);
    ~ChartBlockController() override;

    const std::shared_ptr<NotebookBlock> &block() const { return block_; }
    const std::shared_ptr<ChartBlockViewModel> &viewModel() const { return viewModel_; }
    NotebookDataController *dataController() const { return dataController_; }
    ChartConfigController *configController() const { return configController_; }
    // The live chart of the panel.
    ChartPreviewView *preview() const;

    // Called by the block list just before it removes the block's view: disconnects the block's
    // session in the background and returns at once. The task keeps the view model alive until
    // the session has closed.
    void cleanupSession();

private:
    std::shared_ptr<NotebookBlock> block_;
    std::shared_ptr<ChartBlockViewModel> viewModel_;
    QPointer<NotebookDataController> dataController_;
    QWidget *blockContainer_;
    ChartConfigController *configController_;
};

} // namespace vorn
