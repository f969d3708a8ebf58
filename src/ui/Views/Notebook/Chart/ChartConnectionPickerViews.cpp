/*
 * Draws the start screen's line chart picture and runs the control with which a data source is
 * chosen. A press on the control toggles a popover; a choice there closes the popover and is
 * passed to one of two callbacks, one for connections and one for query sources. The control does
 * not show the choice by itself: its text, icon and spinner change through setConnecting(). The
 * guarded popover pointer is the one record of whether the popover is open.
 */
#include "Views/Notebook/Chart/ChartConnectionPickerViews.h"

#include "Models/DatabaseType.h"
#include "Shared/HoverBackground.h"
#include "Shared/Palette.h"
#include "Shared/PopupPanel.h"
#include "Shared/Symbol.h"
#include "Shared/TextStyles.h"
#include "Views/CreateConnection/EngineLogo.h"
#include "Views/Notebook/Chart/SourceDropdownButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>

namespace vorn {

// ---- NotebookArtworkView

NotebookArtworkView::NotebookArtworkView(QWidget *parent) : QWidget(parent)
{
    Palette::repaintOnAppearanceChange(this);
}

// For a 200 by 200 widget the radius is 98 and the axes meet at (20, 180), ending at (180, 180)
// and (20, 20). The line then starts at (24, 152.6) and ends at (180, 32.48). The shorter side has
// to exceed 40 for the axes to have any length, since the radius must be larger than 18.
NotebookArtworkView::Geometry NotebookArtworkView::geometry(const QSizeF &size)
{
    const double w = size.width(), h = size.height();
    // The 2 taken off the radius leaves room for the circle's 1.5-wide pen inside the widget.
    const double r = std::min(w, h) / 2 - 2;
    const QPointF centre(w / 2, h / 2);
    // Laid out upwards from the bottom, then mirrored into the widget's downward frame.
    const double x0 = centre.x() - r + 18, y0 = centre.y() - r + 18, x1 = centre.x() + r - 18, y1 = centre.y() + r - 18;
    const auto flip = [h](double x, double y) { return QPointF(x, h - y); };
    const double left = x0 + 4, bottom = y0 + 4, pw = x1 - x0 - 4, ph = y1 - y0 - 4;
    // Filled by position, so the values must follow the order of the struct's fields.
    Geometry g{centre, r, flip(x0, y0), flip(x1, y0), flip(x0, y1), {}};
    // Each pair is a share of the plot's width and of its height, the height counted upwards from
    // the bottom.
    const double fractions[][2] = {{0, 0.15}, {0.18, 0.35}, {0.35, 0.28}, {0.52, 0.55}, {0.70, 0.48}, {0.85, 0.78}, {1.0, 0.92}};
    for (const auto &f : fractions)
        g.points << flip(left + f[0] * pw, bottom + f[1] * ph);
    return g;
}

void NotebookArtworkView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Palette::shared().isDarkMode();
    const Geometry g = geometry(size());
    painter.setPen(QPen(dark ? Palette::white(0.08) : Palette::black(0.06), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(g.centre, g.radius, g.radius);
    painter.setPen(QPen(dark ? Palette::white(0.2) : Palette::black(0.15), 1.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(g.origin, g.yEnd);
    painter.drawLine(g.origin, g.xEnd);
    QColor accent = Palette::shared().color(NamedColor::controlAccent);
    // Any transparency in the accent colour is dropped first, so the opacities below start from an
    // opaque colour.
    accent.setAlphaF(1);
    // first() needs a non-empty list, which geometry() guarantees by adding its fixed points.
    QPainterPath line(g.points.first());
    for (qsizetype i = 1; i < g.points.size(); ++i)
        line.lineTo(g.points[i]);
    painter.strokePath(line, QPen(Palette::withOpacity(accent, dark ? 0.6 : 0.5), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (const QPointF &point : g.points) {
        QPainterPath dot;
        dot.addEllipse(point, 2, 2);
        painter.fillPath(dot, Palette::withOpacity(accent, dark ? 0.4 : 0.35));
    }
}

// ---- ConnectionPickerDropdown

ConnectionPickerDropdown::ConnectionPickerDropdown(std::vector<std::shared_ptr<Connection>> connections,
                                                   std::function<std::vector<QueryDataSource>()> queryDataSourcesProvider,
                                                   std::function<void(std::shared_ptr<Connection>)> onSelect,
                                                   std::function<void(QueryDataSource)> onSelectQuerySource, QWidget *parent)
    : QWidget(parent), connections_(std::move(connections)), queryDataSourcesProvider_(std::move(queryDataSourcesProvider)),
      onSelect_(std::move(onSelect)), onSelectQuerySource_(std::move(onSelectQuerySource)), spinnerTimer_(new QTimer(this))
{
    setAttribute(Qt::WA_Hover);
    setFixedHeight(32);
    spinnerTimer_->setInterval(80);
    // A step of 30 degrees equals the distance between two spokes, so each tick moves the pattern
    // on by exactly one spoke. Twelve ticks of 80 ms make a full turn in about a second.
    connect(spinnerTimer_, &QTimer::timeout, this, [this] {
        spinnerAngle_ = (spinnerAngle_ + 30) % 360;
        update();
    });
    Palette::repaintOnAppearanceChange(this);
}

// Once a name has been given, the label leaves its placeholder colour for good. Calling this with
// false and nothing else stops the spinner and keeps the name and icon on show, so a caller that
// wants another text after a failed attempt must pass it.
void ConnectionPickerDropdown::setConnecting(bool isConnecting, const std::optional<QString> &name, const std::optional<QString> &iconName)
{
    connecting_ = isConnecting;
    isConnecting ? spinnerTimer_->start() : spinnerTimer_->stop();
    if (name) {
        text_ = *name;
        placeholderColour_ = false;
    }
    if (iconName)
        iconName_ = iconName;
    update();
}

QColor ConnectionPickerDropdown::borderColor() const
{
    return Palette::shared().isDarkMode() ? Palette::white(0.1) : Palette::black(0.08);
}

void ConnectionPickerDropdown::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 6, 6);
    if (isHovering_)
        painter.fillPath(shape, hoverBackgroundColor());
    painter.strokePath(shape, QPen(borderColor(), 1));
    const double mid = height() / 2.0;
    // The icon is held by name, so the engine is found by comparing that name with the icon of
    // each database type. A name that matches none draws nothing, yet the label stays indented
    // because labelLeading() asks only whether a name is set.
    if (iconName_) {
        for (DatabaseType type : allDatabaseTypes)
            if (icon(type) == *iconName_)
                EngineLogo::draw(painter, QRectF(10, mid - 7, 14, 14), type);
    }
    // The label ends 8 before the chevron or spinner. At a width of 200 that is 170, so the text
    // gets 160 without an icon and 142 with one.
    const double right = width() - 10 - 12 - 8;
    painter.setFont(TextStyles::systemFont(12, QFont::Medium));
    painter.setPen(Palette::shared().color(placeholderColour_ ? NamedColor::tertiaryLabel : NamedColor::secondaryLabel));
    const QRectF label(labelLeading(), 0, std::max(0.0, right - labelLeading()), height());
    painter.drawText(label, Qt::AlignVCenter | Qt::AlignLeft, painter.fontMetrics().elidedText(text_, Qt::ElideRight, int(label.width())));
    const QColor tertiary = Palette::shared().color(NamedColor::tertiaryLabel);
    if (!connecting_) {
        drawSymbol(painter, QRectF(width() - 10 - 12, mid - 6, 12, 12), u"chevron.down", tertiary);
    } else {
        // A small spinner of twelve spokes, the leading one darkest.
        const QPointF centre(width() - 10 - 6, mid);
        // Spoke 0 has full opacity and each later one lies 30 degrees further back and is fainter,
        // down to about 0.21 for spoke 11. With y pointing down a growing angle turns clockwise,
        // so the faint spokes trail the leading one. The outer radius of 6 fills the same 12-wide
        // square as the chevron.
        for (int i = 0; i < 12; ++i) {
            const double angle = (spinnerAngle_ - i * 30) * M_PI / 180;
            painter.setPen(QPen(Palette::withOpacity(tertiary, 1.0 - i / 14.0), 1.5, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(centre + QPointF(std::cos(angle), std::sin(angle)) * 3, centre + QPointF(std::cos(angle), std::sin(angle)) * 6);
        }
    }
}

void ConnectionPickerDropdown::enterEvent(QEnterEvent *)
{
    isHovering_ = true;
    update();
}

void ConnectionPickerDropdown::leaveEvent(QEvent *)
{
    isHovering_ = false;
    update();
}

void ConnectionPickerDropdown::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (popover_)
        closePopover();
    else
        openPopover();
}

// Does no harm when nothing is open. The pointer is cleared at once and does not wait for the
// panel's destruction, so the next press opens a new popover.
void ConnectionPickerDropdown::closePopover()
{
    if (popover_)
        popover_->close();
    popover_ = nullptr;
}

void ConnectionPickerDropdown::openPopover()
{
    // The query sources are fetched afresh for each opening, whereas the connections are the list
    // given at construction.
    std::vector<QueryDataSource> sources = queryDataSourcesNow(queryDataSourcesProvider_);
    // The handlers hold a guarded pointer instead of this, so a choice that arrives after the
    // dropdown is destroyed is ignored.
    const QPointer<ConnectionPickerDropdown> self(this);
    auto *content = new SourceConnectionsPopoverController(
        connections_, std::move(sources),
        [self](std::shared_ptr<Connection> connection) {
            if (!self)
                return;
            // Closed before the callback runs, so a callback that looks at this widget finds no
            // popover open.
            self->closePopover();
            if (self->onSelect_)
                self->onSelect_(std::move(connection));
        },
        [self](QueryDataSource source) {
            if (!self)
                return;
            self->closePopover();
            if (self->onSelectQuerySource_)
                self->onSelectQuerySource_(std::move(source));
        });
    QWidget *panel = makePopupPanel(this, content, QStringLiteral("connectionPickerPopover"));
    // popover_ is a guarded pointer: it lets go of the panel by itself, with no handler that
    // could run while this widget is being destroyed.
    // Above the dropdown where the screen has room, else below it.
    placePopup(panel, this, {.edge = PopupEdge::above});
    // Shown after it has been placed, so the panel does not appear in one spot and jump to
    // another.
    panel->show();
    popover_ = panel;
}

} // namespace vorn
