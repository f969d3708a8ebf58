#pragma once

#include <QPlainTextEdit>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <functional>

namespace vorn {

class QuickLookResizeHandleView;

// A view that reports whether the pointer is over it, only when that changes.
class QuickLookHoverTrackingView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    std::function<void(bool)> onHoverChange;
    bool isHovered() const { return isHovered_; }
    void setHovered(bool hovered);
    // Asks where the pointer is now.
    void refreshHoverState();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool isHovered_ = false;
};

// The Quick Look editor box: rounded, with a faint shadow line, filled with the editor colour.
class QuickLookEditorContainerView final : public QuickLookHoverTrackingView {
    Q_OBJECT
public:
    explicit QuickLookEditorContainerView(QWidget *parent = nullptr);

    // Black 60 % in dark, the control background at 86 % in light.
    static QColor editorBackgroundColor(bool dark);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The editor's text view. Its viewport is the scroll view's clip view; in the bottom-trailing
// square of the visible area that the grip covers, the pointer shows the grip's cursor and
// presses and drags go to the grip, so they never move the caret.
class QuickLookGripAwareTextView final : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit QuickLookGripAwareTextView(QWidget *parent = nullptr);

    QSizeF gripExclusionSize;
    QPointer<QuickLookResizeHandleView> gripView;

    // The grip's square in viewport coordinates; empty without one.
    QRect gripExclusionRect() const;
    bool isPointInGripExclusion(QPoint viewportPoint) const { return gripExclusionRect().contains(viewportPoint); }
    bool isForwardingGripDrag() const { return isForwardingGripDrag_; }

protected:
    bool viewportEvent(QEvent *event) override;

private:
    bool isForwardingGripDrag_ = false;
};

} // namespace vorn
