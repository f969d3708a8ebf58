/*
 * Checks a code editor's completion list from its pure size arithmetic up to typing in a real
 * editor window. The panel tests build a small page, hand it a list with a screen anchor, and read
 * back rows, selection, size, position and the progress reports collected by the page. The
 * refinement test holds asynchronous answers back and releases them by hand, so late answers meet
 * lists that have since been replaced. The last test drives a whole editor with a scripted
 * service, following keystrokes through request, list and commit to the bound text. All of it
 * needs a running QApplication, since widgets are shown and events processed.
 */
#include "CodeEditor/CodeEditorWidget.h"
#include "CodeEditor/CodeView.h"
#include "CodeEditor/CompletionCellView.h"
#include "CodeEditor/CompletionContainerView.h"
#include "CodeEditor/CompletionDocumentationView.h"
#include "CodeEditor/CompletionPanel.h"
#include "Shared/Palette.h"

#include "CodeEditorTestSupport.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QLabel>
#include <QListView>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::CodeEditorTypes;
using namespace std::chrono_literals;

namespace {

using Kind = CompletionDisplayInfo::Kind;

// One string serves as insert and filter text. It is the sort text too unless another is given, so
// the rows of a test that passes none sort by what they insert.
CompletionItem item(int id, QString text, QString sortText = {}, bool selected = false)
{
    CompletionItem result;
    result.id = id;
    result.insertText = text;
    result.filterText = text;
    result.sortText = sortText.isEmpty() ? text : sortText;
    result.isSelected = selected;
    return result;
}

CompletionList listOf(std::vector<CompletionItem> items)
{
    CompletionList list;
    list.items = std::move(items);
    return list;
}

// A page with a panel owned by a widget on it.
struct Page {
    // Member order matters. The panel ends up as a child of the window, so it must be declared
    // after it: members are destroyed in reverse, and the panel leaves the window before the
    // window deletes its remaining children, the owner among them.
    QWidget window;
    QWidget *owner = new QWidget(&window);
    CompletionPanel panel{owner};
    // Collects the reports of every list set on this page, in order. It is not cleared between
    // lists, so expected counts run on through a test.
    std::vector<CompletionProgress> reports;

    Page()
    {
        window.resize(800, 600);
        owner->setGeometry(0, 0, 800, 600);
        window.show();
        // Lets the show take effect before a test maps points to the screen for its anchors.
        QApplication::processEvents();
    }
    void set(CompletionList list, std::optional<QRectF> anchor = std::nullopt)
    {
        // The handler captures this, so a page must stay where it was built while its panel can
        // still report.
        panel.set(std::move(list), anchor, [this](const CompletionProgress &p) { reports.push_back(p); });
    }
    // Gives a caret-like rectangle, 1 wide and 16 high, in screen coordinates. The panel hangs
    // from its bottom, so anchorAt(100, 100) puts the panel at (100, 116) in the window.
    QRectF anchorAt(int x, int y) const
    {
        return QRectF(QPointF(window.mapToGlobal(QPoint(x, y))), QSizeF(1, 16));
    }
};

} // namespace

