#include "Views/Canvas/ERDNodeRenderer.h"

#include "ui/Views/Canvas/CanvasTestSupport.h"

#include <QImage>
#include <QPainter>

#include <cmath>

#include <gtest/gtest.h>

using namespace vorn;

namespace {

// A card drawn at `zoom` on a clear image with room around it, y up as the canvas draws.
QImage drawnCard(const CanvasNode &card, double zoom, bool dark, QColor background = Qt::transparent)
{
    const QRectF frame = card.frame();
    const double room = ERDNodeRenderer::shadowReach() + 10;
    QImage image(((frame.size() + QSizeF(2 * room, 2 * room)) * zoom).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    painter.setTransform(QTransform(zoom, 0, 0, -zoom, (room - frame.left()) * zoom, (room + frame.bottom()) * zoom));
    ERDNodeRenderer::draw(painter, card, *card.tableData(), false, std::nullopt, dark);
    painter.end();
    return image;
}

} // namespace

// The card casts a soft shadow two points down: it fades out smoothly past every side, reaches
// further below than above, is stronger in the dark appearance, and ends inside the reach the
// canvas leaves for it.
TEST(ERDNodeRendererTest, TheCardCastsASoftShadowTwoPointsDown)
{
    const CanvasNode card = test::tableCard(QStringLiteral("orders"), QPointF(40, 60), {QStringLiteral("id"), QStringLiteral("total")});
    for (const double zoom : {1.0, 2.0, 0.5}) {
        SCOPED_TRACE(testing::Message() << "zoom " << zoom);
        const QImage light = drawnCard(card, zoom, false);
        const QImage dark = drawnCard(card, zoom, true);
        const double room = ERDNodeRenderer::shadowReach() + 10;
        const int left = int(room * zoom), right = int((room + card.size.width()) * zoom) - 1;
        const int top = int(room * zoom), bottom = int((room + card.size.height()) * zoom) - 1;
        const int midX = (left + right) / 2, midY = (top + bottom) / 2;
        const auto alpha = [](const QImage &image, int x, int y) { return qAlpha(image.pixel(x, y)); };
        // Outward from each side, past the edge's antialiasing and outline: some shadow next to
        // the card, fading without a step back or a jump, and nothing at the reach.
        struct Side {
            const char *name;
            int x, y, dx, dy;
        };
        for (const Side side : {Side{"left", left - 2, midY, -1, 0}, Side{"right", right + 2, midY, 1, 0},
                                Side{"above", midX, top - 2, 0, -1}, Side{"below", midX, bottom + 2, 0, 1}}) {
            SCOPED_TRACE(side.name);
            EXPECT_GT(alpha(light, side.x, side.y), 0) << "shadow beside the card";
            int previous = alpha(light, side.x, side.y);
            const int steps = int(ERDNodeRenderer::shadowReach() * zoom);
            for (int i = 1; i <= steps; ++i) {
                const int a = alpha(light, side.x + i * side.dx, side.y + i * side.dy);
                ASSERT_LE(a, previous) << i << " px out";
                // A blur of 8 at 20 % falls by at most about 5 levels a point.
                ASSERT_LE(previous - a, int(std::ceil(6 / zoom))) << "no ring's step at " << i << " px out";
                previous = a;
            }
            EXPECT_EQ(previous, 0) << "gone by the reach";
            if (side.dy == 0)
                EXPECT_GT(alpha(light, side.x + int(6 * zoom) * side.dx, side.y), 0) << "still there 6 points out";
            EXPECT_GT(alpha(dark, side.x, side.y), alpha(light, side.x, side.y)) << "stronger in the dark appearance";
        }
        const int gap = int(3 * zoom);
        EXPECT_GT(alpha(light, midX, bottom + gap), alpha(light, midX, top - gap)) << "two points down";
    }
}

// Far out, where column text would be a few pixels high, the rows are sketched (two cards
// whose column names differ but are as long look the same below the header) while the table's
// name stays text; near, the rows are text again.
TEST(ERDNodeRendererTest, AFarCardKeepsItsNameAndSketchesItsColumns)
{
    const auto rowsAndHeader = [](const QString &table, const QStringList &columns, double zoom) {
        const QImage image = drawnCard(test::tableCard(table, QPointF(0, 0), columns), zoom, false, Qt::white);
        const double room = ERDNodeRenderer::shadowReach() + 10;
        const int headerBottom = int((room + 40) * zoom);
        return std::pair(image.copy(0, headerBottom + 1, image.width(), image.height() - headerBottom - 1),
                         image.copy(0, 0, image.width(), headerBottom));
    };
    const QStringList some = {QStringLiteral("alpha"), QStringLiteral("gamma")};
    const QStringList others = {QStringLiteral("omega"), QStringLiteral("delta")};
    for (const double zoom : {0.25, 0.3}) {
        SCOPED_TRACE(testing::Message() << "zoom " << zoom);
        const auto [rows, header] = rowsAndHeader(QStringLiteral("orders"), some, zoom);
        const auto [otherRows, otherHeader] = rowsAndHeader(QStringLiteral("people"), others, zoom);
        EXPECT_EQ(rows, otherRows);
        EXPECT_NE(header, otherHeader);
        // The rows are not left empty.
        const auto [emptyRows, emptyHeader] = rowsAndHeader(QStringLiteral("orders"), {QString(), QString()}, zoom);
        EXPECT_NE(rows, emptyRows);
    }
    for (const double zoom : {0.5, 1.0}) {
        SCOPED_TRACE(testing::Message() << "zoom " << zoom);
        EXPECT_NE(rowsAndHeader(QStringLiteral("orders"), some, zoom).first, rowsAndHeader(QStringLiteral("orders"), others, zoom).first);
    }
}

// A card at twice its size on the canvas's backdrop, light and dark, saved to the folder
// VORN_CANVAS_SCREENSHOTS names, to look at its shadow.
TEST(ERDNodeRendererTest, Gallery)
{
    const QString folder = qEnvironmentVariable("VORN_CANVAS_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "set VORN_CANVAS_SCREENSHOTS to a folder to save the shots";
    const CanvasNode card = test::tableCard(QStringLiteral("orders"), QPointF(0, 0), {QStringLiteral("id"), QStringLiteral("total")});
    for (const bool dark : {false, true})
        drawnCard(card, 2, dark, dark ? QColor(30, 30, 30) : QColor(245, 245, 245))
            .save(folder + (dark ? QStringLiteral("/card-dark.png") : QStringLiteral("/card-light.png")));
}
