#pragma once

#include <QString>

namespace vorn {

// Lengths and cuts in user-perceived characters (grapheme clusters), never UTF-16 units.
qsizetype graphemeCount(const QString &text);
// The first `count` user-perceived characters (all of the text when it is shorter).
QString graphemePrefix(const QString &text, qsizetype count);

} // namespace vorn