TEST(CompletionPanelTest, SizingArithmetic)
{
    const QRectF screen(0, 0, 1400, 900);
    struct Case {
        const char *name;
        CompletionPanel::Measurements in;
        CompletionPanel::Geometry out;
    };
    // Arguments in order: item count, widest completion, documentation width and height, preferred
    // maximum width, then the optional anchor and screen frame.
    auto m = [](int count, double completion, double doc, double docHeight, double preferred,
                std::optional<QRectF> anchor, std::optional<QRectF> frame) {
        CompletionPanel::Measurements x;
        x.itemCount = count;
        x.completionWidth = completion;
        x.documentationWidth = doc;
        x.documentationHeight = docHeight;
        x.preferredMaximumWidth = preferred;
        x.anchor = anchor;
        x.visibleFrame = frame;
        return x;
    };
    // Derives the expected height from the other values: documentation, 26 for each row and 13
    // more. Three rows under documentation of 60 give 60 + 78 + 13 = 151. The documentation height
    // passed here is the one after limiting to 52...110, so an input of 30 is written as 52 and
    // 400 as 110.
    auto g = [](int rows, double width, double doc, std::optional<QPointF> origin) {
        return CompletionPanel::Geometry{rows, width, doc + 26 * rows + 13, doc, origin};
    };
    const QRectF anchor(500, 300, 1, 16);
    // Near the right edge the width shrinks as well as the position: completions 400 wide get 300
    // in mid-screen, but at x = 1350 the panel falls back to 280 and starts at 1400 - 280 - 16 =
    // 1104. Vertically nothing is pushed back: an anchor ending at 906 keeps the panel at 906,
    // though the screen ends at 900, so that the typed line stays uncovered.
    const std::vector<Case> cases = {
        {"one short item", m(1, 100, 280, 30, 300, anchor, screen), g(1, 280, 52, QPointF(500, 316))},
        {"twenty items show eight", m(20, 100, 280, 52, 300, anchor, screen), g(8, 280, 52, QPointF(500, 316))},
        {"no items still one row", m(0, 0, 280, 52, 300, std::nullopt, std::nullopt), g(1, 280, 52, std::nullopt)},
        {"wide completions stop at the preferred width", m(3, 400, 280, 60, 300, anchor, screen), g(3, 300, 60, QPointF(500, 316))},
        {"a preferred width of 290", m(3, 400, 280, 60, 290, anchor, screen), g(3, 290, 60, QPointF(500, 316))},
        {"documentation wider than the list", m(3, 100, 295, 60, 300, anchor, screen), g(3, 295, 60, QPointF(500, 316))},
        {"documentation never above 110", m(3, 100, 280, 400, 300, anchor, screen), g(3, 280, 110, QPointF(500, 316))},
        {"without an anchor or screen: 300 at most", m(3, 500, 280, 52, 300, std::nullopt, std::nullopt), g(3, 300, 52, std::nullopt)},
        {"near the right edge: pushed left, 16 inside",
         m(3, 400, 280, 52, 300, QRectF(1350, 300, 1, 16), screen), g(3, 280, 52, QPointF(1400 - 280 - 16, 316))},
        {"near the left edge: 16 inside", m(3, 100, 280, 52, 300, QRectF(2, 300, 1, 16), screen), g(3, 280, 52, QPointF(16, 316))},
        {"no screen: the anchor's x", m(3, 100, 280, 52, 300, QRectF(1390, 300, 1, 16), std::nullopt), g(3, 280, 52, QPointF(1390, 316))},
        {"never above the line", m(3, 100, 280, 52, 300, QRectF(500, 890, 1, 16), screen), g(3, 280, 52, QPointF(500, 906))},
    };
    for (const Case &c : cases) {
        const auto out = CompletionPanel::geometry(c.in);
        EXPECT_EQ(out.rows, c.out.rows) << c.name;
        EXPECT_DOUBLE_EQ(out.width, c.out.width) << c.name;
        EXPECT_DOUBLE_EQ(out.documentationHeight, c.out.documentationHeight) << c.name;
        EXPECT_DOUBLE_EQ(out.height, c.out.height) << c.name;
        EXPECT_EQ(out.origin, c.out.origin) << c.name;
    }

    // The preferred width follows the editor: 0.6 x its width within 280...300.
    Page page;
    // The 466 case sits just under the lower limit: 0.6 x 466 = 279.6, which is raised to 280. 480
    // gives 288 unchanged, and 600 would give 360 and is cut to 300.
    for (auto [editor, preferred] : std::vector<std::pair<double, double>>{{400, 280}, {466, 280}, {480, 288}, {600, 300}, {2000, 300}}) {
        page.panel.updatePreferredMaximumWidth(editor);
        EXPECT_DOUBLE_EQ(page.panel.preferredMaximumWidth(), preferred) << editor;
    }
}

