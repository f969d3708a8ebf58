// Long text in the editors, each opened and then typed into (a key and a backspace, each with
// the event-loop turn that draws it): one line of hex without a blank in a query tab, a
// pretty-printed document of short lines in a card's editor inside the document list, and a
// hex value in Quick Look. The texts are chosen so that their colouring is cheap (one string
// token a line), so the figures are the views' own layout and drawing.
#include "WidgetBenchSupport.h"
#include "CodeEditor/CodeView.h"
#include "Drivers/MongoDB/MongoDocumentEdit.h"
#include "Models/Connection.h"
#include "Models/ConnectionInstance.h"
#include "Platform/NotificationCenter.h"
#include "Protocols/DatabaseDriverFactory.h"
#include "Services/AnalyticsService.h"
#include "Services/DatabaseService.h"
#include "Views/Documents/TabContent/DocumentView/DocumentList.h"
#include "Views/Documents/TabContent/DocumentView/DocumentRow/DocumentEditView.h"
#include "Views/Documents/TabContent/DocumentView/DocumentRow/DocumentRowView.h"
#include "Views/Documents/TabContent/QuickLook/QuickLookViewController.h"
#include "Views/Documents/TabContent/SQLEditor/SQLEditorView.h"

#include "support/LongText.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTextCursor>

#include <benchmark/benchmark.h>

#include <memory>

using namespace vorn;

namespace {

using bench::typeAndTakeBack;
using test::unbrokenHex;

// About `bytes` of a document that prints a field a line: an array of small objects.
QString prettyDocument(int bytes)
{
    // The JSON is built compact, on a single line. Size is checked before each item, so the text
    // reaches the requested length and overshoots it by at most one item and the closing brackets.
    QString json = QStringLiteral("{\"_id\": 1, \"items\": [");
    for (int i = 0; json.size() < bytes; ++i) {
        json += QLatin1String(i > 0 ? ", {" : "{");
        for (int field = 0; field < 8; ++field)
            json += QStringLiteral("%1\"field%2\": \"%3\"").arg(field > 0 ? QStringLiteral(", ") : QString()).arg(field).arg(unbrokenHex(30));
        json += QLatin1Char('}');
    }
    return json + QStringLiteral("]}");
}

// Handling one event can post another, as when a layout asks for a repaint, so one turn may not be
// enough. The calls do not wait for new events: idle turns cost little, and a timer that is not
// yet due stays pending.
void drainEvents()
{
    for (int turn = 0; turn < 5; ++turn)
        QApplication::processEvents();
}

// Member order matters: the view is destroyed first, then the instance, and the notification
// centre last, because the services handed to the instance hold its address.
struct QueryTab {
    NotificationCenter center;
    std::shared_ptr<ConnectionInstance> instance;
    std::unique_ptr<SQLEditorView> view;

    QueryTab()
    {
        auto connection = std::make_shared<Connection>(DatabaseType::sqlite, QStringLiteral("/nonexistent/bench.sqlite"), QStringLiteral("bench"),
                                                       ConnectionColor::blue, ConnectionEnvironment::local, std::nullopt);
        DatabaseService::Dependencies services{.analytics = AnalyticsService::shared(),
                                               .makeDriver = [](DatabaseType t) { return DatabaseDriverFactory::createDriver(t); },
                                               .notificationCenter = &center};
        instance = std::make_shared<ConnectionInstance>(connection, ConnectionInstance::Dependencies{nullptr, services});
        instance->createSQLEditorTab();
        view = std::make_unique<SQLEditorView>(instance, SQLEditorAI{{}, {}, [] {}});
        view->resize(1000, 700);
        view->show();
        // Settles the first showing of the empty editor, so that this work does not fall into a
        // caller's timed part.
        drainEvents();
    }
};

QString oneLineValue(int length)
{
    return QStringLiteral("select '") + unbrokenHex(length) + QStringLiteral("' as x");
}

// Times setting the text and the event turns after it. Each iteration gets a new tab, so no layout
// of an earlier text can be reused.
void BM_QueryTabOpenOneLineValue(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QueryTab tab;
        const QString text = oneLineValue(int(state.range(0)));
        state.ResumeTiming();
        tab.view->setSqlQuery(text);
        drainEvents();
        state.PauseTiming();
        // Drops the view while the clock is stopped, keeping the teardown of the long text out of
        // the figure. The instance and the notification centre go at the end of the body, after
        // timing has resumed.
        tab.view.reset();
        state.ResumeTiming();
    }
}

