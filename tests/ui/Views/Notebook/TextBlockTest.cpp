/*
 * Drives the notebook's text block editor with real key events and checks what reaches the block,
 * what reaches the store and what the highlighter shows. The save tests go through a stored block,
 * while the styling tests bind an unstored one through BoundText and read formats back by
 * character position. Keystrokes change the block at once and the save follows later, so the tests
 * check the two separately. The last test compares the edited item, after each step, with a second
 * item given the same text in one go. The palette's appearance is shared by the process, so a test
 * that switches it puts it back.
 */
#include "Views/Notebook/Text/NotebookTextItem.h"
#include "Views/Notebook/Text/TextBlockController.h"

#include "Platform/StoreChanges.h"
#include "Views/Notebook/Blocks/NotebookBlocksController.h"
#include "Views/Notebook/Content/NotebookContentController.h"
#include "Views/Notebook/NotebookViewController.h"
#include "ui/Views/Notebook/NotebookStoreFixture.h"

#include "Shared/Palette.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <functional>

using namespace vorn;

namespace {

// The display format the highlighter gave the character at `position` of the editor.
QTextCharFormat formatAt(QTextEdit *editor, int position)
{
    // The position must lie inside the document, because an invalid block has no layout to read.
    // Ranges in the layout count from the start of their block: position 10 in a block starting at
    // 8 is offset 2.
    const QTextBlock block = editor->document()->findBlock(position);
    const int offset = position - block.position();
    // These ranges are display formats kept beside the document's own character formats, so
    // reading them says nothing about the stored text. Each covers start up to but not including
    // start plus length: start 2 and length 3 cover offsets 2, 3 and 4. If ranges overlap, the
    // first one wins.
    for (const QTextLayout::FormatRange &range : block.layout()->formats())
        if (range.start <= offset && offset < range.start + range.length)
            return range.format;
    // A character no range covers gets an empty format, which isHidden takes as visible because
    // the colour of a default brush is opaque.
    return {};
}

// A hidden marker is still in the document and still counts in positions; it is only painted with
// a fully transparent foreground. That is why the positions used in the tests count every asterisk
// and hash.
bool isHidden(QTextEdit *editor, int position)
{
    return formatAt(editor, position).foreground().color().alpha() == 0;
}

} // namespace

class TextBlockTest : public test::NotebookStoreFixture {
protected:
    // A text block of `text`, not stored, bound to a shown item as the block list binds one.
    struct BoundText {
        // The comma expression sets the text before open() runs, so the block is filled by the
        // time anything is bound to it. Members are built in the order they are declared, not the
        // order written here, so data has to stay declared above controller, which takes a
        // reference to it. On destruction the controller likewise goes before the data.
        BoundText(TextBlockTest &test, const QString &text, int height = 300)
            : block(std::make_shared<NotebookBlock>(test.notebook->id(), NotebookBlockKind::text, 0)),
              data((block->setTextContent(text), test.open())), controller(block, *data)
        {
            item.resize(600, height);
            item.show();
            item.configure(block, &controller);
        }
        std::shared_ptr<NotebookBlock> block;
        std::unique_ptr<NotebookDataController> data;
        NotebookTextItem item;
        TextBlockController controller;
    };

    // Reads the text through a container and a data controller opened just for this call, so the
    // answer does not come from the block object the test has been editing. The marker text
    // returned at the end tells a block that was not found from one whose text is empty.
    QString storedText(const QUuid &id)
    {
        auto store = openContainer();
        auto controller = open(store.get());
        for (const auto &block : controller->blocks())
            if (block->id() == id)
                return block->textContent();
        return QStringLiteral("<missing>");
    }
};

