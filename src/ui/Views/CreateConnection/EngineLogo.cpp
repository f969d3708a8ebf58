/*
 * Draws each engine's mark as a vector path filled with one colour, so it stays sharp at any size.
 * markPath supplies the shape in fixed coordinates, draw scales it into the caller's rectangle,
 * and tint picks a colour that suits light or dark mode. EngineLogoView wraps the same drawing in
 * a widget of fixed size.
 */
#include "Views/CreateConnection/EngineLogo.h"

#include "Shared/Palette.h"

#include <QPainter>
#include <QPainterPath>

namespace vorn {

namespace {

// Each mark is drawn in a 24 x 24 box.
QPainterPath markPath(DatabaseType type)
{
    QPainterPath path;
    switch (type) {
    case DatabaseType::postgres: {
        // A stack of three discs: a database cylinder.
        path.addEllipse(QRectF(4, 2, 16, 6));
        QPainterPath body;
        body.moveTo(4, 5);
        body.lineTo(4, 19);
        // Qt measures angles counterclockwise from three o'clock, so 180 plus 180 runs from the
        // left side through the bottom to the right. The arc below sweeps -180 to return along the
        // front of the top disc.
        body.arcTo(QRectF(4, 16, 16, 6), 180, 180);
        body.lineTo(20, 5);
        body.arcTo(QRectF(4, 2, 16, 6), 0, -180);
        path = path.united(body);
        QPainterPath bands;
        bands.addRect(QRectF(4, 10.2, 16, 1.2));
        bands.addRect(QRectF(4, 14.6, 16, 1.2));
        // Cutting two 1.2-high bands out of the cylinder is what separates it into three discs.
        path = path.subtracted(bands);
        break;
    }
    case DatabaseType::mongodb: {
        // A leaf with its stem.
        path.moveTo(12, 1);
        path.cubicTo(19, 7, 18, 16, 12.6, 20);
        path.lineTo(12.6, 23);
        path.lineTo(11.4, 23);
        path.lineTo(11.4, 20);
        path.cubicTo(6, 16, 5, 7, 12, 1);
        break;
    }
    case DatabaseType::sqlite: {
        // A feather: a blade beside a shaft.
        path.moveTo(20, 2);
        path.cubicTo(12, 3, 6, 9, 7, 17);
        path.lineTo(3.5, 22.5);
        path.lineTo(4.6, 23.4);
        path.lineTo(8, 18.5);
        path.cubicTo(16, 18, 20, 10, 20, 2);
        break;
    }
    case DatabaseType::mysql: {
        // A leaping arc with a fin.
        path.moveTo(2, 19);
        path.cubicTo(6, 6, 15, 3, 22, 6);
        path.cubicTo(16, 6, 10, 10, 7, 20);
        path.closeSubpath();
        path.moveTo(13, 6.2);
        path.lineTo(15, 1.5);
        path.lineTo(17, 5.4);
        path.closeSubpath();
        break;
    }
    case DatabaseType::convex: {
        // Three arcs around a centre.
        QPainterPath ring;
        ring.addEllipse(QRectF(2, 2, 20, 20));
        QPainterPath hole;
        hole.addEllipse(QRectF(7, 7, 10, 10));
        ring = ring.subtracted(hole);
        QPainterPath gaps;
        for (int i = 0; i < 3; ++i) {
            QTransform turn;
            // Moving the centre (12, 12) to the origin and back makes the rotation turn about the
            // ring's middle. The slot starts at the top, so 90, 210 and 330 degrees put the gaps
            // at the right, lower left and upper left.
            turn.translate(12, 12);
            turn.rotate(i * 120.0 + 90);
            turn.translate(-12, -12);
            QPainterPath gap;
            gap.addRect(QRectF(11, 0, 2, 8));
            gaps = gaps.united(turn.map(gap));
        }
        path = ring.subtracted(gaps);
        break;
    }
    case DatabaseType::supabase: {
        // A bolt.
        path.moveTo(14, 1);
        path.lineTo(4, 14);
        path.lineTo(11, 14);
        path.lineTo(10, 23);
        path.lineTo(20, 10);
        path.lineTo(13, 10);
        path.closeSubpath();
        break;
    }
    }
    return path;
}

} // namespace

void EngineLogo::draw(QPainter &painter, const QRectF &rect, DatabaseType type, const QColor &tint)
{
    const double side = std::min(rect.width(), rect.height());
    // The mark is never stretched: it takes the largest centred square. A 40 x 24 rectangle gives
    // a 24-point box that starts 8 points in.
    const QRectF box(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Translate comes before scale so that the offset stays in the caller's units. The save and
    // restore around them keep the caller's transform unchanged.
    painter.translate(box.topLeft());
    painter.scale(side / 24.0, side / 24.0);
    painter.fillPath(markPath(type), tint);
    painter.restore();
}

QColor EngineLogo::tint(DatabaseType type, bool dark)
{
    const QColor accent(QRgb(accentColor(type)));
    // Several accents are dark: on a dark surface the mark keeps its hue, lightened until it
    // reads, and stands on nothing of its own.
    constexpr double lightestOnDark = 0.62;
    // On dark, a lightness of 0.30 is raised to 0.62, while one of 0.70 is kept as it is.
    if (!dark || accent.lightnessF() >= lightestOnDark)
        return accent;
    return QColor::fromHslF(accent.hslHueF(), accent.hslSaturationF(), lightestOnDark);
}

void EngineLogo::draw(QPainter &painter, const QRectF &rect, DatabaseType type)
{
    // Dark mode is read on every draw, so a repaint is enough to change the tint.
    draw(painter, rect, type, tint(type, Palette::shared().isDarkMode()));
}

EngineLogoView::EngineLogoView(DatabaseType type, int side, QWidget *parent) : QWidget(parent), type_(type)
{
    setFixedSize(side, side);
    // Clicks pass through the logo to the widget beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void EngineLogoView::setDatabaseType(DatabaseType type)
{
    type_ = type;
    update();
}

void EngineLogoView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    EngineLogo::draw(painter, QRectF(rect()), type_);
}

} // namespace vorn
