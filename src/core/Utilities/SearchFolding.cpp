/*
 * Turns text into a search key: marks are split off, dropped, and the rest case folded.
 */
#include "Utilities/SearchFolding.h"

namespace vorn {

QString foldForSearch(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        // "É" decomposes to E plus an acute mark; only E passes, then becomes "e".
        if (c.category() != QChar::Mark_NonSpacing && c.category() != QChar::Mark_Enclosing)
            folded += c;
    }
    return folded.toCaseFolded();
}

} // namespace vorn
