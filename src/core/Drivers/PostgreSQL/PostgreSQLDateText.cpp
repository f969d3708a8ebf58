#include "Drivers/PostgreSQL/PostgreSQLDateText.h"

#include <QLocale>
#include <QRegularExpression>

namespace vorn {

namespace {

// The notations in Qt's format syntax, in the order they are tried. Offsets ("Z" and
// "+hhmm") are taken off before the pattern is matched.
struct Notation {
    const char *format;
    bool takesOffset;
};

constexpr Notation notations[] = {
    {"yyyy-MM-dd", false},
    {"MM/dd/yyyy", false},
    {"MM-dd-yyyy", false},
    {"dd/MM/yyyy", false},
    {"dd-MM-yyyy", false},
    {"dd.MM.yyyy", false},
    {"MMM dd, yyyy", false},
    {"MMMM dd, yyyy", false},
    {"dd MMM yyyy", false},
    {"dd MMMM yyyy", false},
    {"dddd, MMM dd, yyyy", false},
    {"yyyy/MM/dd", false},
    {"dd-MMM-yyyy", false},
    {"MM/dd/yyyy HH:mm:ss", false},
    {"yyyy-MM-dd HH:mm:ss.zzz", false},
    {"yyyy-MM-dd'T'HH:mm:ss'Z'", false},
    {"yyyy-MM-dd'T'HH:mm:ss.zzz'Z'", false},
    {"yyyy-MM-dd HH:mm:ss", false},
    {"yyyy-MM-dd'T'HH:mm:ss", true},
    {"yyyy-MM-dd'T'HH:mm:ss.zzz", true},
    {"HH:mm:ss", false},
    {"h:mm AP", false},
    {"MMM yyyy", false},
};

// Date and time are read apart: as one local date-time, a day whose midnight a zone skips
// would not parse at all.
std::optional<PostgreSQLDateText> readNotation(const QLocale &c, const QString &text, const QString &format)
{
    const bool hasDate = format.contains(QLatin1Char('y'));
    static const QRegularExpression timePart(QStringLiteral("( |'T')[Hh]"));
    const qsizetype timeAt = format.indexOf(timePart);
    if (!hasDate) {
        const QTime time = c.toTime(text, format);
        if (!time.isValid())
            return std::nullopt;
        // As the formatter it follows, a time alone stands for the first day of 2000.
        return PostgreSQLDateText{QDate(2000, 1, 1), time};
    }
    if (timeAt < 0) {
        const QDate date = c.toDate(text, format);
        if (!date.isValid())
            return std::nullopt;
        return PostgreSQLDateText{date, QTime(0, 0)};
    }
    const bool spaced = format[timeAt] == QLatin1Char(' ');
    const qsizetype split = text.indexOf(spaced ? QLatin1Char(' ') : QLatin1Char('T'));
    if (split < 0)
        return std::nullopt;
    const QDate date = c.toDate(text.left(split), format.left(timeAt));
    const QTime time = c.toTime(text.mid(split + 1), format.mid(timeAt + (spaced ? 1 : 3)));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return PostgreSQLDateText{date, time};
}

} // namespace

std::optional<PostgreSQLDateText> PostgreSQLDateText::parse(const QString &text)
{
    static const QRegularExpression offset(QStringLiteral("[+-]\\d{4}$"));
    const QLocale c = QLocale::c();
    for (const Notation &notation : notations) {
        QString candidate = text;
        if (notation.takesOffset) {
            const auto match = offset.match(candidate);
            if (!match.hasMatch())
                continue;
            candidate.chop(5);
        }
        const QString format = QString::fromLatin1(notation.format);
        if (const auto read = readNotation(c, candidate, format))
            return read;
    }
    return std::nullopt;
}

QString PostgreSQLDateText::dateLiteral() const
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace vorn
