#pragma once

#include "Views/Documents/TabContent/QuickLook/QuickLookViewController.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>

namespace vorn {


// The popup window of one Quick Look: its editor content, placed under its anchor (above when
// the room below is too small), clamped to the screen. A click outside closes it.
class QuickLookPopover final : public QWidget {
    Q_OBJECT
public:
    // `owner`: the anchor's window, the popup's transient parent (Wayland places popups only
    // relative to one).
    QuickLookPopover(QuickLookViewController *content, QRect anchorOnScreen, QWidget *owner);

    QuickLookViewController *content() const { return content_; }
    // Places the window for the content's current size and keeps the side it opened on.
    void place();
    bool isAnimated = true;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<QuickLookViewController> content_;
    QRect anchor_;
    std::optional<bool> opensBelow_;
};

// The one presenter of Quick Look in the process: at most one popover shows at a time.
class QuickLookPopoverController final : public QObject {
    Q_OBJECT
public:
    static QuickLookPopoverController &shared();

    // The popover shown last, or null; one that closed by a click outside stays until the next
    // Quick Look or dismissal.
    QuickLookPopover *popover() const { return popover_; }

    // Opens `text` in a new popover anchored at `rect` of `view`; `onSave` receives the text saved.
    void showQuickLook(const QString &text, const QString &fieldName, const QString &dataType, const QRect &rect,
                       QWidget *view, std::function<void(QString)> onSave, bool isReadOnly = false);
    void closePopover();

private:
    QuickLookPopoverController() = default;

    QPointer<QuickLookPopover> popover_;
};

} // namespace vorn
