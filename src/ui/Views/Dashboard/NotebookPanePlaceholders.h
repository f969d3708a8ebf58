#pragma once

#include <QWidget>

#include <functional>

class QLabel;

namespace vorn {

class NonRecyclingCollectionView;
class NotebookDataController;
class BlockDragController;

// Until the toolbar, header and prompt screens exist: views with their interfaces
// that show what their data controller holds in plain labels.

// The title, description and status above a list; its view is placed by the list.
class NotebookHeaderViewController final : public QWidget {
    Q_OBJECT
public:
    explicit NotebookHeaderViewController(NotebookDataController &dataController, QWidget *parent = nullptr);

private:
    void update();
    NotebookDataController &dataController_;
    QLabel *title_;
};

// The prompt of a notebook without blocks.
class NotebookEmptyStateController final : public QWidget {
    Q_OBJECT
public:
    explicit NotebookEmptyStateController(NotebookDataController &dataController, QWidget *parent = nullptr);
};

// The toolbar floating over the top of both lists; its fitting height is what the lists
// reserve at their top. Shows its scrolled state while the data controller is scrolled.
class NotebookToolbarController final : public QWidget {
    Q_OBJECT
public:
    explicit NotebookToolbarController(NotebookDataController &dataController, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {400, fittingHeight}; }
    bool showsScrolledState() const { return showsScrolledState_; }

    static constexpr int fittingHeight = 52;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    NotebookDataController &dataController_;
    bool showsScrolledState_ = false;
};

} // namespace vorn
