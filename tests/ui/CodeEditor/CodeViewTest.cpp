/*
 * Exercises a CodeView without the widget around it, through key events and direct calls, and
 * compares its text, its selections and what it reports to its host. Editor wires the two report
 * callbacks to plain fields; parse and render turn marked strings into text with selections and
 * back, so a case reads as before and after. Tests with a language service use a scripted one and
 * wait on the event loop, since opening, stopping, tokens and diagnostics arrive later than the
 * call that causes them. Painted results are read from the block layouts, the gutter or a grabbed
 * image.
 */
#include "CodeEditor/CodeView.h"
#include "Shared/Palette.h"

#include "CodeEditorTestSupport.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <random>

using namespace vorn;
using namespace vorn::CodeEditorTypes;

namespace {

// The fields hold the latest report, not a history. The callbacks capture this, so an Editor must
// stay where it was built, and the view comes last so that it is destroyed before the fields it
// reports into.
struct Editor {
    QString reported;
    std::vector<LocatedMessage> reportedMessages;
    std::unique_ptr<CodeView> view;

    explicit Editor(LanguageDefinition language = test::bracesLanguage(),
                    IndentationConfiguration indentation = IndentationConfiguration::standard(),
                    Theme theme = Theme::defaultLight())
    {
        view = std::make_unique<CodeView>(
            std::move(language), LayoutConfiguration::standard(), indentation, std::move(theme),
            [this](const QString &text) { reported = text; },
            [this](const std::vector<LocatedMessage> &messages) { reportedMessages = messages; });
        view->resize(600, 400);
        view->show();
        view->setFocus();
    }
};

// "a|b" style: every "|" is a caret, "[...]" a selection.
struct Marked {
    QString text;
    std::vector<TextRange> selections;
};

// Offsets count only the unmarked text: "[ab] c[d]" gives "ab cd" with {0, 2} and {4, 1}. The
// marks cannot be escaped and selections do not nest, so a case whose text needs "|" or square
// brackets cannot be written this way.
Marked parse(const QString &marked)
{
    Marked result;
    int start = -1;
    for (QChar c : marked) {
        if (c == u'|')
            result.selections.push_back({int(result.text.size()), 0});
        else if (c == u'[')
            start = int(result.text.size());
        else if (c == u']')
            result.selections.push_back({start, int(result.text.size()) - start});
        else
            result.text += c;
    }
    return result;
}

// The reverse of parse. It inserts from the last selection to the first, because each mark shifts
// everything behind it and would make the later offsets wrong.
QString render(const QString &text, std::vector<TextRange> selections)
{
    std::sort(selections.begin(), selections.end(), [](TextRange a, TextRange b) { return a.location > b.location; });
    QString result = text;
    for (const TextRange &s : selections) {
        if (s.length == 0) {
            result.insert(s.location, u'|');
        } else {
            // The closing mark goes in first for the same reason: the opening one would move the
            // end by one.
            result.insert(s.end(), u']');
            result.insert(s.location, u'[');
        }
    }
    return result;
}

// A line break is sent as the Return key, so it goes through the view's own Return handling,
// including indentation, instead of arriving as a plain character.
void type(CodeView &view, const QString &keys)
{
    for (QChar c : keys) {
        if (c == u'\n')
            QTest::keyClick(&view, Qt::Key_Return);
        else
            QTest::keyClicks(&view, QString(c));
    }
}

} // namespace

