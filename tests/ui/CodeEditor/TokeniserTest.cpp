/*
 * Checks that text is split into the right tokens, and that the results kept for each line stay
 * right while the text is edited bit by bit. Short samples go straight to a tokeniser; the rest
 * goes to a storage delegate, which is told of edits and holds tokens, comment ranges and bracket
 * depths by line. The main yardstick is a second delegate that receives the finished text in one
 * edit and must agree with the first line by line. Text and delegate have to change together, the
 * text first, because an edit is reported in terms of the new text.
 */
#include "CodeEditor/CodeStorageDelegate.h"
#include "CodeEditor/LanguageDefinition.h"

#include "CodeEditorTestSupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace vorn;
using K = TokenKind::Kind;

namespace {

// The state comes in by value, so the depth that tokenise leaves in it is lost to the caller; a
// test that needs it calls the tokeniser itself. The definition's patterns must compile, as the
// tokeniser is used without a check.
std::vector<std::pair<K, QString>> kinds(const QString &text, Tokeniser::State state = {},
                                         const LanguageDefinition &definition = LanguageDefinition::sql())
{
    const auto tokeniser = Tokeniser::make(definition);
    std::vector<std::pair<K, QString>> result;
    for (const Token &token : tokeniser->tokenise(text, state))
        result.push_back({token.kind.kind, text.mid(token.range.location, token.range.length)});
    return result;
}

// Feeds an edit to a delegate the way the storage does.
void edit(CodeStorageDelegate &delegate, QString &text, int location, int removed, const QString &inserted)
{
    // The replacement comes first because the delegate reads the new text. Replacing two
    // characters at 5 by "x" is then reported as the range {5, 1} and a change of -1.
    text.replace(location, removed, inserted);
    delegate.processEdit(text, {location, int(inserted.size())}, int(inserted.size()) - removed);
}

// Feeds the whole text to a new delegate of the same language and compares the two line by line.
// Its ASSERTs leave just this function, so a caller that loops must ask for a fatal failure
// itself.
void expectSameAsFresh(const CodeStorageDelegate &delegate, const QString &text, int step)
{
    CodeStorageDelegate fresh(delegate.language(), nullptr);
    fresh.processEdit(text, {0, int(text.size())}, int(text.size()));
    const auto &a = delegate.lineMap().lines;
    const auto &b = fresh.lineMap().lines;
    // The loop below indexes both lists by the first one's size, so the sizes have to agree before
    // it starts.
    ASSERT_EQ(a.size(), b.size()) << "step " << step;
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].range, b[i].range) << "step " << step << " line " << i;
        // Both sides need information before the next check dereferences it.
        ASSERT_TRUE(a[i].info && b[i].info) << "step " << step << " line " << i;
        ASSERT_TRUE(a[i].info->sameTokenisation(*b[i].info))
            << "step " << step << " line " << i << ": " << text.mid(a[i].range.location, a[i].range.length).toStdString()
            << " depth " << a[i].info->commentDepthStart << "/" << b[i].info->commentDepthStart << " tokens "
            << a[i].info->tokens.size() << "/" << b[i].info->tokens.size();
    }
}

