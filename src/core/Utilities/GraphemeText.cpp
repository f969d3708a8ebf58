/*
 * Cuts text only at grapheme boundaries, so a letter and its combining marks stay together.
 */
#include "Utilities/GraphemeText.h"

namespace vorn {

QString graphemePrefix(const QString &text, qsizetype count)
{
    if (count <= 0)
        return {};
    const QList<qsizetype> boundaries = UnicodeText::graphemeBoundaries(text);
    if (count >= boundaries.size() - 1)
        return text;
    return text.left(boundaries[count]);
}

} // namespace vorn
