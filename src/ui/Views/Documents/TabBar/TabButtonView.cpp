/*
 * Draws one tab's face from cached copies of its icon name, title and deviation mark. update()
 * compares a tab's current state with those copies, and updateVisuals() refills them and schedules
 * a repaint. Entering and leaving the face show or hide the close button and run a fade whose
 * value paintEvent() uses as the highlight's opacity. The constructor neither makes the close
 * button nor fills the copies, so setupSubviews() and updateVisuals() have to run before the face
 * is complete.
 */
#include "Views/Documents/TabBar/TabButtonView.h"

#include "Views/Documents/TabBar/TabIconName.h"

#include "Shared/Palette.h"
#include "Shared/Symbol.h"
#include "Shared/TextStyles.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

namespace vorn {

namespace {

constexpr double iconSize = 20;
constexpr double leading = 8;
// Shared by the button's size, its position and the room taken from the title, so the three stay
// in step.
constexpr QSizeF closeSize{22, 18};

// Used both to measure in drawnTitle() and to draw in paintEvent(); a different font in either
// place would make the elision wrong.
QFont titleFont()
{
    return TextStyles::systemFont(13);
}

QFont markFont()
{
    return TextStyles::systemFont(14, QFont::Bold);
}

} // namespace

TabCloseButton::TabCloseButton(QWidget *parent) : QAbstractButton(parent)
{
    setAccessibleName(QStringLiteral("Close tab"));
    setCursor(Qt::ArrowCursor);
    // A click on the button leaves keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
}

void TabCloseButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Palette::shared().isDarkMode();
    if (isHovering_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(dark ? Palette::white(0.3) : Palette::withOpacity(Palette::color(NamedColor::systemGray, false), 0.2));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    const QRectF glyph(QPointF(width() / 2.0 - 6, height() / 2.0 - 6), QSizeF(12, 12));
    Symbol("xmark").draw(painter, glyph, Palette::shared().color(NamedColor::secondaryLabel));
}

void TabCloseButton::enterEvent(QEnterEvent *event)
{
    isHovering_ = true;
    QAbstractButton::enterEvent(event);
    QWidget::update();
}

void TabCloseButton::leaveEvent(QEvent *event)
{
    isHovering_ = false;
    QAbstractButton::leaveEvent(event);
    QWidget::update();
}

TabButtonView::TabButtonView(std::shared_ptr<DatabaseTab> tab, bool isSelected, DatabaseType databaseType,
                             std::function<void()> onClose, QWidget *parent)
    : QWidget(parent), tab_(std::move(tab)), isSelected_(isSelected), databaseType_(databaseType),
      onClose_(std::move(onClose))
{
    setMouseTracking(true);
    hoverAnimation_.setDuration(150);
    hoverAnimation_.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&hoverAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        hoverOpacity_ = value.toDouble();
        // Qualified because this class's own three-argument update() hides the QWidget one that
        // schedules a repaint.
        QWidget::update();
    });
}

void TabButtonView::setupSubviews()
{
    closeButton_ = new TabCloseButton(this);
    closeButton_->resize(closeSize.toSize());
    closeButton_->hide();
    // An empty onClose_ is allowed and makes the click do nothing.
    connect(closeButton_, &QAbstractButton::clicked, this, [this] {
        if (onClose_)
            onClose_();
    });
    layoutCloseButton();
}

void TabButtonView::updateVisuals()
{
    ++visualsRefreshCount_;
    iconName_ = getTabIconName(*tab_, databaseType_);
    shownTitle_ = tab_->name();
    deviationShown_ = tab_->hasSchemaDeviation();
    // paintEvent() checks isSelected_ as well, so a fade still running cannot put the highlight on
    // a selected tab.
    if (isSelected_)
        hoverOpacity_ = 0;
    QWidget::update();
    // The raised shape reaches outside this widget, where the face's own repaint cannot draw or
    // erase it.
    if (parentWidget())
        parentWidget()->update();
}

void TabButtonView::update(std::shared_ptr<DatabaseTab> tab, bool isSelected, DatabaseType databaseType)
{
    // Compared with the cached copies, not with tab_: both pointers may refer to the same object,
    // and a rename would then go unnoticed. This must come before the move below, which empties
    // `tab`, and `tab` must not be null.
    const bool changed = isSelected != isSelected_ || tab->name() != shownTitle_
                         || tab->hasSchemaDeviation() != deviationShown_ || databaseType != databaseType_;
    tab_ = std::move(tab);
    isSelected_ = isSelected;
    databaseType_ = databaseType;
    if (changed)
        updateVisuals();
}

// Turning it on clears all hover state, and enterEvent() ignores the pointer until it is off
// again. Turning it off restores nothing; the highlight returns with the next enter.
void TabButtonView::setDragActive(bool active)
{
    isDragActive_ = active;
    if (!active)
        return;
    isHovering_ = false;
    if (closeButton_)
        closeButton_->hide();
    // Stopped before the reset, since a later tick would overwrite the zero.
    hoverAnimation_.stop();
    hoverOpacity_ = 0;
    QWidget::update();
}

