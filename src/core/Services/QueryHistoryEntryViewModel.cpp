#include "Services/QueryHistoryEntryViewModel.h"

#include <QTextBoundaryFinder>

namespace vorn {

namespace {

bool isWhitespaceOrLineBreak(QChar c)
{
    return c.isSpace();
}

// The position after the first `count` characters (grapheme clusters), or -1 when the text is
// not longer than that.
qsizetype positionAfterCharacters(const QString &text, qsizetype count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype characters = 0;
    while (finder.toNextBoundary() >= 0) {
        ++characters;
        if (characters == count)
            return finder.position() < text.size() ? finder.position() : -1;
    }
    return -1;
}

} // namespace

QString QueryHistoryEntryViewModel::queryPreview() const
{
    qsizetype begin = 0;
    qsizetype end = query.size();
    while (begin < end && isWhitespaceOrLineBreak(query[begin]))
        ++begin;
    while (end > begin && isWhitespaceOrLineBreak(query[end - 1]))
        --end;
    QString preview = query.mid(begin, end - begin);
    preview.replace(u'\n', u' ');
    preview.replace(QStringLiteral("  "), QStringLiteral(" "));
    const qsizetype cut = positionAfterCharacters(preview, 100);
    if (cut < 0)
        return preview;
    return preview.left(cut) + QStringLiteral("...");
}

QString QueryHistoryEntryViewModel::formattedDate(const QDateTime &now) const
{
    const qint64 seconds = executedAt.secsTo(now);
    const qint64 magnitude = seconds < 0 ? -seconds : seconds;
    struct Unit {
        qint64 seconds;
        const char *one;
        const char *many;
    };
    static constexpr Unit units[] = {
        {365 * 86400, "yr.", "yr."}, {30 * 86400, "mo.", "mo."}, {7 * 86400, "wk.", "wk."},
        {86400, "day", "days"},      {3600, "hr.", "hr."},       {60, "min.", "min."},
    };
    qint64 count = magnitude;
    const char *name = "sec.";
    for (const Unit &unit : units) {
        if (magnitude >= unit.seconds) {
            count = magnitude / unit.seconds;
            name = count == 1 ? unit.one : unit.many;
            break;
        }
    }
    const QString amount = QString::number(count) + u' ' + QLatin1String(name);
    return seconds < 0 ? QStringLiteral("in ") + amount : amount + QStringLiteral(" ago");
}

} // namespace vorn
