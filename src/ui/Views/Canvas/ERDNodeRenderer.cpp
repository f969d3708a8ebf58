#include "Views/Canvas/ERDNodeRenderer.h"

#include "Shared/Palette.h"
#include "Shared/SoftShadow.h"
#include "Shared/Symbol.h"
#include "Shared/TextStyles.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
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

// The body's shadow: black at 0.4 (dark) or 0.2 (light), two points down (y up), blurred as a
// Gaussian of 4 points (a blur of 8) by three box passes.
constexpr double shadowDrop = 2;
constexpr double shadowSigma = 4;
constexpr int shadowPasses = 3;

double shadowBox()
{
    static const double box = SoftShadow::boxRadiusForGaussian(shadowSigma, shadowPasses);
    return box;
}

// The blur costs more than the rest of a card, so it is made once per card size, appearance and
// quarter step of scale (at most 2 pixels a point) and drawn through the canvas transform:
// blurred as it is, a shadow made at a nearby scale looks the same stretched. Its shape is
// symmetric top to bottom, so the transform's flip leaves it as it is.
void drawShadow(QPainter &painter, const QRectF &frame, bool isDark)
{
    const double scale = std::sqrt(std::abs(painter.deviceTransform().determinant()));
    const double renderScale = std::clamp(std::round(scale * 4) / 4, 0.25, 2.0);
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
    const Key key{frame.size(), isDark, renderScale};
    auto found = cache.find(key);
    if (found == cache.end()) {
        if (cache.size() > 64)
            cache.clear();
        found = cache.emplace(key, SoftShadow::image(frame.size(), 14, shadowBox(), shadowPasses,
                                                     Palette::black(isDark ? 0.4 : 0.2), renderScale))
                    .first;
    }
    const double margin = SoftShadow::margin(shadowBox(), shadowPasses, renderScale);
    const QRectF target = frame.translated(0, -shadowDrop).adjusted(-margin, -margin, margin, margin);
    const QImage &image = found->second;
    painter.save();
    if (scale == renderScale && painter.worldTransform().type() <= QTransform::TxScale) {
        // At the very scale it was made for (the default zoom and the quarter steps, the farthest
        // among them, where every card shows) the shadow goes on pixel for pixel, a plain blend
        // rather than a filtered transform of each card's image.
        const QPointF centre = painter.worldTransform().mapRect(target).center();
        const QSizeF size = QSizeF(image.size()) / painter.device()->devicePixelRatioF();
        painter.resetTransform();
        painter.drawImage(QRectF(QPointF(std::round(centre.x() - size.width() / 2), std::round(centre.y() - size.height() / 2)), size),
                          image, QRectF(image.rect()));
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, image);
    }
    painter.restore();
}

} // namespace

double ERDNodeRenderer::shadowReach()
{
    double reach = 0;
    for (double scale = 0.25; scale <= 2; scale += 0.25)
        reach = std::max(reach, SoftShadow::margin(shadowBox(), shadowPasses, scale));
    return reach + shadowDrop;
}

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
    const QFontMetricsF columnMetrics(colNameFont());
    const QFontMetricsF typeMetrics(typeFont());
    // Column text a few device pixels high is not legible, and its glyphs cost most of a far
    // card: it is sketched as a bar of its colour over its x-height, as long as the text.
    const double deviceScale = std::sqrt(std::abs(painter.deviceTransform().determinant()));
    const bool sketched = columnMetrics.height() * deviceScale < 6;
    const auto width = [&](const QString &text, const QFontMetricsF &metrics) {
        return sketched ? double(text.size()) * metrics.averageCharWidth() : metrics.horizontalAdvance(text);
    };
    const auto text = [&](const QString &text, const QFont &font, const QFontMetricsF &metrics, const QColor &color,
                          QPointF origin, double room) {
        if (!sketched) {
            drawText(painter, text, font, color, origin);
            return;
        }
        QColor faint = color;
        faint.setAlphaF(color.alphaF() * 0.3f);
        painter.fillRect(QRectF(origin.x(), origin.y() + metrics.descent(), std::min(width(text, metrics), room), metrics.xHeight()),
                         faint);
    };
    // The table's name stays text at every zoom: it is what a far view is read by.
    drawText(painter, tableData.tableName, nameFont(), isDark ? QColor(Qt::white) : grey(0.1),
             QPointF(minX + 16 + iconSize.width() + 6, headerCenter - nameMetrics.height() / 2));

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
        const double typeWidth = width(column.dataType, typeMetrics);
        text(column.name, colNameFont(), columnMetrics, nameColor, QPointF(row.left() + 36, row.top() + 7),
             row.width() - 36 - 16 - typeWidth - 8);
        text(column.dataType, typeFont(), typeMetrics, isDark ? grey(0.42) : grey(0.55),
             QPointF(row.right() - 16 - typeWidth, row.top() + 8), typeWidth);
    }
    painter.restore();
}

} // namespace vorn
