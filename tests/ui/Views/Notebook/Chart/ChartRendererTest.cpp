/*
 * Checks that charts put their paint where their own geometry says it is. A view comes from
 * ChartPreviewView::chartView, is given a size and rendered into an image, and the pixel at each
 * centre from markProbes() is compared with the probe's colour laid over the background. Other
 * tests read the probes or a ChartFrame directly, for series colours, a pie without slices and
 * labels wider than the view. The size has to be set before rendering or probing, since the marks'
 * positions follow from it. The gallery at the end writes pictures and runs only when its
 * environment variable names a folder.
 */
#include "Shared/Palette.h"
#include "Views/Notebook/Chart/ChartFrame.h"
#include "Views/Notebook/Chart/ChartGeometry.h"
#include "Views/Notebook/Chart/ChartPreviewView.h"
#include "Views/Notebook/Chart/ChartRendererView.h"
#include "Views/Notebook/Chart/PivotTablePlaceholderView.h"

#include "ui/Shared/KitTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QVBoxLayout>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace vorn {
namespace {

ChartDataPoint point(const QString &x, double y, const QString &series = {})
{
    return ChartDataPoint{.x = x, .y = y, .series = series};
}

// Three categories; two series where the type colours by series.
QList<ChartDataPoint> sampleData(bool twoSeries)
{
    // The whole of amount comes before count, so amount is the first series met and takes the
    // first colour.
    QList<ChartDataPoint> data{point("North", 1200, "amount"), point("South", 3400, "amount"), point("West", 2100, "amount")};
    if (twoSeries)
        data << point("North", 800, "count") << point("South", 1500, "count") << point("West", 2600, "count");
    return data;
}

// Sets the chart type and leaves the rest of the configuration at its defaults. The gallery needs
// no axes, because it passes finished points.
struct ChartConfigHolder {
    explicit ChartConfigHolder(ChartType type) { config.chartType = type; }
    ChartBlockConfig config;
};

// Types that return false are tested with one series only. A new chart type falls to the default
// and is tested with two as well.
bool colorsBySeries(ChartType type)
{
    switch (type) {
    case ChartType::histogram:
    case ChartType::scatter:
    case ChartType::pie:
    case ChartType::pivotTable: return false;
    default: return true;
    }
}

// The image has the view's size, so probe coordinates are pixel coordinates. DrawChildren without
// DrawWindowBackground keeps the widget's own background out, so translucent marks blend with
// exactly the colour filled in here.
QImage render(QWidget &view, const QColor &background)
{
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Every chart type, drawn offscreen, shows its marks' colours at the marks' centres.
TEST(ChartRendererTest, EveryTypeDrawsItsMarksWhereItsGeometryPutsThem)
{
    test::AppearanceScope appearance(false);
    const QColor background(Qt::white);
    for (ChartType type : allChartTypes) {
        for (bool twoSeries : {false, true}) {
            if (twoSeries && !colorsBySeries(type))
                continue;
            SCOPED_TRACE(rawValue(type).toStdString() + (twoSeries ? " two series" : " one series"));
            // chartView returns a bare pointer and the caller owns the widget.
            std::unique_ptr<QWidget> view(ChartPreviewView::chartView(type, sampleData(twoSeries)));
            view->resize(480, 320);
            // The pivot table has a placeholder instead of a renderer, so there are no probes and
            // its type is all that is checked.
            if (type == ChartType::pivotTable) {
                EXPECT_NE(dynamic_cast<PivotTablePlaceholderView *>(view.get()), nullptr);
                continue;
            }
            auto *renderer = dynamic_cast<ChartRendererView *>(view.get());
            ASSERT_NE(renderer, nullptr);
            const QImage image = render(*view, background);
            const QList<ChartRendererView::MarkProbe> probes = renderer->markProbes();
            // With no probes the loop below would pass without checking anything.
            ASSERT_FALSE(probes.isEmpty());
            for (const ChartRendererView::MarkProbe &probe : probes) {
                // A centre outside the view would read a pixel outside the image, so the test
                // stops here first.
                ASSERT_TRUE(QRectF(view->rect()).contains(probe.centre));
                // A mark's colour may be translucent, so the expected pixel is that colour laid
                // over white, not the colour itself.
                const QColor expected = test::over(probe.color, background);
                EXPECT_TRUE(test::near(image.pixelColor(probe.centre.toPoint()), expected, 6))
                    << "at " << probe.centre.x() << ", " << probe.centre.y();
            }
        }
    }
}

TEST(ChartRendererTest, SeriesTakeThePaletteInOrderAndSingleSeriesTheAccent)
{
    test::AppearanceScope appearance(false);
    std::unique_ptr<QWidget> two(ChartPreviewView::chartView(ChartType::groupedColumn, sampleData(true)));
    two->resize(480, 320);
    // A cast to a reference throws on a wrong type, so no null check is needed, unlike the pointer
    // cast in the test above.
    const QList<ChartRendererView::MarkProbe> probes = dynamic_cast<ChartRendererView &>(*two).markProbes();
    // Three categories times two series.
    ASSERT_EQ(probes.size(), 6);
    EXPECT_EQ(probes[0].color, ChartFrame::seriesColor(0));
    EXPECT_EQ(probes[3].color, ChartFrame::seriesColor(1));
    EXPECT_EQ(ChartFrame::seriesColor(0), QColor(0xF7, 0x7F, 0x3C));
    // The index wraps round, so a chart with more series than colours repeats them instead of
    // running off the end.
    EXPECT_EQ(ChartFrame::seriesColor(15), ChartFrame::seriesColor(0));

    std::unique_ptr<QWidget> one(ChartPreviewView::chartView(ChartType::groupedColumn, sampleData(false)));
    one->resize(480, 320);
    for (const ChartRendererView::MarkProbe &probe : dynamic_cast<ChartRendererView &>(*one).markProbes())
        EXPECT_EQ(probe.color, ChartFrame::accentColor());
}

TEST(ChartRendererTest, PieOfNoPositiveValueDrawsNothing)
{
    // One zero and one negative value: neither can have a slice, and their total gives nothing to
    // divide a circle by.
    std::unique_ptr<QWidget> view(ChartPreviewView::chartView(ChartType::pie, {point("a", 0), point("b", -4)}));
    view->resize(300, 300);
    EXPECT_TRUE(dynamic_cast<ChartRendererView &>(*view).markProbes().isEmpty());
    const QImage image = render(*view, Qt::white);
    // Samples every seventh pixel each way, 43 by 43 points instead of all 90,000.
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            ASSERT_EQ(image.pixelColor(x, y), QColor(Qt::white)) << x << ", " << y;
}

// A huge value's labels are elided into a band of at most a third of the width, so the plot keeps
// the rest and the marks are drawn; ordinary labels keep the band they need.
TEST(ChartRendererTest, HugeValueLabelsLeaveThePlotItsSpace)
{
    test::AppearanceScope appearance(false);
    const QRectF bounds(0, 0, 480, 320);
    const QList<ChartDataPoint> huge{point("North", 1200), point("South", 1e300), point("West", 2100)};
    const ChartFrame frame(huge, bounds, ChartGeometry::niceScale(0, 1e300), {});
    // Proves the premise first: the full label is wider than the whole view, so a band that grew
    // with its text would leave no plot at all.
    ASSERT_GT(QFontMetricsF(ChartFrame::labelFont()).horizontalAdvance(frame.valueLabel(1e300)), bounds.width());
    // Of the 480 at least 320 stay for the plot.
    EXPECT_GE(frame.plot().width(), bounds.width() - bounds.width() / 3);

    // Holds the North point alone, so its largest label belongs to a value near 1200.
    const ChartFrame ordinary(huge.mid(0, 1), bounds, ChartGeometry::niceScale(0, 1200), {});
    double widest = 0;
    for (double tick : ordinary.scale().ticks)
        widest = std::max(widest, QFontMetricsF(ChartFrame::labelFont()).horizontalAdvance(ordinary.valueLabel(tick)));
    // The band is the widest tick label rounded up to a whole pixel, plus 6. A widest label of
    // 30.2 would put the plot's left edge at 31 + 6 = 37.
    EXPECT_EQ(ordinary.plot().left(), std::ceil(widest) + 6);

    const QColor background(Qt::white);
    for (ChartType type : {ChartType::groupedColumn, ChartType::line, ChartType::groupedBar}) {
        SCOPED_TRACE(rawValue(type).toStdString());
        std::unique_ptr<QWidget> view(ChartPreviewView::chartView(type, huge));
        view->resize(480, 320);
        const QImage image = render(*view, background);
        const QList<ChartRendererView::MarkProbe> probes = dynamic_cast<ChartRendererView &>(*view).markProbes();
        ASSERT_EQ(probes.size(), 3);
        // Columns and lines have their values running upwards, so there the plot's width shows in
        // the distance between neighbouring categories instead.
        if (type == ChartType::groupedBar)
            EXPECT_GT(probes[1].bounds.width(), 200); // the bar runs along the value axis
        else
            EXPECT_GT(probes[1].centre.x(), probes[0].centre.x() + 100);
        // Only the mark of 1e300 has its pixel checked: on a scale that reaches so far, bars of
        // 1200 and 2100 have practically no length.
        const ChartRendererView::MarkProbe &tallest = probes[1];
        EXPECT_TRUE(test::near(image.pixelColor(tallest.centre.toPoint()), test::over(tallest.color, background), 6));
    }
}

// A gallery, not a check: previews of the main types in both appearances, saved to be looked at.
TEST(ChartRendererTest, GalleryOfColumnBarLineAndPieBlocks)
{
    // An unset variable and an empty one both read as an empty string, so either skips the test.
    const QString folder = qEnvironmentVariable("VORN_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "a gallery: set VORN_SCREENSHOTS to a folder to save the shots";
    test::AppearanceScope appearance(false);
    QDir().mkpath(folder);
    QList<ChartDataPoint> countries{point("USA", 523.06), point("Canada", 303.96), point("France", 195.1), point("Brazil", 190.1),
                                    point("Germany", 156.48), point("United Kingdom", 112.86), point("Czech Republic", 90.24),
                                    point("Portugal", 77.24), point("India", 75.26)};
    const struct {
        const char *name;
        ChartType type;
        QList<ChartDataPoint> data;
    } shots[] = {{"column", ChartType::groupedColumn, sampleData(true)},
                 {"bar", ChartType::groupedBar, countries},
                 {"line", ChartType::line, sampleData(true) << point("East", 2900, "amount") << point("East", 1900, "count")},
                 {"pie", ChartType::pie, countries}};
    for (bool dark : {false, true}) {
        Palette::shared().setApplicationAppearance(dark);
        for (const auto &shot : shots) {
            ChartConfigHolder holder(shot.type);
            QWidget window;
            // The window is filled from the palette of the same appearance, so pixels the chart
            // leaves alone match the background colour they are compared with below.
            window.setAutoFillBackground(true);
            window.setPalette(Palette::widgetPalette(dark));
            window.resize(560, 340);
            auto *layout = new QVBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 0);
            // Owned by the window, which is a local object, so the preview and its layout go with
            // it at the end of each round.
            auto *preview = new ChartPreviewView(&window);
            layout->addWidget(preview);
            preview->setState({.chartData = shot.data, .config = holder.config});
            window.show();
            // Lets the pending show, layout and paint events run before the window is grabbed.
            QApplication::processEvents();
            const QImage image = window.grab().toImage();
            const QString name = QStringLiteral("%1/%2-%3.png").arg(folder, QString::fromLatin1(shot.name), dark ? "dark" : "light");
            ASSERT_TRUE(image.save(name)) << name.toStdString();
            const QColor background = Palette::color(NamedColor::windowBackground, dark);
            // Counts every fourth pixel each way, 140 by 85 samples at a scale of one. More than
            // 200 of them off the background tell a drawn chart from a blank window.
            int painted = 0;
            for (int y = 0; y < image.height(); y += 4)
                for (int x = 0; x < image.width(); x += 4)
                    painted += image.pixelColor(x, y) != background;
            EXPECT_GT(painted, 200) << name.toStdString();
        }
    }
}

} // namespace
} // namespace vorn
