/*
 * Opens texts in the SQL editor and in Quick Look and checks which wrap mode their documents end
 * up with. A run of characters without a blank that is longer than the bound must switch the
 * document to wrapping anywhere, and losing that run must switch it back. One test goes through
 * texts as opened, the other through a chain of edits in which each step starts from the result of
 * the one before. Both views run through the same cases by way of a list of open functions.
 */
#include "Shared/UnbrokenRunWrap.h"

#include "CodeEditor/CodeView.h"
#include "Views/Documents/TabContent/QuickLook/QuickLookEditorViews.h"
#include "Views/Documents/TabContent/QuickLook/QuickLookViewController.h"

#include "support/LongText.h"
#include "ui/Views/Documents/GridTestSupport.h"

#include <QApplication>
#include <QTextBlock>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace vorn;

namespace {

using test::unbrokenHex;

bool wrapsAnywhere(QPlainTextEdit *view)
{
    return view->document()->defaultTextOption().wrapMode() == QTextOption::WrapAnywhere;
}

// Replaces a range through a cursor, as typing or pasting would. With nothing removed it is a
// plain insertion, and with an empty string a deletion. Events are processed afterwards, so the
// wrap is read after any queued update.
void edit(QPlainTextEdit *view, int position, int removed, const QString &inserted)
{
    QTextCursor cursor(view->document());
    cursor.setPosition(position);
    cursor.setPosition(position + removed, QTextCursor::KeepAnchor);
    cursor.insertText(inserted);
    QApplication::processEvents();
}

// The query editor and Quick Look, each opened on a text.
struct Editors {
    test::IsolatedSettings settings;
    // Each function opens a text in its editor and returns the view. It captures this object, so
    // the object must not be moved or copied. The returned pointer stays valid until the same
    // function is called again, because that replaces the editor.
    std::vector<std::pair<const char *, std::function<QPlainTextEdit *(const QString &)>>> open;
    std::unique_ptr<CodeView> query;
    std::unique_ptr<QuickLookViewController> quickLook;

    Editors()
    {
        open.emplace_back("query editor", [this](const QString &text) -> QPlainTextEdit * {
            query = std::make_unique<CodeView>(LanguageDefinition::sql(), CodeEditorTypes::LayoutConfiguration::standard(),
                                               CodeEditorTypes::IndentationConfiguration::standard(), Theme::defaultLight(),
                                               [](const QString &) {}, [](const std::vector<LocatedMessage> &) {});
            query->resize(600, 400);
            query->show();
            query->setText(text);
            QApplication::processEvents();
            return query.get();
        });
        open.emplace_back("Quick Look", [this](const QString &text) -> QPlainTextEdit * {
            // Forgets the size remembered from an earlier run, so that it has no influence on the
            // new window.
            QuickLookViewController::lastUsedContentSize().reset();
            quickLook = std::make_unique<QuickLookViewController>(text, QuickLookViewController::Options{});
            quickLook->show();
            QApplication::processEvents();
            return quickLook->textView();
        });
    }
};

// Qt's word wrap looks for a word's end once a visual line, so a run without a blank costs the
// square of its length to lay out: a text holding one past the bound wraps anywhere, any other
// keeps its word wrap.
TEST(UnbrokenRunWrap, QueryEditorAndQuickLookWrapAnywhereOnlyWhileALineHoldsALongRun)
{
    const int bound = UnbrokenRunWrap::longestWordWrappedRun;
    // 2000 words of 5 characters make a line of 10000 without a long run, which shows that the
    // length of the line alone doesn't matter.
    QString words;
    for (int i = 0; i < 2000; ++i)
        words += QStringLiteral("word ");
    // The cases at the bound and one past it pin the comparison: a run of exactly the bound still
    // wraps by words. The halves joined by a no-break space hold at least bound + 20 characters
    // together, so the case shows that this space doesn't end a run.
    const struct {
        const char *name;
        QString text;
        bool anywhere;
    } cases[] = {
        {"ordinary text", QStringLiteral("select 1\nfrom t where a = 'b'"), false},
        {"a long line of words", QStringLiteral("insert into t values ") + words, false},
        {"a run at the bound", unbrokenHex(bound), false},
        {"a run past the bound", unbrokenHex(bound + 1), true},
        {"a value in a statement", QStringLiteral("select '") + unbrokenHex(20 * bound) + QStringLiteral("' as x"), true},
        {"halves joined by a no-break space", unbrokenHex(bound / 2 + 10) + QChar(0x00A0) + unbrokenHex(bound / 2 + 10), true},
        {"a run on a middle line", QStringLiteral("first\n") + unbrokenHex(3 * bound) + QStringLiteral("\nlast"), true},
    };
    Editors editors;
    for (const auto &[editor, open] : editors.open)
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << editor << ", " << c.name);
            QPlainTextEdit *view = open(c.text);
            EXPECT_EQ(wrapsAnywhere(view), c.anywhere);
            // Not wrapping anywhere isn't enough: the mode has to be the one the views normally
            // use.
            if (!c.anywhere)
                EXPECT_EQ(view->document()->defaultTextOption().wrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere)
                    << "the view's own wrap";
        }
}

// The wrap follows the edits: a blank typed into the run ends it, taking it back brings it back,
// an edit elsewhere keeps it, and removing its line ends it.
TEST(UnbrokenRunWrap, TheWrapFollowsEditsOfTheRunAndOfOtherLines)
{
    const int bound = UnbrokenRunWrap::longestWordWrappedRun;
    // Half as long again as the bound, so that each half is about three quarters of it and falls
    // below the limit once the run is split.
    const QString run = unbrokenHex(bound + bound / 2);
    const QString text = run + QStringLiteral("\nselect 1\nfrom t");
    Editors editors;
    for (const auto &[editor, open] : editors.open) {
        SCOPED_TRACE(editor);
        QPlainTextEdit *view = open(text);
        ASSERT_TRUE(wrapsAnywhere(view));
        const int middle = int(run.size()) / 2;
        edit(view, middle, 0, QStringLiteral(" "));
        EXPECT_FALSE(wrapsAnywhere(view)) << "a blank splits the run into two shorter ones";
        edit(view, middle, 1, QString());
        EXPECT_TRUE(wrapsAnywhere(view)) << "the blank taken back";
        // Asked for after the edits above, since a position taken earlier might no longer fit the
        // text.
        const int lastLine = view->document()->lastBlock().position();
        edit(view, lastLine, 0, QStringLiteral("x"));
        EXPECT_TRUE(wrapsAnywhere(view)) << "typed on another line";
        // The extra character is the line break, so the whole first line goes and "select 1" moves
        // to the top.
        edit(view, 0, int(run.size()) + 1, QString());
        EXPECT_FALSE(wrapsAnywhere(view)) << "the run's line removed";
        // Confirms that the edits hit their intended places: the x stands before "from t" and
        // nothing of the run is left.
        EXPECT_EQ(view->toPlainText(), QStringLiteral("select 1\nxfrom t"));
        edit(view, 0, 0, run + QStringLiteral("\n"));
        EXPECT_TRUE(wrapsAnywhere(view)) << "pasted in again";
    }
}

} // namespace
