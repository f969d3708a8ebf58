#include "Shared/PopupPanel.h"

#include "Shared/Palette.h"
#include "Shared/WindowEnvironment.h"

#include <algorithm>

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace vorn {

namespace {

class PopupPanel final : public QWidget {
public:
    // Drawn whole by itself, so no platform adds a frame that would shift it from where it is placed.
    explicit PopupPanel(QWidget *owner) : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        Palette::repaintOnAppearanceChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Palette::shared().color(NamedColor::windowBackground));
        painter.setPen(Palette::shared().color(NamedColor::separator));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// Places the panel under its anchor, now and after every move or resize of the anchor, its
// parents or its window.
class AnchorFollower final : public QObject {
public:
    AnchorFollower(QWidget *panel, QWidget *anchor, std::function<QRect()> anchorRect, int gap)
        : QObject(panel), panel_(panel), anchor_(anchor), anchorRect_(std::move(anchorRect)), gap_(gap)
    {
        // The anchor and every widget up to its window: a layout pass or a window move both
        // move the anchor on screen.
        for (QWidget *widget = anchor; widget; widget = widget->isWindow() ? nullptr : widget->parentWidget())
            widget->installEventFilter(this);
        place();
    }

    void place()
    {
        if (!panel_ || !anchor_)
            return;
        const QRect rect = anchorRect_();
        panel_->move(anchor_->mapToGlobal(QPoint(rect.left(), rect.bottom() + 1 + gap_)));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            place();
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> panel_;
    QPointer<QWidget> anchor_;
    std::function<QRect()> anchorRect_;
    int gap_;
};

} // namespace

void placePopupPanelBelow(QWidget *panel, QWidget *anchor, int gap, bool centred)
{
    // Its size as it will show: styles polished, the layout settled.
    panel->ensurePolished();
    panel->adjustSize();
    const int left = centred ? (anchor->width() - panel->width()) / 2 : 0;
    QPoint position = anchor->mapToGlobal(QPoint(left, anchor->height() + gap));
    if (const QScreen *screen = anchor->screen()) {
        const QRect available = screen->availableGeometry();
        const QSize size = panel->size();
        if (position.y() + size.height() > available.bottom() + 1) {
            // Over the anchor rather than past the screen's edge, where part of it could not be reached.
            const int above = anchor->mapToGlobal(QPoint(0, -gap - size.height())).y();
            position.setY(above >= available.top() ? above
                                                   : std::max(available.top(), available.bottom() + 1 - size.height()));
        }
        position.setX(std::clamp(position.x(), available.left(), std::max(available.left(), available.right() + 1 - size.width())));
    }
    panel->move(position);
}

void anchorPopupPanelBelow(QWidget *panel, QWidget *anchor, std::function<QRect()> anchorRect, int gap)
{
    new AnchorFollower(panel, anchor, std::move(anchorRect), gap);
}

QWidget *makePopupPanel(QWidget *owner, QWidget *content, const QString &objectName)
{
    auto *panel = new PopupPanel(owner);
    panel->setObjectName(objectName);
    WindowEnvironment::set(panel, WindowEnvironment::of(owner));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(1, 1, 1, 1);
    content->setParent(panel);
    layout->addWidget(content);
    panel->adjustSize();
    return panel;
}

} // namespace vorn
