#pragma once

#include "Models/NotebookBlockKind.h"
#include "Views/Notebook/NotebookDataController.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QWidget;

namespace vorn {

class NotebookBlock;
class NotebookDataController;

// The controller of one block in the block list, kept by block id for as long as the block is
// in the notebook. The item around it supplies title, action bar and handles; the controller
// supplies the content (none for a text block, whose item is its editor), loading, running and
// the clean-up of its driver session. Main thread only.
class NotebookBlockController : public QObject {
    Q_OBJECT
public:
    NotebookBlockController(std::shared_ptr<NotebookBlock> block, NotebookDataController &dataController, QObject *parent = nullptr);
    ~NotebookBlockController() override;

    const std::shared_ptr<NotebookBlock> &block() const { return block_; }
    NotebookDataController *dataController() const { return dataController_; }

    // The content placed into the item's block container; the controller keeps owning it.
    virtual QWidget *view() { return nullptr; }
    // Asked once when the block first comes near the visible area.
    virtual void loadDataIfNeeded() {}
    // The run button's action; reports its own failures in the block's view.
    virtual QCoro::Task<> run();
    // Starts disconnecting the block's driver session; returns at once.
    virtual void cleanupSession() {}

protected:
    std::shared_ptr<NotebookBlock> block_;
    QPointer<NotebookDataController> dataController_;
};

// A controller whose content is an empty card: the kinds whose own controllers live elsewhere.
class EmptyCardBlockController final : public NotebookBlockController {
    Q_OBJECT
public:
    using NotebookBlockController::NotebookBlockController;
    ~EmptyCardBlockController() override;
    QWidget *view() override;

private:
    QPointer<QWidget> view_;
};

// Makes the controller of a block by its kind; the block list owns what it returns.
using NotebookBlockControllerMaker =
    std::function<NotebookBlockController *(const std::shared_ptr<NotebookBlock> &, NotebookDataController &)>;
NotebookBlockController *makeStandardBlockController(const std::shared_ptr<NotebookBlock> &block, NotebookDataController &dataController);

} // namespace vorn