TEST_F(TextBlockTest, TenKeystrokesWriteTheBlockEachTimeAndSaveOnce)
{
    // The block starts with "x" so that the typed letters must be added to existing text and not
    // replace it.
    const auto stored = storeBlock(NotebookBlockKind::text, "Notes", false, 140, "x");
    auto data = open();
    // With autosave off, a save the spy counts cannot be the context's own autosave, which would
    // spoil the count.
    data->modelContext().setAutosaveEnabled(false);
    const auto block = data->blocks().front();
    QSignalSpy saves(&container->changes(), &StoreChanges::didSave);

    NotebookTextItem item;
    item.resize(600, 200);
    item.show();
    TextBlockController controller(block, *data);
    item.configure(block, &controller);
    EXPECT_FALSE(controller.hasPendingSave()) << "binding sends nothing";
    item.textView()->moveCursor(QTextCursor::End);
    for (int i = 0; i < 10; ++i) {
        QTest::keyClick(item.textView(), Qt::Key_A);
        // The block follows each key without waiting for the save: "xa" after the first pass, and
        // "x" with ten letters after the last.
        EXPECT_EQ(block->textContent(), QStringLiteral("x") + QString(i + 1, 'a'));
        // The pauses stretch the typing over about a second. A save delay that ran from the first
        // key, or one shorter than the gap between keys, could fire inside the loop and break the
        // zero count below.
        QTest::qWait(100);
    }
    EXPECT_EQ(saves.count(), 0);
    ASSERT_TRUE(test::pumpUntil([&] { return saves.count() > 0; }));
    // Waits on after the first save so that a second one following closely would still be counted.
    QTest::qWait(100);
    EXPECT_EQ(saves.count(), 1);
    EXPECT_EQ(storedText(stored->id()), QStringLiteral("xaaaaaaaaaa"));

    // Clearing the editor for reuse changes its text while the controller still exists. If that
    // counted as an edit, an empty text would be queued to overwrite the block.
    item.prepareForReuse();
    EXPECT_TRUE(item.textView()->toPlainText().isEmpty());
    EXPECT_FALSE(controller.hasPendingSave()) << "reuse sends nothing";
}

TEST_F(TextBlockTest, ClosingTheWindowRightAfterTypingKeepsTheText)
{
    const auto stored = storeBlock(NotebookBlockKind::text, "Notes");
    auto window = std::make_unique<NotebookViewController>(notebook->id(), *container);
    window->resize(1000, 700);
    window->show();
    // Autosave is off here too, so the text can only survive if closing the window writes it.
    window->dataController().modelContext().setAutosaveEnabled(false);
    auto *blocks = window->findChild<NotebookBlocksController *>();
    ASSERT_TRUE(blocks);
    // Items appear once events are processed. The count is tested first, so item(0) is asked for
    // only when there is one.
    ASSERT_TRUE(test::pumpUntil([&] { return blocks->itemCount() == 1 && blocks->item(0)->isVisible(); }));
    auto *item = qobject_cast<NotebookTextItem *>(blocks->item(0));
    ASSERT_TRUE(item);
    QTest::keyClicks(item->textView(), QStringLiteral("# Kept"));
    // Destroys the window with no event processing after the last key, so a delayed save has had
    // no chance to run and the teardown itself has to write the text.
    window.reset();
    EXPECT_EQ(storedText(stored->id()), QStringLiteral("# Kept"));
}

TEST_F(TextBlockTest, MarkersShowOnlyOnTheCaretLineAndCodeShowsAsTyped)
{
    // Positions by line: the heading starts at 0, the bold line at 8, the opening fence at 16, the
    // code at 20, the closing fence at 26, and the empty line after the last break at 30.
    BoundText bound(*this, QStringLiteral("# Title\n**b** x\n```\n**x**\n```\n"));
    NotebookTextItem &item = bound.item;
    TextBlockController &controller = bound.controller;
    QTextEdit *editor = item.textView();
    // -1 stands for no active line, the state after binding and before the caret has moved.
    EXPECT_EQ(item.activeLine(), -1);
    EXPECT_TRUE(item.placeholderField()->isHidden());
    EXPECT_TRUE(isHidden(editor, 0)) << "no line is active after binding";
    // Position 2 is the "T" after the "# " marker, so this reads the size of the heading text and
    // not of its hidden marker.
    EXPECT_EQ(formatAt(editor, 2).font().pointSizeF(), 24);
    EXPECT_TRUE(isHidden(editor, 8)) << "the bold markers of line 1";
    EXPECT_EQ(formatAt(editor, 10).font().weight(), QFont::Bold);
    // Inside the fence: asterisks stay, in the 13-point code style, and nothing is bold.
    EXPECT_FALSE(isHidden(editor, 20));
    EXPECT_EQ(formatAt(editor, 20).font().pointSizeF(), 13);
    EXPECT_NE(formatAt(editor, 22).font().weight(), QFont::Bold);
    EXPECT_TRUE(isHidden(editor, 16)) << "a fence line collapses off the caret line";

    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(9);
    editor->setTextCursor(cursor);
    EXPECT_EQ(item.activeLine(), 1);
    EXPECT_FALSE(isHidden(editor, 8));
    EXPECT_TRUE(isHidden(editor, 0));
    // The caret goes to position 30, in the empty sixth block with number 5, yet the active line
    // is 4, the closing fence: the empty block after a final break does not count as a line of its
    // own.
    cursor.movePosition(QTextCursor::End);
    editor->setTextCursor(cursor);
    EXPECT_EQ(item.activeLine(), 4) << "after a trailing break: the last line";
    EXPECT_FALSE(controller.hasPendingSave()) << "moving the caret edits nothing";

    // Deleting everything by key takes the path of a user edit, so the placeholder has to come
    // back from typing alone, without the block being bound again.
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    EXPECT_FALSE(item.placeholderField()->isHidden());
    EXPECT_EQ(item.placeholderField()->text(), QStringLiteral("Write something..."));
    QTest::keyClick(editor, Qt::Key_B);
    EXPECT_TRUE(item.placeholderField()->isHidden());
}

