/*
 * Turns one filter into an SQL condition, a short text for its pill or a JSON object, and reads
 * the JSON back. On the SQL path the operator is looked at first: null tests take no value and
 * like builds a pattern. For the rest, looksLikeSQLExpression decides whether the value is written
 * as typed or as a quoted literal, by a quick marker search followed by a full scan in
 * isDateExpression. Reading JSON is all or nothing, for a single filter as for a list.
 */
#include "Models/ChartFilterCondition.h"

#include "Utilities/JSONObjectReader.h"
#include "Utilities/SQLIdentifier.h"
#include "Utilities/UUIDText.h"

#include <QList>

#include <array>

namespace vorn {

namespace {

// Doubling is how standard SQL writes a quote inside a literal: O'Brien becomes 'O''Brien'.
QString quotedLiteral(const QString &text)
{
    QString escaped = text;
    escaped.replace(u'\'', QStringLiteral("''"));
    return u'\'' + escaped + u'\'';
}

// Knows lower-case letters only, so callers must lower-case the text first; an upper-case letter
// would be refused as an unknown character.
bool isWordStart(QChar c) { return (c >= u'a' && c <= u'z') || c == u'_'; }
bool isWordPart(QChar c) { return isWordStart(c) || (c >= u'0' && c <= u'9'); }
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }
// What a literal inside a date expression may hold ('7 days', '2024-01-31 10:00', 'now',
// 'start of month'): nothing that could end it or escape from it, on any engine.
bool isLiteralPart(QChar c)
{
    return isWordPart(c) || c == u' ' || c == u'-' || c == u'+' || c == u':' || c == u'.' || c == u'/';
}

bool isOneOf(QStringView word, std::initializer_list<const char16_t *> words)
{
    for (const char16_t *candidate : words) {
        if (word == QStringView(candidate))
            return true;
    }
    return false;
}

bool isDateFunction(QStringView word)
{
    return isOneOf(word, {u"now", u"curdate", u"date", u"datetime", u"date_sub", u"date_add", u"extract", u"age",
                          u"make_date"});
}

bool isDateKeyword(QStringView word)
{
    return isOneOf(word, {u"current_date", u"current_timestamp", u"interval"});
}

bool isUnitWord(QStringView word)
{
    // Built once, on the first call. The first group also gets its plural by adding an s ("day",
    // "days"); the second is taken as written, because its words have irregular plurals or none
    // that is wanted.
    static const QList<QString> units = [] {
        QList<QString> list;
        for (const char16_t *unit : {u"microsecond", u"millisecond", u"second", u"minute", u"hour", u"day", u"week",
                                     u"month", u"quarter", u"year", u"decade"}) {
            list << QString::fromUtf16(unit) << QString::fromUtf16(unit) + u's';
        }
        for (const char16_t *unit : {u"century", u"centuries", u"millennium", u"millennia", u"epoch", u"dow", u"doy",
                                     u"isodow", u"isoyear", u"year_month", u"day_hour", u"day_minute", u"day_second",
                                     u"hour_minute", u"hour_second", u"minute_second"}) {
            list << QString::fromUtf16(unit);
        }
        return list;
    }();
    return units.contains(word);
}

// Whether the lower-cased value is wholly a date or time expression: the date functions and
// keywords, unit words, numbers, simple quoted literals, + - , ( ) and FROM directly inside
// extract(...). Anything else (another word, an operator, a semicolon, a comment) makes it a
// plain value, so a value can never add SQL of its own.
bool isDateExpression(const QString &lower)
{
    QList<bool> openParens; // true for extract's own parenthesis
    // Set by a function name and cleared by its opening parenthesis. Spaces between the two are
    // skipped, but anything else fails, so "now + 1" is no expression while "now() + 1" is.
    bool functionPending = false;
    bool pendingIsExtract = false;
    qsizetype i = 0;
    const qsizetype n = lower.size();
    while (i < n) {
        const QChar c = lower[i];
        if (isSpace(c)) {
            ++i;
            continue;
        }
        if (functionPending && c != u'(')
            return false;
        // A number is digits with at most one point: "7" and "1.5" pass, "1.2.3" fails at its
        // second point and "7days" fails because a word character follows directly.
        if (isDigit(c)) {
            while (i < n && isDigit(lower[i]))
                ++i;
            if (i < n && lower[i] == u'.') {
                ++i;
                while (i < n && isDigit(lower[i]))
                    ++i;
            }
            if (i < n && isWordPart(lower[i]))
                return false;
            continue;
        }
        if (isWordStart(c)) {
            const qsizetype start = i;
            while (i < n && isWordPart(lower[i]))
                ++i;
            const QStringView word = QStringView(lower).mid(start, i - start);
            if (isDateFunction(word)) {
                functionPending = true;
                pendingIsExtract = word == u"extract";
            } else if (word == u"from") {
                // Only the innermost open parenthesis counts. In "extract(year from now())" it is
                // extract's own when FROM is met, so the word passes; in "date(year from now())"
                // it is not, and the whole value is refused.
                if (openParens.isEmpty() || !openParens.last())
                    return false;
            } else if (!isDateKeyword(word) && !isUnitWord(word)) {
                return false;
            }
            continue;
        }
        if (c == u'\'') {
            ++i;
            while (i < n && lower[i] != u'\'') {
                if (!isLiteralPart(lower[i]))
                    return false;
                ++i;
            }
            // The text ended before the closing quote.
            if (i == n)
                return false;
            ++i;
            // Two quotes in a row would be an escaped quote that carries the literal on, which
            // this grammar does not have.
            if (i < n && lower[i] == u'\'')
                return false;
            continue;
        }
        if (c == u'(') {
            // Each level remembers whether extract opened it; a plain grouping parenthesis pushes
            // false.
            openParens.append(functionPending && pendingIsExtract);
            functionPending = false;
            pendingIsExtract = false;
        } else if (c == u')') {
            if (openParens.isEmpty())
                return false;
            openParens.removeLast();
        } else if (c == u'-') {
            if (i + 1 < n && lower[i + 1] == u'-')
                return false; // a comment
        } else if (c != u'+' && c != u',') {
            return false;
        }
        ++i;
    }
    // Catches what is only wrong at the end: "now(" leaves a parenthesis open, and "interval '1
    // day' + now" leaves a function without its call.
    return openParens.isEmpty() && !functionPending;
}

// The value is meant as a date or time expression: it names one of these, and is made of
// nothing but such an expression.
bool looksLikeSQLExpression(const QString &value)
{
    // The grammar alone would accept "2024" or "day", which are ordinary values to filter by.
    // Requiring one of these markers keeps such values quoted.
    static constexpr std::array<const char16_t *, 12> markers{
        u"current_date", u"current_timestamp", u"now()",    u"interval", u"date(", u"datetime(",
        u"curdate()",    u"date_sub(",         u"date_add(", u"extract(", u"age(",  u"make_date("};
    qsizetype start = 0;
    qsizetype end = value.size();
    while (start < end && (value[start] == u' ' || value[start] == u'\t'))
        ++start;
    while (end > start && (value[end - 1] == u' ' || value[end - 1] == u'\t'))
        --end;
    // ASCII only: some other letters lower-case into ASCII ones (the Kelvin sign into "k").
    for (qsizetype i = start; i < end; ++i) {
        if (value[i].unicode() > 0x7F)
            return false;
    }
    const QString lower = value.mid(start, end - start).toLower();
    bool named = false;
    for (const char16_t *marker : markers) {
        // A plain substring search is enough here, as the scan below has the last word: "my
        // interval" contains a marker but fails on "my".
        if (lower.contains(QStringView(marker))) {
            named = true;
            break;
        }
    }
    return named && isDateExpression(lower);
}

} // namespace

