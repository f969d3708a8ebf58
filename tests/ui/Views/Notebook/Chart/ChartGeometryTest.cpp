/*
 * Feeds small data sets with hand-computed results to the chart geometry functions and compares
 * the rectangles, points, angles and label texts they return, then does the same for compact and
 * percent number labels. Bar tests chain several calls: categories, series names and a style are
 * taken from the data and passed with a value scale and a plot rectangle. Hundred-percent bars and
 * areas go through a display-data step first, which fills in missing points. Pixel y grows
 * downwards, so a larger value has a smaller y. Tests share no state, as each builds its own
 * points.
 */
#include "Views/Notebook/Chart/ChartGeometry.h"
#include "Views/Notebook/Chart/ChartNumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vorn {
namespace {

using namespace ChartGeometry;

// Leaving out the series gives an empty name, which is how these tests express a chart without
// separate series.
ChartDataPoint point(const QString &x, double y, const QString &series = {})
{
    return ChartDataPoint{.x = x, .y = y, .series = series};
}

// Gives each point its own category, so a point's position equals its category index. Values start
// at 1.
QList<ChartDataPoint> singleSeries(int count)
{
    QList<ChartDataPoint> data;
    for (int i = 0; i < count; ++i)
        data.append(point(QStringLiteral("c%1").arg(i), i + 1));
    return data;
}

// Keeps only the category index of each label, so the stride checks don't depend on label text.
QList<qsizetype> labelledCategories(const QList<ChartDataPoint> &data, int stride)
{
    QList<qsizetype> result;
    for (const CategoryLabel &label : categoryLabels(data, stride))
        result.append(label.category);
    return result;
}

TEST(ChartGeometryTest, CategoryLabelsFollowTheStrideOverPointsNotCategories)
{
    EXPECT_EQ(labelledCategories(singleSeries(10), 3), (QList<qsizetype>{0, 3, 6, 9}));
    EXPECT_EQ(labelledCategories(singleSeries(4), 1), (QList<qsizetype>{0, 1, 2, 3}));

    // Two series, category by category: each category's first point stands at an even position.
    QList<ChartDataPoint> twoSeries;
    for (int i = 0; i < 5; ++i) {
        twoSeries.append(point(QStringLiteral("c%1").arg(i), 1, QStringLiteral("a")));
        twoSeries.append(point(QStringLiteral("c%1").arg(i), 2, QStringLiteral("b")));
    }
    // The stride visits positions 0, 2, 4, 6 and 8, which are the "a" points of c0 to c4, so a
    // stride of 2 still labels all five categories.
    EXPECT_EQ(labelledCategories(twoSeries, 2), (QList<qsizetype>{0, 1, 2, 3, 4}));
    // Series by series: only the categories of the first series' even positions.
    QList<ChartDataPoint> bySeries;
    for (const QString &series : {QStringLiteral("a"), QStringLiteral("b")})
        for (int i = 0; i < 5; ++i)
            bySeries.append(point(QStringLiteral("c%1").arg(i), 1, series));
    // Positions 6 and 8 also lie on the stride, but they are c1 and c3 of series "b". Neither is
    // expected, because a category gets its label from its first point only.
    EXPECT_EQ(labelledCategories(bySeries, 2), (QList<qsizetype>{0, 2, 4}));
}

TEST(ChartGeometryTest, CategoryLabelsTruncateAfterSixteenCharacters)
{
    const QList<CategoryLabel> labels =
        categoryLabels({point(QStringLiteral("abcdefghijklmnop"), 1), point(QStringLiteral("abcdefghijklmnopq"), 1)}, 1);
    // A fatal assertion, because the lines below index the list and must not run if it is too
    // short.
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[0].text, QStringLiteral("abcdefghijklmnop"));
    // Sixteen characters stay whole, while seventeen are cut to the first fourteen plus an
    // ellipsis, so a shortened text has fifteen.
    EXPECT_EQ(labels[1].text, QStringLiteral("abcdefghijklmn…"));
}