// Edits `steps` times at random places (fixed seed), each time inserting one of `pieces`, and
// checks after each edit that tokenising edit by edit equals tokenising the whole text.
void expectRandomEditsSameAsFresh(const LanguageDefinition &definition, const QString &start,
                                  const std::vector<QString> &pieces, unsigned seed, int steps)
{
    // The fixed seed repeats the same sequence of edits, so the step number in a failure message
    // leads back to the same text.
    std::mt19937 random(seed);
    CodeStorageDelegate delegate(definition, nullptr);
    QString text;
    edit(delegate, text, 0, 0, start);
    for (int step = 0; step < steps; ++step) {
        const int location = std::uniform_int_distribution<int>(0, int(text.size()))(random);
        // At most two characters go, and no more than are left behind the location, so the range
        // stays inside the text.
        const int removed = std::uniform_int_distribution<int>(0, std::min<int>(2, int(text.size()) - location))(random);
        edit(delegate, text, location, removed, pieces[std::uniform_int_distribution<size_t>(0, pieces.size() - 1)(random)]);
        expectSameAsFresh(delegate, text, step);
        // A mismatch ends the helper but not this loop; without the check, the later steps would
        // bury the first failure under others.
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

using Lines = std::vector<std::vector<std::pair<K, QString>>>;

// Each line's tokens as (kind, text) of the whole text fed in one edit.
Lines lineTokens(const LanguageDefinition &definition, const QString &text)
{
    CodeStorageDelegate delegate(definition, nullptr);
    QString fed;
    edit(delegate, fed, 0, 0, text);
    Lines lines;
    for (const auto &line : delegate.lineMap().lines) {
        std::vector<std::pair<K, QString>> own;
        // Token ranges count from the start of their line, so the line's own start is added: in
        // "a\nb" the b is at 0 of a line that starts at 2.
        for (const Token &token : line.info->tokens)
            own.push_back({token.kind.kind, text.mid(line.range.location + token.range.location, token.range.length)});
        lines.push_back(own);
    }
    return lines;
}

} // namespace

TEST(TokeniserTest, SQLDefinition)
{
    struct Case {
        QString text;
        std::vector<std::pair<K, QString>> tokens;
        bool everyEngine = true; // each engine's own reading splits it alike
    };
    const std::vector<Case> cases = {
        {"select * FROM t", {{K::keyword, "select"}, {K::symbol, "*"}, {K::keyword, "FROM"}, {K::identifier, "t"}}},
        {"'it''s' x", {{K::string, "'it''s'"}, {K::identifier, "x"}}},
        {"E'a' N'b'", {{K::string, "E'a'"}, {K::string, "N'b'"}}, false},
        {"\"Quoted \"\"id\"\"\" `b t` [c d]", {{K::identifier, "\"Quoted \"\"id\"\"\""}, {K::identifier, "`b t`"}, {K::identifier, "[c d]"}}, false},
        {"1 2.5 .5e-3 0xFF", {{K::number, "1"}, {K::number, "2.5"}, {K::number, ".5e-3"}, {K::number, "0xFF"}}},
        {"a--b", {{K::identifier, "a"}, {K::singleLineComment, "--"}, {K::identifier, "b"}}},
        {"x::int, (y)", {{K::identifier, "x"}, {K::symbol, "::"}, {K::keyword, "int"}, {K::symbol, ","},
                         {K::roundBracketOpen, "("}, {K::identifier, "y"}, {K::roundBracketClose, ")"}}},
        {"a<>b", {{K::identifier, "a"}, {K::operator_, "<>"}, {K::identifier, "b"}}},
        {"/* a /* b */ c */ d", {{K::nestedCommentOpen, "/*"}, {K::nestedCommentClose, "*/"}, {K::identifier, "c"},
                                 {K::nestedCommentClose, "*/"}, {K::identifier, "d"}}, false},
        {"'open", {{K::string, "'open"}}},
        {QString::fromUtf16(u"naïve \u00e9t\u00e9"), {{K::identifier, QString::fromUtf16(u"naïve")}, {K::identifier, QString::fromUtf16(u"\u00e9t\u00e9")}}},
        // A character outside every rule is skipped whole, a surrogate pair too.
        {QString::fromUtf16(u"x \U0001F600select \U0001F600'a'"), {{K::identifier, "x"}, {K::keyword, "select"}, {K::string, "'a'"}}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(kinds(c.text), c.tokens) << c.text.toStdString();
        // Cases with the flag off are compared in the shared reading alone, since an engine may
        // treat their prefixes, quote characters or nested comments in another way.
        if (c.everyEngine)
            for (DatabaseType engine : {DatabaseType::postgres, DatabaseType::mysql, DatabaseType::sqlite})
                EXPECT_EQ(kinds(c.text, {}, LanguageDefinition::sql(engine)), c.tokens) << rawValue(engine).toStdString() << ": " << c.text.toStdString();
    }

    // Lone surrogates, NUL and a very long line tokenise without failing.
    QString odd = QStringLiteral("a");
    odd += QChar(0xD800);
    odd += QChar(0);
    odd += QStringLiteral("b");
    // Skipping half a surrogate pair or a NUL must not swallow what follows: the b still has to
    // come out as its own token.
    EXPECT_EQ(kinds(odd), (std::vector<std::pair<K, QString>>{{K::identifier, "a"}, {K::identifier, "b"}}));
    // A run of 1,048,576 letters has to stay one identifier.
    EXPECT_EQ(kinds(QString(1 << 20, u'x')).size(), 1u);

    // The text starts two comments deep: the first closing leaves depth 1, the second 0, and after
    // that z is code. The tokeniser changes the state it is handed, which is how the final depth
    // can be read below.
    Tokeniser::State inComment{2};
    const auto tokeniser = Tokeniser::make(test::bracesLanguage()); // its comments nest
    const auto tokens = tokeniser->tokenise(u"x */ y */ z", inComment);
    EXPECT_EQ(tokens.size(), 3u); // two closings, then z as code
    EXPECT_EQ(inComment.commentDepth, 0);

    LanguageDefinition broken = LanguageDefinition::sql();
    // The open group and character class make the pattern invalid, so no tokeniser can be made. A
    // delegate with such a definition must still take edits and report that it has none.
    broken.numberRegex = QStringLiteral("([0-9");
    EXPECT_FALSE(Tokeniser::make(broken));
    CodeStorageDelegate withoutTokeniser(broken, nullptr);
    QString text = "select 1";
    edit(withoutTokeniser, text, 0, 0, QString());
    EXPECT_FALSE(withoutTokeniser.hasTokeniser());
}

TEST(TokeniserTest, LineInformation)
{
    CodeStorageDelegate delegate(test::bracesLanguage(), nullptr);
    QString text;
    edit(delegate, text, 0, 0, "f(a, (b)) { // ( {\n  /* x\n still */ y }\n");
    const auto &lines = delegate.lineMap().lines;
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].info->roundBracketDiff, 0);
    EXPECT_EQ(lines[0].info->curlyBracketDepthEnd, 1); // the brackets after "//" do not count
    // The range runs from the slashes at 12 through the line break at 18, hence 7.
    EXPECT_EQ(lines[0].info->commentRanges, (std::vector<TextRange>{{12, 7}}));
    EXPECT_EQ(lines[1].info->commentDepthEnd, 1);
    EXPECT_EQ(lines[1].info->commentRanges, (std::vector<TextRange>{{2, 5}}));
    EXPECT_EQ(lines[2].info->commentDepthStart, 1);
    EXPECT_EQ(lines[2].info->commentRanges, (std::vector<TextRange>{{0, 9}}));
    EXPECT_EQ(lines[2].info->curlyBracketDepthEnd, 0);

    // Token lookups: a gap answers its whole extent, past the last token up to the line's end.
    const TokenAnswer gap = delegate.tokenAt(4);
    // Position 4 is the blank after the comma. This language has no token for the comma, so the
    // gap starts where "a" ends, at 3, and stops before the bracket at 5.
    EXPECT_FALSE(gap.kind);
    EXPECT_EQ(gap.effectiveRange, (TextRange{3, 2})); // from "a" to "("
    const TokenAnswer tail = delegate.tokenAt(lines[2].range.location + 12);
    EXPECT_EQ(tail.kind, TokenKind(TokenKind::curlyBracketClose));
    EXPECT_FALSE(delegate.tokenOn(9, 0));

    // The walk reports the line comment once and none of the tokens inside it.
    std::vector<std::optional<TokenKind>> walked;
    delegate.enumerateTokens(TextRange{0, lines[0].range.length}, [&](const LineToken &token) {
        walked.push_back(token.kind);
        return true;
    });
    ASSERT_FALSE(walked.empty());
    EXPECT_EQ(walked.back(), std::nullopt);
    EXPECT_EQ(std::count(walked.begin(), walked.end(), std::nullopt), 1);
    // The line has curly brackets at 10 and at 17; the second lies in the comment, so the walk
    // must report just the first.
    EXPECT_EQ(std::count(walked.begin(), walked.end(), std::optional(TokenKind(TokenKind::curlyBracketOpen))), 1);
}

