#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstddef>

namespace vorn::UnicodeText {

// Texts that are canonically equivalent (the same characters, composed or decomposed) count as
// equal wherever a value compares texts; hashing agrees with that.
bool canonicallyEqual(const QString &a, const QString &b);
size_t canonicalHash(const QString &text, size_t seed = 0);

// Orders by Unicode code point, not by UTF-16 unit (they differ past U+FFFF).
bool codePointLess(QStringView a, QStringView b) noexcept;

// Whether `query` occurs anywhere in `text`, ignoring case and diacritics (the platform's
// localized standard containment): "cafe" is in "Café", "ORD" in "Customer_Orders". An empty
// query is in nothing.
bool localizedStandardContains(const QString &text, const QString &query);
// The form both sides of that test are compared in: decomposed, marks dropped, case folded.
QString foldedForSearch(const QString &text);
// Search matches whose name is the query itself (compared the same way) move to the front, the
// rest keep their order: "Track" finds the table Track before PlaylistTrack.
template <typename T, typename Name>
void moveExactMatchesFirst(QList<T> &matches, const QString &query, Name name)
{
    const QString folded = foldedForSearch(query);
    std::stable_partition(matches.begin(), matches.end(), [&](const T &match) { return foldedForSearch(name(match)) == folded; });
}

// User-perceived characters (grapheme clusters).
qsizetype graphemeCount(const QString &text);
// The UTF-16 offsets between grapheme clusters, 0 and the text's size included: cluster i is
// text.mid(b[i], b[i + 1] - b[i]). An empty text gives {0}.
QList<qsizetype> graphemeBoundaries(const QString &text);

// The Unicode general categories of letters, marks and numbers, by code point.
bool isLetterMarkOrNumber(char32_t codePoint) noexcept;

} // namespace vorn::UnicodeText