TEST(ChartGeometryTest, NiceScalesIncludeZeroAndEndOnRoundSteps)
{
    struct Case {
        // The bounds move outwards to whole steps: -30..45 becomes -40..60, which fits a step of
        // 20. 12..87 is pulled down to zero and -5..-1 up to it. The empty range 0..0 gets an
        // upper bound of 1, so that later divisions by the range don't hit zero.
        double low, high, lower, upper;
    } cases[] = {{0, 87, 0, 100}, {12, 87, 0, 100}, {-30, 45, -40, 60}, {0, 0, 0, 1}, {-5, -1, -6, 0}, {0, 1'500'000, 0, 1'500'000}};
    for (const Case &c : cases) {
        const ValueScale scale = niceScale(c.low, c.high);
        EXPECT_DOUBLE_EQ(scale.lower, c.lower) << c.low << ".." << c.high;
        EXPECT_DOUBLE_EQ(scale.upper, c.upper) << c.low << ".." << c.high;
        // Compares exactly, so a zero tick that carries a tiny rounding error would fail here.
        EXPECT_TRUE(scale.ticks.contains(0.0));
        EXPECT_EQ(scale.ticks.first(), scale.lower);
        EXPECT_EQ(scale.ticks.last(), scale.upper);
    }
}

TEST(ChartGeometryTest, SingleSeriesColumnsAreAccentColouredRoundedBands)
{
    const QList<ChartDataPoint> data{point("a", 5), point("b", 10), point("c", 2.5)};
    const QRectF plot(0, 0, 300, 100);
    // The tick list stays empty because the expected rectangles follow from the two bounds alone.
    const QList<BarMark> marks =
        columnMarks(data, categories(data), ChartDataPoint::seriesNames(data), barStyle(data, ChartType::groupedColumn),
                    ValueScale{0, 10, {}}, plot);
    ASSERT_EQ(marks.size(), 3);
    // Each band is 100 wide; a column takes 70 of it, centred.
    EXPECT_EQ(marks[0].rect, QRectF(15, 50, 70, 50));
    // The value equals the upper bound, so the column fills the plot from y 0. The 2.5 below takes
    // a quarter of the height and starts at 75.
    EXPECT_EQ(marks[1].rect, QRectF(115, 0, 70, 100));
    EXPECT_EQ(marks[2].rect, QRectF(215, 75, 70, 25));
    for (const BarMark &mark : marks) {
        // -1 means the mark belongs to no named series; named ones count from 0.
        EXPECT_EQ(mark.series, -1);
        EXPECT_TRUE(mark.rounded);
    }
}

TEST(ChartGeometryTest, GroupedColumnsStandSideBySideAndStackedOnesStack)
{
    const QList<ChartDataPoint> data{point("a", 2, "s1"), point("a", 6, "s2"), point("b", 4, "s1"), point("b", 4, "s2")};
    const QRectF plot(0, 0, 200, 100);
    const QStringList series = ChartDataPoint::seriesNames(data);

    const QList<BarMark> grouped =
        columnMarks(data, categories(data), series, barStyle(data, ChartType::groupedColumn), ValueScale{0, 10, {}}, plot);
    ASSERT_EQ(grouped.size(), 4);
    // Two series share the 70 wide column area, 35 each, so s2 starts at 15 + 35 = 50. The value 2
    // of 10 is 20 high and therefore starts at 80.
    EXPECT_EQ(grouped[0].rect, QRectF(15, 80, 35, 20));
    EXPECT_EQ(grouped[1].rect, QRectF(50, 40, 35, 60));
    EXPECT_EQ(grouped[0].series, 0);
    EXPECT_EQ(grouped[1].series, 1);
    EXPECT_TRUE(grouped[0].rounded);

    const QList<BarMark> stacked =
        columnMarks(data, categories(data), series, barStyle(data, ChartType::stackedColumn), ValueScale{0, 10, {}}, plot);
    ASSERT_EQ(stacked.size(), 4);
    EXPECT_EQ(stacked[0].rect, QRectF(15, 80, 70, 20));
    EXPECT_EQ(stacked[1].rect, QRectF(15, 20, 70, 60)); // on top of the first
    EXPECT_FALSE(stacked[1].rounded);
    // Stacked extents use category totals, here 2 + 6 and 4 + 4, while unstacked ones use the
    // largest single value, 6. The lower end is 0 although the smallest value is 2.
    EXPECT_EQ(valueExtent(data, true), std::make_pair(0.0, 8.0));
    EXPECT_EQ(valueExtent(data, false), std::make_pair(0.0, 6.0));
}