TEST_F(TextBlockTest, ForeignLineEndsBreakLinesInTheEditor)
{
    // Mixes CR, U+0085, U+2028 and CRLF. CRLF counts as one break, so the editor text is one unit
    // shorter there than the block's, and the positions below count in the editor's text.
    BoundText bound(*this, QStringLiteral("a\r# b\u0085c\u2028# d\r\n```\n\U0001F600 *e*"));
    const auto &block = bound.block;
    NotebookTextItem &item = bound.item;
    QTextEdit *editor = item.textView();
    EXPECT_EQ(editor->document()->toPlainText(), QStringLiteral("a\n# b\nc\n# d\n```\n\U0001F600 *e*"));
    EXPECT_TRUE(isHidden(editor, 2)) << "the heading after a CR";
    EXPECT_EQ(formatAt(editor, 4).font().pointSizeF(), 24);
    // Counting "a", "# b", "c" and "# d" with one break after each puts the "d" at position 10.
    EXPECT_EQ(formatAt(editor, 10).font().pointSizeF(), 24) << "the heading after a U+2028 line separator";
    // The unclosed fence leaves the next line ordinary markdown; the emoji counts two units.
    EXPECT_TRUE(formatAt(editor, 20).font().italic());
    // The block keeps its original line ends after loading. Writing the editor's normalised text
    // back on binding would alter a block nobody had edited.
    EXPECT_EQ(block->textContent(), QStringLiteral("a\r# b\u0085c\u2028# d\r\n```\n\U0001F600 *e*")) << "loading changes nothing";
}

