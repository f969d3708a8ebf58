/*
 * Builds SQL completion lists from fixed keywords and functions plus the tables and columns of the
 * live connection. completionItems reads the editor context on the caller's thread, then answer
 * runs on a shared scoring actor: it finds the typed prefix, the statement before it and the
 * tables named there, chooses the sources and has makeCompletions rank them. Metadata lookups hop
 * to the main actor, and successful results are cached per database. The document text, the caches
 * and the display details live in one State reached through withState. openDocument,
 * documentDidChange and stop keep the text current.
 */
#include "Views/Documents/TabContent/SQLEditor/SQLAutocompleteLanguageService.h"

#include "CodeEditor/LanguageDefinition.h"
#include "Concurrency/Actor.h"
#include "Concurrency/MainActor.h"
#include "Models/ConnectionInstance.h"
#include "Services/DatabaseService.h"
#include "Utilities/SQLIdentifier.h"

#include <QCollator>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <climits>
#include <numeric>

namespace vorn {

namespace {

using Service = SQLAutocompleteLanguageService;

// Calls f with each Unicode scalar of a UTF-16 text; a lone surrogate counts as itself.
template <typename F>
void forEachScalar(QStringView text, F f)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text[i];
        // A character beyond U+FFFF takes two UTF-16 units: D83D DE00 gives one call with U+1F600,
        // and the index steps over the low half.
        if (unit.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            f(char32_t(QChar::surrogateToUcs4(unit, text[i + 1])));
            ++i;
        } else {
            f(char32_t(unit.unicode()));
        }
    }
}

// Gives 0 for an empty text. For a cluster such as e with a combining accent it gives the e.
char32_t firstScalar(QStringView text)
{
    char32_t first = 0;
    bool found = false;
    forEachScalar(text, [&](char32_t s) {
        if (!found)
            first = s;
        found = true;
    });
    return first;
}

// The thread every completion service scores on.
Actor &completionActor()
{
    static Actor actor(QStringLiteral("sql-completion"));
    return actor;
}

// Judges single UTF-16 units, for scans that step back through the text one unit at a time; half
// of a surrogate pair ends the word. isWordScalar judges whole scalars for tokenize, so it also
// takes letters beyond U+FFFF. It needs no test for marks there, as those follow their base letter
// within a cluster.
bool isWordUnit(QChar unit)
{
    if (unit.isSurrogate())
        return false;
    return unit == QLatin1Char('_') || unit == QLatin1Char('$') || unit.isLetterOrNumber() || unit.isMark();
}

bool isWordScalar(char32_t scalar)
{
    return scalar == U'_' || scalar == U'$' || QChar::isLetterOrNumber(scalar);
}

QString capitalisedWords(const QString &text)
{
    // Splitting keeps empty pieces, so repeated spaces survive the join: "foreign  TABLE" becomes
    // "Foreign  Table".
    QStringList words = text.split(QLatin1Char(' '));
    for (QString &word : words)
        if (!word.isEmpty())
            word = word.left(1).toUpper() + word.mid(1).toLower();
    return words.join(QLatin1Char(' '));
}

// "Table" for "table": a handful of types, each capitalised once.
QString typeDetail(const QString &type)
{
    // One cache per thread needs no lock.
    thread_local QHash<QString, QString> details;
    auto found = details.constFind(type);
    if (found == details.constEnd())
        found = details.insert(type, capitalisedWords(type));
    return *found;
}

int compareLabels(const QString &a, const QString &b)
{
    // Each thread builds its own collator once, so none is shared between threads.
    thread_local const QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator.compare(a, b);
}

// For an engine not listed here names are written as they are, and no quoted name is looked for.
bool isSQLEngine(DatabaseType engine)
{
    return engine == DatabaseType::postgres || engine == DatabaseType::supabase || engine == DatabaseType::mysql
           || engine == DatabaseType::sqlite;
}

QChar identifierQuote(DatabaseType engine)
{
    return engine == DatabaseType::mysql ? QLatin1Char('`') : QLatin1Char('"');
}

bool isKeyword(const QString &name)
{
    // The name is lowered before the lookup, so the shared list has to hold lower-case words.
    static const QSet<QString> keywords = [] {
        const QStringList &words = LanguageDefinition::sqlKeywords();
        return QSet<QString>(words.begin(), words.end());
    }();
    return keywords.contains(name.toLower());
}

} // namespace

// --- fixed lists ---------------------------------------------------------------------------

const QStringList &Service::sqlKeywords()
{
    static const QStringList list{
        "*",     "SELECT", "FROM",   "WHERE",    "JOIN",     "LEFT",     "RIGHT",  "INNER",  "OUTER", "CROSS",
        "ON",    "GROUP BY", "ORDER BY", "HAVING", "LIMIT",  "OFFSET",   "INSERT", "INTO",   "VALUES", "UPDATE",
        "SET",   "DELETE", "CREATE", "ALTER",    "DROP",     "TABLE",    "VIEW",   "INDEX",  "DISTINCT", "UNION",
        "ALL",   "AS",     "AND",    "OR",       "NOT",      "NULL",     "IS",     "IN",     "EXISTS", "BETWEEN",
        "LIKE",  "CASE",   "WHEN",   "THEN",     "ELSE",     "END",      "WITH",   "RETURNING"};
    return list;
}

const QStringList &Service::sqlFunctions()
{
    static const QStringList list{"COUNT", "SUM",   "AVG",    "MIN",   "MAX",  "COALESCE", "NULLIF",
                                  "LOWER", "UPPER", "LENGTH", "ROUND", "TRIM", "SUBSTRING"};
    return list;
}

const QSet<QString> &Service::tableContextKeywords()
{
    // Lower case, because these are compared with a token's normalizedText.
    static const QSet<QString> set{"from", "join", "update", "into"};
    return set;
}

const QSet<QString> &Service::sqlClauseKeywords()
{
    // Serves two purposes: lastCompletionKeyword searches for these words, and parseTableReference
    // refuses them as aliases, so that in "FROM users WHERE" the table does not get the alias
    // "where". A change to the set affects both.
    static const QSet<QString> set{"select", "from",  "join",  "update", "into",  "where", "group",
                                   "order",  "having", "limit", "offset", "on",    "union", "left",
                                   "right",  "inner", "outer", "cross",  "with",  "values", "set"};
    return set;
}

// --- values ----------------------------------------------------------------------------------