TEST(CompletionPanelTest, ShownListSizeSelectionAndOrder)
{
    Page page;
    // Sorted by sort text by code point (U+E000 after a character outside the BMP's first
    // plane in UTF-16, before it in code points), stable, canonically equivalent texts equal.
    page.set(listOf({item(1, "b", "b"), item(2, "private", QString(QChar(0xE000))), item(3, "emoji", QString::fromUtf8("😀")),
                     item(4, "a1", "a"), item(5, QString::fromUtf8("e\u0301"), QString::fromUtf8("\u00e9")),
                     item(6, "a2", "a"), item(7, "combining", QString::fromUtf8("e\u0301"))}),
             page.anchorAt(100, 100));
    std::vector<int> order;
    for (const CompletionItem &i : page.panel.completions().items)
        order.push_back(i.id);
    // Items 4 and 6 share the sort text "a" and keep their input order. So do 5 and 7, whose sort
    // texts are the composed and the combining form of one letter; compared by raw code points, 7
    // would come before 5, as plain e is lower than U+00E9.
    EXPECT_EQ(order, (std::vector<int>{4, 6, 1, 5, 7, 2, 3}));
    EXPECT_EQ(page.panel.selectedItemID(), 4); // none marked: the first after sorting
    ASSERT_TRUE(page.panel.isVisible());
    EXPECT_EQ(page.panel.parentWidget(), &page.window);
    EXPECT_EQ(page.panel.width(), 280);
    EXPECT_EQ(page.panel.height(), 52 + 26 * 7 + 13);
    // With seven items the list is below the limit of eight rows, so each row is visible and no
    // scrolling is needed.
    EXPECT_EQ(page.panel.listView()->height(), 26 * 7);
    // Hangs from the anchor's bottom.
    EXPECT_EQ(page.panel.pos(), QPoint(100, 116));
    // Focus has to stay with the editor, or typing would stop as soon as the list appeared.
    EXPECT_FALSE(page.panel.hasFocus());

    // A marked item is selected even when it sorts later; a new list replaces size and place.
    std::vector<CompletionItem> many;
    // The number is padded to two digits so that text order equals numeric order; without it
    // "item10" would sort before "item2" and row 12 would not be item 112.
    for (int i = 0; i < 20; ++i)
        many.push_back(item(100 + i, QString("item%1").arg(i, 2, 10, QChar(u'0')), {}, i == 12));
    page.set(listOf(many), page.anchorAt(200, 50));
    EXPECT_EQ(page.panel.selectedItemID(), 112);
    EXPECT_EQ(page.panel.height(), 52 + 26 * 8 + 13);
    EXPECT_EQ(page.panel.pos(), QPoint(200, 66));
    // Scrolled so that the selected row shows.
    const QRect row = page.panel.listView()->visualRect(page.panel.listView()->model()->index(12, 0));
    // Unscrolled, row 12 would begin at 12 x 26 = 312, far below the 208 that eight rows take up.
    EXPECT_GE(row.top(), 0);
    EXPECT_LE(row.bottom(), page.panel.listView()->viewport()->height());

    // Moving clamps at both ends; committing reports the selected item, which the handler closes.
    page.panel.moveSelection(100);
    // The selection starts at row 12, so a step of 100 overshoots the last row, 19, and must stop
    // there without wrapping round.
    EXPECT_EQ(page.panel.selectedRow(), 19);
    page.panel.moveSelection(-100);
    EXPECT_EQ(page.panel.selectedRow(), 0);
    page.panel.commitSelection();
    ASSERT_EQ(page.reports.size(), 1u);
    EXPECT_EQ(std::get<CompletionProgress::Completion>(page.reports[0].value).text, "item00");
    // Committing leaves the panel open because this page's handler merely records the report.
    // Cancelling, in contrast, both reports and hides.
    EXPECT_TRUE(page.panel.isVisible());
    page.panel.cancelSelection();
    ASSERT_EQ(page.reports.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<CompletionProgress::Cancel>(page.reports[1].value));
    EXPECT_FALSE(page.panel.isVisible());

    // A click on a row selects it and does not commit.
    page.set(listOf({item(1, "a"), item(2, "b"), item(3, "c")}), page.anchorAt(100, 100));
    QListView *list = page.panel.listView();
    // visualRect answers in viewport coordinates, so the click goes to the viewport and not to the
    // list view itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(2, 0)).center());
    EXPECT_EQ(page.panel.selectedItemID(), 3);
    EXPECT_TRUE(page.panel.isVisible());
    EXPECT_EQ(page.reports.size(), 2u);

    // A click outside closes it, as does the application going inactive.
    QTest::mouseClick(page.owner, Qt::LeftButton, {}, QPoint(700, 500));
    EXPECT_FALSE(page.panel.isVisible());
    page.set(listOf({item(1, "a")}), page.anchorAt(100, 100));
    ASSERT_TRUE(page.panel.isVisible());
    // Emitting the signal by hand runs the connected slots without the real application state
    // changing, so the test does not depend on the window system. The cast is needed because the
    // signal belongs to QGuiApplication.
    emit static_cast<QGuiApplication *>(QCoreApplication::instance())->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(page.panel.isVisible());

    // An empty list closes the panel.
    page.set(listOf({item(1, "a")}), page.anchorAt(100, 100));
    page.set(listOf({}), page.anchorAt(100, 100));
    EXPECT_FALSE(page.panel.isVisible());
    EXPECT_EQ(page.panel.selectedItemID(), std::nullopt);
    // With no row left to select, a commit must not produce a Completion; the last report has to
    // be a Cancel.
    page.panel.commitSelection();
    EXPECT_TRUE(std::holds_alternative<CompletionProgress::Cancel>(page.reports.back().value));
}

