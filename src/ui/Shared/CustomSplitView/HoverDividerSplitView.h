#pragma once

#include <QPointer>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTimer>

class QWindow;

namespace vorn {

// The sidebar split's splitter: a 2-point divider (none while the sidebar is collapsed) that is
// drawn only while the pointer has stayed within 10 points of it for 0.15 s.
class HoverDividerSplitView final : public QSplitter {
    Q_OBJECT
public:
    explicit HoverDividerSplitView(QWidget *parent = nullptr);

    bool isDividerVisible() const { return isDividerVisible_; }
    bool isSidebarCollapsed() const { return isSidebarCollapsed_; }
    // Written by the sidebar split; read by views such as the tab bar.
    void setSidebarCollapsed(bool collapsed);

    // The divider in this view's coordinates; empty with fewer than two visible panes.
    QRect dividerRect() const;
    // Shows the divider after the delay when `point` (this view's coordinates) is near it,
    // hides it otherwise.
    void updateDividerVisibility(QPoint point);
    void hideDivider();

    static constexpr int dividerThickness = 2;
    static constexpr int hoverSlop = 10;
    static constexpr int showDelayMs = 150;

protected:
    QSplitterHandle *createHandle() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void watchWindow();

    bool isDividerVisible_ = false;
    bool isSidebarCollapsed_ = false;
    QTimer showDividerTask_;
    QPointer<QWindow> watchedWindow_;
};

} // namespace vorn