// After random edits (fixed seed), tokenising edit by edit equals tokenising the whole text,
// also when a comment opens or closes far from the edit.
TEST(TokeniserTest, IncrementalTokenisingEqualsTokenisingTheWholeText)
{
    // Lone "*", "/" and "-" let a comment delimiter come about from two separate edits, and the
    // other pieces can land in the middle of one and break it.
    const std::vector<QString> pieces = {"/*", "*/", "--", "\n", "'", "\"", "select ", "x", "(", ")", " ", "\n\n", "*", "/", "-"};
    expectRandomEditsSameAsFresh(LanguageDefinition::sql(), "select a,\n  b -- note\nfrom t /* c\n d */ where\n'x' = \"y\"\n",
                                 pieces, 1017, 1500);
}

TEST(TokeniserTest, OpeningACommentAtTheTopRetokenisesUpToItsEnd)
{
    const QString schema = test::informationSchema();
    ASSERT_FALSE(schema.isEmpty()) << "information_schema.sql of postgresql-15 is missing";
    CodeStorageDelegate delegate(LanguageDefinition::sql(), nullptr);
    QString text;
    edit(delegate, text, 0, 0, schema);
    const int lines = delegate.lineMap().count();
    EXPECT_GT(lines, 2500);
    int first = 9; // the first line of code from line 10 on
    // Passes over lines without tokens and lines touched by a comment, so that the delimiter
    // inserted below opens in plain code.
    while (delegate.lineMap().lookup(first)->info->tokens.empty() || !delegate.lineMap().lookup(first)->info->commentRanges.empty())
        ++first;
    // A character position, not a line number; the line it starts can also lie further down than
    // the tenth.
    const int line10 = delegate.lineMap().lookup(first)->range.location;
    edit(delegate, text, line10, 0, "/*");
    const int closing = int(text.indexOf("*/", line10 + 2));
    const int closingLine = *delegate.lineMap().lineOf(closing);
    EXPECT_LT(closingLine - first, 100);
    // The lines after the opening one all start inside the comment. Those before the closing line
    // are comment from end to end, while the closing line may go on as code and is held to its
    // starting depth alone.
    for (int line = first + 1; line <= closingLine; ++line) {
        const auto &info = *delegate.lineMap().lookup(line)->info;
        ASSERT_GE(info.commentDepthStart, 1) << line;
        if (line < closingLine)
            ASSERT_EQ(info.commentRanges, (std::vector<TextRange>{{0, delegate.lineMap().lookup(line)->range.length}}));
    }
    // Lines that already lay in a comment keep their information and end the walk.
    EXPECT_GE(*delegate.tokenInvalidationLines, 2);
    // The limit counts the lines from the opening to the closing one, both included: from 9 to 20
    // would be 12. Retokenising must not run on through the rest of the schema.
    EXPECT_LE(*delegate.tokenInvalidationLines, closingLine - first + 1);
    expectSameAsFresh(delegate, text, 0);
    // Taking the delimiter out again must turn the same lines back into code, although the edit
    // touches just the first of them.
    edit(delegate, text, line10, 2, QString());
    expectSameAsFresh(delegate, text, 1);
}

