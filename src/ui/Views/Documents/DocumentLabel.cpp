#include "Views/Documents/DocumentLabel.h"

#include <QLabel>

namespace vorn {

QLabel *makeLabel(const QString &text, const QFont &font, NamedColor colour, double opacity)
{
    auto *label = new QLabel(text);
    label->setFont(font);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Palette::withOpacity(Palette::shared().color(colour), opacity));
    label->setPalette(p);
    return label;
}

} // namespace vorn
