#pragma once

#include <QString>

namespace vorn {

// Case- and diacritic-insensitive form for containment: decomposed, marks dropped, case folded.
// Every search over user text that the Parts call "localized containment" folds both sides here.
QString foldForSearch(const QString &text);

} // namespace vorn
