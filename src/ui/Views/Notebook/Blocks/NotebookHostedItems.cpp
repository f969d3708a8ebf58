/*
 * Lends a controller's view to a list item and takes it back out again. configure() records the
 * controller and tries to host at once; while the container has no size, needsHosting_ stays set
 * and layoutContent() tries again.
 */
#include "Views/Notebook/Blocks/NotebookHostedItems.h"

#include "Views/Notebook/Blocks/NotebookBlockController.h"

namespace vorn {

NotebookHostedItem::NotebookHostedItem(NotebookBlockKind kind, QWidget *parent) : NotebookBaseItem(parent), kind_(kind) {}

NotebookHostedItem::~NotebookHostedItem()
{
    // Detaches the view before the base class destroys the child widgets, which would delete it
    // too.
    prepareForReuse();
}

double NotebookHostedItem::minimumContentHeight() const
{
    switch (kind_) {
    case NotebookBlockKind::chart: return 280;
    case NotebookBlockKind::query: return 200;
    case NotebookBlockKind::singleValue: return 120;
    case NotebookBlockKind::text: break;
    }
    return NotebookBaseItem::minimumContentHeight();
}

void NotebookHostedItem::configure(const std::shared_ptr<NotebookBlock> &block, NotebookBlockController *controller)
{
    configureBase(block);
    if (hostedController_ == controller && hostedView_)
        return;
    prepareForReuse();
    hostedController_ = controller;
    needsHosting_ = true;
    hostIfPossible();
}

void NotebookHostedItem::prepareForReuse()
{
    // Another item may have taken the view since; then it is left where it is and only the
    // pointers are dropped.
    if (hostedView_ && hostedView_->parentWidget() == blockContainer()) {
        hostedView_->hide();
        hostedView_->setParent(nullptr);
    }
    hostedView_ = nullptr;
    hostedController_ = nullptr;
    needsHosting_ = false;
}

void NotebookHostedItem::hostIfPossible()
{
    if (!needsHosting_ || !hostedController_ || blockContainer()->width() <= 0 || blockContainer()->height() <= 0)
        return;
    QWidget *view = hostedController_->view();
    // Cleared even when the view is null, so layouts do not ask again until the next configure().
    needsHosting_ = false;
    if (!view)
        return;
    hostedView_ = view;
    view->setParent(blockContainer());
    view->setGeometry(blockContainer()->rect().adjusted(1, 1, -1, -1));
    // Changing a widget's parent hides it, so it has to be shown again.
    view->show();
}

void NotebookHostedItem::layoutContent()
{
    hostIfPossible();
    if (hostedView_)
        hostedView_->setGeometry(blockContainer()->rect().adjusted(1, 1, -1, -1));
}

} // namespace vorn