TEST_F(TextBlockTest, HeadingParagraphsTakeTheirSpacingAsTheyAreTypedAndUndone)
{
    // Seven paragraphs, not eight: U+2028 breaks a line within a paragraph, so "## Sub" and
    // "after" are both in paragraph 2. Paragraph 3 has its hashes in mid-line, and paragraph 5
    // looks like a heading but lies inside a fence.
    BoundText bound(*this, QStringLiteral("# Title\nplain\n## Sub\u2028after\nx ## not\n```\n# fenced\n```"), 400);
    NotebookTextItem &item = bound.item;
    QTextEdit *editor = item.textView();
    // Line spacing 6 everywhere; paragraph spacing 8 after a paragraph that opens with a heading.
    const auto spacing = [&](int paragraph) {
        // Checks the line distance on each call and hands back the bottom margin, so a single call
        // covers both kinds of spacing.
        const QTextBlockFormat format = editor->document()->findBlockByNumber(paragraph).blockFormat();
        EXPECT_EQ(format.lineHeightType(), QTextBlockFormat::LineDistanceHeight) << paragraph;
        EXPECT_EQ(format.lineHeight(), 6) << paragraph;
        return format.bottomMargin();
    };
    const std::vector<double> expected{8, 0, 8, 0, 0, 0, 0};
    for (int i = 0; i < int(expected.size()); ++i)
        EXPECT_EQ(spacing(i), expected[size_t(i)]) << editor->document()->findBlockByNumber(i).text().toStdString();
    // Spacing is set as block formats, which are part of the document and can enter its undo
    // history. If loading left such a step, the first undo would strip the spacing instead of
    // undoing typing.
    EXPECT_FALSE(editor->document()->isUndoAvailable()) << "loading leaves nothing to undo";
    // Pictures are written only when the variable names a folder; otherwise the palette is left
    // alone.
    if (const QString folder = qEnvironmentVariable("VORN_SCREENSHOT_DIR"); !folder.isEmpty()) {
        const auto before = Palette::shared().applicationAppearance();
        for (const bool dark : {false, true}) {
            Palette::shared().setApplicationAppearance(dark);
            item.grab().save(QDir(folder).filePath(dark ? "text-headings-dark.png" : "text-headings-light.png"));
        }
        Palette::shared().setApplicationAppearance(before);
    }
    // Typing "# " before "plain" makes it a heading; undo takes text and spacing back together.
    QTextCursor cursor(editor->document()->findBlockByNumber(1));
    // The cursor was made from the block, so it stands at the start of "plain" and the keys go in
    // before it.
    editor->setTextCursor(cursor);
    QTest::keyClicks(editor, QStringLiteral("# "));
    EXPECT_EQ(editor->document()->findBlockByNumber(1).text(), QStringLiteral("# plain"));
    EXPECT_EQ(spacing(1), 8);
    // A single undo must remove both typed characters and the 8-point margin. If the margin were a
    // step of its own, the text or the spacing would still be changed after this key.
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor->document()->findBlockByNumber(1).text(), QStringLiteral("plain"));
    EXPECT_EQ(spacing(1), 0);
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(editor->document()->findBlockByNumber(1).text(), QStringLiteral("# plain"));
    EXPECT_EQ(spacing(1), 8);
}

// Only blocks whose look changed are highlighted again: an edit's reach over other lines (a
// fence), the caret's line and the appearance must each still restyle every block they touch.
TEST_F(TextBlockTest, AnEditOrAnAppearanceRestylesEveryLineItReaches)
{
    // The only fence here is unclosed, so all the lines around it start out as ordinary markdown.
    // The "b" is at position 4 and its first asterisk at 2.
    BoundText bound(*this, QStringLiteral("x\n**b**\n```\nlast"));
    NotebookTextItem &item = bound.item;
    QTextEdit *editor = item.textView();
    EXPECT_EQ(formatAt(editor, 4).font().weight(), QFont::Bold);
    EXPECT_TRUE(isHidden(editor, 2));

    // A fence typed above turns the lines down to the next fence into code.
    editor->moveCursor(QTextCursor::Start);
    QTest::keyClicks(editor, QStringLiteral("```"));
    // The new fence and its break add four characters at the top, so the "b" moves from 4 to 8 and
    // its first asterisk from 2 to 6. The edit itself touches neither, yet both must be restyled
    // because the old fence now closes the new one.
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("```\nx\n**b**\n```\nlast"));
    EXPECT_EQ(formatAt(editor, 8).font().pointSizeF(), 13);
    EXPECT_NE(formatAt(editor, 8).font().weight(), QFont::Bold);
    EXPECT_FALSE(isHidden(editor, 6)) << "code keeps its asterisks";

    // Taken back, the line is bold markdown again, its markers hidden off the caret line.
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    // Two undos are sent, for the typed backticks and for the Return; the assertion after them
    // guards the positions used next.
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(editor->toPlainText(), QStringLiteral("x\n**b**\n```\nlast"));
    editor->moveCursor(QTextCursor::Start);
    EXPECT_EQ(formatAt(editor, 4).font().weight(), QFont::Bold);
    EXPECT_TRUE(isHidden(editor, 2));

    // A new appearance recolours lines no edit touched (from light, whatever an earlier test left).
    const auto restore = qScopeGuard([before = Palette::shared().applicationAppearance()] { Palette::shared().setApplicationAppearance(before); });
    // Starts from light explicitly, so that the switch to dark below is a real change even if dark
    // was already set.
    Palette::shared().setApplicationAppearance(false);
    // The text is 16 units long, so this reads position 15, the final "t" of "last". That line is
    // plain text after an unclosed fence, so it takes the ordinary label colour.
    const QColor light = formatAt(editor, editor->toPlainText().size() - 1).foreground().color();
    Palette::shared().setApplicationAppearance(true);
    const QColor dark = formatAt(editor, editor->toPlainText().size() - 1).foreground().color();
    Palette::shared().setApplicationAppearance(false);
    EXPECT_NE(light, dark);
    EXPECT_EQ(dark, Palette::color(NamedColor::label, true));
}