TEST(CodeViewTest, BracketCompletionAndPairDeletion)
{
    struct Case {
        QString typed;
        QString expected; // with the caret
    };
    // An opening character stays alone until the next one is typed, which brings the closing
    // character in behind the caret: "(" then "a" gives "(a|)". When the next one is itself an
    // opening, both are closed at once, so "((" gives "((|))". Typing the closing character by
    // hand adds no second one.
    const std::vector<Case> cases = {
        {"(a", "(a|)"},
        {"()", "()|"},
        {"((", "((|))"},
        {"((x", "((x|))"},
        {"{ ", "{ |}"},
        {"[", "[|"},
        {"ab(c", "ab(c|)"},
    };
    for (const Case &c : cases) {
        Editor editor;
        type(*editor.view, c.typed);
        EXPECT_EQ(render(editor.view->text(), editor.view->selectedRanges()), c.expected) << c.typed.toStdString();
        // The host must have heard of the inserted closing character too, not just of the typed
        // one.
        EXPECT_EQ(editor.reported, editor.view->text());
    }

    // A single typed line break after "{" gets a second one before the closing bracket, when
    // Return inserts no indentation; after "(" it does not.
    IndentationConfiguration bare = IndentationConfiguration::standard();
    bare.indentOnReturn = false;
    Editor curly(test::bracesLanguage(), bare);
    type(*curly.view, "{\n");
    EXPECT_EQ(render(curly.view->text(), curly.view->selectedRanges()), "{\n|\n}");
    // Shift+Return never indents, so it completes the same way, whatever the configuration.
    for (const IndentationConfiguration &configuration : {bare, IndentationConfiguration::standard()}) {
        Editor shifted(test::bracesLanguage(), configuration);
        type(*shifted.view, "{");
        QTest::keyClick(shifted.view.get(), Qt::Key_Return, Qt::ShiftModifier);
        EXPECT_EQ(render(shifted.view->text(), shifted.view->selectedRanges()), "{\n|\n}");
    }
    Editor round(test::bracesLanguage(), bare);
    type(*round.view, "(\n");
    EXPECT_EQ(render(round.view->text(), round.view->selectedRanges()), "(\n|)");

    // Undo takes back what was typed after an opening first and the completed pair whole next,
    // never one half of the pair; redo brings each back.
    struct UndoCase {
        QString typed;
        // The first entry is the text as typed, before any undo.
        std::vector<QString> steps; // the text after each undo
    };
    // In "x((a" the second "(" brought both closing brackets, so one undo goes from "x(())" to
    // "x(", and the first "(" is taken back on its own after that.
    const std::vector<UndoCase> undoCases = {
        {"x(a", {"x(a)", "x()", "x", ""}},
        {"(ab", {"(ab)", "()", ""}},
        {"{\n", {"{\n\n}", "{\n}", ""}},
        {"x((a", {"x((a))", "x(())", "x(", "x", ""}},
    };
    for (const UndoCase &c : undoCases) {
        Editor undo(test::bracesLanguage(), bare);
        type(*undo.view, c.typed);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            if (i > 0)
                undo.view->undo();
            EXPECT_EQ(undo.view->text().toStdString(), c.steps[i].toStdString()) << c.typed.toStdString();
        }
        // Walks the same list backwards. For "(ab" two undos lead to the empty text, and the two
        // redos must give "()" and then "(ab)".
        for (size_t i = c.steps.size() - 1; i > 0; --i) {
            undo.view->redo();
            EXPECT_EQ(undo.view->text().toStdString(), c.steps[i - 1].toStdString()) << c.typed.toStdString();
        }
        EXPECT_EQ(undo.reported, undo.view->text());
    }

    // Backspace on the opening bracket of an empty pair deletes both; with content, only it.
    Editor pair;
    pair.view->setText("x()y");
    pair.view->setSelectedRanges({{2, 0}});
    QTest::keyClick(pair.view.get(), Qt::Key_Backspace);
    EXPECT_EQ(pair.view->text(), "xy");
    // A single undo has to bring back both halves.
    pair.view->undo();
    EXPECT_EQ(pair.view->text(), "x()y");
    pair.view->setText("(a)");
    pair.view->setSelectedRanges({{1, 0}});
    QTest::keyClick(pair.view.get(), Qt::Key_Backspace);
    EXPECT_EQ(pair.view->text(), "a)");
    // The brackets do not match, so this is no pair and just the "{" goes.
    pair.view->setText("{)");
    pair.view->setSelectedRanges({{1, 0}});
    QTest::keyClick(pair.view.get(), Qt::Key_Backspace);
    EXPECT_EQ(pair.view->text(), ")");
    // Nothing follows the caret here, so the check for a closing partner has to cope with the end
    // of the text.
    pair.view->setText("(");
    pair.view->setSelectedRanges({{1, 0}});
    QTest::keyClick(pair.view.get(), Qt::Key_Backspace);
    EXPECT_EQ(pair.view->text(), "");
}

// What a user types with balanced brackets stays as typed: a closing character that a
// completion inserted is stepped over, one typed without completion is inserted.
TEST(CodeViewTest, TypedClosingCharactersStepOverInsertedOnes)
{
    struct Case {
        LanguageDefinition language;
        QString typed;
        QString expected; // with the caret
    };
    // In "f(x()" the "x" completes the first "(", giving "f(x|)". The second "(" is typed inside
    // it, and the ")" that follows belongs to that inner one, so the outer closing bracket is
    // still waiting behind the caret: "f(x()|)".
    const std::vector<Case> cases = {
        {LanguageDefinition::sql(), "SELECT sum(total) FROM invoice", "SELECT sum(total) FROM invoice|"},
        {LanguageDefinition::sql(), "SELECT count(*), max(abs(x)) FROM t", "SELECT count(*), max(abs(x)) FROM t|"},
        {LanguageDefinition::sql(), "/* note */ SELECT 1", "/* note */ SELECT 1|"},
        {LanguageDefinition::sql(), "SELECT ((1))", "SELECT ((1))|"},
        {LanguageDefinition::sql(), "SELECT f(x()", "SELECT f(x()|)"}, // ")" closes the "(" just typed
        {LanguageDefinition::mongodb(), "{\"GenreId\": 2}", "{\"GenreId\": 2}|"},
        {LanguageDefinition::mongodb(), "{ \"a\": [1, {\"b\": []}] }", "{ \"a\": [1, {\"b\": []}] }|"},
        {LanguageDefinition::javascript(), "db.find({a: [1]})", "db.find({a: [1]})|"},
        {test::bracesLanguage(), "(a)b)", "(a)b)|"}, // the second ")" was never inserted
    };
    for (const Case &c : cases) {
        Editor editor(c.language);
        QTest::keyClicks(editor.view.get(), c.typed);
        EXPECT_EQ(render(editor.view->text(), editor.view->selectedRanges()).toStdString(), c.expected.toStdString())
            << c.language.name.toStdString();
        EXPECT_EQ(editor.reported, editor.view->text());
    }

    // A caret that left the pair forgets the completion: a closing character typed there later
    // is the user's own.
    Editor away;
    // The text is now "(a|)". Home, End and Left bring the caret back to the same place before the
    // inserted bracket, but by then it counts as ordinary text and the typed ")" goes in beside
    // it.
    QTest::keyClicks(away.view.get(), "(a");
    QTest::keyClick(away.view.get(), Qt::Key_Home);
    QTest::keyClick(away.view.get(), Qt::Key_End);
    QTest::keyClick(away.view.get(), Qt::Key_Left);
    QTest::keyClicks(away.view.get(), ")");
    EXPECT_EQ(render(away.view->text(), away.view->selectedRanges()).toStdString(), "(a)|)");

    // Closing text deleted and typed again, or undone with its keystroke, is not stepped over.
    Editor undone;
    QTest::keyClicks(undone.view.get(), "(a");
    undone.view->undo();
    // The new text also has a ")" right behind the caret. A completion remembered by position
    // alone would wrongly step over it and leave "x)".
    undone.view->setText("x)");
    undone.view->setSelectedRanges({{1, 0}});
    QTest::keyClicks(undone.view.get(), ")");
    EXPECT_EQ(undone.view->text().toStdString(), "x))");
}