TEST(ChartGeometryTest, StackedNegativeValuesStackDownFromZero)
{
    const QList<ChartDataPoint> data{point("a", 4, "s1"), point("a", -2, "s2"), point("a", -3, "s3")};
    const QList<BarMark> marks = columnMarks(data, categories(data), ChartDataPoint::seriesNames(data),
                                             barStyle(data, ChartType::stackedColumn), ValueScale{-10, 10, {}}, QRectF(0, 0, 100, 200));
    ASSERT_EQ(marks.size(), 3);
    // The scale spans 20 units over 200 pixels, so zero lies at y 100. The -2 covers 100 to 120
    // and the -3 continues to 150; the positive 4 doesn't shift them, since each sign has its own
    // running total.
    EXPECT_EQ(marks[1].rect, QRectF(15, 100, 70, 20));
    EXPECT_EQ(marks[2].rect, QRectF(15, 120, 70, 30));
    EXPECT_EQ(valueExtent(data, true), std::make_pair(-5.0, 4.0));
}

TEST(ChartGeometryTest, HundredPercentStackMissingASeriesFillsTheColumnWithTheOthers)
{
    const QList<ChartDataPoint> data{point("a", 1, "s1"), point("a", 3, "s2"), point("b", 2, "s1")};
    // Turns values into shares of their category total: a becomes 1/4 and 3/4, and b's only value
    // becomes 2/2.
    const QList<ChartDataPoint> display = barDisplayData(data, ChartType::hundredPercentStackedColumn);
    const QRectF plot(0, 0, 200, 100);
    const QList<BarMark> marks = columnMarks(display, categories(data), ChartDataPoint::seriesNames(data),
                                             barStyle(data, ChartType::hundredPercentStackedColumn), unitScale(), plot);
    ASSERT_EQ(marks.size(), 4); // the three points and b's zero filler for s2
    EXPECT_EQ(marks[0].rect, QRectF(15, 75, 70, 25));
    EXPECT_EQ(marks[1].rect, QRectF(15, 0, 70, 75));
    EXPECT_EQ(marks[2].rect, QRectF(115, 0, 70, 100));
    EXPECT_EQ(marks[3].rect.height(), 0);
    EXPECT_EQ(marks[2].series, 0);

    // A single series under a 100% type shows each category's whole share.
    const QList<ChartDataPoint> single = barDisplayData({point("a", 4), point("b", 0)}, ChartType::hundredPercentStackedBar);
    ASSERT_EQ(single.size(), 2);
    EXPECT_EQ(single[0].y, 1);
    // A category whose total is zero yields 0 rather than the NaN of 0/0.
    EXPECT_EQ(single[1].y, 0);
    // Plain stacking adds no filler, so the three points stay three.
    EXPECT_EQ(barDisplayData(data, ChartType::stackedColumn).size(), 3);
}

