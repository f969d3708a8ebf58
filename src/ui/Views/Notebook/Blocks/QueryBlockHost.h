#pragma once

#include "Views/Notebook/Blocks/NotebookBlockController.h"

namespace vorn {

class QueryBlockController;

// A query block in the block list: its content is the query block's own controller, whose view
// model is the notebook's for the block.
class QueryBlockHost final : public NotebookBlockController {
    Q_OBJECT
public:
    QueryBlockHost(std::shared_ptr<NotebookBlock> block, NotebookDataController &dataController, QObject *parent = nullptr);
    ~QueryBlockHost() override;

    QueryBlockController *queryController() const;
    QWidget *view() override;
    void loadDataIfNeeded() override;
    // Runs the text as last typed, a save still waiting included.
    QCoro::Task<> run() override;
    void cleanupSession() override;

private:
    QPointer<QueryBlockController> query_;
};

} // namespace vorn
