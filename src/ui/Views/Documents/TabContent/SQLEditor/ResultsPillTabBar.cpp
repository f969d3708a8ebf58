/*
 * Lays out one pill per result and slides a highlight between them. setResults measures the pills
 * and places the highlight at once; setSelectedIndex animates it from where it is now.
 * selectedIndex_ changes immediately while selection_ holds the rectangle being drawn, so text
 * colours switch before the highlight arrives. A click goes through setSelectedIndex and then
 * emits the signal; a call from code emits nothing.
 */
#include "Views/Documents/TabContent/SQLEditor/ResultsPillTabBar.h"

#include "Shared/Palette.h"
#include "Shared/TextStyles.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace vorn {

namespace {

constexpr double trayPadding = 2;
constexpr double pillPadding = 14;
constexpr double pillHeight = 28;
constexpr double labelSpacing = 4;

QFont labelFont()
{
    return TextStyles::systemFont(11, QFont::Medium);
}

QFont countFont()
{
    return TextStyles::systemFont(10);
}

// The shared selection curve: control points (0.2, 0.8) and (0.2, 1.0) over 0.3 s.
QEasingCurve selectionCurve()
{
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.2, 0.8), QPointF(0.2, 1.0), QPointF(1, 1));
        return c;
    }();
    return curve;
}

} // namespace

ResultsPillTabBar::ResultsPillTabBar(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    animation_.setDuration(300);
    animation_.setEasingCurve(selectionCurve());
    // Each animation step overwrites selection_, which paintEvent draws.
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        selection_ = value.toRectF();
        update();
    });
    Palette::repaintOnAppearanceChange(this);
}

QString ResultsPillTabBar::label(int index)
{
    return QStringLiteral("Result %1").arg(index + 1);
}

QString ResultsPillTabBar::countText(qint64 rowCount)
{
    return QLatin1Char('(') + QLocale().toString(rowCount) + QLatin1Char(')');
}

void ResultsPillTabBar::setResults(QList<qint64> rowCounts, int selectedIndex)
{
    // A glide still running would go on writing rectangles of the old layout into selection_.
    animation_.stop();
    rowCounts_ = std::move(rowCounts);
    selectedIndex_ = selectedIndex;
    // The pills must be measured before pillRect can give the new highlight. An index out of range
    // yields a null rectangle, and paintEvent then draws no highlight.
    layoutPills();
    selection_ = pillRect(selectedIndex_);
    updateGeometry();
    update();
}

void ResultsPillTabBar::setSelectedIndex(int index)
{
    if (index == selectedIndex_ || index < 0 || index >= count())
        return;
    selectedIndex_ = index;
    animation_.stop();
    // Starting from the rectangle on screen lets a click in mid-glide carry on without a jump.
    animation_.setStartValue(selection_);
    animation_.setEndValue(pillRect(index));
    animation_.start();
    update();
}

QRectF ResultsPillTabBar::pillRect(int index) const
{
    return index >= 0 && index < pills_.size() ? pills_[index] : QRectF();
}

void ResultsPillTabBar::layoutPills()
{
    pills_.clear();
    const QFontMetricsF labels(labelFont());
    const QFontMetricsF counts(countFont());
    double x = trayPadding;
    for (int i = 0; i < count(); ++i) {
        // Each width is rounded up, so pills start on whole pixels and touch without a gap.
        // paintEvent has to use the same fonts, padding and spacing or the texts will not fit.
        const double width = pillPadding * 2 + labels.horizontalAdvance(label(i)) + labelSpacing
                             + counts.horizontalAdvance(countText(rowCounts_[i]));
        pills_.append(QRectF(x, trayPadding, std::ceil(width), pillHeight));
        x += std::ceil(width);
    }
}

QSize ResultsPillTabBar::sizeHint() const
{
    const double width = pills_.isEmpty() ? trayPadding * 2 : pills_.last().right() + trayPadding;
    // The 28-high pills with 2 above and below come to 32, the same as the minimum.
    return QSize(int(std::ceil(width)), int(std::max(32.0, pillHeight + trayPadding * 2)));
}

void ResultsPillTabBar::mousePressEvent(QMouseEvent *event)
{
    for (int i = 0; i < pills_.size(); ++i) {
        // Edges count as inside, so on the border shared by two pills the left one wins.
        if (pills_[i].contains(event->position())) {
            if (i != selectedIndex_) {
                setSelectedIndex(i);
                Q_EMIT selectedIndexChanged(i);
            }
            return;
        }
    }
}

void ResultsPillTabBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Palette::shared().isDarkMode();
    QPainterPath tray;
    tray.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(tray, Palette::black(dark ? 0.2 : 0.04));

    if (!selection_.isNull()) {
        QPainterPath shadow;
        shadow.addRoundedRect(selection_.adjusted(-1, -1, 1, 1), 8, 8);
        painter.fillPath(shadow, Palette::black(0.1));
        QPainterPath selected;
        selected.addRoundedRect(selection_, 7, 7);
        painter.fillPath(selected, dark ? Palette::withOpacity(Palette::color(NamedColor::control, true), 0.3) : Palette::white());
    }
    const QFontMetricsF labels(labelFont());
    for (int i = 0; i < pills_.size(); ++i) {
        const QRectF pill = pills_[i];
        const QString text = label(i);
        const double textWidth = labels.horizontalAdvance(text);
        // The extra pixel keeps rounding from clipping the label.
        QRectF labelRect(pill.left() + pillPadding, pill.top(), textWidth + 1, pill.height());
        painter.setFont(labelFont());
        painter.setPen(Palette::color(i == selectedIndex_ ? NamedColor::label : NamedColor::secondaryLabel, dark));
        painter.drawText(labelRect, Qt::AlignVCenter | Qt::AlignLeft, text);
        painter.setFont(countFont());
        painter.setPen(Palette::color(NamedColor::tertiaryLabel, dark));
        // Taking that pixel off again starts the count exactly labelSpacing after the measured
        // label.
        painter.drawText(QRectF(labelRect.right() - 1 + labelSpacing, pill.top(), pill.right() - labelRect.right(), pill.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, countText(rowCounts_[i]));
    }
}

} // namespace vorn
