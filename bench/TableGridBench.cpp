// The grid installing a page and scrolling through one, each beside a plain QTableView over a
// QStandardItemModel of the same texts, drawn offscreen in the same run.
#include "WidgetBenchSupport.h"
#include "Views/Documents/TabContent/TableListView/TableCoordinator.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>

#include <benchmark/benchmark.h>

using namespace vorn;

namespace {

// Builds the same page for the same arguments, so the grid and the plain view show equal texts.
// Even columns hold integers and odd ones text: with 20 columns, row 2 has 2 * 20 + 4 = 44 in
// column 4 and "value 5 of row 2" in column 5.
QueryResult makePage(int rows, int columns)
{
    QueryResult result;
    QList<QString> names;
    for (int c = 0; c < columns; ++c) {
        names << QStringLiteral("column_%1").arg(c);
        result.columns << QueryColumnInfo{names.last(), c % 2 ? QStringLiteral("text") : QStringLiteral("integer"), std::nullopt, c};
    }
    // Made once the names are complete, then shared by all rows, which address their cells by
    // column index.
    auto keys = std::make_shared<const QueryRowKeys>(names);
    for (int r = 0; r < rows; ++r) {
        QueryRow row(keys);
        RawQueryRow raw(keys);
        for (int c = 0; c < columns; ++c) {
            const DatabaseValue value = c % 2 ? DatabaseValue::ofString(QStringLiteral("value %1 of row %2").arg(c).arg(r))
                                              : DatabaseValue::ofInt(qint64(r) * columns + c);
            row.setAt(c, QueryRowInfo{.value = value, .dataType = result.columns.at(c).dataType});
            raw.setAt(c, value);
        }
        result.rows.append(row);
        result.rawRows.append(raw);
    }
    result.totalCount = rows;
    return result;
}

// Replaces the model's content with one item per cell, 6,000 for a page of 300 by 20. The model
// owns the items and clear() deletes the previous ones. Each lookup is dereferenced unchecked, so
// the page must hold a value for every row and column, as makePage ensures.
void fill(QStandardItemModel &model, const QueryResult &page)
{
    model.clear();
    model.setColumnCount(int(page.columns.size()));
    model.setRowCount(int(page.rows.size()));
    for (int r = 0; r < page.rows.size(); ++r)
        for (int c = 0; c < page.columns.size(); ++c)
            model.setItem(r, c, new QStandardItem(page.value(r, page.columns.at(c).name)->value->description()));
}

// Keeps the coordinator alive together with the widget it sets up, shown at the same 1200 by 800
// as the plain views. The benchmarks reach the table itself through coordinator.tableView().
struct Grid {
    explicit Grid(const QueryResult &page)
        : coordinator({.queryResult = page, .tableName = QStringLiteral("bench"), .showPaddingRows = true})
    {
        view = coordinator.setupTableView();
        view->resize(1200, 800);
        view->show();
    }
    TableCoordinator coordinator;
    QWidget *view;
};

void BM_GridUpdateRows(benchmark::State &state)
{
    const QueryResult page = makePage(300, 20);
    Grid grid(page);
    QImage canvas(grid.coordinator.tableView()->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        grid.coordinator.updateRows(page, std::nullopt);
        // No event loop runs between iterations, so painting is forced here; otherwise its cost
        // would be missing from the result.
        grid.coordinator.tableView()->viewport()->render(&canvas);
    }
    state.SetItemsProcessed(state.iterations() * 300 * 20);
}
BENCHMARK(BM_GridUpdateRows)->Unit(benchmark::kMillisecond);

void BM_PlainTableViewSetPage(benchmark::State &state)
{
    const QueryResult page = makePage(300, 20);
    QStandardItemModel model;
    QTableView view;
    // The view is attached before the timed fills, so its reactions to the model's changes are
    // part of what is measured.
    view.setModel(&model);
    view.resize(1200, 800);
    view.show();
    QImage canvas(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        fill(model, page);
        view.viewport()->render(&canvas);
    }
    state.SetItemsProcessed(state.iterations() * 300 * 20);
}
BENCHMARK(BM_PlainTableViewSetPage)->Unit(benchmark::kMillisecond);

// One pass from the top to the bottom of 10,000 rows, a screenful a step, each step drawn.
template <typename View>
void scrollThrough(View &view, benchmark::State &state)
{
    QScrollBar *bar = view.verticalScrollBar();
    QImage canvas(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    // Expects a range in pixels, at least 20 for each row. A bar that counts rows stays below
    // 10,000 and fails this check, and the timed loop then does not run.
    if (bar->maximum() < 10000 * 20)
        state.SkipWithError("the view did not lay out its rows");
    for (auto _ : state) {
        for (int value = 0; value <= bar->maximum(); value += bar->pageStep()) {
            bar->setValue(value);
            view.viewport()->render(&canvas);
        }
        // Puts each pass back at the top, so all of them cover the same steps.
        bar->setValue(0);
    }
    // Items are rows here, while the page benchmarks count cells.
    state.SetItemsProcessed(state.iterations() * 10000);
}

void BM_GridScroll10000Rows(benchmark::State &state)
{
    Grid grid(makePage(10000, 20));
    scrollThrough(*grid.coordinator.tableView(), state);
}
BENCHMARK(BM_GridScroll10000Rows)->Unit(benchmark::kMillisecond);

void BM_PlainTableViewScroll10000Rows(benchmark::State &state)
{
    QStandardItemModel model;
    // Filled before the view is attached, so building the model costs the view nothing.
    fill(model, makePage(10000, 20));
    QTableView view;
    view.setModel(&model);
    view.verticalHeader()->setDefaultSectionSize(28);
    // The default mode scrolls by item, which would trip the range check in scrollThrough. By
    // pixel, 10,000 rows of 28 give about 280,000 less the viewport height.
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.resize(1200, 800);
    view.show();
    scrollThrough(view, state);
}
BENCHMARK(BM_PlainTableViewScroll10000Rows)->Unit(benchmark::kMillisecond);

} // namespace

// Stands outside the namespaces because it expands to main().
VORN_WIDGET_BENCHMARK_MAIN()
