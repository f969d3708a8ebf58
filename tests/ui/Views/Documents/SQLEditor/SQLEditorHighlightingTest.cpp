/*
 * Checks, character by character, which theme colour the editor gives to strings, quoted names,
 * keywords and comments under each database engine. A table holds one entry per engine with its
 * sample texts, and each sample lists the fragments to look for in the order they occur. For every
 * engine a query tab is opened on an instance that is never connected, the samples are set one
 * after another, and the colours are read back from the text layouts and compared with the
 * editor's own theme.
 */
#include "Views/Documents/TabContent/SQLEditor/SQLEditorView.h"

#include "CodeEditor/CodeView.h"

#include "ui/Views/Documents/SQLEditor/SQLEditorTestSupport.h"

#include <QApplication>
#include <QTextBlock>
#include <QTextLayout>

using namespace vorn;

namespace {

// The theme colours that the samples distinguish; themeColour and colourName both need a case for
// each value.
enum class Colour { string, keyword, identifier, comment };

// A piece of the sample and the colour that all its visible characters must have.
struct Fragment {
    QString text; // found after the fragment before it
    Colour colour;
};

// The fragments must be listed in text order, because the search for each one starts where the
// previous one ended. Text between fragments is not checked.
struct Case {
    QString text;
    std::vector<Fragment> fragments;
};

// The foreground the editor's layouts give the character at `position`; invalid for none.
QColor foregroundAt(const QTextDocument &document, int position)
{
    // Positions count through the whole document while layout formats count from the start of
    // their block, hence the subtraction below.
    const QTextBlock block = document.findBlock(position);
    const int column = position - block.position();
    // The highlighter's colours are kept as extra formats on the block's layout and not in the
    // document's character formats, so a cursor's charFormat would not show them.
    for (const QTextLayout::FormatRange &range : block.layout()->formats())
        if (column >= range.start && column < range.start + range.length)
            return range.format.foreground().color();
    // An invalid colour equals none of the theme's, so a character the highlighter left alone
    // fails the comparison.
    return {};
}

// Reads the colour from the theme it is given, so the expectations hold whichever theme the editor
// uses.
QColor themeColour(const Theme &theme, Colour colour)
{
    const Theme::Colours &c = theme.colours();
    switch (colour) {
    case Colour::string: return c.string;
    case Colour::keyword: return c.keyword;
    case Colour::identifier: return c.identifier;
    case Colour::comment: return c.comment;
    }
    return {};
}

// Turns the value into a word for the failure message.
const char *colourName(Colour colour)
{
    switch (colour) {
    case Colour::string: return "string";
    case Colour::keyword: return "keyword";
    case Colour::identifier: return "identifier";
    case Colour::comment: return "comment";
    }
    return "";
}

} // namespace

