/*
 * Pins down how the JavaScript and MongoDB definitions read text, and that a read-only editor
 * keeps its text while selection still works. The lexical patterns are first tried one at a time,
 * anchored at the start of a sample, and judged by the length they take. Whole lines then go
 * through a tokeniser built from the same definitions, which shows how patterns, reserved words
 * and operators divide a line between them. The last test drives an editor controller with key
 * events and looks at its text and selection afterwards.
 */
#include "CodeEditor/CodeEditorViewController.h"
#include "CodeEditor/CodeView.h"
#include "CodeEditor/LanguageDefinition.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::CodeEditorTypes;

namespace {

// The length an anchored match of `pattern` takes at the start of `text`; -1 for none.
int matchedLength(const QString &pattern, const QString &text)
{
    // An invalid pattern matches nothing, which would pass for the -1 that some cases expect, so
    // validity is checked on its own.
    const QRegularExpression expression(pattern);
    EXPECT_TRUE(expression.isValid()) << pattern.toStdString();
    // Without the anchor the search would move on through the text: for "1x" the identifier
    // pattern could find the x and report 1 where -1 is right.
    const auto match = expression.match(text, 0, QRegularExpression::NormalMatch,
                                        QRegularExpression::AnchorAtOffsetMatchOption);
    // The length counts UTF-16 units, not visible characters, so an emoji followed by x gives 3.
    return match.hasMatch() ? int(match.capturedLength()) : -1;
}

// Pairs each token's kind with the text its range covers, so that expectations read like source.
// What the tokeniser passes over, such as blanks, has no entry.
std::vector<std::pair<TokenKind::Kind, QString>> tokens(const LanguageDefinition &definition, const QString &line)
{
    const auto tokeniser = Tokeniser::make(definition);
    EXPECT_TRUE(tokeniser.has_value());
    std::vector<std::pair<TokenKind::Kind, QString>> result;
    // EXPECT_TRUE records a failure but runs on, so this return is what keeps the loop from using
    // a tokeniser that was not made.
    if (!tokeniser)
        return result;
    for (const Token &token : tokeniser->tokenise(line))
        result.emplace_back(token.kind.kind, line.mid(token.range.location, token.range.length));
    return result;
}

} // namespace

TEST(LanguageDefinitionsTest, PatternExamples)
{
    const LanguageDefinition js = LanguageDefinition::javascript();
    const LanguageDefinition mongo = LanguageDefinition::mongodb();
    enum Pattern { number, jsString, mongoString, jsIdentifier, mongoIdentifier };
    auto patternOf = [&](Pattern p) {
        switch (p) {
        case number: return *js.numberRegex;
        case jsString: return *js.stringRegex;
        case mongoString: return *mongo.stringRegex;
        case jsIdentifier: return *js.identifierRegex;
        case mongoIdentifier: return *mongo.identifierRegex;
        }
        return QString();
    };
    struct Case {
        Pattern pattern;
        QString text;
        int length; // -1: no match
    };
    // A length shorter than the text shows where the pattern stops: "0x" gives 1 because the x
    // needs a digit behind it, and "5." gives 1 because the point does. In the case of 11, the
    // quoted name runs from the first quote over the line break to the quote after b, leaving " z"
    // out.
    const std::vector<Case> cases = {
        {number, "-0x1F", 5},
        {number, "0x", 1},
        {number, ".5", 2},
        {number, ".5e-3", 5},
        {number, "5.", 1},
        {number, "1_000_000", 9},
        {number, "1e10", 4},
        {number, "1.5E+3", 6},
        {number, "-", -1},
        {jsString, "\"a\\\"b\"", 6},
        {mongoString, "\"a\\\"b\"", 6},
        {jsString, "\"a\\\"", 4},     // the backslash is a plain character, the quote closes
        {mongoString, "\"a\\\"", -1}, // an escaped quote never closes
        {mongoString, "\"C:\\\\\" x\"", 6}, // an escaped backslash escapes nothing after it
        {mongoString, "'a\\\\' b'", 5},
        {jsString, "'it\\'s'", 7},
        {jsIdentifier, "$el", 3},
        {jsIdentifier, "_x1", 3},
        {jsIdentifier, "1x", -1},
        {jsIdentifier, QString::fromUtf8("é"), -1},
        {mongoIdentifier, QString::fromUtf8("é"), 1},
        {mongoIdentifier, "db.users.find", 2}, // the plain name is the first alternative
        {mongoIdentifier, "\"a\" x\ny \"b\" z", 11}, // to the last quote, line breaks included
        {mongoIdentifier, QString::fromUtf8("a\u00a0b"), 3},
        {mongoIdentifier, QString::fromUtf8("\u00a0"), 1},
        {mongoIdentifier, QString::fromUtf8("😀x"), 3},
        {jsIdentifier, QString::fromUtf8("a\u00a0b"), 1},
        {mongoIdentifier, QString::fromUtf8("e\u0301t"), 3}, // a combining mark is a name character
    };
    // The message gives the pattern as its enumerator's number, from 0 for number to 4 for
    // mongoIdentifier.
    for (const Case &c : cases)
        EXPECT_EQ(matchedLength(patternOf(c.pattern), c.text), c.length) << int(c.pattern) << " " << c.text.toStdString();

    for (const LanguageDefinition *d : {&js, &mongo}) {
        EXPECT_EQ(d->singleLineComment, "//");
        EXPECT_EQ(d->nestedComment, std::pair(QString("/*"), QString("*/")));
        EXPECT_TRUE(d->supportsSquareBrackets && d->supportsCurlyBrackets);
        EXPECT_FALSE(d->caseInsensitiveReservedIdentifiers || d->indentationSensitiveScoping);
        // With no operator pattern in either definition, an operator has to be in the reserved
        // list to get a token.
        EXPECT_FALSE(d->operatorRegex || d->characterRegex);
    }
    // Exact sizes reveal an added or lost entry, so a change to a list needs its count changed
    // here. They do not notice one word swapped for another.
    EXPECT_EQ(js.reservedIdentifiers.size(), 41);
    EXPECT_EQ(js.reservedOperators.size(), 26);
    EXPECT_EQ(mongo.reservedIdentifiers.size(), 223);
    EXPECT_EQ(mongo.reservedOperators.size(), 21);
    EXPECT_EQ(js.name, "JavaScript");
    EXPECT_EQ(mongo.name, "MongoDB");
    // Built anew each time, equal without a service.
    EXPECT_TRUE(LanguageDefinition::mongodb() == mongo);
}

