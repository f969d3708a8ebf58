/*
 * Checks the SQL completion service in three layers: pure static functions driven by tables of
 * inputs and expected results, the service against a live PostgreSQL database, and keystrokes in
 * the real editor view. The static tests need no server and pin exact scores, ranks, quoting, text
 * ranges and table references. The PostgreSQL tests share a fixture that creates a schema with
 * awkward names, puts text into the service, asks for completions at a caret and splices the
 * chosen item back into the text. They connect the instance themselves, because one of them
 * depends on completions being requested before any connection exists.
 */
#include "Views/Documents/TabContent/SQLEditor/SQLAutocompleteLanguageService.h"

#include "Views/Documents/TabContent/SQLEditor/SQLEditorView.h"

#include "CodeEditor/CodeView.h"
#include "CodeEditor/CompletionPanel.h"

#include "ui/Views/Documents/SQLEditor/SQLEditorTestSupport.h"

#include <QStringList>
#include <QTest>

using namespace vorn;
using Service = SQLAutocompleteLanguageService;
namespace pg = vorn::test::postgres;

namespace {

// Takes the pattern first so the case tables read as "typed / candidate", while fuzzyScore wants
// the candidate first. Swapping the two in the call would still compile, since both are
// ScoringBuffers.
std::optional<int> score(const char *pattern, const char *candidate)
{
    return Service::fuzzyScore(Service::ScoringBuffers(QString::fromUtf8(candidate)), Service::ScoringBuffers(QString::fromUtf8(pattern)));
}

TEST(SQLAutocompleteScoring, FuzzyScoreRewardsStartsBoundariesCaseAndRuns)
{
    // The scores are exact, so a change to any weight shows up here. "us" scores 114 against
    // "users" and "US" 108: two letters in the wrong case cost 6, or 3 each. A match that starts
    // the word beats one inside it, as "cus" shows with 148 for "customers" and 49 for "accounts".
    // nullopt means the letters could not be found in order, as when the pattern "ids" is longer
    // than "id", and is not the same as a low score.
    const std::tuple<const char *, const char *, std::optional<int>> cases[] = {
        {"us", "users", 114},   {"US", "users", 108},       {"u", "users", 79},      {"sr", "users", 35},
        {"ui", "user_id", 121}, {"ui", "userId", 114},      {"cus", "customers", 148}, {"cus", "accounts", 49},
        {"xyz", "users", std::nullopt}, {"ids", "id", std::nullopt}, {"", "users", 0},
    };
    for (const auto &[pattern, candidate, expected] : cases)
        EXPECT_EQ(score(pattern, candidate), expected) << pattern << " / " << candidate;
}

TEST(SQLAutocompleteScoring, RankingPrefersTheContextKindThenKindOrderThenLabel)
{
    const TextRange range{0, 0};
    std::vector<Service::CompletionCandidate> candidates = Service::makeKeywordCandidates(range);
    for (auto &function : Service::makeFunctionCandidates(range))
        candidates.push_back(std::move(function));
    DatabaseSchemaInfo name;
    name.columnName = QStringLiteral("name");
    name.dataType = QStringLiteral("text");
    for (auto &column : Service::makeColumnCandidates({name}, range, {}))
        candidates.push_back(std::move(column));

    // Takes the first labels of a ranking. The bound is the smaller of count and the list size, so
    // a short ranking gives a failed comparison instead of a read past the end.
    const auto labels = [](const std::vector<Service::CompletionCandidate> &ranked, size_t count) {
        QStringList out;
        for (size_t i = 0; i < std::min(count, ranked.size()); ++i)
            out << ranked[i].label;
        return out;
    };
    // With columns preferred, "name" comes first although the typed "N" differs from it in case
    // and matches NOT and NULL exactly. Without the preference, in the next check, the three
    // upper-case names fill the top and "name" is no longer among them.
    EXPECT_EQ(labels(Service::filterCandidates(candidates, QStringLiteral("N"), Service::Kind::column), 4),
              (QStringList{"name", "NOT", "NULL", "NULLIF"}));
    EXPECT_EQ(labels(Service::filterCandidates(candidates, QStringLiteral("N"), std::nullopt), 3),
              (QStringList{"NOT", "NULL", "NULLIF"}));

    // 62 candidates, none matching "x" but a few: the matches first, the list cut at 50.
    const auto ranked = Service::filterCandidates(candidates, QStringLiteral(" x "), std::nullopt);
    // Candidates that do not match are ranked behind the matches and not dropped, which is how a
    // pattern as rare as "x" still fills 50 places. The spaces around the x take no part in the
    // match. This is an ASSERT because the lines below index into the list.
    ASSERT_EQ(ranked.size(), 50u);
    EXPECT_EQ(ranked[0].label, QStringLiteral("INDEX"));
    EXPECT_EQ(ranked[1].label, QStringLiteral("MAX"));
    EXPECT_EQ(ranked[2].label, QStringLiteral("EXISTS"));
    // An empty prefix without a preference: columns, then keywords by label.
    const auto plain = Service::filterCandidates(candidates, QString(), std::nullopt);
    // Labels compare by character, so the keyword "*" sorts before "ALL".
    EXPECT_EQ(labels(plain, 3), (QStringList{"name", "*", "ALL"}));
}

TEST(SQLAutocompleteScoring, IdentifiersAreStableAndSortTextsKeepTheRanking)
{
    EXPECT_EQ(Service::CompletionCandidate::stableIdentifier(QStringLiteral("")), 5381);
    // The identifier starts from 5381 and, for each character, multiplies by 33 and adds the
    // character's code: for "a" that is 5381 * 33 + 97 = 177670. Because it depends on the key
    // text alone, two services give the same item the same identifier.
    EXPECT_EQ(Service::CompletionCandidate::stableIdentifier(QStringLiteral("a")), 5381 * 33 + 97);
    // Wraps rather than failing on a long key.
    EXPECT_EQ(Service::CompletionCandidate::stableIdentifier(QString(64, QLatin1Char('z'))),
              Service::CompletionCandidate::stableIdentifier(QString(64, QLatin1Char('z'))));
    // Ranks are padded to four digits so that comparing them as text gives the numeric order:
    // "0011" sorts before "0100", where "11" would sort after "100". A longer number is kept whole
    // and not cut.
    EXPECT_EQ(Service::paddedSortOrder(11), QStringLiteral("0011"));
    EXPECT_EQ(Service::paddedSortOrder(12345), QStringLiteral("12345"));
}

TEST(SQLAutocompleteScoring, TableKeysNameTheSchemaOrTheDefault)
{
    using Table = Service::TableSummary;
    // A schema that is absent and one that is present but a null QString both give the key part
    // "_default", even when a default schema is known. The key names the table's own schema
    // whatever the label shows, so "sales.t" and "t" both keep "table:sales:t". The label gains
    // the schema only when prefixing is asked for and the schema differs from the default.
    const struct {
        Table table;
        std::optional<QString> defaultSchema;
        bool prefix;
        const char *key;
        const char *label;
    } cases[] = {
        {{"t", std::nullopt, "table"}, std::nullopt, true, "table:_default:t", "t"},
        {{"t", QString(), "table"}, std::nullopt, true, "table:_default:t", "t"},
        {{"t", QString(), "table"}, QStringLiteral("public"), false, "table:_default:t", "t"},
        {{"t", QStringLiteral("public"), "table"}, QStringLiteral("public"), true, "table:public:t", "t"},
        {{"t", QStringLiteral("sales"), "table"}, QStringLiteral("public"), true, "table:sales:t", "sales.t"},
        {{"t", QStringLiteral("sales"), "table"}, QStringLiteral("public"), false, "table:sales:t", "t"},
    };
    for (const auto &c : cases) {
        const auto candidates = Service::makeTableCandidates({c.table}, TextRange{0, 0}, c.defaultSchema, c.prefix, {});
        ASSERT_EQ(candidates.size(), 1u);
        EXPECT_EQ(candidates[0].key, QString::fromUtf8(c.key)) << c.key;
        EXPECT_EQ(candidates[0].label, QString::fromUtf8(c.label)) << c.key;
    }
}

// Each engine's insert text reads back as the name it offers; the list still shows and matches
// the name as it is.
TEST(SQLAutocompleteQuoting, EachEngineQuotesTheNamesItCannotReadBare)
{
    using E = DatabaseType;
    // The engines disagree on what can stay bare. PostgreSQL folds unquoted names to lower case,
    // so "Amount" and "ÉTÉ" need quotes there, while MySQL and SQLite rows leave "Track" alone.
    // Reserved words are quoted in any case ("order", "User"), as are names starting with a digit.
    // Only the engine's own quote character is doubled inside a name: a`b becomes `a``b` for MySQL
    // but "a`b" for PostgreSQL. Schema and name are quoted separately, giving sales."Order Log".
    // MongoDB names are inserted unchanged.
    const struct {
        E engine;
        const char *schema; // not the default schema: the table is offered qualified
        const char *name;
        const char *inserted;
    } cases[] = {
        {E::postgres, nullptr, "order_log", "order_log"},
        {E::postgres, nullptr, "track2$", "track2$"},
        {E::postgres, nullptr, "café", "café"},
        {E::postgres, nullptr, "Order Log", "\"Order Log\""},
        {E::postgres, nullptr, "Amount", "\"Amount\""},
        {E::postgres, nullptr, "ÉTÉ", "\"ÉTÉ\""},
        {E::postgres, nullptr, "order", "\"order\""},
        {E::postgres, nullptr, "User", "\"User\""},
        {E::postgres, nullptr, "2fa", "\"2fa\""},
        {E::postgres, nullptr, "$1", "\"$1\""},
        {E::postgres, nullptr, "say \"hi\"", "\"say \"\"hi\"\"\""},
        {E::postgres, nullptr, "a`b", "\"a`b\""},
        {E::postgres, "sales", "Order Log", "sales.\"Order Log\""},
        {E::postgres, "Sales", "orders", "\"Sales\".orders"},
        {E::postgres, "user", "t", "\"user\".t"},
        {E::supabase, nullptr, "Amount", "\"Amount\""},
        {E::supabase, nullptr, "amount", "amount"},
        {E::mysql, nullptr, "order_log", "order_log"},
        {E::mysql, nullptr, "Track", "Track"},
        {E::mysql, nullptr, "price$", "price$"},
        {E::mysql, nullptr, "Order Log", "`Order Log`"},
        {E::mysql, nullptr, "order", "`order`"},
        {E::mysql, nullptr, "USER", "`USER`"},
        {E::mysql, nullptr, "123", "`123`"},
        {E::mysql, nullptr, "a`b", "`a``b`"},
        {E::mysql, nullptr, "say \"hi\"", "`say \"hi\"`"},
        {E::mysql, "shop", "Order Log", "shop.`Order Log`"},
        {E::mysql, "my shop", "items", "`my shop`.items"},
        {E::sqlite, nullptr, "Track", "Track"},
        {E::sqlite, nullptr, "order_log", "order_log"},
        {E::sqlite, nullptr, "Order Log", "\"Order Log\""},
        {E::sqlite, nullptr, "order", "\"order\""},
        {E::sqlite, nullptr, "price$", "\"price$\""},
        {E::sqlite, nullptr, "2fa", "\"2fa\""},
        {E::sqlite, nullptr, "say \"hi\"", "\"say \"\"hi\"\"\""},
        {E::sqlite, "aux db", "Track", "\"aux db\".Track"},
        {E::mongodb, nullptr, "Order Log", "Order Log"},
        {E::mongodb, "sales", "order", "sales.order"},
    };
    const std::optional<QString> defaultSchema = QStringLiteral("public");
    for (const auto &c : cases) {
        const QString name = QString::fromUtf8(c.name);
        const QString context = rawValue(c.engine) + u' ' + (c.schema ? QString::fromUtf8(c.schema) + u'.' : QString()) + name;
        const Service::IdentifierQuoting quoting{c.engine};
        // A case without a schema gets the default one, so its table is offered unqualified
        // although prefixing is switched on.
        Service::TableSummary table{name, c.schema ? std::optional(QString::fromUtf8(c.schema)) : defaultSchema, "table"};
        // The range {3, 2} has no meaning for the names. Its two different, nonzero numbers show
        // that the caller's range reaches the item unchanged.
        const auto tables = Service::makeTableCandidates({table}, TextRange{3, 2}, defaultSchema, true, quoting);
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_EQ(tables[0].insertText, QString::fromUtf8(c.inserted)) << context.toStdString();
        EXPECT_EQ(tables[0].label, c.schema ? QString::fromUtf8(c.schema) + u'.' + name : name) << context.toStdString();
        // Matching uses the bare name, without schema or quotes, so typing the start of the table
        // name finds it even when the label begins with the schema.
        EXPECT_EQ(tables[0].filterText, name) << context.toStdString();
        EXPECT_EQ(tables[0].insertRange, (TextRange{3, 2}));
        // Columns carry no schema, so only the unqualified cases go on to check that column names
        // follow the same quoting rules as table names.
        if (c.schema)
            continue;
        DatabaseSchemaInfo column;
        column.columnName = name;
        const auto columns = Service::makeColumnCandidates({column}, TextRange{3, 2}, quoting);
        ASSERT_EQ(columns.size(), 1u);
        EXPECT_EQ(columns[0].insertText, QString::fromUtf8(c.inserted)) << context.toStdString();
        EXPECT_EQ(columns[0].label, name);
        EXPECT_EQ(columns[0].filterText, name);
    }
}

// Where the caret is inside a quoted name the user has opened: only the engine's identifier
// quote opens one, never inside a string or a comment, and a doubled quote keeps it open.
TEST(SQLAutocompleteQuoting, AnOpenedQuoteIsFoundOutsideStringsAndComments)
{
    using E = DatabaseType;
    // The expected number is the index of the opening quote itself. In SELECT * FROM "Ord the text
    // before the quote is 14 characters long, hence 14. In the case with "a""b the pair is read as
    // one quote inside the name, so the answer stays 14 and does not move to the second quote.
    // Strings and comments are read by each engine's rules: for MySQL a backslash escapes a quote,
    // double quotes delimit a string and # starts a comment, so a backtick inside any of these
    // opens nothing.
    const struct {
        E engine;
        const char *text;
        std::optional<int> opened;
    } cases[] = {
        {E::postgres, "SELECT * FROM \"Ord", 14},
        {E::postgres, "SELECT * FROM \"", 14},
        {E::postgres, "SELECT * FROM \"Order Log\" o WHERE o.\"Am", 36},
        {E::postgres, "SELECT * FROM \"Order Log\"", std::nullopt},
        {E::postgres, "SELECT * FROM \"a\"\"b", 14},
        {E::postgres, "SELECT * FROM Ord", std::nullopt},
        {E::postgres, "SELECT 'say \"hi' FROM Ord", std::nullopt},
        {E::postgres, "SELECT 'it''s \"' FROM \"Ord", 22},
        {E::postgres, "SELECT 'an \"Ord", std::nullopt},
        {E::postgres, "-- a \"note\nSELECT * FROM \"Ord", 25},
        {E::postgres, "SELECT 1 -- \"Ord", std::nullopt},
        {E::postgres, "/* \"x */ SELECT \"Ord", 16},
        {E::postgres, "/* \"Ord", std::nullopt},
        {E::postgres, "SELECT * FROM `Ord", std::nullopt},
        {E::supabase, "FROM \"Ord", 5},
        {E::sqlite, "FROM \"Ord", 5},
        {E::mysql, "FROM `Ord", 5},
        {E::mysql, "FROM `a``b", 5},
        {E::mysql, "FROM \"Ord", std::nullopt},
        {E::mysql, "WHERE a = 'it\\'s `x' AND `Ord", 25},
        {E::mysql, "WHERE a = \"`x\" AND `Ord", 19},
        {E::mysql, "# `note\nFROM `Ord", 13},
        {E::mongodb, "FROM \"Ord", std::nullopt},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        // The caret is put at the end of the text, so "opened" means still open after everything
        // typed so far.
        EXPECT_EQ(Service::openIdentifierQuote(int(text.size()), text, c.engine), c.opened) << rawValue(c.engine).toStdString()
                                                                                            << ": " << c.text;
    }
}

TEST(SQLAutocompleteTableReferences, TheGrammarReadsOneTableAfterEachTableKeyword)
{
    using Ref = Service::TableReference;
    const std::optional<QString> pub = QStringLiteral("public");
    // Each table keyword, including INTO and UPDATE, yields a single table, so "FROM a, b" gives
    // only a. A table without a schema takes the default passed in. Brackets, backticks and double
    // quotes are all accepted and stripped. The word after a table becomes its alias unless it is
    // a clause word such as WHERE or ORDER, and a trailing AS with nothing behind it leaves the
    // alias unset.
    const std::pair<const char *, QList<Ref>> cases[] = {
        {"SELECT * FROM users u JOIN sales.orders AS o ON u.id = o.user_id",
         {{"users", pub, QStringLiteral("u")}, {"orders", QStringLiteral("sales"), QStringLiteral("o")}}},
        {"SELECT * FROM users WHERE", {{"users", pub, std::nullopt}}},
        {"SELECT * FROM users ORDER BY", {{"users", pub, std::nullopt}}},
        {"FROM users AS", {{"users", pub, std::nullopt}}},
        {"FROM a FULL JOIN b", {{"a", pub, QStringLiteral("FULL")}, {"b", pub, std::nullopt}}},
        {"FROM [Order Items] oi", {{"Order Items", pub, QStringLiteral("oi")}}},
        {"FROM [dbo].[T]", {{"T", QStringLiteral("dbo"), std::nullopt}}},
        {"FROM `shop`.\"Items\" i", {{"Items", QStringLiteral("shop"), QStringLiteral("i")}}},
        {"FROM public.", {{"public", pub, std::nullopt}}},
        {"FROM a, b", {{"a", pub, std::nullopt}}},
        {"INSERT INTO t (x) VALUES (1)", {{"t", pub, std::nullopt}}},
        {"UPDATE t SET x = 1", {{"t", pub, std::nullopt}}},
        {"SELECT 1", {}},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(Service::computeTableReferences(QString::fromUtf8(text), pub), expected) << text;
    // The keyword nearest the end decides, so ON wins over the earlier JOIN below. It is returned
    // in lower case whatever the user typed, and text without a keyword gives nullopt.
    EXPECT_EQ(Service::lastCompletionKeyword(QStringLiteral("1 + 2")), std::nullopt);
    EXPECT_EQ(Service::lastCompletionKeyword(QStringLiteral("SELECT 1")), QStringLiteral("select"));
    EXPECT_EQ(Service::lastCompletionKeyword(QStringLiteral("SELECT * FROM a JOIN b ON")), QStringLiteral("on"));
    EXPECT_EQ(Service::lastCompletionKeyword(QStringLiteral("SELECT * FROM a JOIN ")), QStringLiteral("join"));
}

TEST(SQLAutocompleteText, RangesQualifiersStatementsAndPatches)
{
    // The arguments are the caret and the text, the result the word that ends at the caret: "us"
    // begins at 14 and is 2 long. A caret past the end is pulled back to it, so 99 in the next
    // line acts as 7, and both _ and $ count as part of a word.
    EXPECT_EQ(Service::completionRange(16, QStringLiteral("SELECT * FROM us")), (TextRange{14, 2}));
    EXPECT_EQ(Service::completionRange(99, QStringLiteral("my_var$")), (TextRange{0, 7}));
    // The word starts after an emoji (a surrogate pair).
    const QString emoji = QStringLiteral("x\U0001F600ab");
    // Offsets count UTF-16 units: x takes one and the emoji two, so "ab" starts at 3.
    EXPECT_EQ(Service::completionRange(int(emoji.size()), emoji), (TextRange{3, 2}));
    EXPECT_EQ(Service::completionRange(0, QString()), (TextRange{0, 0}));

    // The qualifier is the bare word before the dot that precedes the caret. Spaces between word
    // and dot are skipped, while a quoted name, a dot with no word before it and text without a
    // dot all give nullopt.
    EXPECT_EQ(Service::memberQualifier(2, QStringLiteral("u.")), QStringLiteral("u"));
    EXPECT_EQ(Service::memberQualifier(5, QStringLiteral("u   .")), QStringLiteral("u"));
    EXPECT_EQ(Service::memberQualifier(4, QStringLiteral("\"u\".")), std::nullopt);
    EXPECT_EQ(Service::memberQualifier(2, QStringLiteral(" .")), std::nullopt);
    EXPECT_EQ(Service::memberQualifier(1, QStringLiteral("u")), std::nullopt);

    // The caret at 24 leaves out the final space. The result starts right after the semicolon and
    // is not trimmed, so its leading space remains.
    EXPECT_EQ(Service::currentStatementPrefix(24, QStringLiteral("SELECT 1; SELECT id FROM ")), QStringLiteral(" SELECT id FROM"));

    // The document calls work without a connection, so a null instance is enough here.
    auto service = std::make_shared<Service>(nullptr);
    vorn::test::wait(service->openDocument(QStringLiteral("SELECT 1"), 0, nullptr));
    // The edit is given as the new text plus the change in length, so the replaced length is the
    // difference: "12" has 2 characters and the text grew by 1, so 1 character at position 7 was
    // replaced.
    vorn::test::wait(service->documentDidChange({.position = 7, .changeInLength = 1, .newText = QStringLiteral("12")}));
    EXPECT_EQ(service->documentText(), QStringLiteral("SELECT 12"));
    // Here 4 new characters minus a growth of 4 replaces nothing, and the position 400 is pulled
    // back to the end of the text, so the edit appends.
    vorn::test::wait(service->documentDidChange({.position = 400, .changeInLength = 4, .newText = QStringLiteral(" ;-)")}));
    EXPECT_EQ(service->documentText(), QStringLiteral("SELECT 12 ;-)"));
    vorn::test::wait(service->stop());
    EXPECT_FALSE(service->isOpen());
    EXPECT_EQ(service->documentText(), QString());
}

// The service over the real PostgreSQL driver on chinook, with a second schema of its own.
class SQLAutocompletePostgreSQLTest : public ::testing::Test {
protected:
    // Leaves the instance unconnected on purpose: each test connects when it is ready. Setup and
    // cleanup go through the separate admin connection, so they do not depend on the instance's
    // state.
    void SetUp() override
    {
        VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
        // It adds tables and schemas: a database of its own, so no other test lists them.
        database = pg::chinookDatabase(QStringLiteral("vorn_chinook_autocomplete"));
        admin = pg::connect(database);
        // The schema is dropped first, so remains of an interrupted run cannot make the CREATE
        // fail. Names beginning with ed_ pass through test::keyed both here and where the tests
        // expect them, and the two sides must stay in step. The last column's real name is say
        // "hi", its quotes doubled inside the quoted identifier.
        pg::exec(admin.get(), test::keyed("DROP SCHEMA IF EXISTS ed_sales CASCADE; CREATE SCHEMA ed_sales;"
                                          " CREATE TABLE ed_sales.ed_orders(id int, placed date);"
                                          " CREATE TABLE ed_sales.\"Order Log\"(\"Amount\" int, \"order\" int, plain_name int,"
                                          "   \"say \"\"hi\"\"\" int);"));
        instance = test::makeInstance(DatabaseType::postgres, pg::uri(database), center);
        service = std::make_shared<Service>(instance);
    }
    // GoogleTest runs this even when SetUp ended early, hence the null checks. The instance
    // disconnects before the drop, so no session of its own can hold a lock that DROP SCHEMA would
    // wait for.
    void TearDown() override
    {
        if (instance)
            test::wait(instance->disconnect());
        if (admin)
            pg::exec(admin.get(), test::keyed("DROP SCHEMA IF EXISTS ed_sales CASCADE;"));
    }
    // The text after choosing the item labelled `label` at the end of `text`, replacing the word
    // before the caret as the editor does; empty when no item has that label.
    QString accepted(const QString &text, const QString &label, int caret = -1)
    {
        caret = caret < 0 ? int(text.size()) : caret;
        service->updateDocumentTextImmediately(text);
        for (const auto &item : test::wait(service->completionItems(caret)))
            if (item.label == label) {
                // The word is worked out again from the text instead of taken from the item, so
                // insertText has to fit exactly what completionRange covers. After "Order L that
                // word is only L, so the item may supply just Log and the closing quote.
                const TextRange word = Service::completionRange(caret, text);
                return QString(text).replace(word.location, word.length, item.insertText);
            }
        return QString();
    }
    // Returns the labels offered at the end of the text. Kinds are appended and the vector is not
    // emptied first, so a test that passes the same one twice clears it in between. Each returned
    // id must be known to displayInfo, whose result is dereferenced unchecked.
    QStringList labels(const QString &text, std::vector<Service::Kind> *kinds = nullptr)
    {
        service->updateDocumentTextImmediately(text);
        const auto items = test::wait(service->completionItems(int(text.size())));
        QStringList out;
        for (const auto &item : items) {
            out << item.label;
            if (kinds)
                kinds->push_back(service->displayInfo(item.id)->kind);
        }
        return out;
    }

    QString database;
    pg::Connection admin;
    // Members are destroyed in reverse order, so the center declared before the instance outlives
    // it, and the service goes first.
    NotificationCenter center;
    std::shared_ptr<ConnectionInstance> instance;
    std::shared_ptr<Service> service;
};

TEST_F(SQLAutocompletePostgreSQLTest, TheContextDecidesWhatIsOffered)
{
    test::wait(instance->connect());
    ASSERT_TRUE(instance->isReady());
    // Makes public the default schema, so its tables are offered as "track" and not
    // "public.track".
    instance->databaseService()->setCurrentSchema(QStringLiteral("public"));

    std::vector<Service::Kind> kinds;
    const QStringList afterFrom = labels(QStringLiteral("SELECT * FROM "), &kinds);
    EXPECT_TRUE(afterFrom.contains(QStringLiteral("track")));
    EXPECT_FALSE(afterFrom.contains(QStringLiteral("SELECT")));
    EXPECT_TRUE(std::all_of(kinds.begin(), kinds.end(), [](Service::Kind k) { return k == Service::Kind::table; }));
    // QStringList::value gives an empty string for a missing index, so an empty list fails the
    // comparison instead of stopping the program.
    EXPECT_EQ(labels(QStringLiteral("SELECT * FROM tr")).value(0), QStringLiteral("track"));
    // Rebuilds the id from the table's key, which ties the key format, the hash and the lookup
    // together: changing one of them breaks this line.
    EXPECT_EQ(service->displayInfo(static_cast<int>(Service::CompletionCandidate::stableIdentifier(QStringLiteral("table:public:track"))))->detail,
              QStringLiteral("Table"));

    // Only the statement after the last semicolon counts.
    kinds.clear();
    labels(QStringLiteral("SELECT 1 FROM track; SELECT * FROM "), &kinds);
    EXPECT_TRUE(std::all_of(kinds.begin(), kinds.end(), [](Service::Kind k) { return k == Service::Kind::table; }));

    // An alias resolves to its table's columns, and only those.
    const QStringList aliased = labels(QStringLiteral("SELECT * FROM track t WHERE t."));
    EXPECT_TRUE(aliased.contains(QStringLiteral("track_id")));
    EXPECT_TRUE(aliased.contains(QStringLiteral("milliseconds")));
    EXPECT_FALSE(aliased.contains(QStringLiteral("artist_id")));
    EXPECT_FALSE(aliased.contains(QStringLiteral("SELECT")));
    // A table named directly, without being in the statement.
    EXPECT_TRUE(labels(QStringLiteral("SELECT album.")).contains(QStringLiteral("title")));
    // A schema qualifier offers that schema's tables, unprefixed.
    EXPECT_EQ(labels(test::keyed("SELECT * FROM ed_sales.")), (QStringList{test::keyed("ed_orders"), QStringLiteral("Order Log")}));
    // A qualifier that names nothing known.
    EXPECT_TRUE(labels(QStringLiteral("SELECT * FROM track WHERE nothing_here.")).isEmpty());

    // One table referenced: its columns join the general list and are preferred after WHERE.
    EXPECT_EQ(labels(QStringLiteral("SELECT * FROM track WHERE mil")).value(0), QStringLiteral("milliseconds"));
    const QStringList general = labels(QStringLiteral("SELECT "));
    // The general list has more candidates than fit, so its size is the cap of 50 that
    // filterCandidates applies.
    EXPECT_EQ(general.size(), 50);
}

TEST_F(SQLAutocompletePostgreSQLTest, AFailedFetchIsAskedAgainNextTime)
{
    // Not connected yet: the listing fails, the general list still has its keywords.
    QStringList first = labels(QStringLiteral("SELECT * FROM "));
    // After FROM only tables are offered, so a failed listing leaves nothing to show, while the
    // list after SELECT also holds keywords that need no server.
    EXPECT_TRUE(first.isEmpty());
    EXPECT_FALSE(labels(QStringLiteral("SELECT ")).isEmpty());
    test::wait(instance->connect());
    ASSERT_TRUE(instance->isReady());
    instance->databaseService()->setCurrentSchema(QStringLiteral("public"));
    // The same service is asked again with the same text, so this passes only if the earlier
    // failure was not stored as an empty answer.
    EXPECT_TRUE(labels(QStringLiteral("SELECT * FROM ")).contains(QStringLiteral("track")));
    // The successful answer is kept: a table made now is not seen by this service.
    pg::exec(admin.get(), test::keyed("CREATE TABLE public.ed_later(x int)"));
    EXPECT_FALSE(labels(QStringLiteral("SELECT * FROM ")).contains(test::keyed("ed_later")));
    // The table lies in public, which TearDown does not clean, so the test removes it itself. It
    // also has to be gone before the second service below reads its own listing.
    pg::exec(admin.get(), test::keyed("DROP TABLE public.ed_later"));
    // Identifiers agree across services (and runs).
    auto other = std::make_shared<Service>(instance);
    other->updateDocumentTextImmediately(QStringLiteral("SELECT * FROM tr"));
    const auto a = test::wait(other->completionItems(16));
    service->updateDocumentTextImmediately(QStringLiteral("SELECT * FROM tr"));
    const auto b = test::wait(service->completionItems(16));
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a.front().id, b.front().id);
    EXPECT_TRUE(a.front().isSelected);
    // The sort text is the rank padded to four digits, then a dash and the name, so an editor that
    // sorts by it keeps the service's order.
    EXPECT_EQ(a.front().sortText, QStringLiteral("0000-track"));
    EXPECT_EQ(a.front().insertRange, (TextRange{14, 2}));
}

// What is accepted reads back as the offered name: quoted where PostgreSQL needs it, and the
// quote the user typed (with what follows it, and one closing after the caret) kept, not doubled.
TEST_F(SQLAutocompletePostgreSQLTest, AcceptedNamesRunAsTheNamesOffered)
{
    test::wait(instance->connect());
    ASSERT_TRUE(instance->isReady());
    instance->databaseService()->setCurrentSchema(QStringLiteral("public"));

    const QString from = test::keyed("SELECT * FROM ed_sales.");
    EXPECT_EQ(accepted(from, QStringLiteral("Order Log")), from + QStringLiteral("\"Order Log\""));
    EXPECT_EQ(accepted(from + QStringLiteral("Ord"), QStringLiteral("Order Log")), from + QStringLiteral("\"Order Log\""));
    EXPECT_EQ(accepted(from + QStringLiteral("ed_"), test::keyed("ed_orders")), from + test::keyed("ed_orders"));
    const struct {
        const char *typed;
        const char *label;
        const char *result;
    } opened[] = {
        {"\"Ord", "Order Log", "\"Order Log\""},
        {"\"", "Order Log", "\"Order Log\""},
        {"\"Order L", "Order Log", "\"Order Log\""},
        {"\"ed", "ed_orders", "\"ed_orders\""},
    };
    for (const auto &c : opened)
        EXPECT_EQ(accepted(from + test::keyed(c.typed), test::keyed(c.label)), from + test::keyed(c.result)) << c.typed;
    // A closing quote already after the caret is not written again.
    const QString closed = from + QStringLiteral("\"Ord\"");
    // The caret stands between Ord and the closing quote, one before the end. The quote after it
    // stays in the text, so an item that brought its own would leave two.
    EXPECT_EQ(accepted(closed, QStringLiteral("Order Log"), int(closed.size()) - 1), from + QStringLiteral("\"Order Log\""));
    // Typed inside the quote, a name must begin as typed: the case counts there.
    EXPECT_EQ(accepted(from + QStringLiteral("\"order L"), QStringLiteral("Order Log")), QString());

    const QString where = from + QStringLiteral("\"Order Log\" o WHERE o.");
    EXPECT_EQ(labels(where), (QStringList{"Amount", "order", "plain_name", "say \"hi\""}));
    // Each accepted text becomes the start of the next request, so the statement grows as a user
    // would write it and the alias o has to resolve again every time, past the quoted names
    // already accepted.
    const QString condition = accepted(where, QStringLiteral("Amount")) + QStringLiteral(" = 1 AND o.");
    EXPECT_EQ(condition, where + QStringLiteral("\"Amount\" = 1 AND o."));
    const QString second = accepted(condition, QStringLiteral("order")) + QStringLiteral(" = 2 AND o.");
    const QString third = accepted(second, QStringLiteral("plain_name")) + QStringLiteral(" = 3 AND o.\"sa");
    const QString statement = accepted(third, QStringLiteral("say \"hi\"")) + QStringLiteral(" = 4");
    EXPECT_EQ(statement, where + QStringLiteral("\"Amount\" = 1 AND o.\"order\" = 2 AND o.plain_name = 3 AND o.\"say \"\"hi\"\"\" = 4"));
    // Running the statement lets PostgreSQL itself confirm that each quoted name resolves. The
    // table is named with its schema, so the admin connection's search path does not matter.
    EXPECT_NO_THROW(pg::exec(admin.get(), statement));

    // Inside an opened quote only names are offered, no keyword or function.
    std::vector<Service::Kind> kinds;
    labels(from + QStringLiteral("\"Order Log\" WHERE \""), &kinds);
    // all_of is true for an empty list, so the check below says something only once there is at
    // least one item.
    EXPECT_FALSE(kinds.empty());
    EXPECT_TRUE(std::all_of(kinds.begin(), kinds.end(), [](Service::Kind k) { return k == Service::Kind::column || k == Service::Kind::table; }));
}

// The tester's steps in the query tab's editor: the names Tab takes in run as written.
TEST_F(SQLAutocompletePostgreSQLTest, TabInsertsQuotedNamesTheEditorRuns)
{
    test::wait(instance->connect());
    ASSERT_TRUE(instance->isReady());
    instance->databaseService()->setCurrentSchema(QStringLiteral("public"));
    instance->createSQLEditorTab();
    SQLEditorView view(instance, SQLEditorAI{});
    view.resize(900, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.activateWindow();
    view.editor()->setFocus();
    CompletionPanel *panel = view.editor()->completionPanel();
    // Completions arrive asynchronously and the panel may still show the list for an earlier
    // keystroke, so this waits until the wanted label is the first item before pressing Tab. The
    // panel can be hidden, empty or without display info meanwhile, and each of these counts as
    // not ready yet.
    const auto chooseFirst = [&](const QString &label) {
        EXPECT_TRUE(test::pumpUntil([&] {
            if (!panel->isVisible() || panel->completions().items.empty())
                return false;
            const auto first = panel->displayInfo(panel->completions().items.front().id);
            return first && first->label == label;
        })) << label.toStdString();
        QTest::keyClick(view.editor(), Qt::Key_Tab);
    };
    QTest::keyClicks(view.editor(), test::keyed("SELECT * FROM ed_sales.Ord"));
    chooseFirst(QStringLiteral("Order Log"));
    EXPECT_EQ(view.sqlQuery(), test::keyed("SELECT * FROM ed_sales.\"Order Log\""));
    // With the quote typed first.
    QTest::keyClicks(view.editor(), QStringLiteral(" o WHERE o.\"Am"));
    chooseFirst(QStringLiteral("Amount"));
    EXPECT_EQ(view.sqlQuery(), test::keyed("SELECT * FROM ed_sales.\"Order Log\" o WHERE o.\"Amount\""));
    // Completes the condition so that the statement can run. The fixture adds no rows to the
    // table, so a successful run returns an empty result.
    QTest::keyClicks(view.editor(), QStringLiteral(" IS NULL"));
    QTest::keyClick(view.editor(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(test::pumpUntil([&] {
        return view.viewState().kind() != SQLEditorViewState::Kind::loading && !view.isExecuting();
    }));
    // Reaching loaded after the wait shows that the server accepted the text exactly as Tab had
    // written it.
    EXPECT_EQ(view.viewState().kind(), SQLEditorViewState::Kind::loaded);
}

} // namespace