Service::ScoringBuffers::ScoringBuffers(const QString &text)
{
    // There are never more scalars than UTF-16 units, so neither vector has to grow.
    scalars.reserve(text.size());
    scalarsLower.reserve(text.size());
    forEachScalar(text, [this](char32_t scalar) {
        // Only A to Z are folded; other letters match just in the same case. Both vectors get one
        // entry per scalar, and fuzzyScore relies on equal indexes.
        const char32_t lower = (scalar >= U'A' && scalar <= U'Z') ? scalar + 32 : scalar;
        scalars.push_back(scalar);
        scalarsLower.push_back(lower);
        // Bits 0 to 25 stand for a to z, 26 to 35 for the digits and 36 for the underscore, so
        // "a1_" sets bits 0, 27 and 36. Other scalars set no bit, so the mask can rule a candidate
        // out but cannot prove a match.
        if (lower >= U'a' && lower <= U'z')
            mask |= std::uint64_t(1) << (lower - U'a');
        else if (lower >= U'0' && lower <= U'9')
            mask |= std::uint64_t(1) << (26 + lower - U'0');
        else if (lower == U'_')
            mask |= std::uint64_t(1) << 36;
    });
}

// Members are initialised in the order they are declared, so id must be declared before key: it
// hashes the parameter that key then moves from. scoring reads this->filterText because the
// parameter of that name has been moved from by then.
Service::CompletionCandidate::CompletionCandidate(QString key, QString label, QString filterText, QString insertText,
                                                  std::optional<TextRange> insertRange, Kind kind, std::optional<QString> detail)
    : id(stableIdentifier(key)), key(std::move(key)), label(std::move(label)), filterText(std::move(filterText)),
      insertText(std::move(insertText)), insertRange(insertRange), kind(kind), detail(std::move(detail)),
      scoring(this->filterText)
{
}

std::int64_t Service::CompletionCandidate::stableIdentifier(const QString &key)
{
    // The same key gives the same id in every run, which Qt's seeded hashes do not promise. "a"
    // gives 5381 * 33 + 97 = 177670. Overflow wraps, as the arithmetic is unsigned.
    std::uint64_t hash = 5381;
    forEachScalar(key, [&](char32_t scalar) { hash = hash * 33 + scalar; });
    return static_cast<std::int64_t>(hash);
}

// --- metadata ----------------------------------------------------------------------------

std::optional<DatabaseType> Service::MetadataProvider::engine() const
{
    if (!connection_)
        return std::nullopt;
    return connection_->databaseType();
}

Service::EditorContext Service::MetadataProvider::currentContext() const
{
    const auto &service = connection_->databaseService();
    // The placeholder name keeps the cache keys well formed while no database is connected.
    EditorContext context{QStringLiteral("__default_db__"), std::nullopt};
    if (const DatabaseHandle &database = service->connectedDatabase())
        context.databaseName = database->name();
    const auto &tab = connection_->selectedTab();
    // The schema of the selected tab wins over the service's current one.
    if (tab && tab->databaseSchema())
        context.schemaName = tab->databaseSchema();
    else
        context.schemaName = service->currentSchema();
    return context;
}

