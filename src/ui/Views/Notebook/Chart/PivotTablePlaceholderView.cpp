/*
 * Paints a symbol with a caption below it, centred as one block. sizeHint and paintEvent build the
 * block's height from the same symbolSide, spacing and caption metrics, so a change to one must be
 * made in the other.
 */
#include "Views/Notebook/Chart/PivotTablePlaceholderView.h"

#include "Shared/Palette.h"
#include "Shared/Symbol.h"
#include "Shared/TextStyles.h"

#include <QFontMetricsF>
#include <QPainter>

namespace vorn {

namespace {

const QString placeholderText = QStringLiteral("Pivot table coming soon");
constexpr double spacing = 8;

double symbolSide()
{
    return TextStyles::pointSize(TextStyle::title2) * 1.2;
}

} // namespace

PivotTablePlaceholderView::PivotTablePlaceholderView(QWidget *parent) : QWidget(parent)
{
    // Colours are looked up during painting, so a repaint is enough to follow an appearance
    // change.
    Palette::repaintOnAppearanceChange(this);
}

QSize PivotTablePlaceholderView::sizeHint() const
{
    const QFontMetricsF metrics(TextStyles::font(TextStyle::caption));
    // The int casts drop fractions; the added 2 and 1 make up for that so the caption is not cut.
    return QSize(int(metrics.horizontalAdvance(placeholderText)) + 2, int(symbolSide() + spacing + metrics.height()) + 1);
}

void PivotTablePlaceholderView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF metrics(TextStyles::font(TextStyle::caption));
    const double side = symbolSide();
    const double height = side + spacing + metrics.height();
    // A block 40 high in a widget 100 high starts at 30.
    const double top = (this->height() - height) / 2;
    Symbol("tablecells").draw(painter, QRectF((width() - side) / 2, top, side, side),
                              Palette::shared().color(NamedColor::tertiaryLabel));
    painter.setFont(TextStyles::font(TextStyle::caption));
    painter.setPen(Palette::shared().color(NamedColor::secondaryLabel));
    painter.drawText(QRectF(0, top + side + spacing, width(), metrics.height()), Qt::AlignHCenter | Qt::AlignTop, placeholderText);
}

} // namespace vorn