// Equals on field name with O'Brien gives "name" = 'O''Brien'; greater than on created_at with
// now() - interval '7 days' gives "created_at" > now() - interval '7 days'.
QString ChartFilterCondition::sqlFragment() const
{
    const QString column = doubleQuotedIdentifier(field);
    if (!needsValue(filterOperator))
        return column + u' ' + sqlOperator(filterOperator);
    // Comes before the expression test, so a search for now() looks for that text, as '%now()%'.
    if (filterOperator == ChartFilterOperator::like)
        return column + QStringLiteral(" ILIKE ") + quotedLiteral(u'%' + value + u'%');
    // The test worked on a trimmed, lower-cased copy; the value itself goes out with the case and
    // outer spaces it was typed with.
    if (looksLikeSQLExpression(value))
        return column + u' ' + sqlOperator(filterOperator) + u' ' + value;
    return column + u' ' + sqlOperator(filterOperator) + u' ' + quotedLiteral(value);
}

bool ChartFilterCondition::isDateOrTimeExpression(const QString &value)
{
    return looksLikeSQLExpression(value);
}

QString ChartFilterCondition::displaySummary() const
{
    QString summary = field + u' ' + displayName(filterOperator);
    if (needsValue(filterOperator))
        summary += u' ' + value;
    return summary;
}

// Callers check this before using sqlFragment, which does not test for an empty field or value
// itself.
bool ChartFilterCondition::isComplete() const
{
    return !field.isEmpty() && (!needsValue(filterOperator) || !value.isEmpty());
}

nlohmann::ordered_json ChartFilterCondition::toJson() const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["id"] = JSONObjectReader::string(uuidText(id));
    json["field"] = JSONObjectReader::string(field);
    json["filterOperator"] = JSONObjectReader::string(rawValue(filterOperator));
    json["value"] = JSONObjectReader::string(value);
    return json;
}

std::optional<ChartFilterCondition> ChartFilterCondition::fromJson(const nlohmann::ordered_json &json)
{
    JSONObjectReader reader(json);
    const QString idText = reader.requiredString("id");
    // Starts with a fresh random id, which the stored one replaces at the end.
    ChartFilterCondition filter;
    filter.field = reader.requiredString("field");
    const QString operatorText = reader.requiredString("filterOperator");
    filter.value = reader.requiredString("value");
    // One check covers the four reads above; the texts must not be interpreted before it.
    if (!reader.ok())
        return std::nullopt;
    // The texts are there, but may still be no UUID or no known operator: "Equals" fails where
    // "equals" passes.
    const auto id = uuidFromText(idText);
    const auto filterOperator = chartFilterOperatorFromRawValue(operatorText);
    if (!id || !filterOperator)
        return std::nullopt;
    filter.id = *id;
    filter.filterOperator = *filterOperator;
    return filter;
}

nlohmann::ordered_json ChartFilterCondition::listToJson(const QList<ChartFilterCondition> &filters)
{
    nlohmann::ordered_json json = nlohmann::ordered_json::array();
    for (const ChartFilterCondition &filter : filters)
        json.push_back(filter.toJson());
    return json;
}

std::optional<QList<ChartFilterCondition>> ChartFilterCondition::listFromJson(const nlohmann::ordered_json &json)
{
    if (!json.is_array())
        return std::nullopt;
    QList<ChartFilterCondition> filters;
    filters.reserve(qsizetype(json.size()));
    for (const auto &element : json) {
        auto filter = fromJson(element);
        // One unreadable element drops the list, since leaving out a condition would silently
        // widen the rows that are selected.
        if (!filter)
            return std::nullopt;
        filters.append(std::move(*filter));
    }
    return filters;
}

} // namespace vorn