QCoro::Task<std::optional<QList<Service::TableSummary>>> Service::MetadataProvider::fetchTables(std::optional<QString> schemaName) const
{
    // The local shared_ptr keeps the service alive across the wait, whatever the connection does
    // meanwhile.
    const std::shared_ptr<DatabaseService> service = connection_->databaseService();
    try {
        const QList<CollectionHandle> collections = co_await service->listCollections(schemaName);
        QList<TableSummary> tables;
        tables.reserve(collections.size());
        // A collection that names no schema gets the one that was asked for.
        for (const CollectionHandle &collection : collections)
            tables.append({collection->name(), collection->schema() ? collection->schema() : schemaName, collection->type()});
        co_return tables;
    } catch (...) {
        // No value means the fetch failed, which callers tell apart from an empty list: a failure
        // is not cached.
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QStringList>> Service::MetadataProvider::fetchSchemaNames() const
{
    const std::shared_ptr<DatabaseService> service = connection_->databaseService();
    try {
        const QList<InformationSchema> schemas = co_await service->getInformationSchema();
        QStringList names;
        for (const InformationSchema &schema : schemas)
            names.append(schema.name);
        co_return names;
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<DatabaseSchemaResult>> Service::MetadataProvider::fetchSchema(QString table,
                                                                                         std::optional<QString> schemaName) const
{
    const std::shared_ptr<DatabaseService> service = connection_->databaseService();
    try {
        co_return co_await service->getSchema(table, schemaName, false);
    } catch (...) {
        co_return std::nullopt;
    }
}

// --- the service -----------------------------------------------------------------------------

Service::SQLAutocompleteLanguageService(std::shared_ptr<ConnectionInstance> connection)
    : metadataProvider_(std::move(connection))
{
    triggerCharacters.send(completionTriggerCharacters());
    extraActions.send({});
}

Service::~SQLAutocompleteLanguageService() = default;

void Service::updateDocumentTextImmediately(const QString &text)
{
    // Replaces the whole text without a coroutine, so the next completion sees it at once. It
    // leaves didOpenDocument as it was.
    withState([&](State &state) { state.documentText = text; });
}

// Knows the ids of the latest list, because makeCompletions replaces the whole map each time. An
// id it does not hold gives no value.
std::optional<Service::DisplayInfo> Service::displayInfo(int id) const
{
    return withState([&](const State &state) -> std::optional<DisplayInfo> {
        const auto found = state.displayInfoById.constFind(id);
        if (found == state.displayInfoById.constEnd())
            return std::nullopt;
        return *found;
    });
}

bool Service::isOpen() const
{
    return withState([](const State &state) { return state.didOpenDocument; });
}

QString Service::documentText() const
{
    return withState([](const State &state) { return state.documentText; });
}

QCoro::Task<> Service::openDocument(QString text, int, std::shared_ptr<LocationConverter>)
{
    withState([&](State &state) {
        state.documentText = text;
        state.didOpenDocument = true;
    });
    co_return;
}

QCoro::Task<> Service::stop()
{
    // The metadata caches stay, so reopening a document does not have to fetch them again.
    withState([](State &state) {
        state.documentText.clear();
        state.didOpenDocument = false;
    });
    co_return;
}

QCoro::Task<> Service::documentDidChange(DocumentChange change)
{
    withState([&](State &state) {
        QString &document = state.documentText;
        const int start = std::clamp(change.position, 0, int(document.size()));
        // The length replaced is derived from the change: if "ab" becomes "xyz", newText has 3
        // units and changeInLength is 1, so 2 units are replaced. The clamps keep the edit inside
        // the stored text even when the positions do not fit it.
        const int replaced = std::clamp(int(change.newText.size()) - change.changeInLength, 0, int(document.size()) - start);
        document.replace(start, replaced, change.newText);
    });
    co_return;
}

QCoro::Task<std::vector<std::vector<Token>>> Service::tokens(LineRange lines)
{
    // One empty token list per line, so the caller still gets a row for each. A negative count
    // would turn into a huge vector size without the max.
    co_return std::vector<std::vector<Token>>(std::max(0, lines.count()));
}

QCoro::Task<std::optional<InfoAnswer>> Service::info(int)
{
    co_return std::nullopt;
}

QCoro::Task<CompletionList> Service::completions(int position, CompletionTrigger, QString)
{
    const std::vector<Item> items = co_await completionItems(position);
    CompletionList list;
    list.items.reserve(items.size());
    // The label is not carried over here; displayInfo gives it for the item's id.
    for (const Item &item : items) {
        CompletionItem entry;
        entry.id = item.id;
        entry.isSelected = item.isSelected;
        entry.sortText = item.sortText;
        entry.filterText = item.filterText;
        entry.insertText = item.insertText;
        entry.insertRange = item.insertRange;
        entry.completesTypedText = item.matchesPrefix;
        list.items.push_back(std::move(entry));
    }
    co_return list;
}

QCoro::Task<std::vector<Service::Item>> Service::completionItems(int location)
{
    // Context and engine are read before the hop, so the scoring thread works on copies and does
    // not ask the connection for them.
    const EditorContext context = metadataProvider_.currentContext();
    const std::optional<DatabaseType> engine = metadataProvider_.engine();
    // This frame keeps the service alive and ends on the caller's thread, so the service (and the
    // connection it holds) is never released on the scoring thread.
    const std::shared_ptr<Service> self = shared_from_this();
    // The closure gets a plain pointer on purpose: a shared_ptr in it could be the last one to go,
    // and on the scoring thread.
    Service *service = self.get();
    std::vector<Item> items = co_await completionActor().run([service, location, context, engine]() -> QCoro::Task<std::vector<Item>> {
        co_return co_await service->answer(location, context, engine);
    });
    co_return items;
}

// Chooses sources by what stands before the word. After a full stop come the tables of a schema or
// the columns of a table. After a table keyword with no table named yet come tables alone.
// Elsewhere come keywords, functions and tables, plus columns when exactly one table is named.
QCoro::Task<std::vector<Service::Item>> Service::answer(int location, EditorContext context, std::optional<DatabaseType> engine)
{
    // One copy of the text serves the whole run, so edits made during the waits below cannot shift
    // the offsets.
    const QString text = documentText();
    // The word before the caret: what the editor replaces with the chosen insert text.
    const TextRange range = completionRange(location, text);
    // Within a quoted name the user has opened, the text from its quote on is the name being
    // typed: the context is read before the quote, and the list is scored against all of it.
    const std::optional<int> openQuote = engine ? openIdentifierQuote(range.location, text, *engine) : std::nullopt;
    const int start = openQuote.value_or(range.location);
    // With "my ta typed after an opening quote at offset 0, the caret is at 6 and the range covers
    // "ta" from offset 4, while the prefix is mid(1, 5), that is "my ta".
    const QString prefix = openQuote ? text.mid(*openQuote + 1, range.end() - *openQuote - 1) : substring(text, range);
    const bool closedAfter = openQuote && range.end() < text.size() && text[range.end()] == text[*openQuote];
    // An opened quote forces quotes on the first part even where the name needs none, because
    // withinQuote expects the insert text to begin with what was typed.
    const IdentifierQuoting quoting{engine, openQuote.has_value(), closedAfter};
    const QString statement = currentStatementPrefix(start, text);
    const QList<TableReference> references = tableReferences(statement, context.schemaName);

    // The editor keeps the typed quote (and the text up to the word) and any closing quote after
    // the caret: each insert text drops them, and a name they do not begin is not offered. Nor is
    // a keyword or function, which no quoted name stands for.
    const auto withinQuote = [&](std::vector<CompletionCandidate> candidates) {
        if (!openQuote)
            return candidates;
        // Runs from the opening quote to the start of the word. For the name my table this is the
        // quote and "my ", so the insert text shrinks to table and a closing quote.
        const QString typed = text.mid(*openQuote, range.location - *openQuote);
        std::vector<CompletionCandidate> kept;
        kept.reserve(candidates.size());
        for (CompletionCandidate &candidate : candidates) {
            if (candidate.kind != Kind::table && candidate.kind != Kind::column)
                continue;
            if (!candidate.insertText.startsWith(typed))
                continue;
            candidate.insertText.remove(0, typed.size());
            // The closing quote after the caret stays in the document, so the one in the insert
            // text has to go.
            if (closedAfter)
                candidate.insertText.chop(1);
            kept.push_back(std::move(candidate));
        }
        return kept;
    };

    // A qualifier is tried as a schema first, then as a table or alias of the statement, then as a
    // table of the current schema. A schema thus hides a table of the same name.
    if (const std::optional<QString> qualifier = memberQualifier(start, text)) {
        const QString wanted = qualifier->trimmed().toLower();
        const QStringList schemas = co_await schemaNames(context);
        for (const QString &schema : schemas) {
            if (schema.trimmed().toLower() != wanted)
                continue;
            const QList<TableSummary> list = co_await tables(*qualifier, context);
            // The schema is already typed before the full stop, so labels and insert texts leave
            // it out.
            co_return makeCompletions(withinQuote(makeTableCandidates(list, range, context.schemaName, false, quoting)), prefix,
                                      Kind::table);
        }
        std::optional<TableReference> reference = resolveTableReference(*qualifier, references);
        // Lets "users." offer columns before the statement has a FROM clause.
        if (!reference)
            reference = co_await directTableReference(*qualifier, context.schemaName, context);
        // An unknown qualifier gives an empty list; general suggestions would make no sense after
        // the full stop.
        if (!reference)
            co_return std::vector<Item>();
        const QList<DatabaseSchemaInfo> list = co_await columns(*reference, context);
        co_return makeCompletions(withinQuote(makeColumnCandidates(list, range, quoting)), prefix, Kind::column);
    }

    const std::optional<QString> keyword = lastCompletionKeyword(statement);
    // In "FROM users JOIN " a table is already named, so this branch is passed over and the
    // general list, which holds tables too, answers.
    if (keyword && tableContextKeywords().contains(*keyword) && references.isEmpty()) {
        const QList<TableSummary> list = co_await tables(context.schemaName, context);
        co_return makeCompletions(withinQuote(makeTableCandidates(list, range, context.schemaName, true, quoting)), prefix,
                                  Kind::table);
    }

    const QList<TableSummary> list = co_await tables(context.schemaName, context);
    std::vector<CompletionCandidate> candidates = makeKeywordCandidates(range);
    // The 64 is room for columns; a wider table merely makes the vector grow.
    candidates.reserve(sqlKeywords().size() + sqlFunctions().size() + list.size() + 64);
    std::vector<CompletionCandidate> functions = makeFunctionCandidates(range);
    std::move(functions.begin(), functions.end(), std::back_inserter(candidates));
    std::vector<CompletionCandidate> tableCandidates = makeTableCandidates(list, range, context.schemaName, true, quoting);
    std::move(tableCandidates.begin(), tableCandidates.end(), std::back_inserter(candidates));
    // With two or more tables named, a bare column could belong to either, so columns wait for a
    // qualifier such as "u.".
    if (references.size() == 1) {
        const QList<DatabaseSchemaInfo> columnList = co_await columns(references.first(), context);
        std::vector<CompletionCandidate> columnCandidates = makeColumnCandidates(columnList, range, quoting);
        std::move(columnCandidates.begin(), columnCandidates.end(), std::back_inserter(candidates));
    }
    co_return makeCompletions(withinQuote(std::move(candidates)), prefix,
                              preferredKindForGeneralContext(keyword, !references.isEmpty()));
}

// Looks in the cache, fetches on a miss and stores the answer; tables and columns follow the same
// pattern. Neither withState call spans the wait, so the state stays reachable from other threads
// during a slow fetch.
QCoro::Task<QStringList> Service::schemaNames(EditorContext context)
{
    std::optional<QStringList> cached = withState([&](const State &state) -> std::optional<QStringList> {
        const auto found = state.schemaNameCache.constFind(context.databaseName);
        return found == state.schemaNameCache.constEnd() ? std::nullopt : std::optional(*found);
    });
    if (cached)
        co_return *cached;
    // The lambda takes a copy of the provider and so needs nothing from this object on the main
    // actor.
    const MetadataProvider provider = metadataProvider_;
    const std::optional<QStringList> fetched = co_await MainActor::run(
        [provider]() -> QCoro::Task<std::optional<QStringList>> { co_return co_await provider.fetchSchemaNames(); });
    // A failed fetch gives an empty list without storing it, so the next completion tries again.
    if (!fetched)
        co_return QStringList();
    withState([&](State &state) { state.schemaNameCache.insert(context.databaseName, *fetched); });
    co_return *fetched;
}

QCoro::Task<QList<Service::TableSummary>> Service::tables(std::optional<QString> schemaName, EditorContext context)
{
    // Database shop with schema public gives "shop::public", and without a schema
    // "shop::__default__".
    const QString key = context.databaseName + QStringLiteral("::") + schemaName.value_or(QStringLiteral("__default__"));
    std::optional<QList<TableSummary>> cached = withState([&](const State &state) -> std::optional<QList<TableSummary>> {
        const auto found = state.tableCache.constFind(key);
        return found == state.tableCache.constEnd() ? std::nullopt : std::optional(*found);
    });
    if (cached)
        co_return *cached;
    const MetadataProvider provider = metadataProvider_;
    const std::optional<QList<TableSummary>> fetched = co_await MainActor::run(
        [provider, schemaName]() -> QCoro::Task<std::optional<QList<TableSummary>>> { co_return co_await provider.fetchTables(schemaName); });
    if (!fetched)
        co_return QList<TableSummary>();
    withState([&](State &state) { state.tableCache.insert(key, *fetched); });
    co_return *fetched;
}

QCoro::Task<QList<DatabaseSchemaInfo>> Service::columns(TableReference reference, EditorContext context)
{
    // The schema is part of the key, as two schemas may each have a table of this name.
    const SchemaCacheKey key{context.databaseName, reference.tableName, reference.schemaName};
    std::optional<QList<DatabaseSchemaInfo>> cached = withState([&](const State &state) -> std::optional<QList<DatabaseSchemaInfo>> {
        const auto found = state.schemaCache.find(key);
        return found == state.schemaCache.end() ? std::nullopt : std::optional(found->second.columns);
    });
    if (cached)
        co_return *cached;
    const MetadataProvider provider = metadataProvider_;
    const std::optional<DatabaseSchemaResult> fetched = co_await MainActor::run(
        [provider, reference]() -> QCoro::Task<std::optional<DatabaseSchemaResult>> {
            co_return co_await provider.fetchSchema(reference.tableName, reference.schemaName);
        });
    if (!fetched)
        co_return QList<DatabaseSchemaInfo>();
    withState([&](State &state) { state.schemaCache.insert_or_assign(key, *fetched); });
    co_return fetched->columns;
}

// Compares without regard to case but returns the name as the database lists it, so "USERS." looks
// up the columns of "users" by the right spelling.
QCoro::Task<std::optional<Service::TableReference>> Service::directTableReference(QString name, std::optional<QString> schemaName,
                                                                                  EditorContext context)
{
    const QList<TableSummary> list = co_await tables(schemaName, context);
    const QString wanted = name.trimmed().toLower();
    for (const TableSummary &table : list)
        if (table.name.trimmed().toLower() == wanted)
            co_return TableReference{table.name, table.schema ? table.schema : schemaName, std::nullopt};
    co_return std::nullopt;
}

// --- text analysis -----------------------------------------------------------------------

TextRange Service::completionRange(int location, const QString &text)
{
    // With the caret at 9 in "SELECT name" the result starts at 7 and is 2 long: the "na" before
    // the caret. The rest of the word is left alone. A caret just after a space gives length 0.
    const int end = std::clamp(location, 0, int(text.size()));
    int start = end;
    while (start > 0 && isWordUnit(text[start - 1]))
        --start;
    return {start, end - start};
}

QString Service::substring(const QString &text, TextRange range)
{
    const TextRange clamped = range.clamped(int(text.size()));
    return text.mid(clamped.location, clamped.length);
}

QString Service::currentStatementPrefix(int location, const QString &text)
{
    // The caller passes the start of the word being typed, not the caret, so an unfinished word is
    // not taken for a table or an alias.
    const QString before = text.left(std::clamp(location, 0, int(text.size())));
    const qsizetype semicolon = before.lastIndexOf(QLatin1Char(';'));
    return semicolon < 0 ? before : before.mid(semicolon + 1);
}

QString Service::normalizedIdentifier(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Two characters are needed for a pair; a lone quote would otherwise count as both its opening
    // and its closing.
    if (trimmed.size() >= 2) {
        const QChar first = trimmed.front();
        const QChar last = trimmed.back();
        if ((first == QLatin1Char('"') && last == QLatin1Char('"')) || (first == QLatin1Char('`') && last == QLatin1Char('`'))
            || (first == QLatin1Char('[') && last == QLatin1Char(']')))
            return trimmed.mid(1, trimmed.size() - 2);
    }
    return trimmed;
}

// Keeps two spellings of each word: rawText as written, for names, and normalizedText in lower
// case without quotes, for comparisons. The text FROM "Order Items" o gives three words, the
// second normalised to "order items"; u.id gives a word, a full stop and a word.
std::vector<Service::SQLToken> Service::tokenize(const QString &text)
{
    // Grapheme clusters, each classified by its first scalar.
    std::vector<QStringView> characters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype previous = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype position = finder.position();
        characters.push_back(QStringView(text).mid(previous, position - previous));
        previous = position;
    }
    const auto first = [](QStringView character) { return firstScalar(character); };

    std::vector<SQLToken> tokens;
    size_t i = 0;
    while (i < characters.size()) {
        const QStringView character = characters[i];
        const char32_t scalar = first(character);
        if (QChar::isSpace(scalar)) {
            ++i;
            continue;
        }
        if (scalar == U'.') {
            tokens.push_back({QStringLiteral("."), QStringLiteral("."), false});
            ++i;
            continue;
        }
        if (scalar == U'"' || scalar == U'`' || scalar == U'[') {
            const char32_t closing = scalar == U'[' ? U']' : scalar;
            QString raw = character.toString();
            size_t j = i + 1;
            // A quote left open takes the rest of the text into one token, so the loop ends there
            // as well.
            while (j < characters.size()) {
                raw += characters[j];
                if (first(characters[j]) == closing) {
                    ++j;
                    break;
                }
                ++j;
            }
            tokens.push_back({raw, normalizedIdentifier(raw).trimmed().toLower(), true});
            i = j;
            continue;
        }
        if (isWordScalar(scalar)) {
            QString raw;
            size_t j = i;
            while (j < characters.size() && isWordScalar(first(characters[j])))
                raw += characters[j++];
            tokens.push_back({raw, raw.trimmed().toLower(), true});
            i = j;
            continue;
        }
        // Commas, brackets and operators become non-word tokens, which stop parseTableReference
        // from reading across them.
        tokens.push_back({character.toString(), character.toString(), false});
        ++i;
    }
    return tokens;
}

// Expects the start of the word being typed. In "SELECT u.na" that is 9: offset 8 holds the full
// stop and the scan back finds "u". Spaces before the full stop are passed over. A full stop with
// no word before it gives no value.
std::optional<QString> Service::memberQualifier(int location, const QString &text)
{
    if (location < 1 || location > text.size() || text[location - 1] != QLatin1Char('.'))
        return std::nullopt;
    int end = location - 1; // the full stop
    while (end > 0 && text[end - 1].isSpace())
        --end;
    if (end == 0)
        return std::nullopt;
    int start = end;
    while (start > 0 && isWordUnit(text[start - 1]))
        --start;
    if (start == end)
        return std::nullopt;
    return normalizedIdentifier(text.mid(start, end - start));
}

std::optional<Service::TableReference> Service::resolveTableReference(const QString &qualifier,
                                                                      const QList<TableReference> &references)
{
    // For "FROM users u" both "users" and "u" find the table. If two references fit, the one
    // written first wins.
    const QString wanted = qualifier.trimmed().toLower();
    for (const TableReference &reference : references) {
        if (reference.tableName.trimmed().toLower() == wanted)
            return reference;
        if (reference.alias && !reference.alias->isEmpty() && reference.alias->trimmed().toLower() == wanted)
            return reference;
    }
    return std::nullopt;
}

// Reads one table starting at startIndex and returns it with the index of the first token it did
// not use. From "public.users AS u WHERE" at index 0 it takes schema public, table users and alias
// u, and returns 5, the index of WHERE. A name without a schema gets defaultSchema.
std::optional<std::pair<Service::TableReference, size_t>> Service::parseTableReference(const std::vector<SQLToken> &tokens,
                                                                                      size_t startIndex,
                                                                                      const std::optional<QString> &defaultSchema)
{
    const size_t n = tokens.size();
    size_t a = startIndex;
    if (a >= n || !tokens[a].isWord)
        return std::nullopt;
    const QString firstName = normalizedIdentifier(tokens[a].rawText);
    TableReference reference{firstName, defaultSchema, std::nullopt};
    // Both tokens after the name must exist: a full stop at the end of the text leaves the name as
    // a plain table.
    if (a + 2 < n && tokens[a + 1].rawText == QLatin1String(".") && tokens[a + 2].isWord) {
        reference.schemaName = firstName;
        reference.tableName = normalizedIdentifier(tokens[a + 2].rawText);
        a += 3;
    } else {
        a += 1;
    }
    if (a < n) {
        if (tokens[a].normalizedText == QLatin1String("as"))
            ++a;
        if (a < n && tokens[a].isWord && !sqlClauseKeywords().contains(tokens[a].normalizedText)) {
            reference.alias = normalizedIdentifier(tokens[a].rawText);
            ++a;
        }
    }
    return std::pair(std::move(reference), a);
}

QList<Service::TableReference> Service::computeTableReferences(const QString &text, const std::optional<QString> &defaultSchema)
{
    const std::vector<SQLToken> tokens = tokenize(text);
    QList<TableReference> references;
    size_t i = 0;
    while (i < tokens.size()) {
        const SQLToken &token = tokens[i++];
        if (!token.isWord || !tableContextKeywords().contains(token.normalizedText))
            continue;
        // Scanning goes on after the tokens used. In "FROM (SELECT * FROM t" the bracket yields no
        // table, i stays put and the inner FROM is found in turn.
        if (auto parsed = parseTableReference(tokens, i, defaultSchema)) {
            references.append(std::move(parsed->first));
            i = parsed->second;
        }
    }
    return references;
}

// Remembers the last statement alone. That is enough for typing, because the text passed in ends
// where the current word begins and so stays the same from one letter to the next.
QList<Service::TableReference> Service::tableReferences(const QString &text, const std::optional<QString> &defaultSchema)
{
    std::optional<QList<TableReference>> memo = withState([&](const State &state) -> std::optional<QList<TableReference>> {
        const auto &cache = state.tableReferencesCache;
        if (cache && cache->prefix == text && cache->defaultSchema == defaultSchema)
            return cache->result;
        return std::nullopt;
    });
    if (memo)
        return *memo;
    QList<TableReference> result = computeTableReferences(text, defaultSchema);
    withState([&](State &state) { state.tableReferencesCache = State::TableReferencesMemo{text, defaultSchema, result}; });
    return result;
}

// The last clause keyword of the statement: what the caret follows decides both whether a
// table name is expected and which kind the general list prefers.
std::optional<QString> Service::lastCompletionKeyword(const QString &text)
{
    const std::vector<SQLToken> tokens = tokenize(text);
    // Searches from the end, so "SELECT a FROM t WHERE " gives "where". For GROUP BY the answer is
    // "group", since "by" is not in the set.
    for (auto it = tokens.rbegin(); it != tokens.rend(); ++it)
        if (it->isWord && sqlClauseKeywords().contains(it->normalizedText))
            return it->normalizedText;
    return std::nullopt;
}

// --- names as the engine reads them ---------------------------------------------------------

// Bare, PostgreSQL folds a name to lower case, MySQL and SQLite keep it; none of them reads a
// keyword as a name.
bool Service::needsQuoting(const QString &name, DatabaseType engine)
{
    if (!isSQLEngine(engine))
        return false;
    if (name.isEmpty() || isKeyword(name))
        return true;
    // Supabase counts as PostgreSQL here.
    const bool postgres = engine != DatabaseType::mysql && engine != DatabaseType::sqlite;
    bool needed = false;
    bool first = true;
    forEachScalar(name, [&](char32_t scalar) {
        const bool digit = scalar >= U'0' && scalar <= U'9';
        // A letter that changes when lowered needs quotes on PostgreSQL alone: userId is quoted
        // there and stays bare on MySQL and SQLite.
        const bool letter = QChar::isLetter(scalar) && (!postgres || QChar::toLower(scalar) == scalar);
        const bool allowed = letter || digit || scalar == U'_' || (scalar == U'$' && engine != DatabaseType::sqlite);
        // A leading digit may read as a number (MySQL's 1e5 and 0x1f are), a leading $ as a
        // PostgreSQL parameter.
        if (!allowed || (first && (digit || (postgres && scalar == U'$'))))
            needed = true;
        first = false;
    });
    return needed;
}

// quoteFirst and quoteLast match quotes already in the editor. For sales and orders with both set
// on PostgreSQL, the text is "sales"."orders"; withinQuote then drops the outer two quotes, which
// the document already has.
QString Service::identifierText(const QStringList &parts, const IdentifierQuoting &quoting)
{
    if (!quoting.engine || !isSQLEngine(*quoting.engine))
        return parts.join(QLatin1Char('.'));
    QStringList written;
    written.reserve(parts.size());
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const bool forced = (i == 0 && quoting.quoteFirst) || (i == parts.size() - 1 && quoting.quoteLast);
        written.append(forced || needsQuoting(parts[i], *quoting.engine) ? quotedIdentifier(parts[i], *quoting.engine) : parts[i]);
    }
    return written.join(QLatin1Char('.'));
}

// Returns the offset of the quote that opened the name still unfinished at location. It has to
// read from the start of the text, because a quote means nothing by itself: it may close a name or
// lie in a string or a comment. When location falls in a string or a comment there is no value.
std::optional<int> Service::openIdentifierQuote(int location, const QString &text, DatabaseType engine)
{
    if (!isSQLEngine(engine))
        return std::nullopt;
    const bool mysql = engine == DatabaseType::mysql;
    const QChar quote = identifierQuote(engine);
    const int end = std::clamp(location, 0, int(text.size()));
    int i = 0;
    // Skips to just past `close` (in a quoted text a doubled quote stands for itself, and one
    // just before the end closes); false when the text ends first.
    const auto skipPast = [&](QChar close, bool doubles, bool backslashEscapes) {
        while (i < end) {
            const QChar c = text[i++];
            // The character after the backslash is skipped, so an escaped quote does not close the
            // string. This may carry i one past end, which the loop conditions tolerate.
            if (backslashEscapes && c == u'\\')
                ++i;
            else if (c == close && doubles && i < end && text[i] == close)
                ++i;
            else if (c == close)
                return true;
        }
        return false;
    };
    while (i < end) {
        const QChar c = text[i];
        if (c == quote) {
            const int opened = i++;
            // The name is not closed before location, so its opening quote is the answer.
            if (!skipPast(quote, true, false))
                return opened;
        } else if (c == u'\'' || (mysql && c == u'"')) {
            // MySQL is treated here as using double quotes for strings as well, with backslash
            // escapes in both kinds; the other engines get doubled quotes as the only escape.
            ++i;
            if (!skipPast(c, true, mysql))
                return std::nullopt;
        } else if ((c == u'-' && i + 1 < end && text[i + 1] == u'-') || (mysql && c == u'#')) {
            // Without a line break before location, the caret is still inside the comment.
            if (!skipPast(u'\n', false, false))
                return std::nullopt;
        } else if (c == u'/' && i + 1 < end && text[i + 1] == u'*') {
            const qsizetype close = text.indexOf(QStringLiteral("*/"), i + 2);
            if (close < 0 || close + 2 > end)
                return std::nullopt;
            i = int(close) + 2;
        } else {
            ++i;
        }
    }
    return std::nullopt;
}

// --- candidates and ranking ----------------------------------------------------------------

std::vector<Service::CompletionCandidate> Service::makeKeywordCandidates(TextRange insertionRange)
{
    std::vector<CompletionCandidate> candidates;
    candidates.reserve(sqlKeywords().size());
    // The prefix in the key keeps ids apart by kind: "function:COUNT" and a column's
    // "column:COUNT" hash differently.
    for (const QString &keyword : sqlKeywords())
        candidates.emplace_back(QStringLiteral("keyword:") + keyword, keyword, keyword, keyword, insertionRange, Kind::keyword,
                                QStringLiteral("SQL keyword"));
    return candidates;
}

std::vector<Service::CompletionCandidate> Service::makeFunctionCandidates(TextRange insertionRange)
{
    std::vector<CompletionCandidate> candidates;
    candidates.reserve(sqlFunctions().size());
    for (const QString &function : sqlFunctions())
        candidates.emplace_back(QStringLiteral("function:") + function, function, function, function, insertionRange, Kind::function,
                                QStringLiteral("SQL function"));
    return candidates;
}

std::vector<Service::CompletionCandidate> Service::makeTableCandidates(const QList<TableSummary> &tables, TextRange insertionRange,
                                                                       const std::optional<QString> &defaultSchema,
                                                                       bool includeSchemaPrefix, const IdentifierQuoting &quoting)
{
    std::vector<CompletionCandidate> candidates;
    candidates.reserve(tables.size());
    for (const TableSummary &table : tables) {
        // With default schema public, a table orders in sales is labelled "sales.orders" and users
        // in public just "users". The filter text is the bare name either way, so typing "ord" is
        // matched against "orders".
        const bool qualified = includeSchemaPrefix && table.schema && !table.schema->isEmpty()
                               && (!defaultSchema || *table.schema != *defaultSchema);
        const QString label = qualified ? *table.schema + QLatin1Char('.') + table.name : table.name;
        // An empty schema counts as none, as it does for qualifying the label.
        const bool hasSchema = table.schema && !table.schema->isEmpty();
        // The key names the schema even when the label leaves it out, so tables of the same name
        // in two schemas get different keys.
        const QString key = QStringLiteral("table:") + (hasSchema ? *table.schema : QStringLiteral("_default"))
                            + QLatin1Char(':') + table.name;
        const QString insert = identifierText(qualified ? QStringList{*table.schema, table.name} : QStringList{table.name}, quoting);
        candidates.emplace_back(key, label, table.name, insert, insertionRange, Kind::table, typeDetail(table.type));
    }
    return candidates;
}

std::vector<Service::CompletionCandidate> Service::makeColumnCandidates(const QList<DatabaseSchemaInfo> &columns,
                                                                        TextRange insertionRange, const IdentifierQuoting &quoting)
{
    std::vector<CompletionCandidate> candidates;
    candidates.reserve(columns.size());
    // The label keeps the plain column name and only the insert text is quoted. The detail falls
    // back to dataType when formatType is empty.
    for (const DatabaseSchemaInfo &column : columns)
        candidates.emplace_back(QStringLiteral("column:") + column.columnName, column.columnName, column.columnName,
                                identifierText({column.columnName}, quoting), insertionRange, Kind::column,
                                column.formatType.isEmpty() ? column.dataType : column.formatType);
    return candidates;
}

std::optional<Service::Kind> Service::preferredKindForGeneralContext(const std::optional<QString> &lastKeyword,
                                                                     bool hasTableReferences)
{
    // Where columns are expected but no table is named yet, as after a first "SELECT ", keywords
    // are preferred instead. After other words, such as "from", no kind gets a bonus.
    static const QSet<QString> columnContext{"select", "where", "having", "on", "set", "order", "group"};
    if (!lastKeyword || !columnContext.contains(*lastKeyword))
        return std::nullopt;
    return hasTableReferences ? Kind::column : Kind::keyword;
}

// Scores how well the pattern fits as a subsequence of the candidate, by dynamic programming. "ui"
// against "user_id": u scores 16 + 2 * 30 + 3 = 79, skipping s, e, r and _ costs 3 + 1 + 1 + 1 and
// leaves 73, and i after the underscore adds 30 + 16 + 3, making 122. Five surplus characters take
// off 1, so the result is 121. An empty pattern scores 0; a pattern that does not fit gives no
// value.
std::optional<int> Service::fuzzyScore(const ScoringBuffers &candidate, const ScoringBuffers &pattern)
{
    const size_t m = pattern.scalars.size();
    const size_t n = candidate.scalars.size();
    if (m == 0)
        return 0;
    if (n < m)
        return std::nullopt;
    // Marks cells without a match. It is compared before any arithmetic, since subtracting from it
    // would overflow.
    constexpr int unreachable = INT_MIN;

    // Kept per thread so that scoring many candidates reuses the memory. Each assign below clears
    // what the previous candidate left.
    thread_local std::vector<int> bonus, scores, runs;
    bonus.assign(n, 0);
    // Starts of words are worth more: 30 at the beginning or after a separator, 24 where a capital
    // follows a small letter, as at the N in userName.
    for (size_t j = 0; j < n; ++j) {
        if (j == 0) {
            bonus[j] = 30;
            continue;
        }
        const char32_t before = candidate.scalarsLower[j - 1];
        if (before == U'_' || before == U'.' || before == U' ' || before == U'-' || before == U'/')
            bonus[j] = 30;
        else if (candidate.scalars[j - 1] >= U'a' && candidate.scalars[j - 1] <= U'z' && candidate.scalars[j] >= U'A'
                 && candidate.scalars[j] <= U'Z')
            bonus[j] = 24;
    }
    scores.assign(m * n, unreachable);
    runs.assign(m * n, 0);
    // S(k, j) is the best score for the first k + 1 pattern characters within the candidate up to
    // j. R(k, j) is the length of the matched run ending at j, or 0 if j was skipped.
    const auto S = [&](size_t k, size_t j) -> int & { return scores[k * n + j]; };
    const auto R = [&](size_t k, size_t j) -> int & { return runs[k * n + j]; };

    for (size_t k = 0; k < m; ++k) {
        bool reachable = false;
        // Starting at k leaves room for the k earlier characters, and keeps j - 1 in range for the
        // rows after the first.
        for (size_t j = k; j < n; ++j) {
            if (pattern.scalarsLower[k] == candidate.scalarsLower[j]) {
                const int sameCase = pattern.scalars[k] == candidate.scalars[j] ? 3 : 0;
                if (k == 0) {
                    S(k, j) = 16 + 2 * bonus[j] + sameCase;
                    R(k, j) = 1;
                } else if (S(k - 1, j - 1) != unreachable) {
                    // A match right after another earns 16 more, so "us" scores 79 + 16 + 3 + 16 =
                    // 114 against "user".
                    S(k, j) = S(k - 1, j - 1) + bonus[j] + 16 + sameCase + (R(k - 1, j - 1) >= 1 ? 16 : 0);
                    R(k, j) = R(k - 1, j - 1) + 1;
                }
            }
            if (j > k && S(k, j - 1) != unreachable) {
                // The first character skipped after a match costs 3 and each further one 1, so one
                // long gap is cheaper than several short ones.
                const int skip = S(k, j - 1) - (R(k, j - 1) >= 1 ? 3 : 1);
                // On a tie the match stays, which keeps its run alive for the next character.
                if (skip > S(k, j)) {
                    S(k, j) = skip;
                    R(k, j) = 0;
                }
            }
            reachable = reachable || S(k, j) != unreachable;
        }
        // If no cell in a row can be reached, the pattern is not a subsequence and later rows
        // could not change that.
        if (!reachable)
            return std::nullopt;
    }
    int best = unreachable;
    for (size_t j = m - 1; j < n; ++j)
        best = std::max(best, S(m - 1, j));
    // Prefers shorter names, by one point for every full five characters the candidate has beyond
    // the pattern.
    return best - int(n - m) / 5;
}

int Service::relevanceScore(const CompletionCandidate &candidate, const ScoringBuffers *pattern, std::optional<Kind> preferredKind)
{
    const int bonus = preferredKind && *preferredKind == candidate.kind ? 60 : 0;
    // With nothing typed, the preferred kind is the whole score.
    if (!pattern)
        return bonus;
    // The pattern holds a letter, digit or underscore that the candidate lacks, so the costly
    // scoring can be skipped. Taking off 1000 sinks the candidate without removing it: one of the
    // preferred kind ends at -940.
    if ((pattern->mask & ~candidate.scoring.mask) != 0)
        return bonus - 1000;
    const std::optional<int> score = fuzzyScore(candidate.scoring, *pattern);
    return score ? bonus + *score : bonus - 1000;
}

int Service::completionPriority(Kind kind)
{
    // The lower number comes first when scores are equal.
    switch (kind) {
    case Kind::column: return 0;
    case Kind::keyword: return 1;
    case Kind::function: return 2;
    case Kind::table: return 3;
    case Kind::info: return 4;
    }
    return 4;
}

std::vector<Service::CompletionCandidate> Service::filterCandidates(std::vector<CompletionCandidate> candidates,
                                                                    const QString &prefix, std::optional<Kind> preferredKind)
{
    // A prefix of spaces alone counts as empty, and then kind and label decide the order.
    // Candidates that do not match are not dropped here; they fall out only when better ones fill
    // the list.
    const QString trimmed = prefix.trimmed();
    std::optional<ScoringBuffers> pattern;
    if (!trimmed.isEmpty())
        pattern.emplace(trimmed);
    std::vector<int> scores(candidates.size());
    for (size_t i = 0; i < candidates.size(); ++i)
        scores[i] = relevanceScore(candidates[i], pattern ? &*pattern : nullptr, preferredKind);
    // Sorting indexes leaves the candidates, with their many strings, in place.
    std::vector<size_t> order(candidates.size());
    std::iota(order.begin(), order.end(), 0);
    const size_t count = std::min<size_t>(order.size(), maximumItems);
    // Only the first 50 are ordered; the position as the last key keeps the sort stable.
    std::partial_sort(order.begin(), order.begin() + count, order.end(), [&](size_t a, size_t b) {
        if (scores[a] != scores[b])
            return scores[a] > scores[b];
        const int pa = completionPriority(candidates[a].kind);
        const int pb = completionPriority(candidates[b].kind);
        if (pa != pb)
            return pa < pb;
        const int labels = compareLabels(candidates[a].label, candidates[b].label);
        if (labels != 0)
            return labels < 0;
        return a < b;
    });
    std::vector<CompletionCandidate> result;
    result.reserve(count);
    // Each index occurs once in order, so no candidate is moved from twice.
    for (size_t i = 0; i < count; ++i)
        result.push_back(std::move(candidates[order[i]]));
    return result;
}

QString Service::paddedSortOrder(int position)
{
    // Position 7 becomes "0007". The zeros make an alphabetical sort agree with the ranking up to
    // 9999.
    return QStringLiteral("%1").arg(position, 4, 10, QLatin1Char('0'));
}

std::vector<Service::Item> Service::makeCompletions(std::vector<CompletionCandidate> candidates, const QString &prefix,
                                                    std::optional<Kind> preferredKind)
{
    const std::vector<CompletionCandidate> ranked = filterCandidates(std::move(candidates), prefix, preferredKind);
    // Matching as the ranking means it: a candidate it sinks for the prefix completes nothing typed.
    const QString trimmed = prefix.trimmed();
    const std::optional<ScoringBuffers> pattern = trimmed.isEmpty() ? std::nullopt : std::optional<ScoringBuffers>(trimmed);
    auto matches = [&](const CompletionCandidate &candidate) {
        // The mask is tested first here as well, which spares fuzzyScore for candidates it rules
        // out.
        return pattern && (pattern->mask & ~candidate.scoring.mask) == 0 && fuzzyScore(candidate.scoring, *pattern).has_value();
    };
    QHash<int, DisplayInfo> display;
    std::vector<Item> items;
    items.reserve(ranked.size());
    for (size_t i = 0; i < ranked.size(); ++i) {
        const CompletionCandidate &candidate = ranked[i];
        // The narrowed id goes into both the map and the item, so displayInfo can be asked with
        // the item's own id.
        const int id = static_cast<int>(candidate.id);
        display.insert(id, {candidate.label, candidate.detail, candidate.kind});
        // The first item is preselected and, for a table users, gets the sort text "0000-users".
        items.push_back({id, i == 0, paddedSortOrder(int(i)) + QLatin1Char('-') + candidate.label.toLower(), candidate.label,
                         candidate.filterText, candidate.insertText, candidate.insertRange, matches(candidate)});
    }
    withState([&](State &state) { state.displayInfoById = std::move(display); });
    return items;
}

} // namespace vorn
