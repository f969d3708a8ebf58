#include "Shared/PopupPanel.h"

#include "Shared/Palette.h"
#include "Shared/WindowEnvironment.h"

#include <algorithm>
#include <optional>

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>

namespace vorn {

namespace {

// The panel's content, scrolled only when the screen is shorter than the content: until then it
// is exactly as large as the content would be on its own, so the panel sizes as before.
class PopupScroller final : public QScrollArea {
public:
    explicit PopupScroller(QWidget *parent) : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setFocusPolicy(Qt::NoFocus);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidgetResizable(true);
        // The panel paints its own background behind the content.
        setAutoFillBackground(false);
        viewport()->setAutoFillBackground(false);
    }

    void setContent(QWidget *content)
    {
        const bool fills = content->autoFillBackground();
        setWidget(content);
        content->setAutoFillBackground(fills);
        // Its layout then grows and shrinks the panel as the content's own would, not as a
        // scroll area's (which expands, and makes a window at least 200 wide).
        setSizePolicy(content->sizePolicy());
        // A scroll area does not pass on a change of its content's size, which the panel
        // follows as it did when the content was its own child.
        content->installEventFilter(this);
    }

    // At most `limit` high; a taller content scrolls.
    void setHeightLimit(int limit)
    {
        if (limit == limit_)
            return;
        limit_ = limit;
        updateGeometry();
    }
    bool isCut() const { return contentSize(false).height() > limit_; }

    QSize sizeHint() const override { return fitted(contentSize(false)); }
    QSize minimumSizeHint() const override { return fitted(contentSize(true)); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
    // A content without a layout asks its parent, the viewport.
    bool viewportEvent(QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::viewportEvent(event);
    }
    bool hasHeightForWidth() const override { return widget() && widget()->hasHeightForWidth(); }
    int heightForWidth(int width) const override
    {
        return widget() ? std::min(widget()->heightForWidth(width), limit_) : 0;
    }

private:
    // The content's size as a layout would give it: its hint within its own bounds.
    QSize contentSize(bool minimum) const
    {
        QWidget *content = widget();
        if (!content)
            return {};
        const QSize hint = minimum ? content->minimumSizeHint() : content->sizeHint();
        return hint.expandedTo(content->minimumSize()).boundedTo(content->maximumSize());
    }
    QSize fitted(QSize content) const
    {
        if (content.height() > limit_) {
            content.setHeight(limit_);
            content.rwidth() += verticalScrollBar()->sizeHint().width();
        }
        return content;
    }

    int limit_ = QWIDGETSIZE_MAX;
};

class PopupPanel final : public QWidget {
public:
    // Drawn whole by itself, so no platform adds a frame that would shift it from where it is placed.
    explicit PopupPanel(QWidget *owner) : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        Palette::repaintOnAppearanceChange(this);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(edge, edge, edge, edge);
        scroller_ = new PopupScroller(this);
        layout->addWidget(scroller_);
    }

    void setContent(QWidget *content) { scroller_->setContent(content); }

    // Fits the panel into `height`; its content scrolls where it is taller.
    void fitHeight(int height)
    {
        scroller_->setHeightLimit(std::max(0, height - 2 * edge));
        layout()->activate();
        const bool cut = scroller_->isCut();
        // A panel the caller sized keeps its size until it has to be cut, and after.
        if (cut || cut_)
            resize(sizeHint());
        cut_ = cut;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Palette::shared().color(NamedColor::windowBackground));
        painter.setPen(Palette::shared().color(NamedColor::separator));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    // The hairline's room on each side.
    static constexpr int edge = 1;
    PopupScroller *scroller_;
    bool cut_ = false;
};

QScreen *screenFor(const QRect &anchorOnScreen, QWidget *anchor)
{
    if (QScreen *screen = QGuiApplication::screenAt(anchorOnScreen.center()))
        return screen;
    if (anchor && anchor->screen())
        return anchor->screen();
    return QGuiApplication::primaryScreen();
}

// Places the pop-up against its anchor, now and after every resize of the pop-up and every move
// or resize of the anchor, its parents or its window.
class PopupPlacer final : public QObject {
public:
    PopupPlacer(QWidget *popup, QWidget *anchor, std::function<QRect()> anchorRect, std::optional<QRect> anchorOnScreen,
                PopupPlacement placement)
        : QObject(popup), popup_(popup), anchor_(anchor), anchorRect_(std::move(anchorRect)), anchorOnScreen_(anchorOnScreen),
          placement_(placement)
    {
        setObjectName(QStringLiteral("PopupPlacer"));
        popup->installEventFilter(this);
        // The anchor and every widget up to its window: a layout pass or a window move both
        // move the anchor on screen.
        for (QWidget *widget = anchor; widget; widget = widget->isWindow() ? nullptr : widget->parentWidget())
            widget->installEventFilter(this);
        place();
    }

