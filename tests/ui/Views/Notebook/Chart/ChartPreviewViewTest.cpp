/*
 * Feeds ChartPreviewView hand-made states through setState and checks which single view it then
 * shows, by reading shown() and searching the widgets under content(). The helpers supply the two
 * inputs that decide between a chart and the empty state: a configuration and a list of points.
 * Two tests go further: one switches the application appearance under a preview that is already
 * built, the other asks ChartEmptyStateView for its grid positions. Since setState may replace the
 * content, the tests fetch content() again after it.
 */
#include "Shared/Palette.h"
#include "ui/Shared/KitTestSupport.h"
#include "Views/Notebook/Chart/BarChartView.h"
#include "Views/Notebook/Chart/ChartEmptyStateView.h"
#include "Views/Notebook/Chart/ChartPreviewView.h"
#include "Views/Notebook/Chart/PivotTablePlaceholderView.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace vorn {
namespace {

// An axis that is left out gets no key in fields at all, rather than a key with an empty list.
ChartBlockConfig configOf(ChartType type, std::optional<QString> x = {}, std::optional<QString> y = {})
{
    ChartBlockConfig config;
    config.chartType = type;
    if (x)
        config.fields.insert(QStringLiteral("xAxis"), {*x});
    if (y)
        config.fields.insert(QStringLiteral("yAxis"), {*y});
    return config;
}

const QList<ChartDataPoint> points{ChartDataPoint{.x = "a", .y = 1}, ChartDataPoint{.x = "b", .y = 2}};

// Compares the whole text of each label, so a shortened or decorated message does not count as
// shown.
bool showsText(QWidget *widget, const QString &text)
{
    for (QLabel *label : widget->findChildren<QLabel *>())
        if (label->text() == text)
            return true;
    return false;
}

TEST(ChartPreviewViewTest, ShowsTheFirstStateThatApplies)
{
    ChartPreviewView preview;
    // Loading, an error and points are all set at once, and loading has to win. The next state
    // drops only the loading flag, so there the error has to win over the points.
    preview.setState({.isLoadingChart = true, .chartError = QStringLiteral("boom"), .chartData = points, .config = {}});
    EXPECT_EQ(preview.shown(), ChartPreviewView::Shown::loading);
    EXPECT_TRUE(showsText(preview.content(), QStringLiteral("Loading chart data...")));

    preview.setState({.isLoadingChart = false, .chartError = QStringLiteral("relation \"x\" does not exist"), .chartData = points, .config = {}});
    EXPECT_EQ(preview.shown(), ChartPreviewView::Shown::error);
    EXPECT_TRUE(showsText(preview.content(), QStringLiteral("relation \"x\" does not exist")));

    // Points without a configuration draw grouped columns.
    preview.setState({.chartData = points});
    EXPECT_EQ(preview.shown(), ChartPreviewView::Shown::chart);
    auto *bars = preview.content()->findChild<BarChartView *>();
    ASSERT_NE(bars, nullptr);
    EXPECT_EQ(bars->chartType(), ChartType::groupedColumn);
    EXPECT_EQ(bars->data().size(), 2);

    // Only one state's view stays.
    EXPECT_EQ(preview.findChildren<ChartEmptyStateView *>().size(), 0);
}

TEST(ChartPreviewViewTest, EmptyStateNamesTheAxesColumns)
{
    ChartPreviewView preview;
    preview.setState({});
    // The cast gives null for any other view, so the assertion below also proves that a default
    // state is the empty one.
    auto *empty = qobject_cast<ChartEmptyStateView *>(preview.content());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->xAxisColumn(), std::nullopt);
    EXPECT_EQ(empty->yAxisColumn(), std::nullopt);

    // Both axes are chosen but there are no points, so the preview stays empty.
    preview.setState({.config = configOf(ChartType::line, QStringLiteral("region"), QStringLiteral("amount"))});
    empty = qobject_cast<ChartEmptyStateView *>(preview.content());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->xAxisColumn(), QStringLiteral("region"));
    EXPECT_EQ(empty->yAxisColumn(), QStringLiteral("amount"));
}

TEST(ChartPreviewViewTest, PivotTableShowsItsPlaceholderOnlyWithPoints)
{
    ChartPreviewView preview;
    preview.setState({.config = configOf(ChartType::pivotTable)});
    EXPECT_EQ(preview.shown(), ChartPreviewView::Shown::empty);
    preview.setState({.chartData = points, .config = configOf(ChartType::pivotTable)});
    EXPECT_EQ(preview.shown(), ChartPreviewView::Shown::chart);
    EXPECT_NE(preview.content()->findChild<PivotTablePlaceholderView *>(), nullptr);
}

TEST(ChartPreviewViewTest, TextFollowsTheAppearance)
{
    // Stands before the preview, so it outlives it and the view is built in the light appearance.
    test::AppearanceScope appearance(false);
    ChartPreviewView preview;
    preview.setState({.chartError = QStringLiteral("boom")});
    // Looks the label up on each call, because a change of appearance may rebuild the content and
    // leave an older pointer dangling.
    auto message = [&] { return preview.content()->findChild<QLabel *>()->palette().color(QPalette::WindowText); };
    EXPECT_EQ(message(), Palette::color(NamedColor::secondaryLabel, false));
    // No setState follows: the preview has to recolour its text by itself and keep the error it
    // shows.
    Palette::shared().setApplicationAppearance(true);
    EXPECT_EQ(preview.shown(), ChartPreviewView::Shown::error);
    EXPECT_EQ(message(), Palette::color(NamedColor::secondaryLabel, true));
}

TEST(ChartPreviewViewTest, EmptyStateGridKeepsOffTheEdges)
{
    ChartEmptyStateView view(std::nullopt, std::nullopt, 52, 28);
    // Plot 52...288 wide and 12...148 high.
    EXPECT_EQ(view.plotArea(QSizeF(300, 200)), QRectF(QPointF(52, 12), QPointF(288, 148)));
    // Lines start one step inside the left edge, 52 + 28 = 80, and end at 276, as 304 would pass
    // 288. A line falling on the right edge is left out too: in the last check the plot ends at
    // 80, just where its first line would be.
    EXPECT_EQ(view.verticalGridLines(QSizeF(300, 200)), (QList<double>{80, 108, 136, 164, 192, 220, 248, 276}));
    // Counted upwards from the bottom edge: 148 - 28 = 120, and so on to 36. The next one, 8,
    // would lie above the top edge at 12.
    EXPECT_EQ(view.horizontalGridLines(QSizeF(300, 200)), (QList<double>{120, 92, 64, 36}));
    // A plot one grid step wide has no vertical line.
    EXPECT_TRUE(view.verticalGridLines(QSizeF(52 + 28 + 12, 200)).isEmpty());
}

} // namespace
} // namespace vorn
