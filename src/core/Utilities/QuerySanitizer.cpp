#include "Utilities/QuerySanitizer.h"

#include <QRegularExpression>
#include <QStringView>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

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

// A rule redacts the text of its "secret" group (the whole match when it has none) and keeps
// everything around it as the user wrote it; with `keepsQuotes`, the secret's own opening and
// closing quotes stay as well, so 'pw' becomes '[REDACTED]'. A rule with a `closing` pattern
// redacts from a match of its pattern to the end of the first match of `closing` after it.
struct Rule {
    const char *pattern;
    const char *label;
    bool keepsQuotes;
    const char *closing = nullptr;
};

#define VORN_REDACTED "[REDACTED]"
// A call whose argument an earlier rule already redacted, PASSWORD('[REDACTED]'): not a
// value of its own.
#define VORN_NOT_REDACTED_CALL R"re((?!\w+\s*\(\s*['"]?\[REDACTED\]))re"

// Applied in this order, each to the output of the ones before.
constexpr std::array<Rule, 20> redactionRules{{
    // The password of credentials in a connection URI.
    {R"re(://[^:]+:(?<secret>[^@]+)@)re", VORN_REDACTED, false},
    // PASSWORD('pw'), SET PASSWORD FOR u = 'pw', [ENCRYPTED] PASSWORD 'pw' of CREATE or ALTER
    // ROLE and USER, and IDENTIFIED [WITH plugin] BY|AS 'pw': none of them has "=" or ":" after
    // the keyword itself.
    {R"re(password\s*\(\s*(?<secret>)re" VORN_QUOTED ")", VORN_REDACTED, true},
    {R"re(set\s+password\s+for\s+[^=;]*=\s*(?<secret>)re" VORN_QUOTED ")", VORN_REDACTED, true},
    {R"re(password\s+(?<secret>)re" VORN_QUOTED ")", VORN_REDACTED, true},
    {R"re(identified\s+(?:with\s+\S+\s+)?(?:by|as)\s+(?<secret>)re" VORN_QUOTED ")", VORN_REDACTED, true},
    {"password" VORN_KEY_END "(?<secret>" VORN_QUOTED "|" VORN_NOT_REDACTED_CALL R"re(['"]?[^'";\s]+['"]?))re",
     VORN_REDACTED, true},
    {"pwd" VORN_KEY_END "(?<secret>" VORN_QUOTED R"re(|['"]?[^'";\s]+['"]?))re", VORN_REDACTED, true},
    {"api[_-]?key" VORN_KEY_END "(?<secret>" VORN_QUOTED R"re(|['"]?[a-zA-Z0-9_\-]{16,}['"]?))re", VORN_REDACTED,
     true},
    {"token" VORN_KEY_END "(?<secret>" VORN_QUOTED R"re(|['"]?[a-zA-Z0-9_\-\.]{16,}['"]?))re", VORN_REDACTED, true},
    {"secret" VORN_KEY_END "(?<secret>" VORN_QUOTED R"re(|['"]?[a-zA-Z0-9_\-]{8,}['"]?))re", VORN_REDACTED, true},
    {R"re(bearer\s+(?<secret>[a-zA-Z0-9_\-\.]+)\b)re", VORN_REDACTED, false},
    // A long-term access key identifier of the cloud provider.
    {R"re(AKIA[A-Z0-9]{16})re", "[REDACTED_AWS_KEY]", false},
    {"aws_secret_access_key" VORN_KEY_END R"re((?<secret>['"]?[a-zA-Z0-9/+=]{40}['"]?))re", VORN_REDACTED, true},
    {"aws_access_key_id" VORN_KEY_END R"re((?<secret>['"]?[A-Z0-9]{20}['"]?))re", VORN_REDACTED, true},
    // Card numbers, then social security numbers (and any bare nine-digit number).
    {R"re(\b\d{4}[\s\-]?\d{4}[\s\-]?\d{4}[\s\-]?\d{4}\b)re", "[REDACTED_CC]", false},
    {R"re(\b\d{3}[\s\-]?\d{2}[\s\-]?\d{4}\b)re", "[REDACTED_SSN]", false},
    // A key, header to footer. The two are looked for apart: one lazy pattern would scan from
    // every header without a footer to the text's end.
    {R"re(-----BEGIN\s+(?:RSA\s+)?PRIVATE\s+KEY-----)re", "[REDACTED_PRIVATE_KEY]", false,
     R"re(-----END\s+(?:RSA\s+)?PRIVATE\s+KEY-----)re"},
    // A compact JSON Web Token: two segments that are Base64 of a JSON object, then a signature.
    {R"re(\beyJ[a-zA-Z0-9_-]*\.eyJ[a-zA-Z0-9_-]*\.[a-zA-Z0-9_-]*\b)re", "[REDACTED_JWT]", false},
    // Every value list of an insert that names a sensitive column, as one. When the lists do
    // not parse (deeper nesting, stray quotes), everything up to the text's last ")" goes.
    {R"re(INSERT\s+INTO\s+)re" VORN_TARGET R"re(\s*\([^)]*)re" VORN_SENSITIVE_COLUMN
     R"re([^)]*\)\s*VALUES\s*\()re"
     "(?<secret>" VORN_VALUES R"re((?:\)\s*,\s*\()re" VORN_VALUES R"re()*+|[\s\S]*)\))re",
     VORN_REDACTED, false},
    // A quoted value assigned to a sensitive column right after SET.
    {R"re(UPDATE\s+)re" VORN_TARGET R"re(\s+SET\s+["`\[]?)re" VORN_SENSITIVE_COLUMN VORN_KEY_END
     "(?<secret>" VORN_QUOTED ")",
     VORN_REDACTED, true},
}};

// A quoted value of a redacted text, found again in it to be looked for in messages.
constexpr const char *terminatedQuotePattern = VORN_TERMINATED_QUOTE;

#undef VORN_NOT_REDACTED_CALL
#undef VORN_REDACTED
#undef VORN_SENSITIVE_COLUMN
#undef VORN_VALUES
#undef VORN_TARGET
#undef VORN_KEY_END
#undef VORN_QUOTED
#undef VORN_TERMINATED_QUOTE

struct CompiledRule {
    QRegularExpression expression;
    std::optional<QRegularExpression> closing;
    // The capture group redacted; 0, the whole match, when the rule names none.
    int secret;
    QString label;
    bool keepsQuotes;
};

// Compiled once, on first use (thread-safe), and only read afterwards: any thread may match
// them at once. A rule that does not compile is left out.
const std::vector<CompiledRule> &compiledRules()
{
    static const std::vector<CompiledRule> rules = [] {
        std::vector<CompiledRule> compiled;
        compiled.reserve(redactionRules.size());
        const auto compile = [](const char *pattern) {
            QRegularExpression expression(QString::fromLatin1(pattern), matchOptions);
            expression.optimize();
            return expression;
        };
        for (const Rule &rule : redactionRules) {
            QRegularExpression expression = compile(rule.pattern);
            std::optional<QRegularExpression> closing;
            if (rule.closing)
                closing = compile(rule.closing);
            if (!expression.isValid() || (closing && !closing->isValid()))
                continue;
            const int secret = int(std::max<qsizetype>(0, expression.namedCaptureGroups().indexOf(u"secret")));
            compiled.push_back({std::move(expression), std::move(closing), secret, QString::fromLatin1(rule.label), rule.keepsQuotes});
        }
        return compiled;
    }();
    return rules;
}

bool isQuote(QChar c)
{
    return c == u'\'' || c == u'"';
}

// A value shorter than this is not looked for in messages: it would take letters out of every
// word, and is no secret worth the name.
constexpr qsizetype shortestValueLookedFor = 3;

// The values of a redacted text, as a message may quote them: each quoted value without its
// quotes, also with its doubled quotes and backslash escapes read, or else the text itself.
void collectValues(const QString &secret, QStringList &values)
{
    static const QRegularExpression quoted(QString::fromLatin1(terminatedQuotePattern));
    static const QRegularExpression escape(QStringLiteral(R"re(\\([\s\S]))re"));
    const auto add = [&](QString value) {
        if (value.size() >= shortestValueLookedFor && !value.contains(u"[REDACTED") && !values.contains(value))
            values.append(std::move(value));
    };
    bool any = false;
    for (QRegularExpressionMatchIterator it = quoted.globalMatch(secret); it.hasNext();) {
        const QString inner = it.next().capturedView().sliced(1).chopped(1).toString();
        any = true;
        add(inner);
        QString read = inner;
        read.replace(QStringLiteral("''"), QStringLiteral("'")).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        read.replace(escape, QStringLiteral("\\1"));
        add(std::move(read));
    }
    if (!any)
        add(secret);
}

// The secrets of a rule's non-overlapping matches, left to right, as [start, end).
std::vector<std::pair<qsizetype, qsizetype>> secretSpans(const QString &text, const CompiledRule &rule)
{
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    if (rule.closing) {
        // Each match checks the whole text's UTF-16 unless told not to: once the first has (and
        // matched), the text is known to be valid, and every later search starts after an ASCII
        // character.
        auto checking = QRegularExpression::NoMatchOption;
        for (qsizetype from = 0;;) {
            const QRegularExpressionMatch opening = rule.expression.match(text, from, QRegularExpression::NormalMatch, checking);
            if (!opening.hasMatch())
                break;
            checking = QRegularExpression::DontCheckSubjectStringMatchOption;
            // Any later opening ends after this one, so none of them has a closing either.
            const QRegularExpressionMatch closing =
                rule.closing->match(text, opening.capturedEnd(), QRegularExpression::NormalMatch, checking);
            if (!closing.hasMatch())
                break;
            spans.emplace_back(opening.capturedStart(), closing.capturedEnd());
            from = closing.capturedEnd();
        }
        return spans;
    }
    for (QRegularExpressionMatchIterator matches = rule.expression.globalMatch(text); matches.hasNext();) {
        const QRegularExpressionMatch match = matches.next();
        const int group = match.capturedStart(rule.secret) >= 0 ? rule.secret : 0;
        spans.emplace_back(match.capturedStart(group), match.capturedEnd(group));
    }
    return spans;
}

// Every secret of the rule replaced; the text itself when nothing matched.
QString redactAll(const QString &text, const CompiledRule &rule, QStringList *values = nullptr)
{
    const auto spans = secretSpans(text, rule);
    if (spans.empty())
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    for (const auto &[start, end] : spans) {
        const QStringView secret = QStringView(text).sliced(start, end - start);
        if (values)
            collectValues(secret.toString(), *values);
        out += QStringView(text).sliced(copied, start - copied);
        QStringView opening;
        QStringView closing;
        if (rule.keepsQuotes && !secret.isEmpty()) {
            if (isQuote(secret.front()))
                opening = secret.first(1);
            if (secret.size() > opening.size() && isQuote(secret.back()) && (opening.isEmpty() || secret.back() == secret.front()))
                closing = secret.last(1);
        }
        out += opening;
        out += rule.label;
        out += closing;
        copied = end;
    }
    out += QStringView(text).sliced(copied);
    return out;
}

const std::array<QRegularExpression, 2> &tableNameExpressions()
{
    static const std::array<QRegularExpression, 2> expressions = [] {
        std::array<QRegularExpression, 2> compiled{
            QRegularExpression(QStringLiteral(R"re((?:FROM|INTO|UPDATE|TABLE)\s+[`"']?(\w+)[`"']?)re"), matchOptions),
            QRegularExpression(QStringLiteral(R"re((?:JOIN)\s+[`"']?(\w+)[`"']?)re"), matchOptions),
        };
        for (QRegularExpression &expression : compiled)
            expression.optimize();
        return compiled;
    }();
    return expressions;
}

} // namespace

QuerySanitizer::SanitizationResult QuerySanitizer::sanitize(const QString &query)
{
    SanitizationResult result{query, false, {}};
    for (const CompiledRule &rule : compiledRules()) {
        QString replaced = redactAll(result.sanitizedQuery, rule, &result.redactedValues);
        if (replaced != result.sanitizedQuery) {
            result.sanitizedQuery = std::move(replaced);
            result.wasSanitized = true;
        }
    }
    return result;
}

QString QuerySanitizer::sanitizeMessage(const QString &message, const SanitizationResult &statement)
{
    QString text = sanitize(message).sanitizedQuery;
    // Longest first, so that a value holding a shorter one goes whole.
    QStringList values = statement.redactedValues;
    std::sort(values.begin(), values.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &value : std::as_const(values))
        text.replace(value, QStringLiteral("[REDACTED]"));
    return text;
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
    for (const QRegularExpression &expression : tableNameExpressions()) {
        if (!expression.isValid())
            continue;
        const QRegularExpressionMatch match = expression.match(query);
        if (match.hasMatch() && match.capturedStart(1) >= 0)
            return match.captured(1);
    }
    return std::nullopt;
}

} // namespace vorn
