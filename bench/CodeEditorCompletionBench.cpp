// Showing a completion list of 50 items, the most the SQL completion service answers, in the
// panel: sorting, measuring every row, sizing, placing and drawing the documentation. Each
// iteration replaces the list shown before, as typing does.
#include "WidgetBenchSupport.h"
#include "CodeEditor/CompletionPanel.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <map>

using namespace vorn;

namespace {

void BM_ShowFiftyCompletions(benchmark::State &state)
{
    QWidget page;
    page.resize(900, 700);
    auto *owner = new QWidget(&page);
    owner->resize(900, 700);
    page.show();
    QApplication::processEvents();
    CompletionPanel panel(owner);
    std::map<int, CompletionDisplayInfo> infos;
    CompletionList list;
    for (int i = 0; i < 50; ++i) {
        CompletionItem item;
        item.id = i;
        item.insertText = QStringLiteral("table_%1_with_a_longer_name").arg(i);
        item.filterText = item.insertText;
        item.sortText = QStringLiteral("%1-%2").arg(49 - i, 4, 10, QChar(u'0')).arg(item.insertText);
        item.isSelected = i == 49;
        list.items.push_back(item);
        infos[i] = {item.insertText, QStringLiteral("public"), CompletionDisplayInfo::Kind::table};
    }
    panel.displayInfoProvider = [&infos](int id) -> std::optional<CompletionDisplayInfo> { return infos.at(id); };
    const QRectF anchor(QPointF(page.mapToGlobal(QPoint(120, 80))), QSizeF(1, 16));
    for (auto _ : state) {
        panel.set(list, anchor, [](const CompletionProgress &) {});
        QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_ShowFiftyCompletions)->Unit(benchmark::kMicrosecond);

} // namespace

VORN_WIDGET_BENCHMARK_MAIN()
