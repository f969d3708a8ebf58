/*
 * Draws a rounded, bordered surface and clips the child that fills it to the same corners. A
 * resize refits the child and its mask, while painting reads the current appearance each time.
 * Both build their path from `cornerRadius_`, which keeps the clip and the border in step.
 */
#include "CodeEditor/CompletionContainerView.h"

#include "Shared/Palette.h"

#include <QPainter>
#include <QPainterPath>

namespace vorn {

CompletionContainerView::CompletionContainerView(double cornerRadius, QWidget *parent)
    : QWidget(parent), cornerRadius_(cornerRadius), contentRoot_(new QWidget(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    contentRoot_->setAttribute(Qt::WA_TranslucentBackground);
    Palette::repaintOnAppearanceChange(this);
}

QColor CompletionContainerView::backgroundColour(bool dark)
{
    return dark ? QColor::fromRgbF(0.14f, 0.14f, 0.14f) : QColor(Qt::white);
}

QColor CompletionContainerView::borderColour(bool dark)
{
    return dark ? Palette::white(0.14) : Palette::black(0.15);
}

void CompletionContainerView::resizeEvent(QResizeEvent *)
{
    contentRoot_->setGeometry(rect());
    // Nothing inside draws past the rounded corners.
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
    // A widget's mask also clips its children, so masking this one widget covers whatever is
    // placed in it. The mask depends on the size and is rebuilt on each resize.
    contentRoot_->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void CompletionContainerView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Palette::shared().isDarkMode();
    // The 0.5 pen is centred on the path, so a quarter point inwards keeps the whole stroke inside
    // the widget.
    const QRectF bounds = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    QPainterPath path;
    path.addRoundedRect(bounds, cornerRadius_, cornerRadius_);
    painter.fillPath(path, backgroundColour(dark));
    painter.setPen(QPen(borderColour(dark), 0.5));
    painter.drawPath(path);
}

} // namespace vorn
