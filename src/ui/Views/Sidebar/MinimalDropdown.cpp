/*
 * Paints a menu button by hand and derives its size from the same numbers. sizeHint,
 * minimumSizeHint, displayedText and paintEvent share side paddings of 6, and a chevron slot of 12
 * made of a gap of 3 and a symbol of 9, so a change to one has to be carried into the others.
 * Choosing a menu entry only calls the callback; the value on the button changes when
 * setSelectedValue is called.
 */
#include "Views/Sidebar/MinimalDropdown.h"

#include "Shared/Palette.h"
#include "Shared/Symbol.h"
#include "Shared/TextStyles.h"

#include <QActionGroup>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vorn {

MinimalDropdown::MinimalDropdown(QString selectedValue, std::optional<QString> chevron, QWidget *parent)
    : QToolButton(parent), selectedValue_(std::move(selectedValue)), chevron_(std::move(chevron)), menu_(new QMenu(this))
{
    setMenu(menu_);
    setPopupMode(QToolButton::InstantPopup);
    setFocusPolicy(Qt::NoFocus);
    setFont(TextStyles::systemFont(12));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The tooltip carries the whole value, which the button itself may show elided.
    setToolTip(selectedValue_);
    Palette::repaintOnAppearanceChange(this);
}

void MinimalDropdown::addChoices(const QStringList &titles, const QString &checked,
                                 std::function<void(const QString &)> onChoose)
{
    // Each call makes its own group, so two calls give two sets with a mark each. The group is
    // owned by the menu and goes with it.
    auto *group = new QActionGroup(menu_);
    for (const QString &title : titles) {
        QAction *item = menu_->addAction(title);
        item->setCheckable(true);
        item->setChecked(title == checked);
        item->setData(title);
        group->addAction(item);
        // triggered comes from activating an entry and not from setChecked, so marking the initial
        // one above calls nothing. Picking the entry already marked does call onChoose again.
        connect(item, &QAction::triggered, this, [onChoose, title] {
            if (onChoose)
                onChoose(title);
        });
    }
}

void MinimalDropdown::setSelectedValue(const QString &value)
{
    if (selectedValue_ == value)
        return;
    selectedValue_ = value;
    setToolTip(value);
    // A new value can change the width, which the layout must learn, but one of equal width still
    // needs the repaint.
    updateGeometry();
    update();
}

void MinimalDropdown::setChevron(std::optional<QString> chevron)
{
    chevron_ = std::move(chevron);
    updateGeometry();
    update();
}

QSize MinimalDropdown::sizeHint() const
{
    // Measured as drawn, in fractions: a rounded-down width would elide the name it was made for.
    const int text = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(selectedValue_)));
    // A text 50.2 wide counts as 51, which with a chevron gives 6 + 51 + 12 + 6 = 75;
    // displayedText then finds 75 - 24 = 51 and keeps the value whole.
    return {6 + text + (chevron_ ? 3 + 9 : 0) + 6, 4 + fontMetrics().height() + 4};
}

QSize MinimalDropdown::minimumSizeHint() const
{
    // Leaves 24 points for the text, so 48 in all with a chevron and 36 without.
    return {6 + 24 + (chevron_ ? 12 : 0) + 6, sizeHint().height()};
}

void MinimalDropdown::enterEvent(QEnterEvent *event)
{
    QToolButton::enterEvent(event);
    isHovered_ = true;
    Q_EMIT hoveredChanged(true);
    update();
}

void MinimalDropdown::leaveEvent(QEvent *event)
{
    QToolButton::leaveEvent(event);
    isHovered_ = false;
    Q_EMIT hoveredChanged(false);
    update();
}

QString MinimalDropdown::displayedText() const
{
    const QFontMetricsF metrics(font());
    const double room = width() - 12 - (chevron_ ? 12 : 0);
    if (metrics.horizontalAdvance(selectedValue_) <= room)
        return selectedValue_;
    return metrics.elidedText(selectedValue_, Qt::ElideRight, room);
}

void MinimalDropdown::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isHovered_) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(shape, Palette::withOpacity(Palette::shared().color(NamedColor::separator), 0.5));
    }
    const QColor ink = Palette::shared().color(NamedColor::label);
    const QRect content = rect().adjusted(6, 4, -6, -4);
    const int chevronWidth = chevron_ ? 12 : 0;
    painter.setFont(font());
    painter.setPen(ink);
    const QFontMetricsF metrics(font());
    const QString text = displayedText();
    painter.drawText(content.adjusted(0, 0, -chevronWidth, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    if (chevron_) {
        if (auto symbol = Symbol::named(*chevron_)) {
            // The chevron follows the text as drawn instead of the right edge: a text 40.3 wide
            // puts it at 6 + 41 + 3 = 50.
            const int x = content.left() + int(std::ceil(metrics.horizontalAdvance(text))) + 3;
            symbol->draw(painter, QRectF(x, content.center().y() - 4 + 1, 9, 9), ink);
        }
    }
}

} // namespace vorn
