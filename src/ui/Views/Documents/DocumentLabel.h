#pragma once

#include "Shared/Palette.h"

#include <QFont>
#include <QString>

class QLabel;

namespace vorn {

// A plain text of the document area in a kit font and a palette colour of the current
// appearance (at an opacity).
QLabel *makeLabel(const QString &text, const QFont &font, NamedColor colour, double opacity = 1.0);

} // namespace vorn