TEST(CompletionPanelTest, RefinementsReachOnlyTheirOwnList)
{
    Page page;
    // Each refinement waits for the test to release it.
    struct Gate {
        // The suspended refinement, empty until one waits here and again once it has been
        // released.
        std::coroutine_handle<> handle;
        // Clears the handle before resuming, because the coroutine may run to its end and its
        // frame be gone when resume returns. A gate can therefore be opened once per suspension;
        // resuming an empty handle is undefined.
        void open() { std::exchange(handle, {}).resume(); }
    };
    // Gates are numbered in the order in which refinements start, across all lists of the test.
    // They are held by pointer because opening one may start the next refinement, which grows this
    // vector while open() is still running.
    auto gates = std::make_shared<std::vector<std::shared_ptr<Gate>>>();
    // Suspends without condition and hands its handle to the gate, so control goes back to whoever
    // started or resumed the refinement.
    struct Awaiter {
        std::shared_ptr<Gate> gate;
        bool await_ready() const { return false; }
        void await_suspend(std::coroutine_handle<> h) const { gate->handle = h; }
        void await_resume() const {}
    };
    // Builds an item that reads "stub" until its gate opens, then either becomes an item with the
    // given text or throws. The stubs share one sort text, so the stable sort keeps them as
    // listed.
    auto refined = [gates](int id, QString text, bool fail) {
        CompletionItem i = item(id, "stub");
        // The captures live in the lambda object, not in the coroutine frame, and fail, id and
        // text are read after the wait. The callable must therefore stay alive until the coroutine
        // has finished.
        i.refine = [gates, id, text, fail]() -> QCoro::Task<std::optional<CompletionItem>> {
            auto gate = std::make_shared<Gate>();
            gates->push_back(gate);
            co_await Awaiter{gate};
            if (fail)
                throw std::runtime_error("refinement failed");
            co_return item(id, text);
        };
        return i;
    };
    page.set(listOf({refined(1, "alpha", false), refined(2, "beta", true), refined(3, "gamma", false)}),
             page.anchorAt(10, 10));
    // One gate for three items shows that refinements run one after another; the second starts
    // when the first has answered.
    ASSERT_EQ(gates->size(), 1u);
    (*gates)[0]->open();
    EXPECT_EQ(page.panel.completions().items[0].insertText, "alpha");
    ASSERT_EQ(gates->size(), 2u);
    (*gates)[1]->open(); // fails: the item stays
    EXPECT_EQ(page.panel.completions().items[1].insertText, "stub");

    // A newer list of the same length arrives before the last refinement answers.
    page.set(listOf({item(7, "x"), item(8, "y"), item(9, "z")}), page.anchorAt(10, 10));
    (*gates)[2]->open();
    // The late answer is "gamma" for row 2. Both lists have three items, so a check of the row
    // number alone would let it overwrite "z".
    EXPECT_EQ(page.panel.completions().items[2].insertText, "z");
    EXPECT_EQ(page.panel.completions().items[2].id, 9);

    // A shorter one: nothing is written past its end.
    page.set(listOf({refined(1, "one", false), refined(2, "two", false)}), page.anchorAt(10, 10));
    // Gate 3 belongs to the list replaced here. Gate 4 exists because the old list's refinements
    // carry on to their second item after the first answers, so row 1 is answered for a list that
    // has row 0 alone.
    page.set(listOf({item(5, "only")}), page.anchorAt(10, 10));
    (*gates)[3]->open();
    (*gates)[4]->open();
    ASSERT_EQ(page.panel.completions().items.size(), 1u);
    EXPECT_EQ(page.panel.completions().items[0].insertText, "only");
}

