#pragma once

#include "Models/NotebookBlockKind.h"
#include "Shared/TruncatingLineEdit.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QMouseEvent;

namespace vorn {

class BlockActionBar;
class DashboardDragHandle;
class NotebookBlock;

// The chrome every block item shares: a drag handle and an editable title in a 26-point top
// row, the action bar at the top right, the block container 3 points below and a 12-point
// resize handle under it (none for single-value cards). The handles show while the pointer is
// over the item, the bar also while forced (a run or an open popover). Gestures are reported
// through the closures, which the block list fills; an unset closure means nothing happens.
class NotebookBaseItem : public QWidget {
    Q_OBJECT
public:
    explicit NotebookBaseItem(QWidget *parent = nullptr);
    ~NotebookBaseItem() override;

    std::function<void(NotebookBlock &, double)> onResize;
    std::function<void(const QMouseEvent &)> onDragBegan;
    std::function<void(const QMouseEvent &)> onDragMoved;
    std::function<void(const QMouseEvent &)> onDragEnded;
    std::function<void()> onDragCancelled;
    std::function<void()> onRun;
    std::function<void(QWidget *)> onMenuTapped;
    std::function<void(QWidget *)> onConfigTapped;
    std::function<void(const QString &)> onTitleChanged;
    std::function<void()> onToggleDashboardVisibility;

    virtual double minimumContentHeight() const { return 80; }
    // Binds the chrome to a block: title (or "Untitled <Kind>"), the kind's buttons, the handle.
    void configureBase(const std::shared_ptr<NotebookBlock> &block);
    std::shared_ptr<NotebookBlock> currentBlock() const { return currentBlock_.lock(); }
    void setRunLoading(bool loading);

    bool forceActionBarVisible() const { return forceActionBarVisible_; }
    // Also applies the two force-hover flags to their buttons.
    void setForceActionBarVisible(bool value);
    bool isMenuForceHovered = false;
    bool isConfigForceHovered = false;
    bool isHovered() const { return isHovered_; }
    void setHovered(bool hovered);

    DashboardDragHandle *dragHandle() const { return dragHandle_; }
    TruncatingLineEdit *titleLabel() const { return titleLabel_; }
    QWidget *blockContainer() const { return blockContainer_; }
    QWidget *resizeHandle() const { return resizeHandle_; }
    BlockActionBar *actionBar() const { return actionBar_; }
    static QColor borderColorForAppearance();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    // Places the content into the container; the base places nothing.
    virtual void layoutContent() {}

private:
    void storeEditedTitle();
    void updateActionBarVisibility();
    void layoutChrome();

    DashboardDragHandle *dragHandle_;
    TruncatingLineEdit *titleLabel_;
    BlockActionBar *actionBar_;
    QWidget *blockContainer_;
    QWidget *resizeHandle_;
    int resizeHandleHeight_ = 12;
    std::weak_ptr<NotebookBlock> currentBlock_;
    bool isHovered_ = false;
    bool forceActionBarVisible_ = false;
};

} // namespace vorn
