#pragma once

#include <QList>
#include <QMainWindow>
#include <QPointer>

class QStackedWidget;

namespace vorn {

class TabGroupPage;

// A top-level window that holds windows as pages, one shown at a time, without a visible page
// bar: the rail, Ctrl+Alt+digit and the registry switch pages. It carries the menu bar, keeps
// the front-to-back order of all windows, and closes when its last page has gone. Its close
// button closes the page shown, as a tab's would; the group goes with its last page. Main thread.
class WindowTabGroup final : public QMainWindow {
    Q_OBJECT
public:
    // The menu bar every group gets; set once by the application.
    using MenuBuilder = void (*)(WindowTabGroup *group);
    static void setMenuBuilder(MenuBuilder builder);

    explicit WindowTabGroup(QWidget *parent = nullptr);
    ~WindowTabGroup() override;

    // Every group's windows, front (most recently brought forward) first.
    static QList<TabGroupPage *> frontToBackWindows();
    // Every window in the order they were made.
    static QList<TabGroupPage *> allWindows();
    // The current page of the group brought forward last, while that group is shown.
    static TabGroupPage *keyWindow();
    // Records `window` as the front window (it became key).
    static void orderFront(TabGroupPage *window);

    QList<TabGroupPage *> windows() const;
    TabGroupPage *currentWindow() const;
    // Adds `window` after `after` (at the end when null).
    void insertWindow(TabGroupPage *window, TabGroupPage *after = nullptr);
    void setCurrentWindow(TabGroupPage *window);
    // Takes `window` out; the group closes when it was the last.
    void removeWindow(TabGroupPage *window);

    // Closes every page and then the group, as quitting does.
    void closeAll();
    // Every group, front first; the ones never shown come last.
    static QList<WindowTabGroup *> groups();

    // Places the group at `frame`; where the platform refuses positions only the size is taken.
    void applyFrame(const QRect &frame);

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void updateTitle();
    void frameChanged();

    QStackedWidget *stack_;
    bool closingAll_ = false;
};

} // namespace vorn