TEST(CompletionPanelTest, RowsBadgesAndDocumentation)
{
    struct BadgeCase {
        Kind kind;
        QString letter;
        QColor light;
    };
    // Column and info take their tints from the palette and so follow the appearance, while the
    // other three are compared with fixed colours in light mode.
    const std::vector<BadgeCase> badges = {
        {Kind::keyword, "K", QColor::fromRgbF(0.40f, 0.58f, 0.95f)},
        {Kind::function, "F", QColor::fromRgbF(0.72f, 0.46f, 0.91f)},
        {Kind::table, "T", QColor::fromRgbF(0.27f, 0.70f, 0.54f)},
        {Kind::column, "C", Palette::color(NamedColor::secondaryLabel, false)},
        {Kind::info, "i", Palette::color(NamedColor::tertiaryLabel, false)},
    };
    for (const BadgeCase &b : badges) {
        EXPECT_EQ(CompletionDisplayInfo::badgeLetter(b.kind), b.letter);
        EXPECT_EQ(CompletionDisplayInfo::badgeTint(b.kind, false), b.light);
    }
    EXPECT_NE(CompletionDisplayInfo::badgeTint(Kind::column, true), CompletionDisplayInfo::badgeTint(Kind::column, false));

    // requiredHeight: the top row alone is 30; each wrapped detail line adds one line of the
    // detail font.
    const double width = 280;
    const double top = std::ceil(std::max(QFontMetricsF(CompletionDocumentationView::labelFont()).ascent(), 14.0) + 8);
    const double line = QFontMetricsF(CompletionDocumentationView::detailFont()).lineSpacing();
    EXPECT_EQ(CompletionDocumentationView::requiredHeight({"users", std::nullopt, Kind::table}, width), 30);
    // An empty detail counts as none and must not reserve a blank line.
    EXPECT_EQ(CompletionDocumentationView::requiredHeight({"users", QString(""), Kind::table}, width), 30);
    const double one = CompletionDocumentationView::requiredHeight({"users", QString("table"), Kind::table}, width);
    const double two = CompletionDocumentationView::requiredHeight(
        {"users", QString("word ").repeated(12).trimmed(), Kind::table}, width);
    const double many = CompletionDocumentationView::requiredHeight(
        {"users", QString("word ").repeated(60).trimmed(), Kind::table}, width);
    // Holds while the label font's ascent is at most 14, the badge's size: 14 + 8 = 22. The 30
    // expected above is this plus 8 below.
    EXPECT_EQ(top, 22);
    // A detail adds its line and a gap of 4. The tolerance of 2 here and below absorbs rounding of
    // font metrics.
    EXPECT_NEAR(one, top + line + 4 + 8, 2);
    EXPECT_NEAR(two - one, line, 2);
    // Where 60 words break depends on the font, so this asks for more than three extra lines and
    // not for an exact count.
    EXPECT_GT(many, two + 3 * line);

    // A long label gives way in the middle; the detail keeps its width.
    const QRectF cell(0, 0, 280, 26);
    const auto layout = CompletionCellView::nativeLayout(
        {"a_very_long_table_name_that_cannot_fit_anywhere", QString("public.schema"), Kind::table}, cell);
    EXPECT_TRUE(layout.detailShown);
    EXPECT_DOUBLE_EQ(layout.detail.width(), QFontMetricsF(CompletionCellView::detailFont()).horizontalAdvance("public.schema"));
    // The detail ends 12 before the cell's right edge, 280 - 12, matching the badge's 12 on the
    // left. The badge's top of 6 centres it: (26 - 14) / 2.
    EXPECT_DOUBLE_EQ(layout.detail.right(), 268);
    EXPECT_TRUE(layout.shownLabel.contains(QChar(0x2026)));
    EXPECT_TRUE(layout.shownLabel.startsWith("a_"));
    EXPECT_TRUE(layout.shownLabel.endsWith("where"));
    EXPECT_EQ(layout.badge, QRectF(12, 6, 14, 14));
    EXPECT_FALSE(CompletionCellView::nativeLayout({"users", QString(""), Kind::table}, cell).detailShown);

    // The panel draws natively what the provider describes, and hosts the item's own widgets
    // otherwise; documentation 52 high without a selected item's description.
    Page page;
    std::map<int, CompletionDisplayInfo> infos = {{1, {"users", QString("12 rows"), Kind::table}}};
    // Answers for item 1 alone. The empty result for item 2 is what sends the panel to that item's
    // own widgets.
    page.panel.displayInfoProvider = [&infos](int id) -> std::optional<CompletionDisplayInfo> {
        const auto found = infos.find(id);
        return found == infos.end() ? std::nullopt : std::optional(found->second);
    };
    CompletionItem hosted = item(2, "hosted", "b");
    // Both factories return a new widget without a parent, so the caller has to take it over.
    hosted.rowView = [](bool) { return new QLabel("hosted row"); };
    hosted.documentationView = [] { return new QLabel("line one\nline two\nline three"); };
    page.set(listOf({item(1, "users", "a"), hosted}), page.anchorAt(50, 50));
    EXPECT_EQ(page.panel.shownDocumentation(), page.panel.documentationView());
    EXPECT_TRUE(page.panel.documentationView()->isDetailShown());
    EXPECT_EQ(page.panel.currentDocumentationHeight(),
              std::max(52.0, CompletionDocumentationView::requiredHeight(infos[1], page.panel.width())));
    QListView *list = page.panel.listView();
    // A painted row has no index widget; the hosted one does, and it is the very label the factory
    // made.
    EXPECT_EQ(list->indexWidget(list->model()->index(0, 0)), nullptr);
    auto *row = qobject_cast<QLabel *>(list->indexWidget(list->model()->index(1, 0)));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(), "hosted row");
    page.panel.moveSelection(1);
    EXPECT_NE(page.panel.shownDocumentation(), page.panel.documentationView());
    // findChild looks at descendants and not at the widget itself, so the shown documentation is a
    // holder with the item's label inside it.
    EXPECT_NE(page.panel.shownDocumentation()->findChild<QLabel *>(), nullptr);
    // The native view is kept for the next record.
    page.panel.moveSelection(-1);
    EXPECT_EQ(page.panel.shownDocumentation(), page.panel.documentationView());

    // Container colours per appearance.
    EXPECT_EQ(CompletionContainerView::backgroundColour(false), QColor(Qt::white));
    EXPECT_EQ(CompletionContainerView::backgroundColour(true), QColor::fromRgbF(0.14f, 0.14f, 0.14f));
    EXPECT_NE(CompletionCellView::selectionColour(true), CompletionCellView::selectionColour(false));
}

