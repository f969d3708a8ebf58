#include "Views/Canvas/ERDNodeRenderer.h"

#include "Shared/Palette.h"
#include "Shared/Symbol.h"
#include "Shared/TextStyles.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <unordered_map>

namespace vorn {

namespace {

QColor grey(double white, double alpha = 1.0)
{
    return QColor::fromRgbF(float(white), float(white), float(white), float(alpha));
}

// Symbols are rendered at this many device pixels per canvas point, so they stay sharp when
// the canvas zooms in.
constexpr double symbolScale = 4.0;

const QFont &nameFont()
{
    static const QFont font = TextStyles::systemFont(14);
    return font;
}
const QFont &colNameFont()
{
    static const QFont font = TextStyles::systemFont(13);
    return font;
}
const QFont &typeFont()
{
    static const QFont font = TextStyles::systemFont(12);
    return font;
}

const QColor systemYellowLight(0xFF, 0xCC, 0x00);
const QColor systemYellowDark(0xFF, 0xD6, 0x0A);

void drawSymbolCentered(QPainter &painter, const QString &name, const QColor &color, double centerY, double x, double size)
{
    const auto image = ERDNodeRenderer::cachedSymbol(name, color, size);
    if (!image)
        return;
    const QSizeF imageSize = QSizeF(image->size()) / image->devicePixelRatio();
    ERDNodeRenderer::drawImage(painter, *image, QRectF(x, centerY - imageSize.height() / 2, imageSize.width(), imageSize.height()));
}

// How far the shadow reaches past a card's frame, in canvas points: its widest ring, two points down.
constexpr double shadowReach = 4;
constexpr double shadowDrop = 2;

void paintShadowRings(QPainter &painter, const QRectF &frame, bool isDark)
{
    painter.setPen(Qt::NoPen);
    const double shadowAlpha = isDark ? 0.4 : 0.2;
    for (int ring = 4; ring >= 1; --ring) {
        QPainterPath shadow;
        shadow.addRoundedRect(frame.translated(0, -shadowDrop).adjusted(-ring, -ring, ring, ring), 14 + ring, 14 + ring);
        painter.fillPath(shadow, Palette::black(shadowAlpha / 6));
    }
}

// The body's shadow: two points down (y up), softened by a few widening translucent rings. Its
// antialiased rings cost more than the rest of a card, so they are drawn once per card size,
// appearance and device scale, and blitted.
void drawShadow(QPainter &painter, const QRectF &frame, bool isDark)
{
    const QTransform device = painter.deviceTransform();
    const double scale = std::abs(device.m11());
    if (device.isRotating() || scale <= 0 || std::abs(std::abs(device.m22()) - scale) > 1e-9 || scale > 8) {
        paintShadowRings(painter, frame, isDark);
        return;
    }
    struct Key {
        QSizeF size;
        bool isDark;
        double scale;
        bool operator==(const Key &) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key &key) const
        {
            return qHashMulti(0, key.size.width(), key.size.height(), key.isDark, key.scale);
        }
    };
    static std::unordered_map<Key, QImage, KeyHash> cache;
    const Key key{frame.size(), isDark, scale};
    // The shadow's reach around a frame whose minimum corner is the origin, y up.
    const QRectF reach = QRectF(QPointF(0, 0), frame.size()).translated(0, -shadowDrop).adjusted(-shadowReach, -shadowReach,
                                                                                                  shadowReach, shadowReach);
    auto found = cache.find(key);
    if (found == cache.end()) {
        if (cache.size() > 64)
            cache.clear();
        QImage image(int(std::ceil(reach.width() * scale)) + 2, int(std::ceil(reach.height() * scale)) + 2,
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter rings(&image);
        rings.setRenderHint(QPainter::Antialiasing);
        // Canvas point (reach.left, reach.bottom) lands one pixel in from the image's top left.
        rings.setTransform(QTransform(scale, 0, 0, -scale, 1 - reach.left() * scale, 1 + reach.bottom() * scale));
        paintShadowRings(rings, QRectF(QPointF(0, 0), frame.size()), isDark);
        rings.end();
        found = cache.emplace(key, std::move(image)).first;
    }
    // Blitted in device pixels at the image's own scale.
    const QPointF corner = device.map(frame.topLeft() + QPointF(reach.left(), reach.bottom()));
    painter.save();
    painter.resetTransform();
    painter.drawImage(corner - QPointF(1, 1), found->second);
    painter.restore();
}

} // namespace

const QColor ERDNodeRenderer::accent = QColor::fromRgbF(248.0f / 255, 148.0f / 255, 99.0f / 255, 1);

std::optional<QPixmap> ERDNodeRenderer::cachedSymbol(const QString &name, const QColor &color, double pointSize)
{
    static QHash<QString, QPixmap> symbolCache;
    const QString key = name + QLatin1Char('-') + QString::number(pointSize, 'f', 1) + QLatin1Char('-') +
                        QString::number(color.rgba64(), 16);
    if (const auto found = symbolCache.constFind(key); found != symbolCache.constEnd())
        return *found;
    const auto symbol = Symbol::named(name);
    if (!symbol)
        return std::nullopt;
    const int side = std::max(1, int(std::lround(pointSize)));
    QPixmap image = symbol->pixmap(QSize(side, side), color, symbolScale);
    symbolCache.insert(key, image);
    return image;
}

void ERDNodeRenderer::drawText(QPainter &painter, const QString &text, const QFont &font, const QColor &color, QPointF origin)
{
    const QFontMetricsF metrics(font);
    painter.save();
    painter.translate(origin);
    painter.scale(1, -1);
    painter.setFont(font);
    painter.setPen(color);
    // Flipped locally: the text's box runs from its top at -height down to its bottom at 0.
    painter.drawText(QPointF(0, -metrics.descent()), text);
    painter.restore();
}

void ERDNodeRenderer::drawImage(QPainter &painter, const QPixmap &image, const QRectF &rect)
{
    painter.save();
    painter.translate(rect.left(), rect.bottom());
    painter.scale(1, -1);
    painter.drawPixmap(QRectF(0, 0, rect.width(), rect.height()), image, QRectF(image.rect()));
    painter.restore();
}

std::optional<QPointF> ERDNodeRenderer::portPosition(const QString &column, const CanvasNode &node, const ERDTableData &tableData,
                                                     PortSide side)
{
    for (qsizetype i = 0; i < tableData.columns.size(); ++i) {
        if (tableData.columns[i].name != column)
            continue;
        const QRectF frame = node.frame();
        const double x = side == PortSide::left ? frame.left() : frame.right();
        // QRectF's bottom() is the larger y: the card's top edge in y-up canvas coordinates.
        return QPointF(x, frame.bottom() - 40 - 8 - 28 * double(i) - 14);
    }
    return std::nullopt;
}

void ERDNodeRenderer::draw(QPainter &painter, const CanvasNode &node, const ERDTableData &tableData, bool isSelected,
                           std::optional<int> hoveredColumnIndex, bool isDark)
{
    const QRectF frame = node.frame();
    const double minX = frame.left(), maxX = frame.right(), maxY = frame.bottom();
    QPainterPath outline;
    outline.addRoundedRect(frame, 14, 14);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    drawShadow(painter, frame, isDark);
    painter.setPen(Qt::NoPen);
    painter.fillPath(outline, isDark ? grey(0.114) : grey(0.999));

    painter.save();
    painter.setClipPath(outline);
    painter.fillRect(QRectF(minX, maxY - 40, frame.width(), 40), isDark ? grey(0.2) : grey(0.975));
    painter.restore();

    if (isSelected) {
        QColor glow = accent;
        glow.setAlphaF(0.2f);
        painter.setPen(QPen(glow, 3));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(frame.adjusted(-3, -3, 3, 3), 17, 17);
    }
    painter.setPen(isSelected ? QPen(accent, 2) : QPen(isDark ? grey(0.26) : QColor(Qt::white), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);

    painter.setPen(QPen(isDark ? grey(0.26) : grey(0.9), 0.5));
    painter.drawLine(QPointF(minX + 1.5, maxY - 40), QPointF(maxX - 1.5, maxY - 40));

    const double headerCenter = maxY - 20;
    const QColor iconColor = Palette::color(NamedColor::secondaryLabel, isDark);
    const auto headerIcon = cachedSymbol(QStringLiteral("tablecells"), iconColor, 14);
    QSizeF iconSize(16, 16);
    if (headerIcon) {
        iconSize = QSizeF(headerIcon->size()) / headerIcon->devicePixelRatio();
        drawImage(painter, *headerIcon, QRectF(minX + 16, headerCenter - iconSize.height() / 2 - 0.5, iconSize.width(), iconSize.height()));
    }
    const QFontMetricsF nameMetrics(nameFont());
    drawText(painter, tableData.tableName, nameFont(), isDark ? QColor(Qt::white) : grey(0.1),
             QPointF(minX + 16 + iconSize.width() + 6, headerCenter - nameMetrics.height() / 2));

    const QFontMetricsF typeMetrics(typeFont());
    for (qsizetype i = 0; i < tableData.columns.size(); ++i) {
        const ERDColumnInfo &column = tableData.columns[i];
        const QRectF row(minX, maxY - 40 - 8 - 28 * double(i + 1), frame.width(), 28);
        if (hoveredColumnIndex && *hoveredColumnIndex == i) {
            QPainterPath hover;
            hover.addRoundedRect(QRectF(row.left() + 6, row.top(), row.width() - 12, row.height()), 6, 6);
            painter.fillPath(hover, isDark ? Palette::white(0.06) : Palette::black(0.04));
        }
        const double rowCenter = row.center().y();
        if (column.isPrimaryKey)
            drawSymbolCentered(painter, QStringLiteral("key.fill"), isDark ? systemYellowDark : systemYellowLight, rowCenter,
                               row.left() + 14, 10);
        else if (column.isForeignKey)
            drawSymbolCentered(painter, QStringLiteral("link"), accent, rowCenter, row.left() + 14, 10);
        QColor nameColor = isDark ? QColor(Qt::white) : grey(0.15);
        if (column.isNullable)
            nameColor.setAlphaF(0.55f);
        // row.top() is the row's smaller y: its lower edge on the canvas.
        drawText(painter, column.name, colNameFont(), nameColor, QPointF(row.left() + 36, row.top() + 7));
        const double typeWidth = typeMetrics.horizontalAdvance(column.dataType);
        drawText(painter, column.dataType, typeFont(), isDark ? grey(0.42) : grey(0.55),
                 QPointF(row.right() - 16 - typeWidth, row.top() + 8));
    }
    painter.restore();
}

} // namespace vorn
