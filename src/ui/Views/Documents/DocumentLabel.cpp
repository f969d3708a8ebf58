/*
 * Builds a text label whose font and palette colour are set once, leaving the caller to place it.
 */
#include "Views/Documents/DocumentLabel.h"

#include <QLabel>

namespace vorn {

QLabel *makeLabel(const QString &text, const QFont &font, NamedColor colour, double opacity)
{
    auto *label = new QLabel(text);
    label->setFont(font);
    Palette::setWidgetColor(label, {QPalette::WindowText}, colour, opacity);
    return label;
}

} // namespace vorn