TEST(LanguageDefinitionsTest, TokenisesAConvexQueryAndAMongoDBFilter)
{
    using K = TokenKind;
    // The line uses "=" alone and also "=>", which must come out as one symbol: the longer
    // operator has to win over its own first character.
    const auto convex = tokens(LanguageDefinition::javascript(),
                               "const rows = await ctx.db.query(\"messages\").withIndex('by_author', (q) => q.eq(\"author\", 42));");
    // Reserved words win over the identifier pattern, so const and await are keywords while query
    // and eq stay identifiers. The final semicolon gives no token either.
    const std::vector<std::pair<TokenKind::Kind, QString>> expectedConvex = {
        {K::keyword, "const"}, {K::identifier, "rows"}, {K::symbol, "="}, {K::keyword, "await"},
        {K::identifier, "ctx"}, {K::identifier, "db"}, {K::identifier, "query"},
        {K::roundBracketOpen, "("}, {K::string, "\"messages\""}, {K::roundBracketClose, ")"},
        {K::identifier, "withIndex"}, {K::roundBracketOpen, "("}, {K::string, "'by_author'"}, {K::symbol, ","},
        {K::roundBracketOpen, "("}, {K::identifier, "q"}, {K::roundBracketClose, ")"}, {K::symbol, "=>"},
        {K::identifier, "q"}, {K::identifier, "eq"}, {K::roundBracketOpen, "("}, {K::string, "\"author\""},
        {K::symbol, ","}, {K::number, "42"}, {K::roundBracketClose, ")"}, {K::roundBracketClose, ")"},
    };
    // "." is no JavaScript operator: member access is left between the names.
    EXPECT_EQ(convex, expectedConvex);

    // The word inside the comment gives no token; just the two delimiters do. ObjectId is reserved
    // and name is not, so they differ in kind although both look like plain names.
    const auto filter = tokens(LanguageDefinition::mongodb(),
                               "{ \"age\": { \"$gt\": 30 }, name: /* any */ ObjectId(\"65a1\") }");
    const std::vector<std::pair<TokenKind::Kind, QString>> expectedFilter = {
        {K::curlyBracketOpen, "{"}, {K::string, "\"age\""}, {K::symbol, ":"}, {K::curlyBracketOpen, "{"},
        {K::string, "\"$gt\""}, {K::symbol, ":"}, {K::number, "30"}, {K::curlyBracketClose, "}"},
        {K::identifier, "name"}, {K::symbol, ":"}, {K::nestedCommentOpen, "/*"}, {K::nestedCommentClose, "*/"},
        {K::keyword, "ObjectId"}, {K::roundBracketOpen, "("}, {K::string, "\"65a1\""}, {K::roundBracketClose, ")"},
        {K::curlyBracketClose, "}"},
    };
    // Every string stays a string although the quoted-name pattern would reach the last quote.
    EXPECT_EQ(filter, expectedFilter);
    // The plain-name alternative stops at each dot, so a path gives five tokens instead of one
    // identifier, and the reserved db and find are told apart from users.
    EXPECT_EQ(tokens(LanguageDefinition::mongodb(), "db.users.find"),
              (std::vector<std::pair<TokenKind::Kind, QString>>{{K::keyword, "db"}, {K::symbol, "."}, {K::identifier, "users"},
                                                                {K::symbol, "."}, {K::keyword, "find"}}));
}

TEST(LanguageDefinitionsTest, AReadOnlyMongoDBEditorRefusesTyping)
{
    // Unwrapped, so that Shift+End reaches the line's end whatever the font's and view's widths.
    CodeEditorViewController controller(LanguageDefinition::mongodb(), Theme::defaultLight(),
                                        LayoutConfiguration{false, true}, IndentationConfiguration::standard());
    // Read-only holds back the user's keys, not the program: the setText call below still has to
    // fill the editor.
    controller.setReadOnly(true);
    controller.view()->resize(400, 200);
    controller.view()->show();
    controller.setText("{ \"_id\": ObjectId(\"65a1\") }");
    CodeView *view = controller.codeView();
    view->setFocus();
    // With the caret behind the opening brace there is a character on either side, so both Delete
    // and Backspace would have something to remove if they were let through.
    controller.setSelections({{1, 0}});
    QTest::keyClicks(view, "x{");
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClick(view, Qt::Key_Delete);
    QTest::keyClick(view, Qt::Key_Backspace, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(controller.text(), "{ \"_id\": ObjectId(\"65a1\") }");
    // Still selectable and navigable.
    QTest::keyClick(view, Qt::Key_End, Qt::ShiftModifier);
    // The text has 27 characters, so a selection from 1 to the line's end is 26 long. The start
    // also shows that none of the refused keys moved the caret.
    EXPECT_EQ(controller.selections(), (std::vector<TextRange>{{1, 26}}));
}