// A query tab colours the text as its connection's engine reads it: where each string and quoted
// name ends, and what comes after it.
TEST(SQLEditorHighlighting, EachEngineColoursItsStringsAndNamesAsItReadsThem)
{
    using C = Colour;
    struct Engine {
        DatabaseType type;
        QString uri;
        std::vector<Case> cases;
    };
    // The samples are C++ literals, so their backslashes are doubled: "E'x\\'y'" stands for the
    // SQL text E'x\'y'. A string that spans a line break is listed as one fragment per line.
    const std::vector<Engine> engines = {
        {DatabaseType::postgres,
         QStringLiteral("postgresql://editor@127.0.0.1:1/none"),
         {
             {"SELECT E'x\\'y' AS a, 'b' FROM t", {{"E'x\\'y'", C::string}, {"AS", C::keyword}, {"a", C::identifier}, {"'b'", C::string}, {"FROM", C::keyword}}},
             {"SELECT e'a\\\\' AS b", {{"e'a\\\\'", C::string}, {"AS", C::keyword}}},
             // A standard string keeps its backslashes.
             {"SELECT 'a\\' AS b", {{"'a\\'", C::string}, {"AS", C::keyword}}},
             {"SELECT U&'d\\0061t' AS c, U&\"d\\0061t\" FROM t", {{"U&'d\\0061t'", C::string}, {"AS", C::keyword}, {"U&\"d\\0061t\"", C::identifier}, {"FROM", C::keyword}}},
             {"SELECT $$it's$$ AS d, $fn$ a $$ b $fn$ AS e", {{"$$it's$$", C::string}, {"AS", C::keyword}, {"$fn$ a $$ b $fn$", C::string}, {"AS", C::keyword}}},
             // [...] subscripts an array; the strings inside are strings.
             {"SELECT ARRAY['x', 'y'][1] AS f", {{"'x'", C::string}, {"'y'", C::string}, {"AS", C::keyword}}},
             {"/* a /* b */ c */ SELECT", {{"/* a /* b */ c */", C::comment}, {"SELECT", C::keyword}}},
             {"SELECT E'a\\'\nb' AS g\nFROM t", {{"E'a\\'", C::string}, {"b'", C::string}, {"AS", C::keyword}, {"FROM", C::keyword}}},
         }},
        {DatabaseType::supabase,
         QStringLiteral("postgresql://editor@127.0.0.1:1/none"),
         {{"SELECT E'x\\'y' AS a", {{"E'x\\'y'", C::string}, {"AS", C::keyword}}}}},
        {DatabaseType::mysql,
         QStringLiteral("mysql://editor@127.0.0.1:1/none"),
         {
             {"SELECT 'it\\'s' AS a", {{"'it\\'s'", C::string}, {"AS", C::keyword}}},
             {"SELECT \"say \\\"hi\\\"\" AS b", {{"\"say \\\"hi\\\"\"", C::string}, {"AS", C::keyword}}},
             {"SELECT 'a\\\\' AS c, 'd''e' AS f", {{"'a\\\\'", C::string}, {"AS", C::keyword}, {"'d''e'", C::string}, {"AS", C::keyword}}},
             {"SELECT `a``b` FROM t", {{"`a``b`", C::identifier}, {"FROM", C::keyword}}},
             // Scripts end statements with "$$"; it quotes nothing.
             {"END$$ SELECT $$ a $$", {{"SELECT", C::keyword}, {"a", C::identifier}}},
             {"SELECT 'a\\'\nb' AS g\nFROM t", {{"'a\\'", C::string}, {"b'", C::string}, {"AS", C::keyword}, {"FROM", C::keyword}}},
         }},
        {DatabaseType::sqlite,
         QStringLiteral("/nonexistent/editor.sqlite"),
         {
             {"SELECT 'a\\' AS b, X'0A' FROM t", {{"'a\\'", C::string}, {"AS", C::keyword}, {"X'0A'", C::string}, {"FROM", C::keyword}}},
             {"SELECT [c d], \"e\"\"f\", `g` FROM t", {{"[c d]", C::identifier}, {"\"e\"\"f\"", C::identifier}, {"`g`", C::identifier}, {"FROM", C::keyword}}},
         }},
    };
    for (const Engine &engine : engines) {
        NotificationCenter center;
        auto instance = test::makeInstance(engine.type, engine.uri, center);
        instance->createSQLEditorTab();
        SQLEditorView view(instance, SQLEditorAI{{}, {}, [] {}});
        view.resize(800, 500);
        view.show();
        QApplication::processEvents();
        for (const Case &c : engine.cases) {
            view.setSqlQuery(c.text);
            // Lets pending events run before the colours are read.
            QApplication::processEvents();
            const QTextDocument &document = *view.editor()->document();
            // Fragment offsets are computed in the sample and then used in the document, so both
            // must hold the same text.
            ASSERT_EQ(view.editor()->text(), c.text);
            int from = 0;
            for (const Fragment &fragment : c.fragments) {
                // Searching from the end of the previous fragment tells repeats apart: in "SELECT
                // $$it's$$ AS d, $fn$ a $$ b $fn$ AS e" the second AS is looked for after the
                // closing $fn$ and so is not the first one again.
                const int at = int(c.text.indexOf(fragment.text, from));
                ASSERT_GE(at, 0) << fragment.text.toStdString();
                from = at + int(fragment.text.size());
                const QColor expected = themeColour(view.editor()->theme(), fragment.colour);
                for (int p = at; p < from; ++p) {
                    // The foreground of a blank cannot be seen, so it is not held to the
                    // fragment's colour.
                    if (c.text[p].isSpace())
                        continue;
                    EXPECT_EQ(foregroundAt(document, p), expected)
                        << rawValue(engine.type).toStdString() << ": " << c.text.toStdString() << ": \""
                        << fragment.text.toStdString() << "\" should be " << colourName(fragment.colour) << " at "
                        << p - at;
                    // One wrong character is reported per fragment; the rest of a miscoloured
                    // string would repeat the same message.
                    if (foregroundAt(document, p) != expected)
                        break;
                }
            }
        }
    }
}
