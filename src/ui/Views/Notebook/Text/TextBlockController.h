#pragma once

#include "Views/Notebook/Blocks/NotebookBlockController.h"

#include <QTimer>

namespace vorn {

// The companion of a text block: writes every edit into the block at once and saves it half a
// second after the last edit (each edit restarts the wait). A save still waiting when the
// controller goes is made then, so closing right after typing keeps the text.
class TextBlockController final : public NotebookBlockController {
    Q_OBJECT
public:
    static constexpr int saveDelayMs = 500;

    TextBlockController(std::shared_ptr<NotebookBlock> block, NotebookDataController &dataController, QObject *parent = nullptr);
    ~TextBlockController() override;

    // The editor's whole new text.
    void handleTextChange(const QString &text);
    bool hasPendingSave() const { return saveDebounce_.isActive(); }
    // Saves a waiting edit now.
    void flush();

private:
    QTimer saveDebounce_;
};

} // namespace vorn