namespace {

// What a text block shows: each paragraph's text, paragraph format and display formats.
QStringList shownLook(NotebookTextItem &item)
{
    // The result is a flat list of lines, so two items can be compared as text without comparing
    // Qt objects.
    QStringList look;
    for (QTextBlock block = item.textView()->document()->begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat paragraph = block.blockFormat();
        look << QStringLiteral("[%1] %2 %3/%4").arg(block.blockNumber()).arg(block.text()).arg(paragraph.lineHeight()).arg(paragraph.bottomMargin());
        // Ranges are listed as the layout holds them, with start and length. Two neighbouring
        // ranges of equal format therefore do not match a single merged one, even though they
        // would paint the same.
        for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
            const QTextCharFormat &f = range.format;
            // The dash for a missing background keeps "no background set" apart from a background
            // brush that happens to be transparent or black. Colours include their alpha, so
            // hidden markers differ from visible ones.
            look << QStringLiteral("  %1+%2 %3 %4 %5%6%7%8 %9 %10")
                        .arg(range.start)
                        .arg(range.length)
                        .arg(f.font().family())
                        .arg(f.font().pointSizeF())
                        .arg(f.font().weight())
                        .arg(f.font().italic() ? " italic" : "")
                        .arg(f.fontStrikeOut() ? " struck" : "")
                        .arg(f.fontUnderline() ? " underlined" : "")
                        .arg(f.foreground().color().name(QColor::HexArgb))
                        .arg(f.hasProperty(QTextFormat::BackgroundBrush) ? f.background().color().name(QColor::HexArgb) : "-");
        }
    }
    return look;
}

} // namespace

