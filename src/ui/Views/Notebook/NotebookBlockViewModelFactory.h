#pragma once

#include "Views/Notebook/ChartBlockViewModelInterface.h"
#include "Views/Notebook/QueryBlockViewModelInterface.h"
#include "Views/Notebook/SingleValueBlockViewModelInterface.h"

#include <memory>

namespace vorn {

class NotebookBlock;
class NotebookDataController;

// Makes the view model of one block for the notebook controller, which keeps it by block id.
// A view model reads the block's configuration, holds the controller weakly (a QPointer) and
// has a driver session of its own, which borrows from the controller's session pool; making one
// starts no loading.
class NotebookBlockViewModelFactory {
public:
    virtual ~NotebookBlockViewModelFactory() = default;

    virtual std::shared_ptr<ChartBlockViewModelInterface> makeChartViewModel(std::shared_ptr<NotebookBlock> block, NotebookDataController &controller) = 0;
    virtual std::shared_ptr<SingleValueBlockViewModelInterface> makeSingleValueViewModel(std::shared_ptr<NotebookBlock> block, NotebookDataController &controller) = 0;
    virtual std::shared_ptr<QueryBlockViewModelInterface> makeQueryViewModel(std::shared_ptr<NotebookBlock> block, NotebookDataController &controller) = 0;

    // Until the blocks' own view models exist: view models that read the block's configuration
    // and never load anything.
    static std::shared_ptr<NotebookBlockViewModelFactory> placeholder();
    // The product's view models: each kind's own.
    static std::shared_ptr<NotebookBlockViewModelFactory> standard();
};

} // namespace vorn
