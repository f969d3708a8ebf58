#pragma once

#include "Views/Notebook/Blocks/NotebookBlockController.h"

namespace vorn {

class ChartBlockController;
class ChartBlockViewModel;

// A chart block in the block list: its content is the chart block's own controller over the
// view model the notebook keeps for the block; an empty card when the notebook gives it none.
class ChartBlockHost final : public NotebookBlockController {
    Q_OBJECT
public:
    ChartBlockHost(std::shared_ptr<NotebookBlock> block, NotebookDataController &dataController, QObject *parent = nullptr);
    ~ChartBlockHost() override;

    QWidget *view() override;
    void loadDataIfNeeded() override;
    QCoro::Task<> run() override;
    void cleanupSession() override;

private:
    std::shared_ptr<ChartBlockViewModel> viewModel_;
    QPointer<QWidget> view_;
    QPointer<ChartBlockController> chart_;
};

} // namespace vorn
