#pragma once

#include "Shared/Palette.h"

#include <QWidget>

#include <functional>

namespace vorn {

// Sets `label`'s text colour to a named colour now and again on every appearance change.
void followLabelColor(QWidget *label, NamedColor color);

} // namespace vorn
