#include "Shared/FilterTextFieldStyle.h"

#include "Shared/Palette.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

namespace vorn {

FilterTextFieldStyle *FilterTextFieldStyle::apply(QLineEdit *field)
{
    if (!field)
        return nullptr;
    for (QObject *child : field->children()) {
        if (auto *style = qobject_cast<FilterTextFieldStyle *>(child))
            return style;
    }
    return new FilterTextFieldStyle(field);
}

FilterTextFieldStyle::FilterTextFieldStyle(QLineEdit *field) : QObject(field), field_(field)
{
    // The plain style: no frame and no fill of its own; the padding holds the text.
    field->setFrame(false);
    field->setTextMargins(8 - 2, 6, 8 - 2, 6); // QLineEdit keeps 2 points of its own each side
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(palette);
    field->setAttribute(Qt::WA_Hover);
    field->installEventFilter(this);
    Palette::repaintOnAppearanceChange(field);
}

bool FilterTextFieldStyle::isFocused() const
{
    return field_ && field_->hasFocus();
}

bool FilterTextFieldStyle::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == field_) {
        if (event->type() == QEvent::Paint)
            paintBackground(); // the field draws its text over it
        else if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            field_->update();
    }
    return QObject::eventFilter(watched, event);
}

void FilterTextFieldStyle::paintBackground()
{
    QPainter painter(field_);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF body(field_->rect());
    QPainterPath shape;
    shape.addRoundedRect(body, 6, 6);
    painter.setClipPath(shape);
    const QColor control = Palette::shared().color(NamedColor::control);
    painter.fillPath(shape, Palette::withOpacity(control, isFocused() ? 0.2 : 0.0));
    // A stroke along the clipped shape: its inner half shows.
    painter.setPen(QPen(Palette::shared().color(NamedColor::separator), 1));
    painter.drawPath(shape);
}

} // namespace vorn
