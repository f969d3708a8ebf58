#pragma once

#include <QWidget>

namespace vorn {

class NotebookDataController;

// The agent panel of a notebook window, the inspector of its agent-panel split. Until the
// agent chat exists it shows only its title.
class NotebookAgentController final : public QWidget {
    Q_OBJECT
public:
    explicit NotebookAgentController(NotebookDataController &dataController, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace vorn
