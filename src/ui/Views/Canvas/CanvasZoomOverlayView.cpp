/*
 * Builds a small pill of three buttons and keeps it in the bottom right corner of a widget that
 * may span the whole canvas. Clicks go out through the three callbacks, and the owner sends the
 * resulting percentage back through setZoomPercentage, which calls none of them. Each change of
 * label or size ends in placePill, which fits, moves and masks in one go.
 */
#include "Views/Canvas/CanvasZoomOverlayView.h"

#include "Views/Canvas/ThemedPillView.h"

#include "Shared/Palette.h"
#include "Shared/StyledButton.h"
#include "Shared/ToolbarIconButton.h"
#include "Shared/Symbol.h"
#include "Shared/TextStyles.h"

#include <QFontDatabase>
#include <QHBoxLayout>

namespace vorn {

namespace {

// The toolbar look: a tile and hairline only while the pointer is inside, the label in `color`.
ButtonStyle pillButtonStyle(NamedColor color)
{
    ButtonStyle style = ToolbarIconButton::style();
    style.name = QStringLiteral("CanvasPillButton");
    style.labelColor = [color](const ButtonState &s) { return std::optional(Palette::color(color, s.dark)); };
    return style;
}

StyledButton *iconButton(QWidget *parent, Symbol symbol, const QString &tooltip)
{
    auto *button = new StyledButton(pillButtonStyle(NamedColor::label), parent);
    button->setSymbol(symbol);
    // A click leaves keyboard focus where it was, so the canvas can go on receiving keys.
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    return button;
}

} // namespace

// The pill is declared before the buttons, so it exists by the time they take it as parent.
CanvasZoomOverlayView::CanvasZoomOverlayView(QWidget *parent)
    : QWidget(parent), zoomPill_(ThemedPillView::makePill(8, this)),
      zoomOutButton_(iconButton(zoomPill_, Symbol("minus"), QStringLiteral("Zoom Out"))), zoomPercentButton_(new StyledButton(QStringLiteral("50%"), [] {
          ButtonStyle style = pillButtonStyle(NamedColor::secondaryLabel);
          style.fontSize.reset();
          return style;
      }(), zoomPill_)),
      zoomInButton_(iconButton(zoomPill_, Symbol("plus"), QStringLiteral("Zoom In")))
{
    zoomPercentButton_->setFocusPolicy(Qt::NoFocus);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(11);
    font.setWeight(QFont::Medium);
    zoomPercentButton_->setFont(font);
    zoomPercentButton_->setToolTip(QStringLiteral("Reset Zoom (100%)"));

    auto *layout = new QHBoxLayout(zoomPill_);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(0);
    layout->addWidget(zoomOutButton_);
    layout->addWidget(zoomPercentButton_);
    layout->addWidget(zoomInButton_);

    // The callback is tested at click time, so it may be assigned after construction; calling an
    // empty std::function would throw.
    connect(zoomOutButton_, &QAbstractButton::clicked, this, [this] {
        if (onZoomOut)
            onZoomOut();
    });
    connect(zoomInButton_, &QAbstractButton::clicked, this, [this] {
        if (onZoomIn)
            onZoomIn();
    });
    connect(zoomPercentButton_, &QAbstractButton::clicked, this, [this] {
        if (onResetZoom)
            onResetZoom();
    });
    placePill();
}

void CanvasZoomOverlayView::setZoomPercentage(int percentage)
{
    zoomPercentage_ = percentage;
    zoomPercentButton_->setText(QString::number(percentage) + QLatin1Char('%'));
    // "100%" is wider than "50%", so the pill is fitted again and its right edge stays put.
    placePill();
}

void CanvasZoomOverlayView::placePill()
{
    // Size comes first, since the position depends on it: a 120 by 36 pill in an 800 by 600
    // overlay lands at (668, 554).
    zoomPill_->adjustSize();
    zoomPill_->move(width() - 12 - zoomPill_->width(), height() - 10 - zoomPill_->height());
    // Outside the mask the overlay neither paints nor takes the mouse, so clicks there reach the
    // canvas beneath.
    setMask(QRegion(zoomPill_->geometry()));
}

void CanvasZoomOverlayView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placePill();
}

} // namespace vorn
