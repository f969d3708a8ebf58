#include "Views/Documents/TabContent/DocumentView/DocumentList.h"
#include "Views/Documents/TabContent/DocumentView/DocumentRow/DocumentEditView.h"
#include "Views/Documents/TabContent/DocumentView/DocumentRow/DocumentRowView.h"

#include "CodeEditor/CodeView.h"
#include "Drivers/MongoDB/MongoDocumentEdit.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

using namespace vorn;

namespace {

// A document of `items` small objects, which prints a field a line.
QString document(int items)
{
    QString json = QStringLiteral("{\"_id\": 1, \"items\": [");
    for (int i = 0; i < items; ++i)
        json += QStringLiteral("%1{\"name\": \"item %2\", \"price\": %2}").arg(i > 0 ? QStringLiteral(", ") : QString()).arg(i);
    return json + QStringLiteral("]}");
}

void settle()
{
    for (int turn = 0; turn < 5; ++turn)
        QApplication::processEvents();
}

int laidOutLines(const CodeView *editor)
{
    int count = 0;
    for (QTextBlock block = editor->document()->firstBlock(); block.isValid(); block = block.next())
        count += block.layout() && block.layout()->lineCount() > 0;
    return count;
}

// In the list, a card's editor is as tall as an ordinary document and shows all of it; past a
// bound it scrolls inside the card, and after a key typed there only a bounded number of lines
// has been laid out (those shown and the last page its scroll bar measures), however long the
// text.
TEST(DocumentEditViewTest, AnOrdinaryDocumentShowsWholeAndALongOneScrollsInsideTheCard)
{
    const struct {
        const char *name;
        int items;
        bool scrolls;
    } cases[] = {{"a few fields", 3, false}, {"a hundred lines", 25, false}, {"4,000 lines", 1000, true}, {"12,000 lines", 3000, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QueryResult result;
        result.rows.append(MongoDocumentEdit::documentRow(document(c.items)));
        DocumentListScrollView list(result, {}, nullptr);
        list.resize(900, 700);
        list.show();
        settle();
        DocumentRowView *card = list.cards().value(0);
        ASSERT_NE(card, nullptr);
        card->togglePendingAction(DocumentAction::update);
        settle();
        ASSERT_NE(card->editView(), nullptr);
        CodeView *editor = card->editView()->editor();
        const int lines = editor->document()->blockCount();
        ASSERT_GT(lines, 4 * c.items);

        editor->setFocus();
        editor->setSelectedRanges({{int(editor->text().indexOf(QLatin1String("item 0"))) + 4, 0}});
        QTest::keyClick(editor, Qt::Key_X);
        settle();
        EXPECT_TRUE(editor->text().contains(QLatin1String("itemx 0")));
        if (!c.scrolls) {
            EXPECT_EQ(editor->verticalScrollBar()->maximum(), 0) << "every line shown, none scrolled away";
            EXPECT_EQ(laidOutLines(editor), lines);
            EXPECT_GE(editor->viewport()->height(), lines * editor->fontMetrics().lineSpacing());
            continue;
        }
        EXPECT_GT(editor->verticalScrollBar()->maximum(), 0) << "the rest scrolls inside the card";
        EXPECT_LE(editor->height(), (DocumentEditView::mostLinesShown + 2) * editor->fontMetrics().lineSpacing() + 20);
        EXPECT_LE(laidOutLines(editor), 4 * DocumentEditView::mostLinesShown) << "of " << lines << " lines";
        // The end of the text is reached inside the card, where the caret goes.
        editor->setSelectedRanges({{int(editor->text().size()), 0}});
        settle();
        EXPECT_GT(editor->verticalScrollBar()->value(), 0);
        EXPECT_TRUE(editor->viewport()->rect().contains(editor->cursorRect())) << "the caret shown";
    }
}

} // namespace
