/*
 * Looks up icons by symbol name and renders their SVG files as flat shapes in a chosen tint. A
 * Symbol finds its name and file through an index into IconMap. Painting, pixmaps and icons all
 * end in tinted(), which renders at the pixel size asked for through a cached renderer. An unknown
 * name yields no Symbol, and drawSymbol() then draws the fallback icon.
 */
#include "Shared/Symbol.h"

#include "Shared/Palette.h"

#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>

#include <memory>

Q_LOGGING_CATEGORY(vornIcons, "doc.vorn.interface-kit.icons")

namespace vorn {

namespace {

QString resourcePathOf(std::string_view icon)
{
    return QStringLiteral(":/icons/%1.svg").arg(QLatin1String(icon.data(), qsizetype(icon.size())));
}

// One renderer per icon file, made on first use; the main thread draws, so it needs no lock.
QSvgRenderer &rendererFor(const QString &path)
{
    static QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
    // The hash owns the renderers by shared pointer, so the returned reference stays valid when
    // the hash grows.
    auto &renderer = renderers[path];
    if (!renderer)
        renderer = std::make_shared<QSvgRenderer>(path);
    return *renderer;
}

QImage tinted(const QString &path, QSize pixels, const QColor &tint)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        rendererFor(path).render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
        // SourceIn swaps the icon's own colours for the tint and keeps its coverage: a pixel of
        // alpha 0.5 becomes the tint at half its alpha.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), tint);
    }
    return image;
}

void drawPath(QPainter &painter, const QRectF &rect, const QString &path, const QColor &tint)
{
    if (rect.isEmpty())
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // A 16-point rect at ratio 2 renders as 32 pixels. At least one pixel is needed, as a tiny
    // rect would round to a null image.
    const QSize pixels = (rect.size() * ratio).toSize().expandedTo(QSize(1, 1));
    QImage image = tinted(path, pixels, tint);
    image.setDevicePixelRatio(ratio);
    painter.drawImage(rect, image);
}

} // namespace

std::optional<Symbol> Symbol::named(QStringView name)
{
    const QByteArray utf8 = name.toUtf8();
    const int index = IconMap::indexOf(std::string_view(utf8.constData(), size_t(utf8.size())));
    if (index >= 0)
        return Symbol(Index{index});
    // Remembers names already reported, so that a view repainting with an unknown name logs it
    // once.
    static QSet<QString> reported;
    if (!reported.contains(name.toString())) {
        reported.insert(name.toString());
        qCWarning(vornIcons) << "no icon for symbol" << name << "- drawing the fallback";
    }
    return std::nullopt;
}

QString Symbol::name() const
{
    const std::string_view symbol = IconMap::entries[size_t(index_)].symbol;
    return QString::fromLatin1(symbol.data(), qsizetype(symbol.size()));
}

QString Symbol::resourcePath() const
{
    return resourcePathOf(IconMap::entries[size_t(index_)].icon);
}

void Symbol::draw(QPainter &painter, const QRectF &rect, const QColor &tint) const
{
    drawPath(painter, rect, resourcePath(), tint);
}

void Symbol::showIn(QLabel *label, QSize size, NamedColor color, double opacity, qreal devicePixelRatio) const
{
    // The lambda keeps its own copy of the symbol and resolves the named colour on each run, so a
    // rerun picks up the palette's new value.
    Palette::restyleForAppearance(label, QStringLiteral("vorn.symbolPixmap"), [symbol = *this, label, size, color, opacity, devicePixelRatio] {
        const QColor tint = Palette::withOpacity(Palette::shared().color(color), opacity);
        label->setPixmap(symbol.pixmap(size, tint, devicePixelRatio > 0 ? devicePixelRatio : label->devicePixelRatioF()));
    });
}

QPixmap Symbol::pixmap(QSize size, const QColor &tint, qreal devicePixelRatio) const
{
    QImage image = tinted(resourcePath(), (QSizeF(size) * devicePixelRatio).toSize(), tint);
    image.setDevicePixelRatio(devicePixelRatio);
    return QPixmap::fromImage(image);
}

QIcon Symbol::icon(const QColor &tint) const
{
    QIcon result;
    for (const int side : {12, 16, 24, 32}) {
        QImage image = tinted(resourcePath(), QSize(side, side), tint);
        // Added before the fade, which changes image in place.
        result.addPixmap(QPixmap::fromImage(image));
        // Disabled, the same drawing faded as a label fades to tertiary (no second rendering):
        // the base style's own disabled pixmap keeps a light symbol light, so on a dark panel it
        // showed at full strength.
        {
            // DestinationIn keeps the colours and scales their alpha to about 0.3. The painter's
            // scope has to close before image is moved from.
            QPainter fade(&image);
            fade.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            fade.fillRect(image.rect(), QColor(0, 0, 0, qRound(0.3 * 255)));
        }
        result.addPixmap(QPixmap::fromImage(std::move(image)), QIcon::Disabled);
    }
    return result;
}

void drawSymbol(QPainter &painter, const QRectF &rect, QStringView name, const QColor &tint)
{
    if (const std::optional<Symbol> symbol = Symbol::named(name))
        symbol->draw(painter, rect, tint);
    else
        drawPath(painter, rect, resourcePathOf(IconMap::fallbackIcon), tint);
}

} // namespace vorn
