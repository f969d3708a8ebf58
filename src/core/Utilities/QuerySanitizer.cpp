#include "Utilities/QuerySanitizer.h"

#include <QRegularExpression>
#include <QStringView>

#include <array>

namespace vorn {

namespace {

// Runs and repeated groups are possessive wherever the rule allows: an engine that runs out of
// backtracking room on a long value reports no match, which would leave the secret in place.
//
// The rules were written for ICU: \d, \w, \b and \s are Unicode-aware there, so they must be
// here too. No other option: "." stops at line breaks and ^ and $ anchor at the text's ends.
constexpr auto matchOptions =
    QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;

// A whole quoted value: with backslash escapes or doubled quotes (MySQL, JSON, standard SQL),
// or without escapes when that reading finds no closing quote (a PostgreSQL string ending in a
// backslash). Matching the quotes as a unit keeps a value with spaces or the other quote
// character from being half redacted.
#define VORN_TERMINATED_QUOTE                                                                     \
    R"re('(?:[^'\\]++|\\[\s\S]|'')*+'|"(?:[^"\\]++|\\[\s\S]|"")*+"|'[^']*+'|"[^"]*+")re"
// The same, and an unterminated quote runs to the end of the text: better too much than a leak.
#define VORN_QUOTED "(?:" VORN_TERMINATED_QUOTE R"re(|'[\s\S]*+|"[\s\S]*+))re"
// A key may be followed by the closing quote of a quoted identifier or JSON key, as in the
// history's own text `UPDATE "t" SET "password" = '...'` or a document `{"password": "..."}`.
#define VORN_KEY_END R"re(["`\]]?\s*[=:]\s*)re"
// A table name that may hold quoted parts with spaces.
#define VORN_TARGET R"re((?:"[^"]*+"|`[^`]*+`|\[[^\]]*+\]|[^\s"`\[(]++)++)re"
// One value list's contents: quoted values, one level of parentheses (a function call), and
// anything else but parentheses and quotes.
#define VORN_VALUES                                                                               \
    "(?:" VORN_TERMINATED_QUOTE R"re(|\((?:)re" VORN_TERMINATED_QUOTE R"re(|[^()'"]++)*+\)|[^()'"]++)*+)re"
#define VORN_SENSITIVE_COLUMN "(?:password|secret|token|api_key|credentials)"

struct Rule {
    const char *pattern;
    const char *replacement;
};

// Applied in this order, each to the output of the ones before.
constexpr std::array<Rule, 20> redactionRules{{
    // The password of credentials in a connection URI.
    {R"re((://[^:]+:)[^@]+(@))re", "$1[REDACTED]$2"},
    // PASSWORD('pw'), SET PASSWORD FOR u = 'pw', [ENCRYPTED] PASSWORD 'pw' of CREATE or ALTER
    // ROLE and USER, and IDENTIFIED [WITH plugin] BY|AS 'pw': none of them has "=" or ":" after
    // the keyword itself.
    {R"re((password\s*\(\s*))re" VORN_QUOTED, "$1[REDACTED]"},
    {R"re((set\s+password\s+for\s+[^=;]*=\s*))re" VORN_QUOTED, "$1[REDACTED]"},
    {R"re((password\s+))re" VORN_QUOTED, "$1[REDACTED]"},
    {R"re((identified\s+(?:with\s+\S+\s+)?(?:by|as)\s+))re" VORN_QUOTED, "$1[REDACTED]"},
    {"(password" VORN_KEY_END ")(?:" VORN_QUOTED R"re(|['\"]?[^'\";\s]+['\"]?))re",
     "$1[REDACTED]"},
    {"(pwd" VORN_KEY_END ")(?:" VORN_QUOTED R"re(|['\"]?[^'\";\s]+['\"]?))re", "$1[REDACTED]"},
    {"(api[_-]?key" VORN_KEY_END ")(?:" VORN_QUOTED R"re(|['\"]?[a-zA-Z0-9_\-]{16,}['\"]?))re",
     "$1[REDACTED]"},
    {"(token" VORN_KEY_END ")(?:" VORN_QUOTED R"re(|['\"]?[a-zA-Z0-9_\-\.]{16,}['\"]?))re",
     "$1[REDACTED]"},
    {"(secret" VORN_KEY_END ")(?:" VORN_QUOTED R"re(|['\"]?[a-zA-Z0-9_\-]{8,}['\"]?))re",
     "$1[REDACTED]"},
    {R"re((bearer\s+)[a-zA-Z0-9_\-\.]+\b)re", "$1[REDACTED]"},
    // A long-term access key identifier of the cloud provider.
    {R"re((AKIA)[A-Z0-9]{16})re", "[REDACTED_AWS_KEY]"},
    {"(aws_secret_access_key" VORN_KEY_END R"re()['\"]?[a-zA-Z0-9/+=]{40}['\"]?)re",
     "$1[REDACTED]"},
    {"(aws_access_key_id" VORN_KEY_END R"re()['\"]?[A-Z0-9]{20}['\"]?)re", "$1[REDACTED]"},
    // Card numbers, then social security numbers (and any bare nine-digit number).
    {R"re(\b\d{4}[\s\-]?\d{4}[\s\-]?\d{4}[\s\-]?\d{4}\b)re", "[REDACTED_CC]"},
    {R"re(\b\d{3}[\s\-]?\d{2}[\s\-]?\d{4}\b)re", "[REDACTED_SSN]"},
    {R"re(-----BEGIN\s+(RSA\s+)?PRIVATE\s+KEY-----[\s\S]*?-----END\s+(RSA\s+)?PRIVATE\s+KEY-----)re",
     "[REDACTED_PRIVATE_KEY]"},
    // A compact JSON Web Token: two segments that are Base64 of a JSON object, then a signature.
    {R"re(\beyJ[a-zA-Z0-9_-]*\.eyJ[a-zA-Z0-9_-]*\.[a-zA-Z0-9_-]*\b)re", "[REDACTED_JWT]"},
    // Every value list of an insert that names a sensitive column. When the lists do not parse
    // (deeper nesting, stray quotes), everything up to the text's last ")" goes.
    {R"re((INSERT\s+INTO\s+)re" VORN_TARGET R"re(\s*\([^)]*)re" VORN_SENSITIVE_COLUMN
     R"re([^)]*\)\s*VALUES\s*\())re"
     "(?:" VORN_VALUES R"re((?:\)\s*,\s*\()re" VORN_VALUES R"re()*+|[\s\S]*)(\)))re",
     "$1[REDACTED]$2"},
    // A quoted value assigned to a sensitive column right after SET.
    {R"re((UPDATE\s+)re" VORN_TARGET R"re(\s+SET\s+["`\[]?)re" VORN_SENSITIVE_COLUMN
     VORN_KEY_END ")" VORN_QUOTED,
     "$1'[REDACTED]'"},
}};

#undef VORN_SENSITIVE_COLUMN
#undef VORN_VALUES
#undef VORN_TARGET
#undef VORN_KEY_END
#undef VORN_QUOTED
#undef VORN_TERMINATED_QUOTE

// Appends `replacement` with "$n" standing for capture group n (empty when it took no part).
void appendExpanded(QString &out, QStringView replacement, const QRegularExpressionMatch &match)
{
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        const QChar c = replacement[i];
        if (c == u'$' && i + 1 < replacement.size() && replacement[i + 1].isDigit()) {
            out += match.capturedView(replacement[++i].digitValue());
            continue;
        }
        out += c;
    }
}

// Every non-overlapping match, left to right, replaced; the text itself when nothing matched.
QString replaceAll(const QString &text, const QRegularExpression &expression,
                   QStringView replacement)
{
    QRegularExpressionMatchIterator matches = expression.globalMatch(text);
    if (!matches.hasNext())
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        out += QStringView(text).sliced(copied, match.capturedStart() - copied);
        appendExpanded(out, replacement, match);
        copied = match.capturedEnd();
    }
    out += QStringView(text).sliced(copied);
    return out;
}

} // namespace

QuerySanitizer::SanitizationResult QuerySanitizer::sanitize(const QString &query)
{
    SanitizationResult result{query, false};
    for (const Rule &rule : redactionRules) {
        const QRegularExpression expression(QString::fromLatin1(rule.pattern), matchOptions);
        if (!expression.isValid())
            continue;
        QString replaced =
            replaceAll(result.sanitizedQuery, expression, QString::fromLatin1(rule.replacement));
        if (replaced != result.sanitizedQuery) {
            result.sanitizedQuery = std::move(replaced);
            result.wasSanitized = true;
        }
    }
    return result;
}

QueryType QuerySanitizer::detectQueryType(const QString &query)
{
    const QString text = query.trimmed().toUpper();
    const auto startsWithAny = [&text](std::initializer_list<QStringView> keywords) {
        for (QStringView keyword : keywords) {
            if (text.startsWith(keyword))
                return true;
        }
        return false;
    };
    if (startsWithAny({u"SELECT", u"WITH"}))
        return QueryType::select;
    if (startsWithAny({u"INSERT"}))
        return QueryType::insert;
    if (startsWithAny({u"UPDATE"}))
        return QueryType::update;
    if (startsWithAny({u"DELETE"}))
        return QueryType::delete_;
    if (startsWithAny({u"CREATE", u"ALTER", u"DROP", u"TRUNCATE"}))
        return QueryType::ddl;
    return QueryType::raw;
}

std::optional<QString> QuerySanitizer::extractTableName(const QString &query)
{
    static constexpr std::array<const char *, 2> tablePatterns{
        R"re((?:FROM|INTO|UPDATE|TABLE)\s+[`"']?(\w+)[`"']?)re",
        R"re((?:JOIN)\s+[`"']?(\w+)[`"']?)re",
    };
    for (const char *pattern : tablePatterns) {
        const QRegularExpression expression(QString::fromLatin1(pattern), matchOptions);
        if (!expression.isValid())
            continue;
        const QRegularExpressionMatch match = expression.match(query);
        if (match.hasMatch() && match.capturedStart(1) >= 0)
            return match.captured(1);
    }
    return std::nullopt;
}

} // namespace vorn