void BM_QueryTabKeystrokeInOneLineValue(benchmark::State &state)
{
    QueryTab tab;
    tab.view->setSqlQuery(oneLineValue(int(state.range(0))));
    // An empty selection halfway along the line. The hex starts at position 8, after the opening
    // quote, so for 100,000 the cursor at 50,000 has 49,992 digits before it.
    tab.view->setPosition({{{int(state.range(0)) / 2, 0}}, 0});
    tab.view->editor()->setFocus();
    drainEvents();
    typeAndTakeBack(state, *tab.view->editor());
}

// The document list with one card, its editor open on the document.
struct DocumentCard {
    std::unique_ptr<DocumentListScrollView> list;
    // Borrowed from the list and not deleted here; use it only while the list lives.
    DocumentRowView *card = nullptr;

    explicit DocumentCard(const QString &json)
    {
        QueryResult result;
        result.rows.append(MongoDocumentEdit::documentRow(json));
        list = std::make_unique<DocumentListScrollView>(result, [] { return QCoro::Task<>(); }, nullptr);
        list->resize(1000, 700);
        list->show();
        drainEvents();
        // Read after the events are drained. value(0) gives null if the list has no card, and
        // edit() dereferences it unchecked.
        card = list->cards().value(0);
    }
    void edit()
    {
        card->togglePendingAction(DocumentAction::update);
        drainEvents();
    }
};

// Only edit() is timed. The list and its card are built with the clock stopped, and since the
// whole DocumentCard is on the heap, reset() destroys all of it before timing resumes.
void BM_DocumentEditorOpenPrettyDocument(benchmark::State &state)
{
    const QString json = prettyDocument(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto card = std::make_unique<DocumentCard>(json);
        state.ResumeTiming();
        card->edit();
        state.PauseTiming();
        card.reset();
        state.ResumeTiming();
    }
}

void BM_DocumentEditorKeystrokeInPrettyDocument(benchmark::State &state)
{
    DocumentCard card(prettyDocument(int(state.range(0))));
    card.edit();
    // The editor is fetched only after edit() has opened it and drained the events.
    CodeView *editor = card.card->editView()->editor();
    // Inside the second field's value, where the card shows it.
    const int at = int(editor->text().indexOf(QLatin1String("field1"))) + 12;
    // indexOf() finds the first item's field1. The name, its closing quote, the colon, a space and
    // the opening quote take 10 characters, so an offset of 12 lands two digits into the value.
    editor->setSelectedRanges({{at, 0}});
    editor->setFocus();
    drainEvents();
    // Shows how many lines the text really takes in the editor, to read the time per key against.
    state.counters["lines"] = double(editor->document()->blockCount());
    typeAndTakeBack(state, *editor);
}

// Unlike the query tab's benchmark, this one times construction and showing as well as the text;
// only the destruction is left out.
void BM_QuickLookOpenOneLineValue(benchmark::State &state)
{
    const QString value = unbrokenHex(int(state.range(0)));
    for (auto _ : state) {
        auto quickLook = std::make_unique<QuickLookViewController>(value, QuickLookViewController::Options{});
        quickLook->show();
        drainEvents();
        state.PauseTiming();
        quickLook.reset();
        state.ResumeTiming();
    }
}

void BM_QuickLookKeystrokeInOneLineValue(benchmark::State &state)
{
    QuickLookViewController quickLook(unbrokenHex(int(state.range(0))), {});
    quickLook.show();
    drainEvents();
    // textCursor() returns a copy, so moving it changes nothing in the view until setTextCursor()
    // hands it back.
    QTextCursor cursor = quickLook.textView()->textCursor();
    cursor.setPosition(int(state.range(0)) / 2);
    quickLook.textView()->setTextCursor(cursor);
    typeAndTakeBack(state, *quickLook.textView());
}

} // namespace

// Fixed iteration counts keep the library from repeating these slow runs until its minimum time is
// reached. The two sizes are ten times apart, so a cost that grows with the length shows about ten
// times the time, and a steeper one shows more.
BENCHMARK(BM_QueryTabOpenOneLineValue)->Arg(100'000)->Arg(1'000'000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryTabKeystrokeInOneLineValue)->Arg(100'000)->Arg(1'000'000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentEditorOpenPrettyDocument)->Arg(100'000)->Arg(1'000'000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentEditorKeystrokeInPrettyDocument)->Arg(100'000)->Arg(1'000'000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuickLookOpenOneLineValue)->Arg(100'000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuickLookKeystrokeInOneLineValue)->Arg(100'000)->Iterations(2)->Unit(benchmark::kMillisecond);

VORN_WIDGET_BENCHMARK_MAIN()
