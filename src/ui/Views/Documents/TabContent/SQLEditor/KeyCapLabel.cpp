/*
 * Draws a short text as a key cap whose size follows the text. sizeHint measures with the widget's
 * own font, the one paintEvent draws with, so the two must stay on the same font for the text to
 * fit.
 */
#include "Views/Documents/TabContent/SQLEditor/KeyCapLabel.h"

#include "Shared/Palette.h"
#include "Shared/TextStyles.h"
#include "Shared/Keymap.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace vorn {

KeyCapLabel::KeyCapLabel(QString text, QMarginsF padding, QWidget *parent)
    : QWidget(parent), text_(std::move(text)), padding_(padding)
{
    setFont(TextStyles::font(TextStyle::callout));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Palette::repaintOnAppearanceChange(this);
}

QString KeyCapLabel::text(KeyCommand command)
{
    // As the keymap card names it ("Ctrl+Return"), never another desktop's signs.
    return Keymap::displayText(Keymap::sequence(command)[0]);
}

QSize KeyCapLabel::sizeHint() const
{
    const QSizeF text = QFontMetricsF(font()).size(Qt::TextSingleLine, text_);
    // A text of 40 by 16 with padding 4 at the sides and 2 above and below gives 48 by 20; one
    // more pixel on each side makes it 50 by 20.
    return QSizeF(text.width() + padding_.left() + padding_.right(), text.height() + padding_.top() + padding_.bottom())
        .toSize()
        .grownBy({1, 0, 1, 0});
}

void KeyCapLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Palette::shared().isDarkMode();
    QPainterPath shape;
    // The half-pixel inset centres the 1-wide outline on whole pixels, which keeps it sharp and
    // inside the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    painter.fillPath(shape, Palette::color(NamedColor::controlBackground, dark));
    painter.setPen(QPen(Palette::color(NamedColor::separator, dark), 1));
    painter.drawPath(shape);
    painter.setPen(Palette::color(NamedColor::label, dark));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text_);
}

} // namespace vorn