TEST(TokeniserTest, LiteralsThatSpanLinesAreStringsOnEveryLine)
{
    struct Case {
        QString text;
        Lines lines;
    };
    // A string's part on a line stops before the line break. In the E'a case the second line reads
    // as a doubled quote, b, another doubled quote and then the closing one. A dollar quote ends
    // at its own tag, so "$$" inside $body$ is plain content.
    const std::vector<Case> cases = {
        {"select 'one\ntwo -- no comment\nend' x",
         {{{K::keyword, "select"}, {K::string, "'one"}}, {{K::string, "two -- no comment"}}, {{K::string, "end'"}, {K::identifier, "x"}}}},
        // A doubled quote at a line's end stands for itself: the literal goes on.
        {"'it''\ns' y", {{{K::string, "'it''"}}, {{K::string, "s'"}, {K::identifier, "y"}}}},
        {"E'a\n''b'''\nc", {{{K::string, "E'a"}}, {{K::string, "''b'''"}}, {{K::identifier, "c"}}}},
        {"as $$\nbegin 'x'; end\n$$ language", {{{K::keyword, "as"}, {K::string, "$$"}}, {{K::string, "begin 'x'; end"}}, {{K::string, "$$"}, {K::keyword, "language"}}}},
        {"$body$ a $$ b\n$body$;", {{{K::string, "$body$ a $$ b"}}, {{K::string, "$body$"}, {K::symbol, ";"}}}},
        {"$fn$ x $fn$ select", {{{K::string, "$fn$ x $fn$"}, {K::keyword, "select"}}}},
        // A positional parameter opens nothing.
        {"where a = $1\nand b", {{{K::keyword, "where"}, {K::identifier, "a"}, {K::operator_, "="}, {K::number, "1"}}, {{K::keyword, "and"}, {K::identifier, "b"}}}},
        {"'closed' and\nb", {{{K::string, "'closed'"}, {K::keyword, "and"}}, {{K::identifier, "b"}}}},
    };
    for (const Case &c : cases) {
        const Lines lines = lineTokens(LanguageDefinition::sql(), c.text);
        // The loop goes by the case's lines, so the text must have at least as many; lines beyond
        // the listed ones are not compared.
        ASSERT_GE(lines.size(), c.lines.size()) << c.text.toStdString();
        for (size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(lines[i], c.lines[i]) << c.text.toStdString() << " line " << i;
    }

    // Opening and closing a literal by typing retokenises the lines after it, as a fresh pass
    // would; in each engine's reading too, with its escapes and quotes.
    const std::vector<QString> pieces = {"'", "''", "$$", "$a$", "\n", "x", " ", "--", "/*", "*/", "$", "a"};
    // A dollar-quoted body holds a quoted literal that itself spans two lines, so an edit can open
    // or close either kind and change how the rest of the text reads.
    const QString start = "do $f$\nbegin\n  raise 'a\nb';\nend\n$f$;\nselect 'x';\n";
    expectRandomEditsSameAsFresh(LanguageDefinition::sql(), start, pieces, 2203, 800);
    if (HasFatalFailure())
        return;
    std::vector<QString> escaping = pieces;
    // Adds what the engines may read differently: a backslash alone, before a quote and before a
    // line break, and further quote characters.
    escaping.insert(escaping.end(), {"\\", "\\'", "E'", "\"", "\\\n", "`"});
    for (DatabaseType engine : {DatabaseType::postgres, DatabaseType::mysql, DatabaseType::sqlite}) {
        SCOPED_TRACE(rawValue(engine).toStdString());
        // Seed, start and pieces are the same for the three engines, so each goes through the very
        // same texts.
        expectRandomEditsSameAsFresh(LanguageDefinition::sql(engine), start, escaping, 2204, 800);
        if (HasFatalFailure())
            return;
    }
}

TEST(TokeniserTest, EachEnginesStringsGoOnPastTheirLineAsItReadsThem)
{
    struct Case {
        std::optional<DatabaseType> engine;
        QString text;
        Lines lines;
    };
    const std::vector<Case> cases = {
        // A backslash escapes the quote, and the line break after it.
        {DatabaseType::postgres, "E'a\\'\nb' c", {{{K::string, "E'a\\'"}}, {{K::string, "b'"}, {K::identifier, "c"}}}},
        {DatabaseType::postgres, "E'a\\\n'y' c", {{{K::string, "E'a\\"}}, {{K::string, "'"}, {K::identifier, "y"}, {K::string, "' c"}}}},
        {DatabaseType::postgres, "E'a\\\n'b' c", {{{K::string, "E'a\\"}}, {{K::string, "'"}, {K::string, "b' c"}}}}, // b'...' is a bit string
        {DatabaseType::postgres, "'a\\\n'b", {{{K::string, "'a\\"}}, {{K::string, "'"}, {K::identifier, "b"}}}},
        {DatabaseType::mysql, "\"a\\\"\nb\" c", {{{K::string, "\"a\\\""}}, {{K::string, "b\""}, {K::identifier, "c"}}}},
        {DatabaseType::mysql, "'a\\\\\n'b", {{{K::string, "'a\\\\"}}, {{K::string, "'"}, {K::identifier, "b"}}}},
        {DatabaseType::sqlite, "'a\\\n'b", {{{K::string, "'a\\"}}, {{K::string, "'"}, {K::identifier, "b"}}}},
        // The shared reading has no escapes.
        {std::nullopt, "E'a\\\n'b", {{{K::string, "E'a\\"}}, {{K::string, "'"}, {K::identifier, "b"}}}},
    };
    for (const Case &c : cases) {
        const Lines lines = lineTokens(LanguageDefinition::sql(c.engine), c.text);
        // The lists are compared whole, so an extra line or token fails too.
        EXPECT_EQ(lines, c.lines) << (c.engine ? rawValue(*c.engine).toStdString() : "shared") << ": " << c.text.toStdString();
    }
}

TEST(TokeniserTest, LocationServiceAndMessageStore)
{
    CodeStorageDelegate delegate(LanguageDefinition::sql(), nullptr);
    QString text;
    edit(delegate, text, 0, 0, "select 1\nfrom t\n");
    auto locations = delegate.makeLocationService();
    EXPECT_EQ(locations->textLocation(11), (TextLocation{1, 2}));
    EXPECT_EQ(locations->textLocation(16), (TextLocation{2, 0}));
    EXPECT_EQ(locations->location({1, 3}), 12);
    EXPECT_THROW(locations->location({5, 0}), LocationConversionError);
    EXPECT_THROW(locations->textLocation(99), LocationConversionError);
    // The length includes the line break: eight characters and the newline.
    EXPECT_EQ(locations->length(0), 9);

    EditorMessage message;
    message.summary = "first";
    const auto bundle = delegate.add({{0, 0}, message});
    ASSERT_TRUE(bundle);
    message.summary = "replaced";
    const auto again = delegate.add({{0, 3}, message});
    ASSERT_EQ(again->messages.size(), 1u);
    EXPECT_EQ(again->messages.front().summary, "replaced");
    EXPECT_EQ(again->id, bundle->id);
    EXPECT_FALSE(delegate.add({{7, 0}, message}));

    // Copied by value, so that it still shows the earlier state after the removal.
    const auto before = *delegate.lineMap().lookup(1)->info;
    delegate.removeMessages(1);
    EXPECT_TRUE(delegate.lineMap().lookup(1)->info->sameTokenisation(before));

    edit(delegate, text, 2, 0, "x");
    // Editing a line drops its messages and leaves their bundle's id here, so that the dropped
    // bundle can still be identified.
    EXPECT_EQ(delegate.lastInvalidatedMessageIDs, std::vector<QUuid>{bundle->id});
    EXPECT_FALSE(delegate.messages(0));

    std::shared_ptr<LocationConverter> orphan;
    {
        // The service outlives its delegate, so a later conversion must end in the exception
        // instead of reaching for a line map that is gone.
        CodeStorageDelegate gone(LanguageDefinition::sql(), nullptr);
        orphan = gone.makeLocationService();
    }
    EXPECT_THROW(orphan->location({0, 0}), LocationConversionError);
}
