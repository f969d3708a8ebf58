/*
 * Puts a restartable single-shot timer between edits and saves: an edit changes the block at once,
 * while the timer's timeout or flush() hands that same block to the data controller.
 */
#include "Views/Notebook/Text/TextBlockController.h"

#include "Models/NotebookBlock.h"
#include "Views/Notebook/NotebookDataController.h"

namespace vorn {

TextBlockController::TextBlockController(std::shared_ptr<NotebookBlock> block, NotebookDataController &dataController, QObject *parent)
    : NotebookBlockController(std::move(block), dataController, parent)
{
    saveDebounce_.setSingleShot(true);
    saveDebounce_.setTimerType(Qt::PreciseTimer);
    saveDebounce_.setInterval(saveDelayMs);
    connect(&saveDebounce_, &QTimer::timeout, this, [this] {
        if (dataController_)
            dataController_->updateBlock(*block_);
    });
}

// flush() needs the timer and the block, and both still exist in this body.
TextBlockController::~TextBlockController()
{
    flush();
}

void TextBlockController::handleTextChange(const QString &text)
{
    block_->setTextContent(text);
    saveDebounce_.start();
}

void TextBlockController::flush()
{
    if (!saveDebounce_.isActive())
        return;
    // Stopped first, so the timeout can't save the same edit again.
    saveDebounce_.stop();
    if (dataController_)
        dataController_->updateBlock(*block_);
}

} // namespace vorn
