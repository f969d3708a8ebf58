#include "Views/Canvas/CanvasZoomOverlayView.h"

#include "Views/Canvas/ThemedPillView.h"

#include "Shared/Palette.h"
#include "Shared/Symbol.h"
#include "Shared/TextStyles.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QToolButton>

namespace vorn {

namespace {

QToolButton *iconButton(QWidget *parent, Symbol symbol, const QString &tooltip)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(symbol.icon(Palette::shared().color(NamedColor::label)));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    return button;
}

} // namespace

CanvasZoomOverlayView::CanvasZoomOverlayView(QWidget *parent)
    : QWidget(parent), zoomPill_(ThemedPillView::makePill(8, this)),
      zoomOutButton_(iconButton(zoomPill_, Symbol("minus"), QStringLiteral("Zoom Out"))), zoomPercentButton_(new QToolButton(zoomPill_)),
      zoomInButton_(iconButton(zoomPill_, Symbol("plus"), QStringLiteral("Zoom In")))
{
    zoomPercentButton_->setAutoRaise(true);
    zoomPercentButton_->setText(QStringLiteral("50%"));
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(11);
    font.setWeight(QFont::Medium);
    zoomPercentButton_->setFont(font);
    QPalette palette = zoomPercentButton_->palette();
    palette.setColor(QPalette::ButtonText, Palette::shared().color(NamedColor::secondaryLabel));
    zoomPercentButton_->setPalette(palette);
    zoomPercentButton_->setToolTip(QStringLiteral("Reset Zoom (100%)"));

    auto *layout = new QHBoxLayout(zoomPill_);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(0);
    layout->addWidget(zoomOutButton_);
    layout->addWidget(zoomPercentButton_);
    layout->addWidget(zoomInButton_);

    connect(zoomOutButton_, &QToolButton::clicked, this, [this] {
        if (onZoomOut)
            onZoomOut();
    });
    connect(zoomInButton_, &QToolButton::clicked, this, [this] {
        if (onZoomIn)
            onZoomIn();
    });
    connect(zoomPercentButton_, &QToolButton::clicked, this, [this] {
        if (onResetZoom)
            onResetZoom();
    });
    placePill();
}

void CanvasZoomOverlayView::setZoomPercentage(int percentage)
{
    zoomPercentage_ = percentage;
    zoomPercentButton_->setText(QString::number(percentage) + QLatin1Char('%'));
    placePill();
}

void CanvasZoomOverlayView::placePill()
{
    zoomPill_->adjustSize();
    zoomPill_->move(width() - 12 - zoomPill_->width(), height() - 10 - zoomPill_->height());
    setMask(QRegion(zoomPill_->geometry()));
}

void CanvasZoomOverlayView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placePill();
}

} // namespace vorn
