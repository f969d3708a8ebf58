#include "Models/ChartDataPoint.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

using namespace vorn;

namespace {

using Triple = std::tuple<QString, double, QString>;

QList<ChartDataPoint> points(const std::vector<Triple> &triples)
{
    QList<ChartDataPoint> list;
    for (const auto &[x, y, series] : triples)
        list.append(ChartDataPoint{.x = x, .y = y, .series = series});
    return list;
}

std::vector<Triple> triples(const QList<ChartDataPoint> &list)
{
    std::vector<Triple> result;
    for (const ChartDataPoint &point : list)
        result.emplace_back(point.x, point.y, point.series);
    return result;
}

const QString a = QStringLiteral("a"), b = QStringLiteral("b"), s1 = QStringLiteral("s1"), s2 = QStringLiteral("s2");

} // namespace

TEST(ChartDataPoint, FillMissingSeriesAppendsFillersAfterEveryRealPoint)
{
    struct Case {
        const char *name;
        std::vector<Triple> input;
        std::vector<Triple> expected;
    };
    const std::vector<Case> cases{
        {"empty", {}, {}},
        {"one series unchanged", {{a, 1, {}}, {b, 2, {}}, {a, 3, {}}}, {{a, 1, {}}, {b, 2, {}}, {a, 3, {}}}},
        {"two series crossed", {{a, 5, s1}, {b, 7, s2}}, {{a, 5, s1}, {b, 7, s2}, {a, 0, s2}, {b, 0, s1}}},
        {"duplicates stay", {{a, 1, s1}, {a, 2, s1}, {b, 3, s2}}, {{a, 1, s1}, {a, 2, s1}, {b, 3, s2}, {a, 0, s2}, {b, 0, s1}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(triples(ChartDataPoint::fillMissingSeries(points(c.input))), c.expected) << c.name;
}

TEST(ChartDataPoint, NormalizedGivesSharesAndZeroForNonPositiveTotals)
{
    struct Case {
        const char *name;
        std::vector<Triple> input;
        std::vector<Triple> expected;
    };
    const std::vector<Case> cases{
        {"shares", {{a, 1, s1}, {a, 3, s2}}, {{a, 0.25, s1}, {a, 0.75, s2}}},
        {"all zero", {{a, 0, s1}, {a, 0, s2}}, {{a, 0, s1}, {a, 0, s2}}},
        {"negative total", {{a, -4, s1}, {a, 1, s2}}, {{a, 0, s1}, {a, 0, s2}}},
        {"missing series filled then shared", {{a, 2, s1}, {b, 4, s2}, {a, 2, s2}}, {{a, 0.5, s1}, {b, 1, s2}, {a, 0.5, s2}, {b, 0, s1}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(triples(ChartDataPoint::normalized(points(c.input))), c.expected) << c.name;

    const QList<ChartDataPoint> input = points({{a, 1, s1}, {a, 3, s2}});
    const QList<ChartDataPoint> output = ChartDataPoint::normalized(input);
    for (qsizetype i = 0; i < input.size(); ++i)
        EXPECT_NE(output[i].id, input[i].id);
}

TEST(ChartDataPoint, SeriesNamesAndMultipleSeries)
{
    EXPECT_FALSE(ChartDataPoint::hasMultipleSeries({}));
    EXPECT_FALSE(ChartDataPoint::hasMultipleSeries(points({{a, 1, {}}, {b, 2, {}}})));
    EXPECT_TRUE(ChartDataPoint::hasMultipleSeries(points({{a, 1, {}}, {b, 2, s1}})));
    EXPECT_EQ(ChartDataPoint::seriesNames({}), QStringList{});
    EXPECT_EQ(ChartDataPoint::seriesNames(points({{a, 1, {}}, {b, 2, {}}})), QStringList{QString()});
    EXPECT_EQ(ChartDataPoint::seriesNames(points({{a, 1, s2}, {b, 2, s1}, {b, 3, s2}})), (QStringList{s2, s1}));
}

TEST(ChartDataPoint, TruncatedXCountsGraphemes)
{
    const QString sixteen = QStringLiteral("abcdefghijklmnop");
    EXPECT_EQ(ChartDataPoint{.x = sixteen}.truncatedX(), sixteen);
    EXPECT_EQ(ChartDataPoint{.x = sixteen + "q"}.truncatedX(), QStringLiteral("abcdefghijklmn") + QChar(0x2026));
    // Sixteen flags: 64 UTF-16 units, yet 16 characters, so kept whole.
    QString flags;
    for (int i = 0; i < 16; ++i)
        flags += QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");
    EXPECT_EQ(ChartDataPoint{.x = flags}.truncatedX(), flags);
    // Seventeen accented letters made of base + combining mark: cut between graphemes.
    QString accents;
    for (int i = 0; i < 17; ++i)
        accents += QStringLiteral("e\u0301");
    EXPECT_EQ(ChartDataPoint{.x = accents}.truncatedX(), accents.left(28) + QChar(0x2026));
}

TEST(ChartDataPoint, XAxisStride)
{
    QList<ChartDataPoint> ten;
    for (int i = 0; i < 10; ++i)
        ten.append(ChartDataPoint{.x = QStringLiteral("x%1").arg(i, 3, 10, QChar('0'))}); // 4 characters: room 42
    struct Case {
        double width;
        int stride;
    };
    for (const Case c : {Case{200, 3}, Case{500, 1}, Case{30, 10}, Case{0, 1}, Case{-5, 1}, Case{420, 1}, Case{419, 2}})
        EXPECT_EQ(ChartDataPoint::xAxisStride(ten, c.width), c.stride) << c.width;
    EXPECT_EQ(ChartDataPoint::xAxisStride(points({{a, 1, {}}}), 10), 1);
    EXPECT_EQ(ChartDataPoint::xAxisStride({}, 300), 1);
    // A long label counts as 16 characters (room 120): 10 points in 250 fit 2, stride 5.
    ten[3].x = QString(40, QChar('w'));
    EXPECT_EQ(ChartDataPoint::xAxisStride(ten, 250), 5);
}

TEST(ChartDataPoint, PaletteWrapsAfterFifteenSeries)
{
    const auto &palette = ChartDataPoint::seriesPalette();
    EXPECT_EQ(palette.front().rgb, 0xF77F3Cu);
    EXPECT_EQ(palette.back().rgb, 0xEAB308u);
    EXPECT_EQ(ChartDataPoint::paletteColor(15), palette[0]);
    EXPECT_EQ(ChartDataPoint::paletteColor(16), palette[1]);
}