TEST(ChartGeometryTest, HorizontalBarsHaveFixedThicknessTopToBottom)
{
    const QList<ChartDataPoint> data{point("a", 5), point("b", 10)};
    const QList<BarMark> marks = barMarks(data, categories(data), ChartDataPoint::seriesNames(data),
                                          barStyle(data, ChartType::groupedBar), ValueScale{0, 10, {}}, QRectF(0, 0, 200, 100),
                                          barThickness(data, ChartType::groupedBar));
    ASSERT_EQ(marks.size(), 2);
    // Two categories share a height of 100, so each band is 50 tall and a bar of 20 is centred
    // with 15 above it. The value 5 of 10 takes half the width.
    EXPECT_EQ(marks[0].rect, QRectF(0, 15, 100, 20));
    EXPECT_EQ(marks[1].rect, QRectF(0, 65, 200, 20));

    auto series = [](int count) {
        QList<ChartDataPoint> points;
        for (int i = 0; i < count; ++i)
            points.append(point("a", 1, QString::number(i)));
        return points;
    };
    // Three grouped series get thinner bars than one or two. Five stacked series keep the full 20,
    // because they lie along one bar.
    struct Case {
        int series;
        ChartType type;
        double thickness;
    } cases[] = {{1, ChartType::groupedBar, 20}, {2, ChartType::groupedBar, 20}, {3, ChartType::groupedBar, 8},
                 {5, ChartType::stackedBar, 20}, {5, ChartType::hundredPercentStackedBar, 20}};
    for (const Case &c : cases)
        EXPECT_EQ(barThickness(series(c.series), c.type), c.thickness) << c.series << " series";

    // The widths fit 12 plus 7 per character: 12 + 35 = 47 here and 12 + 7 = 19 below. Thirty
    // characters count as sixteen, 12 + 112 = 124, and an empty list has its own width of 68.
    EXPECT_EQ(labelAreaWidth({point("abcde", 1)}), 47);
    EXPECT_EQ(labelAreaWidth({point("a", 1)}), 19);
    EXPECT_EQ(labelAreaWidth({point(QString(30, 'x'), 1), point("b", 1)}), 124);
    EXPECT_EQ(labelAreaWidth({}), 68);
}

TEST(ChartGeometryTest, LinesLeaveGapsWhereASeriesLacksACategory)
{
    const QList<ChartDataPoint> data{point("a", 1, "s1"), point("b", 2, "s1"), point("c", 3, "s1"), point("a", 2, "s2"),
                                     point("c", 1, "s2")};
    const QList<SeriesLine> lines = lineSeries(data, ValueScale{0, 4, {}}, QRectF(0, 0, 300, 100));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].points, (QList<QPointF>{{50, 75}, {150, 50}, {250, 25}}));
    // s2 has no value for b, so nothing is placed at x 150; no zero is filled in, unlike for
    // areas.
    EXPECT_EQ(lines[1].points, (QList<QPointF>{{50, 50}, {250, 75}}));
    EXPECT_EQ(lines[1].series, 1);
    EXPECT_EQ(lineSeries({point("a", 1)}, ValueScale{0, 4, {}}, QRectF(0, 0, 100, 100)).first().series, -1);
}

TEST(ChartGeometryTest, StackedAreasStayClosedAndNormaliseToShares)
{
    const QList<ChartDataPoint> data{point("a", 1, "s1"), point("b", 2, "s1"), point("a", 3, "s2")};
    const QList<ChartDataPoint> display = areaDisplayData(data);
    ASSERT_EQ(display.size(), 4); // b's s2 counts 0
    const QRectF plot(0, 0, 200, 100);

    const QList<AreaBand> stacked = areaBands(display, false, ValueScale{0, 4, {}}, plot);
    ASSERT_EQ(stacked.size(), 2);
    EXPECT_EQ(stacked[0].upper, (QList<QPointF>{{50, 75}, {150, 50}}));
    // Each band starts exactly on the edge of the one beneath it, which leaves no gap between
    // them.
    EXPECT_EQ(stacked[1].lower, stacked[0].upper);
    EXPECT_EQ(stacked[1].upper, (QList<QPointF>{{50, 0}, {150, 50}}));
    EXPECT_EQ(areaExtent(display, false), std::make_pair(0.0, 4.0));

    // The display data still holds raw values; the flag makes areaBands divide by the category
    // total. For a, 1 of 4 puts the edge at 75. For b, s1 is the whole total, so both edges lie at
    // 0.
    const QList<AreaBand> shares = areaBands(display, true, unitScale(), plot);
    EXPECT_EQ(shares[0].upper, (QList<QPointF>{{50, 75}, {150, 0}}));
    EXPECT_EQ(shares[1].upper, (QList<QPointF>{{50, 0}, {150, 0}}));
}