// The editor as a screen hosts it, with an SQL service that knows a few tables.
TEST(CompletionPanelTest, TypingATableNameCompletesIt)
{
    auto service = std::make_shared<test::ScriptedCompletionService>();
    // Plays the SQL service: walks back from the caret to the start of the word and offers the
    // catalog entries that begin with it. For "SELECT * FROM us" the caret is at 16, the walk
    // stops at 14 and the word is "us", which matches users and user_roles. After a space the word
    // is empty and the list stays empty.
    service->answer = [service](const test::ScriptedCompletionService::Request &request) {
        int s = request.position;
        while (s > 0 && (request.text[s - 1].isLetterOrNumber() || request.text[s - 1] == u'_'))
            --s;
        const QString word = request.text.mid(s, request.position - s);
        CompletionList list;
        const std::vector<std::tuple<QString, Kind, QString>> catalog = {
            {"users", Kind::table, "public"}, {"user_roles", Kind::table, "public"}, {"orders", Kind::table, "public"},
            {"SELECT", Kind::keyword, ""}, {"FROM", Kind::keyword, ""}, {"upper", Kind::function, "text → text"}};
        int rank = 0;
        for (const auto &[label, kind, detail] : catalog)
            if (label.startsWith(word, Qt::CaseInsensitive) && !word.isEmpty()) {
                // The rank counts matches, not catalog positions, so it has no gaps when entries
                // are skipped.
                list.items.push_back(test::rankedItem(*service, rank + 1, rank, label, kind,
                                                      detail.isEmpty() ? std::nullopt : std::optional(detail)));
                ++rank;
            }
        if (!list.items.empty())
            list.items.front().isSelected = true;
        return list;
    };

    QWidget window;
    window.resize(720, 420);
    auto *box = new QVBoxLayout(&window);
    QString text;
    Position position;
    // The bindings read and write the local text and position, which lets the test see what the
    // editor passes back to its host.
    auto *editor = new CodeEditorWidget(
        Binding<QString>([&text] { return text; }, [&text](const QString &t) { text = t; }),
        Binding<Position>([&position] { return position; }, [&position](const Position &p) { position = p; }),
        Binding<std::vector<LocatedMessage>>::constant({}), LanguageDefinition::sql(service), std::nullopt, true);
    box->addWidget(editor);
    window.show();
    window.activateWindow();
    // Asks the window for its focus widget, not the application, so this does not depend on the
    // window system activating the window. Keys sent before the code view is ready could be lost.
    ASSERT_TRUE(test::runEventLoopUntil([&] { return window.focusWidget() == editor->controller()->codeView(); }, 2s));
    CodeView *view = editor->controller()->codeView();
    // Sends one key at a time and processes events in between, so that each change is handled
    // before the next, as in real typing.
    for (QChar c : QString("SELECT * FROM us")) {
        QTest::keyClicks(view, QString(c));
        QApplication::processEvents();
    }
    CompletionPanel *panel = view->completionPanel();
    // A visible panel is not enough, as it may still show the answer for "SELECT * FROM u"; the
    // latest request must be for the full text.
    ASSERT_TRUE(test::runEventLoopUntil([&] {
        return panel->isVisible() && !service->requests.empty() && service->requests.back().text == "SELECT * FROM us";
    }, 3s));
    // A recorded request does not mean that its list is already shown, so the answer gets a moment
    // to arrive.
    QTest::qWait(50);
    ASSERT_FALSE(panel->completions().items.empty());
    EXPECT_EQ(panel->completions().items.front().insertText, "users");
    ASSERT_TRUE(panel->displayInfo(panel->completions().items.front().id).has_value());
    EXPECT_EQ(CompletionDisplayInfo::badgeLetter(panel->displayInfo(panel->completions().items.front().id)->kind), "T");
    EXPECT_EQ(panel->parentWidget(), &window);
    // Under the word being completed.
    const QRectF word = view->firstRectForCharacterRange({14, 2});
    EXPECT_EQ(panel->mapToGlobal(QPoint(0, 0)), QPointF(word.left(), word.bottom()).toPoint());

    // Saves pictures for a person to look at when the variable names a folder, and is skipped
    // otherwise. The panel must remain open through it, as the Tab below commits from it.
    if (const QByteArray folder = qgetenv("VORN_SCREENSHOT_DIR"); !folder.isEmpty()) {
        window.setPalette(Palette::widgetPalette(false));
        window.setAutoFillBackground(true);
        QTest::qWait(50);
        window.grab().save(QDir(folder).filePath("completion-light.png"));
        Palette::shared().setApplicationAppearance(true);
        window.setPalette(Palette::widgetPalette(true));
        Theme dark = Theme::defaultDark();
        dark.setBackgroundColour(Qt::transparent); // as the hosts give it
        editor->setTheme(dark);
        editor->updateViewController();
        QTest::qWait(50);
        window.grab().save(QDir(folder).filePath("completion-dark.png"));
        // The palette is shared by the whole process, so the forced dark appearance has to be
        // lifted before other tests run.
        Palette::shared().setApplicationAppearance(std::nullopt);
    }

    QTest::keyClick(view, Qt::Key_Tab);
    QApplication::processEvents();
    // Tab takes the selected item and replaces the typed "us" with it; it neither inserts a tab
    // nor appends to give "ususers". The bound text must follow the view.
    EXPECT_EQ(view->text(), "SELECT * FROM users");
    EXPECT_EQ(text, "SELECT * FROM users");
    EXPECT_FALSE(panel->isVisible());
}
