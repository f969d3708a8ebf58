/*
 * Draws one list row by hand and runs a callback when it is clicked. Hover and keyboard activity
 * are separate flags that lead to the same fill, and each setter repaints only on a change.
 * Painting works from the right edge inwards: the badge is measured first, and the name and schema
 * share what remains.
 */
#include "Views/Documents/EmptyState/ClickableRowView.h"

#include "Shared/Palette.h"
#include "Shared/Symbol.h"
#include "Shared/TextStyles.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace vorn {

ClickableRowView::ClickableRowView(QString name, QString type, std::optional<QString> schema, bool isActive,
                                   std::function<void()> action, QWidget *parent)
    : QWidget(parent), name_(std::move(name)), type_(std::move(type)), schema_(std::move(schema)),
      action_(std::move(action)), isActive_(isActive)
{
    setFixedHeight(rowHeight);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(name_);
}

void ClickableRowView::setHovering(bool hovering)
{
    if (isHovering_ == hovering)
        return;
    isHovering_ = hovering;
    update();
}

void ClickableRowView::setActive(bool active)
{
    if (isActive_ == active)
        return;
    isActive_ = active;
    update();
}

// Only white space starts a new word, so "materialized_view" becomes "Materialized_view".
QString ClickableRowView::capitalized(const QString &type)
{
    QString text = type.toLower();
    bool start = true;
    for (QChar &c : text) {
        if (c.isSpace()) {
            start = true;
        } else if (start) {
            c = c.toUpper();
            start = false;
        }
    }
    return text;
}

QString ClickableRowView::badgeText() const
{
    return capitalized(type_);
}

// A text 40.2 px wide gives 41 + 16 = 57, and one 12 px wide gives 28, which is raised to 35.
int ClickableRowView::badgeWidth() const
{
    const QFontMetricsF metrics(TextStyles::systemFont(11));
    return std::max(35, int(std::ceil(metrics.horizontalAdvance(badgeText()))) + 16);
}

QString ClickableRowView::iconName() const
{
    return type_ == u"view" ? QStringLiteral("eye.fill") : QStringLiteral("tablecells");
}

void ClickableRowView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Palette &palette = Palette::shared();
    if (isHovering_ || isActive_) {
        const QColor separator = palette.color(NamedColor::separator);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::withOpacity(separator, 0.5));
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
    }
    const double centre = height() / 2.0;
    const QColor secondary = palette.color(NamedColor::secondaryLabel);
    // The 16 px icon is centred in a 20 px slot that starts at 10, hence the extra 2.
    drawSymbol(painter, QRectF(10 + 2, centre - 8, 16, 16), iconName(), secondary);

    const int badge = badgeWidth();
    const QRectF badgeRect(width() - 12 - badge, centre - 11, badge, 22);
    painter.setPen(QPen(palette.color(NamedColor::separator), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(badgeRect.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    painter.setFont(TextStyles::systemFont(11));
    painter.setPen(secondary);
    painter.drawText(badgeRect, Qt::AlignCenter, badgeText());

    const double nameX = 10 + 20 + 8;
    const double room = badgeRect.left() - 8 - nameX;
    const QFont nameFont = TextStyles::systemFont(13);
    const QFontMetricsF nameMetrics(nameFont);
    const QFont schemaFont = TextStyles::systemFont(11);
    const QFontMetricsF schemaMetrics(schemaFont);
    const bool hasSchema = schema_ && !schema_->isEmpty();
    // The schema gets at most a third of the room. With 285 px of room a long schema is held to
    // 95, and the name is elided to 285 - 95 - 6 = 184.
    const double schemaWidth = hasSchema ? std::min(schemaMetrics.horizontalAdvance(*schema_), room / 3) : 0;
    const QString name = nameMetrics.elidedText(name_, Qt::ElideMiddle, room - (hasSchema ? schemaWidth + 6 : 0));
    painter.setFont(nameFont);
    painter.setPen(palette.color(NamedColor::label));
    // Measured after eliding, so the schema follows right behind the name as drawn.
    const double nameWidth = nameMetrics.horizontalAdvance(name);
    painter.drawText(QRectF(nameX, 0, nameWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, name);
    if (hasSchema) {
        painter.setFont(schemaFont);
        painter.setPen(palette.color(NamedColor::tertiaryLabel));
        painter.drawText(QRectF(nameX + nameWidth + 6, 0, schemaWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         schemaMetrics.elidedText(*schema_, Qt::ElideRight, schemaWidth + 1));
    }
}

void ClickableRowView::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    setHovering(true);
}

void ClickableRowView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHovering(false);
}

void ClickableRowView::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press makes this row the receiver of the matching release; an ignored press
    // would pass to the parent.
    event->accept();
}

void ClickableRowView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && action_) {
        // The action can delete this row, since opening a match rebuilds the list. The local copy
        // keeps the callable and its captures alive until it returns, and no member may be touched
        // after the call.
        const auto action = action_;
        action();
    }
}

} // namespace vorn
