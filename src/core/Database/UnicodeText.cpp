/*
 * Compares, orders, searches and segments text by Unicode rules rather than by raw UTF-16 units.
 * Equality and hashing share one canonical form (NFC) and one shortcut past it, so they must
 * change together. Search compares a separate, looser form that drops marks and case. The
 * functions keep no state between calls.
 */
#include "Database/UnicodeText.h"

#include <QHashFunctions>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace vorn::UnicodeText {

namespace {

// Below U+0300 there are no combining marks, so such text is already in its canonical form.
bool isCanonicalAsIs(QStringView text) noexcept
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x300; });
}

// Maps UTF-16 units so that surrogates (U+D800..DFFF) sort after U+E000..FFFF, which turns
// unit order into code-point order.
char16_t codePointOrderKey(char16_t unit) noexcept
{
    // U+E000..FFFF moves down to D800..F7FF and surrogates move up to F800..FFFF, so U+FFFF (now
    // F7FF) sorts before U+10000, whose first unit D800 becomes F800.
    if (unit >= 0xE000)
        return static_cast<char16_t>(unit - 0x800);
    if (unit >= 0xD800)
        return static_cast<char16_t>(unit + 0x2000);
    return unit;
}

} // namespace

bool canonicallyEqual(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    // Both are their own canonical form, so differing units settle it; U+00E9 against e and U+0301
    // goes on to normalisation.
    if (isCanonicalAsIs(a) && isCanonicalAsIs(b))
        return false;
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

size_t canonicalHash(const QString &text, size_t seed)
{
    // This must equal the hash of the normalised text, which here is the text itself; otherwise
    // equal texts could hash apart.
    if (isCanonicalAsIs(text))
        return qHash(text, seed);
    return qHash(text.normalized(QString::NormalizationForm_C), seed);
}

bool isLetterMarkOrNumber(char32_t codePoint) noexcept
{
    switch (QChar::category(codePoint)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

bool codePointLess(QStringView a, QStringView b) noexcept
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](QChar x, QChar y) {
                                            return codePointOrderKey(x.unicode())
                                                   < codePointOrderKey(y.unicode());
                                        });
}

QString foldedForSearch(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        // Spacing marks stay. Surrogate halves are in neither category, so characters past U+FFFF
        // keep both units.
        if (c.category() != QChar::Mark_NonSpacing && c.category() != QChar::Mark_Enclosing)
            folded += c;
    }
    return folded.toCaseFolded();
}

bool localizedStandardContains(const QString &text, const QString &query)
{
    // QString::contains finds an empty string in any text, so this case needs its own answer.
    if (query.isEmpty())
        return false;
    return foldedForSearch(text).contains(foldedForSearch(query));
}

qsizetype graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // The finder starts at 0 and gives -1 past the last boundary, so an empty text counts 0.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QList<qsizetype> graphemeBoundaries(const QString &text)
{
    QList<qsizetype> boundaries{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // For e, U+0301, x the result is {0, 2, 3}: the accent stays with its letter.
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        boundaries.push_back(at);
    return boundaries;
}

} // namespace vorn::UnicodeText
