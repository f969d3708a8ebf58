/*
 * Wraps a widget in a fixed-size container that paints a rounded tile, its shadow and a hairline
 * behind it. The layout margins reserve the space that painting uses, so the two constants in the
 * header govern both.
 */
#include "Shared/ToolbarIslandModifier.h"

#include "Shared/Palette.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace vorn {

ToolbarIslandModifier::ToolbarIslandModifier(QWidget *content, QWidget *parent) : QWidget(parent), content_(content)
{
    auto *layout = new QHBoxLayout(this);
    // The margin is 1 + 3 = 4, so content 20 high gives a widget 28 high and a tile 26 high.
    const int margin = shadowMargin + padding;
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(0);
    // Adding the content to the layout also makes it a child of the island.
    if (content)
        layout->addWidget(content);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Palette::repaintOnAppearanceChange(this);
}

QRectF ToolbarIslandModifier::islandRect() const
{
    return QRectF(rect()).adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
}

void ToolbarIslandModifier::paintEvent(QPaintEvent *)
{
    const bool dark = Palette::shared().isDarkMode();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF island = islandRect();
    QPainterPath tile;
    tile.addRoundedRect(island, 10, 10);
    const QColor fill = dark ? Palette::white(0.04) : Palette::white();
    // Shadow: black 10%, radius 1, half a point down; as the platform's, it is cast by the
    // tile's own coverage, so the almost clear dark tile casts almost none.
    for (const double spread : {1.0, 0.5}) {
        QPainterPath shadow;
        shadow.addRoundedRect(island.adjusted(-spread, -spread + 0.5, spread, spread + 0.5), 10 + spread, 10 + spread);
        // The tile is cut out so that the shadow does not show through a translucent fill. In dark
        // mode each layer's alpha is 0.05 * 0.04 = 0.002.
        painter.fillPath(shadow.subtracted(tile), Palette::black(0.05 * fill.alphaF()));
    }
    painter.fillPath(tile, fill);
    QPen pen(dark ? Palette::white(0.06) : Palette::black(0.08), 0.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.drawPath(tile);
}

ToolbarIslandModifier *toolbarIsland(QWidget *content)
{
    // The content's parent is read before the constructor reparents the content, so the island
    // takes its place under that parent.
    return new ToolbarIslandModifier(content, content ? content->parentWidget() : nullptr);
}

} // namespace vorn
