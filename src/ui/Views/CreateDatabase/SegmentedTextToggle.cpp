/*
 * Draws a row of equally wide text choices and lets a click or the Left and Right keys pick one.
 * segmentRect divides the current width, and painting, hit testing and the pill all rest on it.
 * The input handlers call setSelection, which changes the state and starts the slide without
 * signalling, and then emit selectionChanged themselves, so a host can call setSelection without
 * hearing back. While the slide runs, each new value repaints the widget and pillRect blends the
 * old place with the new one.
 */
#include "Views/CreateDatabase/SegmentedTextToggle.h"

#include "Shared/Palette.h"
#include "Shared/TextStyles.h"

#include <QEasingCurve>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace vorn {

namespace {

constexpr double trackPadding = 2;
constexpr double segmentSpacing = 4;

} // namespace

SegmentedTextToggle::SegmentedTextToggle(QStringList options, QString selection, QString segmentId,
                                         std::function<QString(const QString &)> labelTransform, QWidget *parent)
    : QWidget(parent), options_(std::move(options)), selection_(std::move(selection)), segmentId_(std::move(segmentId)),
      labelTransform_(std::move(labelTransform))
{
    setObjectName(QStringLiteral("SegmentedTextToggle:") + segmentId_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(TextStyles::systemFont(11));
    // A spring of response 0.3 s and damping 0.7: a short overshooting ease.
    slide_.setDuration(300);
    QEasingCurve spring(QEasingCurve::OutBack);
    spring.setOvershoot(0.9);
    slide_.setEasingCurve(spring);
    // The animation carries only a fraction; pillRect turns it into a place at each repaint, so a
    // resize during a slide still ends on the right segment.
    slide_.setStartValue(0.0);
    slide_.setEndValue(1.0);
    connect(&slide_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    setFocusPolicy(Qt::TabFocus);
    Palette::repaintOnAppearanceChange(this);
}

QString SegmentedTextToggle::label(qsizetype index) const
{
    const QString &option = options_.at(index);
    return labelTransform_ ? labelTransform_(option) : option;
}

void SegmentedTextToggle::setSelection(const QString &selection)
{
    if (selection == selection_)
        return;
    // Read before selection_ changes, since pillRect looks up the selected segment. During a slide
    // it gives the pill's place at that moment, so a second pick carries on from there without a
    // jump.
    const QRectF from = pillRect();
    selection_ = selection;
    if (!from.isEmpty() && selectedIndex() >= 0) {
        slideFrom_ = from;
        // start() does nothing on a running animation, so it is stopped first to begin again at 0.
        slide_.stop();
        slide_.start();
    }
    update();
}

QRectF SegmentedTextToggle::segmentRect(qsizetype index) const
{
    // At least one is counted to avoid dividing by zero. Three choices in a width of 192 share 192
    // - 4 - 8 = 180, so each is 60 wide and they start at 2, 66 and 130.
    const double count = std::max<qsizetype>(options_.size(), 1);
    const double inner = width() - 2 * trackPadding - segmentSpacing * (count - 1);
    const double w = inner / count;
    return {trackPadding + index * (w + segmentSpacing), trackPadding, w, height() - 2 * trackPadding};
}

QRectF SegmentedTextToggle::pillRect() const
{
    const qsizetype index = selectedIndex();
    if (index < 0)
        return {};
    const QRectF target = segmentRect(index);
    if (slide_.state() != QAbstractAnimation::Running || slideFrom_.isEmpty())
        return target;
    // Going from x 2 to 66, t = 0.5 gives 34; the easing takes t slightly above 1 before it
    // settles, which carries the pill a little past 66 and back.
    const double t = slide_.currentValue().toDouble();
    auto mix = [t](double a, double b) { return a + (b - a) * t; };
    return {mix(slideFrom_.x(), target.x()), target.y(), mix(slideFrom_.width(), target.width()), target.height()};
}

QSize SegmentedTextToggle::sizeHint() const
{
    const QFontMetrics metrics(font());
    int width = 0;
    for (qsizetype i = 0; i < options_.size(); ++i)
        width = std::max(width, metrics.horizontalAdvance(label(i)) + 16);
    // All segments take the widest label's width: 40 plus 16 makes 56, so three ask for 168 + 8 +
    // 4 = 180.
    return {int(width * options_.size() + segmentSpacing * (options_.size() - 1) + 2 * trackPadding),
            metrics.height() + 12 + int(2 * trackPadding)};
}

void SegmentedTextToggle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Palette::shared().isDarkMode();
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shadow;
    shadow.addRoundedRect(track.adjusted(-0.5, -0.5, 0.5, 0.5), 10.5, 10.5);
    painter.fillPath(shadow, Palette::black(0.1));
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, 10, 10);
    painter.fillPath(trackPath, dark ? Palette::withOpacity(Palette::color(NamedColor::control, true), 0.3) : QColor(Qt::white));
    if (const QRectF pill = pillRect(); !pill.isEmpty()) {
        QPainterPath pillPath;
        pillPath.addRoundedRect(pill, 8, 8);
        // In dark a faint white lifts the pill off the track and keeps the light title readable on it.
        painter.fillPath(pillPath, dark ? Palette::white(0.2)
                                        : Palette::withOpacity(Palette::color(NamedColor::secondaryLabel, false), 0.2));
    }
    for (qsizetype i = 0; i < options_.size(); ++i) {
        const bool selected = options_.at(i) == selection_;
        QColor text = Palette::color(selected ? NamedColor::label : NamedColor::secondaryLabel, dark);
        if (!isEnabled())
            text = Palette::withOpacity(text, 0.5);
        painter.setPen(text);
        painter.drawText(segmentRect(i), Qt::AlignCenter, label(i));
    }
}

void SegmentedTextToggle::mousePressEvent(QMouseEvent *event)
{
    for (qsizetype i = 0; i < options_.size(); ++i) {
        // A press in a gap or on the padding hits no segment and changes nothing; one on the
        // selected choice still emits selectionChanged.
        if (segmentRect(i).contains(event->position())) {
            const QString choice = options_.at(i);
            setSelection(choice);
            Q_EMIT selectionChanged(choice);
            return;
        }
    }
}

void SegmentedTextToggle::keyPressEvent(QKeyEvent *event)
{
    // On macOS the arrow keys carry the keypad modifier, which must not count as a held key.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    if (modifiers != Qt::NoModifier || step == 0 || options_.isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Without a selection among the options, Right starts at the first choice, Left at the last.
    const qsizetype current = selectedIndex();
    // Picking stops at the ends: with three choices, Right on index 2 clamps 3 back to 2, and
    // nothing is emitted.
    const qsizetype target = current < 0 ? (step > 0 ? 0 : options_.size() - 1)
                                         : std::clamp<qsizetype>(current + step, 0, options_.size() - 1);
    if (target != current) {
        const QString choice = options_.at(target);
        setSelection(choice);
        Q_EMIT selectionChanged(choice);
    }
}

} // namespace vorn
