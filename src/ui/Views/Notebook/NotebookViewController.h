#pragma once

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <memory>

class QKeyEvent;

namespace vorn {

class KeyDownMonitor;
class ModelContainer;
class NotebookContentController;
class NotebookDataController;
struct NotebookDataControllerDependencies;
class SidebarSplitViewController;

// The root of a notebook window tab. Owns the window's one NotebookDataController, loads the
// notebook before any child exists, and holds the outer split: an empty sidebar pane (collapsed
// at start) beside the notebook content. While shown it re-reads the saved connections
// whenever its window becomes active, and takes two keys of its own window: Ctrl+W closes the
// window, Ctrl+E shows or hides the agent panel (not while the published dashboard or its
// preview is shown). Hidden (another tab in front), its blocks' database sessions are closed.
class NotebookViewController final : public QWidget {
    Q_OBJECT
public:
    NotebookViewController(QUuid notebookId, ModelContainer &modelContainer, QWidget *parent = nullptr);
    NotebookViewController(QUuid notebookId, ModelContainer &modelContainer, NotebookDataControllerDependencies dependencies,
                           QWidget *parent = nullptr);
    ~NotebookViewController() override;

    NotebookDataController &dataController() const { return *dataController_; }
    SidebarSplitViewController *splitViewController() const { return splitViewController_; }
    NotebookContentController *contentController() const { return contentController_; }
    bool hasKeyMonitor() const { return keyMonitor_ != nullptr; }
    bool hasWindowActivationObserver() const { return !observedWindow_.isNull(); }
    // The strip that says the store refuses this window's changes; hidden while saves succeed.
    QWidget *saveFailureBanner() const { return saveFailureBanner_; }

    // True when the key was this controller's and is consumed.
    bool handleKey(const QKeyEvent &event, QObject *target);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupContent();
    void installWindowActivationObserver();
    void removeWindowActivationObserver();
    void closeWindow();
    void updateSaveFailureBanner();

    std::unique_ptr<NotebookDataController> dataController_;
    SidebarSplitViewController *splitViewController_ = nullptr;
    NotebookContentController *contentController_ = nullptr;
    KeyDownMonitor *keyMonitor_ = nullptr;
    QWidget *saveFailureBanner_ = nullptr;
    QPointer<QWidget> observedWindow_;
};

} // namespace vorn
