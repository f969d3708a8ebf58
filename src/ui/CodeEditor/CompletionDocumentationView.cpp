/*
 * Shows one item's badge, label and wrapped detail. apply stores the info for the next paint and
 * hands the kind to the badge, a child widget, so paintEvent draws only the text. requiredHeight
 * is static and can size the pane before any info is applied. Its margins have to agree with those
 * in paintEvent, or the detail is cut off.
 */
#include "CodeEditor/CompletionDocumentationView.h"

#include "Shared/Palette.h"
#include "Shared/TextStyles.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <limits>

namespace vorn {

namespace {
constexpr double badgeLeft = 10, badgeTop = 8, badgeSize = 14;
// The detail starts at 8 + 14 + 4 = 26, just under the badge.
constexpr double detailTop = badgeTop + badgeSize + 4;
} // namespace

CompletionDocumentationView::CompletionDocumentationView(QWidget *parent) : QWidget(parent), badge_(new BadgeView(this))
{
    badge_->move(int(badgeLeft), int(badgeTop));
    setAttribute(Qt::WA_TranslucentBackground);
    Palette::repaintOnAppearanceChange(this);
}

QFont CompletionDocumentationView::labelFont()
{
    return TextStyles::monospacedFont(13, QFont::Medium);
}

QFont CompletionDocumentationView::detailFont()
{
    return TextStyles::systemFont(12);
}

void CompletionDocumentationView::apply(const CompletionDisplayInfo &info)
{
    info_ = info;
    badge_->apply(info.kind);
    update();
}

// With a label ascent of 13 and a detail 30 high, this gives 22 + 34 + 8 = 64. paintEvent then has
// 64 - 8 - 26 = 30 left for the detail. Without a detail the result is 30.
double CompletionDocumentationView::requiredHeight(const CompletionDisplayInfo &info, double width)
{
    const double top = std::max(QFontMetricsF(labelFont()).ascent(), 14.0) + 8;
    double body = 0;
    if (info.hasDetail()) {
        const QFontMetricsF metrics(detailFont());
        // The width leaves 10 on each side, as in painting, and stays at least 1 in a very narrow
        // pane. The height is practically unlimited, so only the wrapping decides the result.
        const QRectF bounds(0, 0, std::max(width - 20, 1.0), std::numeric_limits<int>::max() / 2);
        const double t = std::ceil(metrics.boundingRect(bounds, Qt::TextWordWrap, *info.detail).height());
        body = t > 0 ? t + 4 : 0;
    }
    return std::ceil(top + body + 8);
}

void CompletionDocumentationView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool dark = Palette::shared().isDarkMode();
    const double labelLeft = badgeLeft + badgeSize + 6;
    const QFontMetricsF labelMetrics(labelFont());
    const double labelHeight = labelMetrics.height();
    // Centred on the badge's middle at 8 + 7 = 15, so a label 18 high starts at 6.
    const QRectF labelRect(labelLeft, badgeTop + badgeSize / 2 - labelHeight / 2,
                           std::max(0.0, width() - 10 - labelLeft), labelHeight);
    painter.setFont(labelFont());
    painter.setPen(Palette::color(NamedColor::label, dark));
    painter.drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter,
                     labelMetrics.elidedText(info_.label, Qt::ElideMiddle, labelRect.width()));
    if (info_.hasDetail()) {
        painter.setFont(detailFont());
        painter.setPen(Palette::color(NamedColor::secondaryLabel, dark));
        // Both sizes stop at 0 when the pane is smaller than its margins.
        const QRectF detailRect(badgeLeft, detailTop, std::max(0.0, width() - 20.0), std::max(0.0, height() - 8 - detailTop));
        painter.drawText(detailRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, *info_.detail);
    }
}

} // namespace vorn
