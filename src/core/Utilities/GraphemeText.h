#pragma once

#include "Database/UnicodeText.h"

#include <QString>

namespace vorn {

// The first `count` user-perceived characters (all of the text when it is shorter); lengths are
// graphemeCount's.
QString graphemePrefix(const QString &text, qsizetype count);

} // namespace vorn