// Typing restyles only the lines an edit reaches: after each edit, anywhere, what the block
// shows is what a block given the same text afresh shows with its caret at the same place.
TEST_F(TextBlockTest, AfterEveryEditTheBlockLooksAsTheSameTextStyledAfresh)
{
    const QString text = QStringLiteral(
        "# Title **b**\n"
        "Some ***both*** and **bold *it* inside** with `code` and ~~gone~~ [a](b)\n"
        "- [ ] task `x`\n"
        "1. one\n"
        "> quote *q*\n"
        "```sql\n"
        "select **1**\n"
        "```\n"
        "| a | b |\n"
        "## Sub\n"
        "---\n"
        "```\n"
        "open *fence*\n"
        "last line");
    BoundText bound(*this, text, 500);
    QTextEdit *editor = bound.item.textView();
    const auto at = [editor](int position) {
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(position);
        editor->setTextCursor(cursor);
    };
    const auto lineStart = [editor](int line) { return editor->document()->findBlockByNumber(line).position(); };
    // The caret ends at the second position, with the first as the anchor, so the next key
    // replaces or deletes what lies between.
    const auto select = [editor](int from, int to) {
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        editor->setTextCursor(cursor);
    };
    const auto undo = [editor] { QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier); };
    const struct {
        const char *edit;
        std::function<void()> run;
    } edits[] = {
        {"type at the end of the heading", [&] { at(lineStart(1) - 1); QTest::keyClicks(editor, "ab"); }},
        {"break the bold span", [&] { at(lineStart(1) + 26); QTest::keyClick(editor, Qt::Key_Return); }},
        {"join it again", [&] { QTest::keyClick(editor, Qt::Key_Backspace); }},
        {"open a fence at the top", [&] { at(0); QTest::keyClicks(editor, "```"); QTest::keyClick(editor, Qt::Key_Return); }},
        {"take it back", [&] { undo(); undo(); }},
        {"close the open fence at the end", [&] { at(editor->toPlainText().size()); QTest::keyClick(editor, Qt::Key_Return); QTest::keyClicks(editor, "```"); }},
        {"unmake a fence", [&] { at(lineStart(5) + 1); QTest::keyClick(editor, Qt::Key_Delete); }},
        {"remake it", [&] { QTest::keyClicks(editor, "`"); }},
        {"delete a fence line whole", [&] { select(lineStart(7), lineStart(8)); QTest::keyClick(editor, Qt::Key_Delete); }},
        {"paste lines with a fence", [&] { at(lineStart(3) + 3); editor->insertPlainText(QStringLiteral("x\n```\n# in code\ny **z**")); }},
        {"make a heading of a line", [&] { at(lineStart(3)); QTest::keyClicks(editor, "# "); }},
        {"undo and redo it", [&] { undo(); QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }},
        {"a line separator and a no-break space", [&] { at(lineStart(2)); editor->insertPlainText(QStringLiteral("-\u00a0x\u2028## y *i*\u2028")); }},
        {"replace lines across a fence", [&] { select(lineStart(4) + 2, lineStart(9) + 1); QTest::keyClicks(editor, "Q"); }},
        {"a break after the last line", [&] { at(editor->toPlainText().size()); QTest::keyClick(editor, Qt::Key_Return); }},
        {"and a letter after it", [&] { QTest::keyClicks(editor, "z"); }},
        {"empty the last line again", [&] { QTest::keyClick(editor, Qt::Key_Backspace); QTest::keyClick(editor, Qt::Key_Backspace); }},
        {"everything replaced", [&] { editor->selectAll(); QTest::keyClicks(editor, "**n**"); }},
        {"everything deleted", [&] { editor->selectAll(); QTest::keyClick(editor, Qt::Key_Delete); }},
        {"typed into the empty block", [&] { QTest::keyClicks(editor, "```"); QTest::keyClick(editor, Qt::Key_Return); QTest::keyClicks(editor, "# a"); }},
    };
    for (const auto &edit : edits) {
        // Adds the name of the step to any failure below, since all steps share the same
        // assertions.
        SCOPED_TRACE(edit.edit);
        edit.run();
        // The same paragraphs, line separators and no-break spaces as they are.
        QStringList paragraphs;
        // Takes the text of each block because toPlainText() turns line separators into breaks and
        // no-break spaces into spaces, which would give the fresh item different paragraphs.
        for (QTextBlock block = editor->document()->begin(); block.isValid(); block = block.next())
            paragraphs << block.text();
        // This item has no block or controller, so its look comes from the text and caret alone.
        NotebookTextItem fresh;
        fresh.resize(600, 500);
        fresh.textView()->setPlainText(paragraphs.join(u'\n'));
        // Through the end, so that the caret moves whatever the place.
        fresh.textView()->moveCursor(QTextCursor::End);
        QTextCursor cursor = fresh.textView()->textCursor();
        // The active line shows its markers, so the two looks can match only with the carets at
        // the same place.
        cursor.setPosition(editor->textCursor().position());
        fresh.textView()->setTextCursor(cursor);
        // As lines, for a failure to show where the two differ.
        ASSERT_EQ(shownLook(bound.item).join(u'\n').toStdString(), shownLook(fresh).join(u'\n').toStdString());
        // The block holds the plain form of the text, with separators and no-break spaces already
        // converted, unlike the paragraphs gathered above.
        EXPECT_EQ(bound.block->textContent(), editor->toPlainText());
        // Index 12 is the step that inserts the line separators and no-break space; a step added
        // before it would move the picture to another one.
        if (const QString folder = qEnvironmentVariable("VORN_SCREENSHOT_DIR"); !folder.isEmpty() && &edit == &edits[12]) {
            const auto before = Palette::shared().applicationAppearance();
            for (const bool dark : {false, true}) {
                Palette::shared().setApplicationAppearance(dark);
                // Over the window's own background, which the item leaves showing.
                QPixmap shot(bound.item.size());
                shot.fill(Palette::color(NamedColor::windowBackground, dark));
                // Draws the children without the widget's own background, so the filled colour is
                // not painted over.
                bound.item.render(&shot, {}, {}, QWidget::DrawChildren);
                shot.save(QDir(folder).filePath(dark ? "text-typed-dark.png" : "text-typed-light.png"));
            }
            Palette::shared().setApplicationAppearance(before);
        }
    }
}