    void place()
    {
        // Gone with its anchor, it stays where it is until it closes.
        if (!popup_ || placing_ || (!anchor_ && !anchorOnScreen_))
            return;
        placing_ = true;
        QRect anchor = anchorOnScreen_.value_or(QRect());
        if (anchor_) {
            const QRect local = anchorRect_ ? anchorRect_() : anchor_->rect();
            anchor = QRect(anchor_->mapToGlobal(local.topLeft()), local.size());
        }
        const QScreen *screen = screenFor(anchor, anchor_);
        // Without a screen (none attached) it goes where it prefers.
        const QRect available = screen ? screen->availableGeometry() : QRect(-(1 << 24), -(1 << 24), 1 << 25, 1 << 25);
        if (auto *panel = dynamic_cast<PopupPanel *>(popup_.data()))
            panel->fitHeight(available.height());
        const QRect frame = popupFrame(popup_->size(), anchor, available, placement_);
        if (frame.size() != popup_->size())
            popup_->resize(frame.size());
        popup_->move(frame.topLeft());
        placing_ = false;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (watched == popup_ ? type == QEvent::Resize || type == QEvent::Show : type == QEvent::Move || type == QEvent::Resize)
            place();
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> popup_;
    QPointer<QWidget> anchor_;
    std::function<QRect()> anchorRect_;
    std::optional<QRect> anchorOnScreen_;
    PopupPlacement placement_;
    bool placing_ = false;
};

void startPlacing(QWidget *popup, QWidget *anchor, std::function<QRect()> anchorRect, std::optional<QRect> anchorOnScreen,
                  PopupPlacement placement)
{
    // Its size as it will show: styles polished, the layout settled, a panel sized to its content.
    popup->ensurePolished();
    if (QLayout *layout = popup->layout())
        layout->activate();
    if (dynamic_cast<PopupPanel *>(popup))
        popup->adjustSize();
    delete popup->findChild<PopupPlacer *>(QStringLiteral("PopupPlacer"), Qt::FindDirectChildrenOnly);
    new PopupPlacer(popup, anchor, std::move(anchorRect), anchorOnScreen, placement);
}

// Where a pop-up `length` long that would start at `start` starts within [low, high).
int fitAlong(int start, int length, int low, int high)
{
    return std::clamp(start, low, std::max(low, high - length));
}

// Where a pop-up `length` long starts along one axis: at `preferred` where it ends within
// [low, high), else at `opposite` where that does, else moved from `preferred` into the range.
int fitAcross(int preferred, int opposite, int length, int low, int high)
{
    const auto fits = [&](int start) { return start >= low && start + length <= high; };
    if (fits(preferred))
        return preferred;
    if (fits(opposite))
        return opposite;
    return fitAlong(preferred, length, low, high);
}

} // namespace

QRect popupFrame(QSize size, const QRect &anchor, const QRect &available, PopupPlacement placement)
{
    size = size.boundedTo(available.size());
    const int gap = placement.gap;
    const int left = available.left(), right = available.right() + 1;
    const int top = available.top(), bottom = available.bottom() + 1;
    QPoint origin;
    if (placement.edge == PopupEdge::right) {
        const int after = anchor.right() + 1 + gap, before = anchor.left() - gap - size.width();
        origin.setX(fitAcross(after, before, size.width(), left, right));
        const int y = placement.centred ? anchor.top() + (anchor.height() - size.height()) / 2 : anchor.top();
        origin.setY(fitAlong(y, size.height(), top, bottom));
    } else {
        const int below = anchor.bottom() + 1 + gap, above = anchor.top() - gap - size.height();
        const bool prefersBelow = placement.edge == PopupEdge::below;
        origin.setY(fitAcross(prefersBelow ? below : above, prefersBelow ? above : below, size.height(), top, bottom));
        const int x = placement.centred ? anchor.left() + (anchor.width() - size.width()) / 2 : anchor.left();
        origin.setX(fitAlong(x, size.width(), left, right));
    }
    return QRect(origin, size);
}

void placePopup(QWidget *popup, QWidget *anchor, PopupPlacement placement, std::function<QRect()> anchorRect)
{
    if (popup && anchor)
        startPlacing(popup, anchor, std::move(anchorRect), std::nullopt, placement);
}

void placePopup(QWidget *popup, const QRect &anchorOnScreen, PopupPlacement placement)
{
    if (popup)
        startPlacing(popup, nullptr, {}, anchorOnScreen, placement);
}

QWidget *makePopupPanel(QWidget *owner, QWidget *content, const QString &objectName)
{
    auto *panel = new PopupPanel(owner);
    panel->setObjectName(objectName);
    WindowEnvironment::set(panel, WindowEnvironment::of(owner));
    panel->setContent(content);
    panel->adjustSize();
    return panel;
}

} // namespace vorn
