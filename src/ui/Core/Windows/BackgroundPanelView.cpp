/*
 * Draws a rounded panel whose left edge slides when the sidebar of the same window opens or
 * closes. The notification handler records the sidebar's new state, updatePanelFrame() runs slide_
 * from the edge drawn now to leadingPadding(), and each animation step stores drawnLeading_ and
 * asks for a repaint. panelFrame() derives the rectangle from drawnLeading_, so the widget itself
 * stays put and only the drawing moves.
 */
#include "Core/Windows/BackgroundPanelView.h"

#include "Shared/Palette.h"
#include "Core/Windows/TabGroupPage.h"
#include "Platform/NotificationCenter.h"
#include "Utilities/NotificationNames.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace vorn {

BackgroundPanelView::BackgroundPanelView(bool isFixedSidebar, QWidget *parent)
    : QWidget(parent), isFixedSidebar_(isFixedSidebar), slide_(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    drawnLeading_ = leadingPadding();
    slide_->setDuration(100);
    slide_->setEasingCurve(QEasingCurve::OutCubic);
    connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        drawnLeading_ = value.toDouble();
        update();
    });
    auto &center = NotificationCenter::shared();
    center.addObserver(NotificationNames::appAppearanceDidChange, nullptr, this,
                       [this](const NotificationCenter::Notification &) { update(); });
    center.addObserver(NotificationNames::sidebarAnimationWillStart, nullptr, this,
                       [this](const NotificationCenter::Notification &notification) {
                           // The centre delivers this notification for whichever window posted it,
                           // so a sidebar moving in another window must not shift this panel.
                           if (notification.object != TabGroupPage::of(this))
                               return;
                           const QVariant collapsing = notification.userInfo.value(QStringLiteral("isCollapsing"));
                           // Only a real boolean true counts as collapsing; a missing or
                           // differently typed value leaves the sidebar marked visible. With a
                           // fixed sidebar the flag still changes, but leadingPadding() stays 50.
                           isSidebarVisible_ = !(collapsing.typeId() == QMetaType::Bool && collapsing.toBool());
                           updatePanelFrame(true);
                       });
}

QRectF BackgroundPanelView::panelFrame() const
{
    const double x = drawnLeading_;
    // A 1000 by 700 widget with the edge at 50 gives a panel at (50, 6) of 944 by 688, which
    // leaves 6 points at the top, right and bottom. The clamps keep the size from going negative
    // while the widget is tiny.
    return QRectF(x, 6, std::max(0.0, width() - x - 6), std::max(0, height() - 12));
}

void BackgroundPanelView::updatePanelFrame(bool animated)
{
    slide_->stop();
    if (!animated) {
        drawnLeading_ = leadingPadding();
        update();
        return;
    }
    slide_->setStartValue(drawnLeading_);
    // Both ends must be doubles, because QVariantAnimation interpolates only between values of one
    // type. Starting from drawnLeading_ lets a slide that is reversed halfway turn back without a
    // jump.
    slide_->setEndValue(double(leadingPadding()));
    slide_->start();
}

void BackgroundPanelView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = panelFrame();
    // The shadow: black at 0.1 a point around the panel.
    QPainterPath shadow;
    // The radius grows by the same point as the rectangle, 16 to 17, so the rim stays evenly wide
    // around the corners.
    shadow.addRoundedRect(frame.adjusted(-1, -1, 1, 1), 17, 17);
    painter.fillPath(shadow, Palette::black(0.1));
    QPainterPath panel;
    panel.addRoundedRect(frame, 16, 16);
    const bool dark = Palette::shared().isDarkMode();
    const QColor fill = dark ? Palette::black(0.25) : Palette::withOpacity(Palette::color(NamedColor::controlBackground, false), 0.86);
    painter.fillPath(panel, fill);
}

} // namespace vorn