TEST(CodeViewTest, TextReachesTheHostAsTyped)
{
    Editor editor;
    // Both CRLF and a lone CR become a line feed. The no-break space must survive, although Qt's
    // own toPlainText turns it into an ordinary space.
    editor.view->setText(QString("a\r\nb\rc") + QChar(0x00A0) + "d");
    EXPECT_EQ(editor.view->text(), QString("a\nb\nc") + QChar(0x00A0) + "d");
    EXPECT_EQ(editor.reported, editor.view->text());
    editor.view->setSelectedRanges({{1, 0}});
    // A plain Qt text edit would insert a line separator inside the block here. This view starts a
    // real new block, so "a", the empty line, "b" and the last line make four.
    QTest::keyClick(editor.view.get(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(editor.view->text().left(3), "a\n\n");
    EXPECT_EQ(editor.view->document()->blockCount(), 4);

    // Positions from elsewhere are clamped before they are applied.
    editor.view->setPosition(Position::fromRawValue("-1:0;4:99|0"));
    for (const TextRange &range : editor.view->selectedRanges()) {
        EXPECT_GE(range.location, 0);
        EXPECT_LE(range.end(), editor.view->text().size());
    }
}

TEST(CodeViewTest, EditingCommands)
{
    using P = IndentationConfiguration::Preference;
    using T = IndentationConfiguration::TabKey;
    const IndentationConfiguration standard = IndentationConfiguration::standard();
    const IndentationConfiguration tabs{P::preferTabs, 4, 2, T::insertsTab, true};
    const IndentationConfiguration always{P::preferSpaces, 2, 2, T::indentsAlways, true};
    IndentationConfiguration noReturn = standard;
    noReturn.indentOnReturn = false;
    // With a tab four columns wide and an indentation of two, shifting left cannot just delete the
    // tab: it becomes two spaces.
    IndentationConfiguration tabInIndent = standard;
    tabInIndent.tabWidth = 4;

    // Both before and after use the marked form, so the selections are checked together with the
    // text.
    struct Case {
        const char *name;
        QString before;
        IndentationConfiguration indentation;
        std::function<void(CodeView &)> command;
        QString after;
    };
    auto tab = [](CodeView &v) { v.insertTab(); };
    auto ret = [](CodeView &v) { v.insertReturn(); };
    // A few cases need counting. In "ab   |" the caret is at column 5, and Tab fills up to 6, the
    // next multiple of two. In "comment lines" one uncommented line is enough for each line to get
    // "//", even the one that has it, which becomes "////b". In "two carets" the carets start at 1
    // and 3; Return leaves the second at 4, one past where it was, and the line break inserted for
    // the first does not push it on to 5.
    const std::vector<Case> cases = {
        {"re-indent inside braces", "{\n|    x\n}", standard, tab, "{\n  |x\n}"},
        {"tab stop after text", "ab   |", standard, tab, "ab    |"},
        {"tab replaces selections", "[ab] c[d]", tabs, tab, "\t| c\t|"},
        {"return after brace", "{|", standard, ret, "{\n  |"},
        {"return before brace", "|{", standard, ret, "\n|{"},
        {"return without indentation", "  {|", noReturn, ret, "  {\n|"},
        {"re-indent selection", "{\n[a\n\n    b]\n}", always, [](CodeView &v) { v.reindent(); }, "{\n[  a\n  \n  b]\n}"},
        {"shift right caret at 0", "|x", standard, [](CodeView &v) { v.shiftLeftOrRight(false); }, "|  x"},
        {"shift right caret at 3", "abc|", standard, [](CodeView &v) { v.shiftLeftOrRight(false); }, "  abc|"},
        {"shift left one space", " |x", standard, [](CodeView &v) { v.shiftLeftOrRight(true); }, "|x"},
        {"shift left nothing", "|x", standard, [](CodeView &v) { v.shiftLeftOrRight(true); }, "|x"},
        {"shift left tab", "\t|x", tabInIndent, [](CodeView &v) { v.shiftLeftOrRight(true); }, "  |x"},
        {"duplicate line", "ab|c\nd", standard, [](CodeView &v) { v.duplicate(); }, "abc\nab|c\nd"},
        {"duplicate last line", "x\nab|", standard, [](CodeView &v) { v.duplicate(); }, "x\nab\nab|"},
        {"duplicate selection", "[ab]c", standard, [](CodeView &v) { v.duplicate(); }, "ab[ab]c"},
        {"comment caret", "ab|c", standard, [](CodeView &v) { v.comment(); }, "//ab|c"},
        {"uncomment caret", "//ab|c", standard, [](CodeView &v) { v.comment(); }, "ab|c"},
        {"comment lines", "[a\n//b\nc]", standard, [](CodeView &v) { v.comment(); }, "[//a\n////b\n//c]"},
        {"bracket selection", "a [b] c", standard, [](CodeView &v) { v.comment(); }, "a /*[b]*/ c"},
        {"unbracket selection", "a /*[b]*/ c", standard, [](CodeView &v) { v.comment(); }, "a [b] c"},
        // the later caret keeps its answer, not moved by the earlier edit
        {"two carets", "a|\nb|", standard, ret, "a\n|\nb|\n"},
        {"two carets duplicate", "a|\nb|\n", standard, [](CodeView &v) { v.duplicate(); }, "a\na|\nb|\nb\n"},
        {"word delete spaces", "foo  |", standard, [](CodeView &v) { v.performWordBackwardDelete(); }, "|"},
        {"word delete bracket", "x foo(|", standard, [](CodeView &v) { v.performWordBackwardDelete(); }, "x |"},
        {"word delete run", "a$b_1|", standard, [](CodeView &v) { v.performWordBackwardDelete(); }, "|"},
        {"word delete line break", "ab\n|", standard, [](CodeView &v) { v.performWordBackwardDelete(); }, "ab|"},
        {"word delete selection", "a[bc]d", standard, [](CodeView &v) { v.performWordBackwardDelete(); }, "a|d"},
        {"word delete surrogate pair", QString::fromUtf16(u"a\U0001F600|"), standard,
         [](CodeView &v) { v.performWordBackwardDelete(); }, "a|"},
    };
    for (const Case &c : cases) {
        Editor editor(test::bracesLanguage(), c.indentation);
        const Marked before = parse(c.before);
        editor.view->setText(before.text);
        // Selections are offsets into the new text, so the text has to be set first.
        editor.view->setSelectedRanges(before.selections);
        c.command(*editor.view);
        EXPECT_EQ(render(editor.view->text(), editor.view->selectedRanges()), c.after) << c.name;
        EXPECT_EQ(editor.reported, editor.view->text()) << c.name;
        // Each command is one undo step.
        if (editor.view->text() != before.text) {
            // Commands that change nothing are skipped, because they leave no step and an undo
            // would reach past them to an earlier one.
            editor.view->undo();
            EXPECT_EQ(editor.view->text(), before.text) << c.name;
        }
    }

    // Keys reach the commands; Ctrl+Backspace is the word deletion.
    Editor keys(test::bracesLanguage());
    keys.view->setText("foo  ");
    keys.view->setSelectedRanges({{5, 0}});
    // One press takes the trailing spaces together with the word before them.
    QTest::keyClick(keys.view.get(), Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(keys.view->text(), "");
    QTest::keyClick(keys.view.get(), Qt::Key_BraceLeft);
    // With indentation on Return enabled, the break after "{" brings no closing brace, unlike the
    // cases with indentOnReturn turned off.
    QTest::keyClick(keys.view.get(), Qt::Key_Return);
    EXPECT_EQ(render(keys.view->text(), keys.view->selectedRanges()), "{\n  |");
}

TEST(CodeViewTest, SelectionAdjustment)
{
    // The arguments are the selection, the replaced range and the length of the new text. Here 3
    // characters become 5, so a caret at 10 moves by 2. In the last case the selection covers 1 to
    // 5 and the edit replaces 3 to 7 with one character, so the selection ends at 4 and is 3 long.
    EXPECT_EQ(adjustSelection({10, 0}, {2, 3}, 5), (TextRange{12, 0}));  // after: moves
    EXPECT_EQ(adjustSelection({2, 0}, {2, 0}, 4), (TextRange{2, 0}));    // at an insertion: stays
    EXPECT_EQ(adjustSelection({1, 10}, {3, 2}, 0), (TextRange{1, 8}));   // covers: shrinks
    EXPECT_EQ(adjustSelection({1, 4}, {3, 4}, 1), (TextRange{1, 3}));    // ends inside: ends at the new text
}

// Typing fast against a slow service: the patches, applied in order on the service's copy,
// give exactly the editor's text; a whole text drops the patches it supersedes.
TEST(CodeViewTest, ServiceCopyFollowsTheEditor)
{
    auto service = std::make_shared<test::ScriptedLanguageService>();
    // The service answers more slowly than the keys arrive, so patches pile up in the queue, which
    // is the situation under test.
    service->changeDelay = std::chrono::milliseconds(3);
    Editor editor(LanguageDefinition::sql(service));
    // Typing starts after the session is open, so that the edits have a copy on the service's side
    // to apply to.
    ASSERT_TRUE(test::runEventLoopUntil([&] { return service->opened == 1; }, std::chrono::seconds(5)));
    // The fixed seed keeps the sequence of edits the same from run to run.
    std::mt19937 random(7);
    // Brackets and line breaks are among the keys, so completions and indentation, which insert
    // more than was typed, go through the patches as well.
    const QString keys = "select a, b\nfrom t where (x = 'y')\n";
    for (int i = 0; i < 120; ++i) {
        // Of ten equally likely values, one deletes, one moves the caret anywhere in the text, and
        // the other eight type the next key.
        const int choice = std::uniform_int_distribution<int>(0, 9)(random);
        if (choice == 0)
            QTest::keyClick(editor.view.get(), Qt::Key_Backspace);
        else if (choice == 1)
            editor.view->setSelectedRanges({{std::uniform_int_distribution<int>(0, int(editor.view->text().size()))(random), 0}});
        else
            type(*editor.view, QString(keys[i % keys.size()]));
        if (i == 60)
            editor.view->setText("select 1 -- whole\n");
    }
    // The two texts can be compared once the queue has drained; before that the service's copy may
    // lag behind.
    ASSERT_TRUE(test::runEventLoopUntil([&] { return editor.view->codeStorageDelegate().isServiceQueueIdle(); },
                                        std::chrono::seconds(20)));
    EXPECT_EQ(service->shadow, editor.view->text());
    EXPECT_TRUE(std::is_sorted(service->revisions.begin(), service->revisions.end()));
}

TEST(CodeViewTest, SemanticTokens)
{
    auto service = std::make_shared<test::ScriptedLanguageService>();
    Editor editor(LanguageDefinition::sql(service));
    editor.view->setText("select abc from t\n");
    // Announcements go to those listening already.
    ASSERT_TRUE(test::runEventLoopUntil([&] { return editor.view->isLanguageServiceConnected(); }, std::chrono::seconds(5)));
    auto &delegate = editor.view->codeStorageDelegate();
    // Looks the token up afresh on each call, so the same position can be checked before and after
    // an announcement.
    auto kindAt = [&](int position) { return delegate.tokenAt(position).kind; };
    ASSERT_EQ(kindAt(7), TokenKind(TokenKind::identifier));

    // Plays one round of the service: it prepares the answer, announces the first line and waits
    // until the view has asked for tokens. The second argument adds surplus lines to the answer,
    // so that it no longer fits the request.
    auto announce = [&](std::vector<Token> tokens, int extraLines) {
        service->scriptedTokens = {std::move(tokens)};
        service->extraTokenLines = extraLines;
        // Taken before the announcement, so the wait is for a new request and cannot be satisfied
        // by an earlier one.
        const size_t asked = service->tokenRequests.size();
        service->events.send({LineRange{0, 1}});
        EXPECT_TRUE(test::runEventLoopUntil([&] { return service->tokenRequests.size() > asked; }, std::chrono::seconds(5)));
        // The answer is in hand; a few turns and it would be merged.
        test::runEventLoopUntil([] { return false; }, std::chrono::milliseconds(30));
    };
    const TokenKind property(TokenKind::identifier, Flavour::property);
    // "abc" occupies {7, 3}. A token at {8, 3} matches no token of the text exactly, as a late
    // answer to an older text would.
    announce({{property, {8, 3}}}, 0); // shifted by one: dropped
    EXPECT_EQ(kindAt(7), TokenKind(TokenKind::identifier));
    announce({{property, {7, 3}}}, 1); // one array too many: ignored
    EXPECT_EQ(kindAt(7), TokenKind(TokenKind::identifier));
    service->failTokens = true;
    announce({{property, {7, 3}}}, 0); // a failure changes nothing
    EXPECT_EQ(kindAt(7), TokenKind(TokenKind::identifier));
    service->failTokens = false;
    // The second token lies on "select" and would make a class name of it.
    announce({{property, {7, 3}}, {TokenKind(TokenKind::identifier, Flavour::typeClass), {0, 6}}}, 0);
    EXPECT_EQ(kindAt(7), property);
    EXPECT_EQ(kindAt(0), TokenKind(TokenKind::keyword)); // only identifiers and operators change

    // The kind in the line map is only half of it: the block's formats show that the new colour
    // has reached the text. The range starting at 7 is the one over "abc".
    const QTextBlock block = editor.view->document()->firstBlock();
    const auto formats = block.layout()->formats();
    const auto painted = std::find_if(formats.begin(), formats.end(), [](const QTextLayout::FormatRange &f) { return f.start == 7; });
    ASSERT_NE(painted, formats.end());
    EXPECT_EQ(painted->format.foreground().color(), Theme::defaultLight().colours().field);
}

TEST(CodeViewTest, LanguageSwitching)
{
    auto first = std::make_shared<test::ScriptedLanguageService>();
    Editor editor(LanguageDefinition::sql(first));
    editor.view->setText("select 1 /* c */\n");
    ASSERT_TRUE(test::runEventLoopUntil([&] { return editor.view->isLanguageServiceConnected(); }, std::chrono::seconds(5)));
    // Kept so that the later check can show that no further session was opened on this service.
    const int opened = first->opened;
    editor.view->setLanguage(LanguageDefinition::sql(first)); // equal: nothing happens
    EXPECT_EQ(first->stopped, 0);

    // The switch after it stops the one session the equal language left open.
    editor.view->setLanguage(test::bracesLanguage());
    // The switch finishes later than the call, since the old service has to stop first, so the
    // delegate is watched until it has the new definition.
    ASSERT_TRUE(test::runEventLoopUntil([&] { return editor.view->codeStorageDelegate().language().name == "Braces"; },
                                        std::chrono::seconds(5)));
    EXPECT_EQ(first->stopped, 1);
    EXPECT_EQ(first->opened, opened);
    EXPECT_FALSE(editor.view->isLanguageServiceConnected());
    // "select" is a keyword in SQL and a plain identifier in this language, which makes the first
    // token a good witness.
    EXPECT_EQ(editor.view->codeStorageDelegate().tokenAt(0).kind, TokenKind(TokenKind::identifier)); // retokenised

    auto failing = std::make_shared<test::ScriptedLanguageService>();
    // The stop is attempted and fails. The switch then has to be given up, because the old service
    // may still be attached to the text.
    failing->failStop = true;
    Editor stuck(LanguageDefinition::sql(failing));
    stuck.view->setLanguage(test::bracesLanguage());
    test::runEventLoopUntil([&] { return failing->stopped == 1; }, std::chrono::seconds(5));
    EXPECT_EQ(stuck.view->codeStorageDelegate().language().name, "SQL"); // the old definition stays
}

TEST(CodeViewTest, MessagesAndBands)
{
    auto service = std::make_shared<test::ScriptedLanguageService>();
    Editor editor(LanguageDefinition::sql(service));
    editor.view->setText("select 1\nfrom t\nwhere x\n");
    EditorMessage warning;
    warning.category = EditorMessage::Category::warning;
    warning.summary = "careful";
    EditorMessage error;
    error.category = EditorMessage::Category::error;
    error.summary = "broken";
    // Lines count from zero, so two of these share "from t" and the third lies beyond the text.
    // The warning is sent first on purpose: the order by category must not come from the order of
    // arrival.
    service->diagnostics.send({{{1, 0}, warning}, {{1, 2}, error}, {{9, 0}, error}});
    ASSERT_TRUE(test::runEventLoopUntil([&] { return !editor.view->messageViews().empty(); }, std::chrono::seconds(5)));
    // The host gets the whole set, including the message that has no line to be shown on.
    EXPECT_EQ(editor.reportedMessages.size(), 3u);
    ASSERT_EQ(editor.view->messageViews().size(), 1u); // one view per line; line 9 does not exist
    // This refers into the view's own map, so it is used only while the message set stays in
    // place, and no longer after the empty set is sent below.
    const auto &info = editor.view->messageViews().begin()->second;
    ASSERT_TRUE(info.view);
    EXPECT_EQ(info.view->messages().size(), 2u);
    EXPECT_EQ(info.colour, QColor(255, 0, 0)); // errors come before warnings
    EXPECT_EQ(info.view->inlineView()->tint(), QColor(255, 0, 0));
    EXPECT_TRUE(info.view->isVisible());

    const auto bands = editor.view->extraSelections();
    // The band behind the line is the same red, but faint enough to leave the text readable.
    EXPECT_TRUE(std::any_of(bands.begin(), bands.end(), [](const QTextEdit::ExtraSelection &s) {
        return s.format.background().color().red() == 255 && s.format.background().color().alphaF() < 0.2;
    }));

    // A click expands the view; a selection change collapses it.
    QTest::mouseClick(info.view.data(), Qt::LeftButton, {}, QPoint(info.view->width() - 5, 5));
    EXPECT_TRUE(info.view->isExpanded());
    ASSERT_NE(info.view->popupView(), nullptr);
    editor.view->setSelectedRanges({{3, 0}});
    // The collapse does not happen within the call, so it is awaited.
    ASSERT_TRUE(test::runEventLoopUntil([&] { return !info.view->isExpanded(); }, std::chrono::seconds(2)));

    // Editing the line greys its view and band out until the next message set.
    editor.view->setSelectedRanges({{11, 0}});
    // Offset 11 is two characters into "from t", as the first line takes up 9 with its line break.
    type(*editor.view, "x");
    EXPECT_TRUE(info.invalidated);
    EXPECT_EQ(info.view->inlineView()->tint(), QColor(128, 128, 128));
    service->diagnostics.send({});
    ASSERT_TRUE(test::runEventLoopUntil([&] { return editor.view->messageViews().empty(); }, std::chrono::seconds(5)));
}

TEST(CodeViewTest, GutterAndCurrentLine)
{
    Editor editor;
    QApplication::processEvents();
    // The drawn numbers are recorded while painting, so a repaint is forced before they are read.
    editor.view->gutterView()->repaint();
    ASSERT_EQ(editor.view->gutterView()->drawnNumbers().size(), 1u);
    EXPECT_EQ(editor.view->gutterView()->drawnNumbers().front().number, 1);
    EXPECT_EQ(editor.view->gutterWidth(), editor.view->gutterView()->width());
    const auto emptyBand = editor.view->currentLineHighlightRect();
    ASSERT_TRUE(emptyBand);
    EXPECT_GE(emptyBand->top(), 0);

    editor.view->setText("a\nb\nc\nd\ne\n");
    editor.view->setSelectedRanges({{3, 4}}); // from line 2 into line 4
    editor.view->gutterView()->repaint();
    std::vector<int> emphasised;
    for (const auto &drawn : editor.view->gutterView()->drawnNumbers())
        if (drawn.emphasised)
            emphasised.push_back(drawn.number);
    EXPECT_EQ(emphasised, (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(editor.view->gutterView()->drawnNumbers().size(), 6u); // the empty last line too
    EXPECT_FALSE(editor.view->currentLineHighlightRect()); // a selection hides the band

    // The text is 10 characters long, so this is the caret on the empty line after the final
    // break. That line must have a band of normal height as well.
    editor.view->setSelectedRanges({{10, 0}});
    const auto lastBand = editor.view->currentLineHighlightRect();
    ASSERT_TRUE(lastBand);
    const QTextBlock last = editor.view->document()->lastBlock();
    EXPECT_NEAR(lastBand->height(), last.layout()->lineAt(0).height(), 0.5);
}

// The editor over information_schema.sql, light and dark, with a message strip: saved as
// pictures when VORN_SCREENSHOT_DIR names a folder.
TEST(CodeViewTest, InformationSchemaLooks)
{
    const QString schema = test::informationSchema();
    ASSERT_FALSE(schema.isEmpty());
    for (const Theme &theme : {Theme::defaultLight(), Theme::defaultDark()}) {
        Editor editor(LanguageDefinition::sql(), IndentationConfiguration::standard(), theme);
        editor.view->resize(900, 600);
        editor.view->setText(schema);
        const auto &map = editor.view->codeStorageDelegate().lineMap();
        // The map counts from zero, so entry 9 is the tenth line.
        const int line10 = map.lookup(9)->range.location;
        const int firstLine = 8;
        EditorMessage message;
        message.summary = "relation \"pg_catalog\" does not exist";
        editor.view->update({{{firstLine + 2, 0}, message}});
        editor.view->setSelectedRanges({{line10, 0}});
        QApplication::processEvents();
        // "/*" at line 10 turns every line up to the next "*/" into comment colour.
        type(*editor.view, "/*");
        const int closingLine = *map.lineOf(int(editor.view->text().indexOf("*/", line10 + 2)));
        const QColor comment = theme.colours().comment;
        for (int line = 10; line < closingLine; ++line) {
            const QTextBlock block = editor.view->document()->findBlockByNumber(line);
            // A block's length includes its separator, so 1 means an empty line, which has no
            // format to check.
            if (block.length() <= 1)
                continue;
            const auto formats = block.layout()->formats();
            ASSERT_FALSE(formats.isEmpty()) << line;
            ASSERT_EQ(formats.front().format.foreground().color(), comment) << line;
        }
        // Shown over the window's own surface (the dark theme's background is translucent),
        // scrolled to the first statements, with a message on one of them.
        QWidget window;
        window.setAutoFillBackground(true);
        window.setPalette(Palette::widgetPalette(theme.isDark()));
        window.resize(900, 600);
        editor.view->setParent(&window);
        editor.view->setGeometry(0, 0, 900, 600);
        window.show();
        int code = 0;
        // Finds the first line that has tokens and no comment. The schema has to contain such a
        // line for the loop to end.
        while (map.lookup(code)->info->tokens.empty() || !map.lookup(code)->info->commentRanges.empty())
            ++code;
        EditorMessage error;
        error.summary = "schema \"information_schema\" already exists";
        EditorMessage warning;
        warning.category = EditorMessage::Category::warning;
        warning.summary = "second";
        // Two messages share one line and a third sits two lines below, so the picture shows a
        // combined strip and a single one.
        editor.view->update({{{code, 0}, error}, {{code, 4}, warning}, {{code + 2, 0}, message}});
        editor.view->setSelectedRanges({{map.lookup(code + 1)->range.location, 0}});
        // Leaves about six lines visible above the statement, or starts at the top when there are
        // fewer.
        editor.view->verticalScrollBar()->setValue(std::max(0, code - 6));
        QApplication::processEvents();
        if (const QString folder = qEnvironmentVariable("VORN_SCREENSHOT_DIR"); !folder.isEmpty()) {
            QDir().mkpath(folder);
            window.grab().save(folder + (theme.isDark() ? "/code-editor-dark.png" : "/code-editor-light.png"));
        }
        // The window is destroyed before the editor and would delete the view as its child; the
        // editor's pointer would then delete it a second time.
        editor.view->setParent(nullptr); // the editor owns its view, not the window
    }
}

TEST(CodeViewTest, ScrollPositionAndLongLines)
{
    Editor editor;
    QString text;
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    editor.view->setText(text);
    QApplication::processEvents();
    editor.view->setVerticalScrollPosition(1e9); // past the end: the last page
    EXPECT_EQ(editor.view->verticalScrollBar()->value(), editor.view->verticalScrollBar()->maximum());
    editor.view->setVerticalScrollPosition(-50); // before the top: the top
    EXPECT_EQ(editor.view->verticalScrollBar()->value(), 0);
    // NaN compares false with everything, so a clamp written with comparisons does not catch it by
    // itself. It must not move the view.
    editor.view->setVerticalScrollPosition(std::nan(""));
    EXPECT_EQ(editor.view->verticalScrollBar()->value(), 0);

    // A 256 KB line with NUL, a lone surrogate and a line separator in it is kept as it is. (Qt's
    // text layout takes over a minute to lay out one 1 MB line, so the test stays below that.)
    QString odd(1 << 18, u'x');
    odd[10] = QChar(0);
    odd[20] = QChar(0xDC00);
    odd[30] = QChar(0x2028);
    editor.view->setText(odd);
    EXPECT_EQ(editor.view->text(), odd);
    EXPECT_EQ(editor.reported, odd);
    // The line separator counts as a line break, which makes two lines. The NUL and the lone
    // surrogate do not split anything.
    EXPECT_EQ(editor.view->codeStorageDelegate().lineMap().count(), 2);
    editor.view->setSelectedRanges({{5, 0}});
    type(*editor.view, "(");
    // Just the typed character is added, as the closing one would come with the next key.
    EXPECT_EQ(editor.view->text().size(), odd.size() + 1);
}

// A view that goes away while the old service is still stopping leaves nothing behind to run.
TEST(CodeViewTest, ClosingDuringALanguageSwitch)
{
    // The count goes up before the wait, so the test can see that a stop has begun and is not yet
    // finished.
    struct SlowStop : test::ScriptedLanguageService {
        QCoro::Task<> stop() override
        {
            ++stopped;
            co_await sleepFor(std::chrono::milliseconds(30));
        }
    };
    auto service = std::make_shared<SlowStop>();
    {
        Editor editor(LanguageDefinition::sql(service));
        editor.view->setText("select 1");
        editor.view->setLanguage(test::bracesLanguage());
        // Leaving this scope destroys the view while the stop is still sleeping. The service is
        // held outside it and lives on.
        ASSERT_TRUE(test::runEventLoopUntil([&] { return service->stopped == 1; }, std::chrono::seconds(5)));
    }
    // A pause longer than the 30 ms of the stop, so that whatever waits for its end gets its turn
    // with the view already gone.
    test::runEventLoopUntil([] { return false; }, std::chrono::milliseconds(80));
    EXPECT_GE(service->stopped, 1);
}

TEST(CodeViewTest, TypingOverASelectionAfterAReplacedText)
{
    // A same-length edit right after a whole-text replacement is an edit like any other.
    Editor editor;
    // The second line starts at 10, which puts the "b" replaced further down at 14.
    editor.view->setText("let a = 1\nlet b = 2");
    editor.view->setSelectedRanges({{4, 1}});
    QTest::keyClicks(editor.view.get(), "x");
    EXPECT_EQ(editor.view->text(), "let x = 1\nlet b = 2");
    EXPECT_EQ(editor.reported, editor.view->text());
    editor.view->setSelectedRanges({{14, 1}});
    QTest::keyClicks(editor.view.get(), "y");
    EXPECT_EQ(editor.view->text(), "let x = 1\nlet y = 2");
}

// The gutter is four digits wide in any font, however wide the font's widest glyph: DejaVu Sans,
// whose widest glyph is three digits wide, as Noto Sans Mono's is.
TEST(CodeViewTest, TheGutterIsFourDigitsWideInAnyFont)
{
    for (const QString &name : {QStringLiteral("SFMono"), QStringLiteral("DejaVu Sans")}) {
        SCOPED_TRACE(name.toStdString());
        Theme theme = Theme::defaultLight();
        theme.setFontName(name);
        Editor editor(test::bracesLanguage(), IndentationConfiguration::standard(), theme);
        editor.view->setText(QStringLiteral("select 1;"));
        QApplication::processEvents();

        const QFontMetricsF metrics(editor.view->font());
        double digit = 0;
        // Digits need not be equally wide in a proportional font, so the widest one counts.
        for (const QChar c : QStringLiteral("0123456789"))
            digit = std::max(digit, metrics.horizontalAdvance(c));
        // Guards the test itself: in a font whose widest glyph is about as wide as a digit, a
        // gutter measured by the widest glyph would pass as well.
        if (name != QLatin1String("SFMono"))
            ASSERT_GT(metrics.maxWidth(), 2 * digit) << "the font's widest glyph is a digit's width";
        const int fourDigits = int(std::ceil(4 * digit));
        EXPECT_EQ(editor.view->gutterView()->width(), fourDigits);
        // The text area has to begin exactly where the gutter ends, with neither a gap nor an
        // overlap.
        EXPECT_EQ(editor.view->viewport()->geometry().left(), editor.view->contentsRect().left() + fourDigits);
    }
}

TEST(CodeViewTest, TheGutterNumbersEveryLineWhole)
{
    Editor editor;
    const int standard = editor.view->gutterWidth();

    // Past four digits the gutter grows: no number is cut at its left edge.
    QStringList lines;
    // The last of these lines has number 12000, so five digits are needed.
    for (int i = 0; i < 12000; ++i)
        lines << QStringLiteral("select %1;").arg(i);
    editor.view->setText(lines.join(u'\n'));
    QApplication::processEvents();
    EXPECT_GT(editor.view->gutterView()->width(), standard);
    // Block numbers count from zero. The first two rows lie just before the numbers 1000 and
    // 10000, so the page can hold numbers of different lengths, and the third lies where five
    // digits are the rule.
    for (const int line : {995, 9995, 11990}) {
        editor.view->setTextCursor(QTextCursor(editor.view->document()->findBlockByNumber(line)));
        editor.view->verticalScrollBar()->setValue(line);
        QApplication::processEvents();
        // Grabbing paints the gutter, which also renews the list of drawn numbers read next.
        const QImage image = editor.view->gutterView()->grab().toImage();
        ASSERT_FALSE(editor.view->gutterView()->drawnNumbers().empty());
        const int bottom = int(editor.view->gutterView()->drawnNumbers().back().rect.bottom());
        // The top right pixel stands for the empty background.
        const QColor background = image.pixelColor(image.width() - 1, 0);
        // Any ink in the two leftmost columns means a number reaches the edge and may be cut. The
        // last number can extend below the image, hence the limit.
        for (int y = 0; y < std::min(bottom, image.height()); ++y)
            for (int x = 0; x < 2; ++x)
                ASSERT_EQ(image.pixelColor(x, y), background) << "line " << line << " ink at " << x << "," << y;
    }

    // A line separator breaks a block into two of the editor's lines: both are numbered.
    editor.view->setText(QStringLiteral("a") + QChar(0x2028) + QStringLiteral("b\nc"));
    QApplication::processEvents();
    editor.view->gutterView()->repaint();
    const auto &separated = editor.view->gutterView()->drawnNumbers();
    ASSERT_EQ(separated.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(separated[size_t(i)].number, i + 1);
    // Two of the numbers belong to one block, so a gutter that placed numbers by block would put
    // them on top of each other.
    EXPECT_GT(separated[1].rect.top(), separated[0].rect.top());
    EXPECT_GT(separated[2].rect.top(), separated[1].rect.top());

    // Back under a thousand lines, the standard width.
    editor.view->setText(QStringLiteral("select 1;"));
    QApplication::processEvents();
    // The width has to follow the line count down as well as up, and not keep the widest value it
    // had.
    EXPECT_EQ(editor.view->gutterView()->width(), standard);
}
