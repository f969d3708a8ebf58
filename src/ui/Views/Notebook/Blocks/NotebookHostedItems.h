#pragma once

#include "Views/Notebook/Blocks/NotebookBaseItem.h"

#include <QPointer>

namespace vorn {

class NotebookBlockController;

// The item of a block whose content is its controller's view (chart, query, single value):
// the view is pinned into the block container, once the container has a size. The controller
// is the block list's; the item only points to it.
class NotebookHostedItem : public NotebookBaseItem {
    Q_OBJECT
public:
    NotebookHostedItem(NotebookBlockKind kind, QWidget *parent = nullptr);
    // Gives the hosted view back: the controller outlives its items.
    ~NotebookHostedItem() override;

    double minimumContentHeight() const override;
    void configure(const std::shared_ptr<NotebookBlock> &block, NotebookBlockController *controller);
    void prepareForReuse();
    NotebookBlockController *hostedController() const { return hostedController_; }
    bool needsHosting() const { return needsHosting_; }

protected:
    void layoutContent() override;

private:
    void hostIfPossible();

    NotebookBlockKind kind_;
    QPointer<NotebookBlockController> hostedController_;
    QPointer<QWidget> hostedView_;
    bool needsHosting_ = false;
};

class NotebookChartItem final : public NotebookHostedItem {
    Q_OBJECT
public:
    explicit NotebookChartItem(QWidget *parent = nullptr) : NotebookHostedItem(NotebookBlockKind::chart, parent) {}
};

class NotebookQueryItem final : public NotebookHostedItem {
    Q_OBJECT
public:
    explicit NotebookQueryItem(QWidget *parent = nullptr) : NotebookHostedItem(NotebookBlockKind::query, parent) {}
};

class NotebookSingleValueItem final : public NotebookHostedItem {
    Q_OBJECT
public:
    explicit NotebookSingleValueItem(QWidget *parent = nullptr) : NotebookHostedItem(NotebookBlockKind::singleValue, parent) {}
};

} // namespace vorn