TEST(ChartGeometryTest, ScatterPlacesDigitTextsAsCategoriesInOrderOfAppearance)
{
    const QList<ChartDataPoint> data{point("10", 1), point("2", 2), point("10", 3)};
    const QList<QPointF> points = scatterPoints(data, ValueScale{0, 4, {}}, QRectF(0, 0, 200, 100));
    // "10" comes first and takes the left slot although 2 is the smaller number. Its second point
    // reuses x 50 and is not merged with the first.
    EXPECT_EQ(points, (QList<QPointF>{{50, 75}, {150, 50}, {50, 25}}));
}

TEST(ChartGeometryTest, PieDropsValuesNotAboveZeroAndColoursTheRestInOrder)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Only 1, 3 and 4 remain, with a total of 8, so a spans 360 / 8 = 45 degrees and f spans 180.
    // The NaN has to go before summing, or it would turn the total and every angle into NaN.
    const QList<ChartDataPoint> data{point("a", 1), point("b", 0), point("c", -2), point("d", 3), point("e", nan), point("f", 4)};
    const QList<PieSector> sectors = pieSectors(data);
    ASSERT_EQ(sectors.size(), 3);
    const QStringList names{sectors[0].category, sectors[1].category, sectors[2].category};
    EXPECT_EQ(names, (QStringList{"a", "d", "f"}));
    // The point index refers to the input list, where d is at 3, while the colour index counts
    // only the sectors kept.
    EXPECT_EQ(sectors[1].point, 3);
    EXPECT_EQ(sectors[2].color, 2);
    EXPECT_DOUBLE_EQ(sectors[0].startAngle, 0);
    EXPECT_DOUBLE_EQ(sectors[0].spanAngle, 45);
    EXPECT_DOUBLE_EQ(sectors[1].startAngle, 45);
    EXPECT_DOUBLE_EQ(sectors[2].spanAngle, 180);

    EXPECT_TRUE(pieSectors({point("a", 0), point("b", -1)}).isEmpty());

    QList<ChartDataPoint> many;
    for (int i = 0; i < 17; ++i)
        many.append(point(QString::number(i), 1));
    // Colour indexes keep counting past the palette; paletteColor does the wrapping, and 15 gives
    // the same colour as 0.
    EXPECT_EQ(pieSectors(many)[15].color, 15);
    EXPECT_EQ(ChartDataPoint::paletteColor(pieSectors(many)[15].color), ChartDataPoint::paletteColor(0));
}

TEST(ChartNumberFormatTest, CompactAndPercentLabelsInEnglish)
{
    struct Case {
        double value;
        const char *compact;
    } cases[] = {{0, "0"}, {950, "950"}, {1500, "1.5K"}, {2'000'000, "2M"}, {-1500, "-1.5K"}, {0.5, "0.5"}};
    for (const Case &c : cases)
        EXPECT_EQ(ChartNumberFormat::compact(c.value, "en_US"), QString::fromUtf8(c.compact)) << c.value;
    EXPECT_EQ(ChartNumberFormat::percent(0.25, "en_US"), QStringLiteral("25%"));
    EXPECT_EQ(ChartNumberFormat::percent(1, "en_US"), QStringLiteral("100%"));
    EXPECT_EQ(ChartNumberFormat::percent(0, "en_US"), QStringLiteral("0%"));
    // The locale's own words and separators.
    EXPECT_EQ(ChartNumberFormat::compact(1500, "de_DE"), QString::fromUtf8("1500"));
    // German uses a decimal comma and a no-break space before the percent sign; an ordinary space
    // would not match.
    EXPECT_EQ(ChartNumberFormat::percent(0.125, "de_DE"), QString::fromUtf8("12,5\u00A0%"));
}

} // namespace
} // namespace vorn
