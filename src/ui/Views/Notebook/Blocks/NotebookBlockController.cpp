/*
 * Holds the parts block controllers share and chooses a concrete controller by the block's kind.
 * The base run completes at once, so a kind without a run action needs no override. The fallback
 * controller builds its card on the first request and deletes it itself.
 */
#include "Views/Notebook/Blocks/NotebookBlockController.h"

#include "Models/NotebookBlock.h"
#include "Views/Notebook/Blocks/ChartBlockHost.h"
#include "Views/Notebook/Blocks/QueryBlockHost.h"
#include "Views/Notebook/NotebookDataController.h"
#include "Views/Notebook/SingleValue/SingleValueBlockController.h"
#include "Views/Notebook/Text/TextBlockController.h"

#include <QWidget>

namespace vorn {

NotebookBlockController::NotebookBlockController(std::shared_ptr<NotebookBlock> block, NotebookDataController &dataController,
                                                 QObject *parent)
    : QObject(parent), block_(std::move(block)), dataController_(&dataController)
{
}

NotebookBlockController::~NotebookBlockController() = default;

QCoro::Task<> NotebookBlockController::run()
{
    co_return;
}

EmptyCardBlockController::~EmptyCardBlockController()
{
    // A parent widget may have deleted the card already; the QPointer is null then and the delete
    // does nothing.
    delete view_;
}

QWidget *EmptyCardBlockController::view()
{
    if (!view_) {
        view_ = new QWidget;
        view_->setObjectName(QStringLiteral("EmptyBlockCard"));
    }
    return view_;
}

NotebookBlockController *makeStandardBlockController(const std::shared_ptr<NotebookBlock> &block, NotebookDataController &dataController)
{
    // There is no default case, so a value outside the four kinds falls through to the empty card
    // instead of yielding null.
    switch (block->blockType()) {
    case NotebookBlockKind::text:
        return new TextBlockController(block, dataController);
    case NotebookBlockKind::chart:
        return new ChartBlockHost(block, dataController);
    case NotebookBlockKind::query:
        return new QueryBlockHost(block, dataController);
    case NotebookBlockKind::singleValue:
        return new SingleValueBlockController(block, dataController);
    }
    return new EmptyCardBlockController(block, dataController);
}

} // namespace vorn
