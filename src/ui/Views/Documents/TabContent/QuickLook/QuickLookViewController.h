#pragma once

#include "Views/Documents/TabContent/QuickLook/QuickLookEditorViews.h"
#include "Views/Documents/TabContent/QuickLook/QuickLookJSON.h"
#include "Views/Documents/TabContent/QuickLook/QuickLookResizeHandleView.h"

#include <QAbstractButton>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <optional>

namespace vorn {

class Theme;

// Whether Save may be pressed; the button bar follows it.
class QuickLookButtonState final : public QObject {
    Q_OBJECT
public:
    bool isSaveEnabled() const { return isSaveEnabled_; }
    void setSaveEnabled(bool enabled)
    {
        if (enabled == isSaveEnabled_)
            return;
        isSaveEnabled_ = enabled;
        Q_EMIT isSaveEnabledChanged();
    }

Q_SIGNALS:
    void isSaveEnabledChanged();

private:
    bool isSaveEnabled_ = false;
};

// A capsule button of the Quick Look bar: a title and a dimmed key hint.
class QuickLookButton final : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { primary, secondary };
    QuickLookButton(Kind kind, QString title, QString hint, QWidget *parent = nullptr);

    bool isHovering() const { return isHovering_; }
    const QString &hint() const { return hint_; }
    QColor fillColor() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Kind kind_;
    QString hint_;
    bool isHovering_ = false;
};

// Where the popover opened, seen from its anchor.
enum class ResizeHandlePlacement { topTrailing, bottomTrailing };

// The content of the Quick Look popover: the value in an editor box (JSON laid out and
// coloured), Cancel and Save under it, and the grip that resizes it. Save is enabled only by a
// real change of the text; it hands over what the user typed (JSON minified, tokens kept).
// Escape and Cancel ask to be dismissed. The controller owns the content size: every size asked
// for is clamped to the screen and to the room beside the anchor, remembered for the process
// and stored for the next launch. Main thread only.
class QuickLookViewController final : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::function<void()> onResizeStart;
        std::function<void(QSizeF)> onResize;
        std::function<void()> onResizeEnd;
        std::function<void(QString)> onSave;
        std::function<void()> onDismiss;
        // A value the grid keeps read-only: shown and selectable, never saved.
        bool isReadOnly = false;
    };

    // Grip geometry of the earlier systems' set, which this platform uses.
    static constexpr double resizeHandleHitOutset = 6;
    static constexpr double resizeHandleTextOverlap = 22;
    static constexpr double resizeHandleScrollerInset = 22;
    static constexpr double resizeHandleEdgeInset = 8;

    static constexpr double minimumWidth = 220;
    static constexpr double minimumHeight = 140;
    static inline const QSizeF defaultContentSize{450, 150};
    static inline const QString widthKey = QStringLiteral("quickLookPopover.contentWidth");
    static inline const QString heightKey = QStringLiteral("quickLookPopover.contentHeight");

    QuickLookViewController(const QString &content, Options callbacks, QWidget *parent = nullptr);
    ~QuickLookViewController() override;

    const QString &displayedInitialContent() const { return displayedInitialContent_; }
    QuickLookButtonState &buttonState() { return buttonState_; }
    QuickLookGripAwareTextView *textView() const { return textView_; }
    const QuickLookJSON::Highlighter *highlighter() const { return highlighter_; }
    QuickLookResizeHandleView *resizeHandle() const { return resizeHandle_; }
    QuickLookEditorContainerView *editorBox() const { return editorBox_; }
    QuickLookButton *saveButton() const { return saveButton_; }
    QuickLookButton *cancelButton() const { return cancelButton_; }

    // Sizing.
    QSizeF currentContentSize() const { return contentSize_; }
    QSizeF preferredContentSize() const { return contentSize_; }
    void updateContentSize(QSizeF requested);
    QSizeF clampedContentSize(QSizeF requested) const;
    // The rule itself: `maximumHeight` is the room beside the anchor, when known.
    static QSizeF clampedContentSize(QSizeF requested, const QRectF &screen, std::optional<double> maximumHeight);
    double maximumContentHeight(const QRectF &screen) const;
    static std::optional<QSizeF> restoredContentSize();
    static void persistContentSize(QSizeF size);
    // The size every later popover of this run opens at, once one was accepted.
    static std::optional<QSizeF> &lastUsedContentSize();

    void configureResizeBehavior(const QRect &rect, QWidget *view);
    void resolveInitialResizeBehaviorIfNeeded();
    std::optional<ResizeHandlePlacement> lockedResizeHandlePlacement() const { return lockedPlacement_; }
    std::optional<QRect> anchorRectOnScreen() const;
    void updateResizeHandleVisibility();

    void saveAction();
    void cancelAction();

    static const Theme &editorTheme(bool dark);
    void applyEditorAttributesAndHighlighting();

    // The screen the popover opened on; the main screen's, or 1200 x 900 without either.
    QRectF screenRect() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void textDidChange();
    void layoutContent();

    QString displayedInitialContent_;
    Options callbacks_;
    QPointer<QWidget> positioningView_;
    QRect positioningRect_;
    bool isEditorHovered_ = false;
    bool isResizeHandleHovered_ = false;
    std::optional<ResizeHandlePlacement> lockedPlacement_;
    QSizeF contentSize_;
    QuickLookButtonState buttonState_;
    QPointer<QWidget> contentView_;
    QPointer<QuickLookEditorContainerView> editorBox_;
    QPointer<QuickLookGripAwareTextView> textView_;
    QPointer<QWidget> buttonContainer_;
    QPointer<QuickLookButton> cancelButton_;
    QPointer<QuickLookButton> saveButton_;
    QPointer<QuickLookResizeHandleView> resizeHandle_;
    QuickLookJSON::Highlighter *highlighter_ = nullptr;
    bool applyingAttributes_ = false;
    bool hasAppeared_ = false;
};

} // namespace vorn