// For a 182 by 38 rect at the origin, the outline starts at (-10, 38), curves to (0, 28), rises to
// (0, 10), rounds to (10, 0), crosses to (172, 0) and mirrors down to (192, 38). Sides under 20
// would make the corner curves overlap.
QPainterPath TabButtonView::makeTabShapePath(const QRectF &rect)
{
    // The platform's y grows upward from the base; here the base is the rect's bottom.
    const double w = rect.width();
    const double h = rect.height();
    const auto at = [&](double x, double y) { return QPointF(rect.left() + x, rect.bottom() - y); };
    QPainterPath path;
    path.moveTo(at(-10, 0));
    path.quadTo(at(-2, 0), at(0, 10));
    path.lineTo(at(0, h - 10));
    path.quadTo(at(0, h), at(10, h));
    path.lineTo(at(w - 10, h));
    path.quadTo(at(w, h), at(w, h - 10));
    path.lineTo(at(w, 10));
    path.quadTo(at(w + 2, 0), at(w + 10, 0));
    path.lineTo(at(-10, 0));
    return path;
}

QColor TabButtonView::selectedFill(bool dark)
{
    return dark ? Palette::black(0.3) : Palette::withOpacity(Palette::color(NamedColor::controlBackground, false), 0.86);
}

void TabButtonView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Palette &palette = Palette::shared();
    const bool dark = palette.isDarkMode();
    if (hoverOpacity_ > 0 && !isSelected_) {
        painter.setOpacity(hoverOpacity_);
        const QRectF hover(0, 4, width(), height() - 4);
        painter.setPen(QPen(Palette::black(0.1), 1));
        painter.setBrush(dark ? Palette::white(0.12) : Palette::withOpacity(palette.color(NamedColor::control), 0.8));
        painter.drawRoundedRect(hover.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        // Without this reset the icon and title would fade along with the highlight.
        painter.setOpacity(1);
    }
    const double centreY = height() / 2.0 - 2;
    const QRectF icon = iconRect();
    drawSymbol(painter, icon.adjusted(3, 3, -3, -3), iconName_, palette.color(NamedColor::secondaryLabel));

    const double titleX = icon.right() + 8;
    const QFontMetricsF metrics(titleFont());
    const QFontMetricsF markMetrics(markFont());
    const double markWidth = deviationShown_ ? markMetrics.horizontalAdvance(QLatin1Char('*')) + 1 : 0;
    const QString title = drawnTitle();
    const double titleWidth = metrics.horizontalAdvance(title);
    painter.setFont(titleFont());
    painter.setPen(palette.color(NamedColor::label));
    painter.drawText(QRectF(titleX, centreY - metrics.height() / 2, titleWidth + 1, metrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, title);
    if (deviationShown_) {
        painter.setFont(markFont());
        // Placed after the width of the title as drawn, so the mark follows an elided title
        // directly.
        painter.drawText(QRectF(titleX + titleWidth + 1, centreY - markMetrics.height() / 2, markWidth + 2,
                                markMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("*"));
    }
}

QRectF TabButtonView::iconRect() const
{
    return QRectF(leading, height() / 2.0 - 2 - iconSize / 2, iconSize, iconSize);
}

// At width 182 with no mark, the title starts at 36 and has 136 points (176 - 4 - 36) while the
// close button is hidden, 114 while it shows. A mark takes its own width from that, and the room
// never drops below zero.
QString TabButtonView::drawnTitle() const
{
    const double titleX = leading + iconSize + 8;
    // The close button shows only under the pointer; hidden, its place is the title's.
    const bool closeShown = closeButton_ && !closeButton_->isHidden();
    const double closeX = width() - 6 - (closeShown ? closeSize.width() : 0);
    const QFontMetricsF metrics(titleFont());
    const double markWidth = deviationShown_ ? QFontMetricsF(markFont()).horizontalAdvance(QLatin1Char('*')) + 1 : 0;
    const double room = std::max(0.0, closeX - 4 - titleX - markWidth);
    if (metrics.horizontalAdvance(shownTitle_) <= room)
        return shownTitle_;
    return metrics.elidedText(shownTitle_, Qt::ElideMiddle, room);
}

void TabButtonView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutCloseButton();
}

void TabButtonView::layoutCloseButton()
{
    // Resizes can arrive before setupSubviews() has made the button. At 182 by 38 it lands at
    // (154, 8), the same left edge drawnTitle() keeps clear.
    if (closeButton_)
        closeButton_->move(int(width() - 6 - closeSize.width()), int(height() / 2.0 - 2 - closeSize.height() / 2));
}

void TabButtonView::fadeHover(bool in)
{
    hoverAnimation_.stop();
    // Starting from the current opacity keeps a reversal smooth: leaving at 0.5 fades from 0.5 to
    // 0 without first jumping to 1.
    hoverAnimation_.setStartValue(hoverOpacity_);
    hoverAnimation_.setEndValue(in && !isSelected_ ? 1.0 : 0.0);
    hoverAnimation_.start();
}

void TabButtonView::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (isDragActive_)
        return;
    isHovering_ = true;
    if (closeButton_)
        closeButton_->show();
    // The title's room follows the close button: the whole face draws again, not the button's place
    // alone (a selected tab's hover fades from 0 to 0 and repaints nothing).
    QWidget::update();
    fadeHover(true);
}

void TabButtonView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    isHovering_ = false;
    if (closeButton_)
        closeButton_->hide();
    QWidget::update();
    fadeHover(false);
}

// The host selects and drags: the face lets presses travel on to it.
void TabButtonView::mousePressEvent(QMouseEvent *event)
{
    event->ignore();
}

void TabButtonView::mouseMoveEvent(QMouseEvent *event)
{
    event->ignore();
}

void TabButtonView::mouseReleaseEvent(QMouseEvent *event)
{
    event->ignore();
}

} // namespace vorn
