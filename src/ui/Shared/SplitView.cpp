/*
 * Lays out two panes with a thin line between them and lets the user move that line by mouse or
 * through accessibility. The static functions do the arithmetic, and layoutPanes() turns their
 * result into whole-pixel rectangles when the split or the size changes. Both kinds of user input
 * go through userSetSplit(), which stores the split, lays out and then signals, while setSplit()
 * stays silent so that a host can answer the signal without a loop. The divider and its accessible
 * object keep no split of their own and read it from the owning SplitView.
 */
#include "Shared/SplitView.h"

#include "Database/DecodingError.h"
#include "Shared/BackportPointerStyle.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace vorn {

nlohmann::ordered_json toJson(SplitViewDirection direction)
{
    nlohmann::ordered_json json;
    json[direction == SplitViewDirection::horizontal ? "horizontal" : "vertical"] = nlohmann::ordered_json::object();
    return json;
}

SplitViewDirection splitViewDirectionFromJson(const nlohmann::ordered_json &json)
{
    const bool horizontal = json.is_object() && json.contains("horizontal");
    const bool vertical = json.is_object() && json.contains("vertical");
    // Equal flags mean neither or both keys. Anything but an object leaves both false, so a bare
    // string "horizontal" throws as well; the value under the key is not looked at.
    if (horizontal == vertical)
        throw DecodingError(DecodingError::Kind::typeMismatch, "Invalid number of keys found, expected one.");
    return horizontal ? SplitViewDirection::horizontal : SplitViewDirection::vertical;
}

// The line and its grab area: the full length along the line, the visible plus the invisible
// thickness across it, centred on the divider centre.
class SplitViewDivider final : public QWidget {
public:
    explicit SplitViewDivider(SplitView *owner) : QWidget(owner), owner_(owner)
    {
        setAttribute(Qt::WA_Hover);
        setCursor(official(owner->direction() == SplitViewDirection::vertical ? BackportPointerStyle::resizeUpDown
                                                                              : BackportPointerStyle::resizeLeftRight));
        setAccessibleName(owner->direction() == SplitViewDirection::vertical ? QStringLiteral("Vertical split divider")
                                                                             : QStringLiteral("Horizontal split divider"));
        setAccessibleDescription(owner->direction() == SplitViewDirection::vertical
                                     ? QStringLiteral("Drag to resize the top and bottom panes")
                                     : QStringLiteral("Drag to resize the left and right panes"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const double thickness = SplitView::splitterVisibleSize;
        const QRectF line = owner_->direction() == SplitViewDirection::vertical
                                ? QRectF(0, (height() - thickness) / 2, width(), thickness)
                                : QRectF((width() - thickness) / 2, 0, thickness, height());
        painter.fillRect(line, owner_->dividerColor());
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return QWidget::mousePressEvent(event);
        // Kept in the owner's coordinates, because the divider itself moves during a drag and its
        // own coordinates shift with it.
        pressPoint_ = mapTo(owner_, event->position().toPoint());
        dragging_ = false;
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!pressPoint_)
            return QWidget::mouseMoveEvent(event);
        const QPointF point = mapTo(owner_, event->position().toPoint());
        // Moves under 10 points from the press are ignored. Once past that, dragging_ stays set,
        // so coming back near the press point still moves the divider.
        if (!dragging_ && std::hypot(point.x() - pressPoint_->x(), point.y() - pressPoint_->y()) < SplitView::minimumDragDistance)
            return;
        dragging_ = true;
        const bool vertical = owner_->direction() == SplitViewDirection::vertical;
        const double extent = vertical ? owner_->height() : owner_->width();
        // The split follows the pointer's absolute position, not the distance moved, so a skipped
        // move event causes no drift.
        owner_->userSetSplit(SplitView::dragSplit(vertical ? point.y() : point.x(), extent, owner_->minSize()));
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        pressPoint_.reset();
        dragging_ = false;
        QWidget::mouseReleaseEvent(event);
    }

private:
    SplitView *owner_;
    std::optional<QPointF> pressPoint_;
    bool dragging_ = false;
};

namespace {

// The divider as one adjustable element whose value is the split.
class DividerAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit DividerAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Button) {}

    // The cast holds because the factory wraps only a SplitViewDivider, whose constructor takes a
    // SplitView as its parent.
    SplitView *owner() const { return static_cast<SplitView *>(widget()->parentWidget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return SplitView::valueText(owner()->split());
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override { return owner()->split(); }
    // Only the two adjustments change the value; anything else does nothing.
    void setCurrentValue(const QVariant &value) override
    {
        // The value asked for gives only a direction: from 0.5, a request for 0.9 makes one step
        // to 0.525.
        const double current = owner()->split();
        const double wanted = value.toDouble();
        if (wanted > current)
            owner()->userSetSplit(SplitView::incremented(current));
        else if (wanted < current)
            owner()->userSetSplit(SplitView::decremented(current));
    }
    // These limits and the step repeat the numbers in incremented() and decremented() and must
    // change with them. A drag is bounded by minSize instead, so currentValue() can lie outside
    // them: 100 of 2000 points is 0.05.
    QVariant maximumValue() const override { return 0.9; }
    QVariant minimumValue() const override { return 0.1; }
    QVariant minimumStepSize() const override { return 0.025; }

    QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
    void doAction(const QString &name) override
    {
        if (name == increaseAction())
            owner()->userSetSplit(SplitView::incremented(owner()->split()));
        else if (name == decreaseAction())
            owner()->userSetSplit(SplitView::decremented(owner()->split()));
    }
    };

// Matches by dynamic_cast and not by the class name, since SplitViewDivider has no Q_OBJECT and
// reports itself as a QWidget. Null for other objects lets Qt go on to its other factories.
QAccessibleInterface *dividerAccessibleFactory(const QString &, QObject *object)
{
    if (auto *divider = dynamic_cast<SplitViewDivider *>(object))
        return new DividerAccessible(divider);
    return nullptr;
}

} // namespace

SplitView::SplitView(SplitViewDirection direction, double split, QColor dividerColor, double minSize,
                     QSizeF resizeIncrements, QWidget *left, QWidget *right, QWidget *parent)
    : QWidget(parent), direction_(direction), split_(split), dividerColor_(std::move(dividerColor)), minSize_(minSize),
      resizeIncrements_(resizeIncrements), left_(left), right_(right)
{
    // Accessibility factories are global to the process, so the static initialiser installs this
    // one just once, with the first SplitView.
    static const bool installed = [] {
        QAccessible::installFactory(dividerAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    // Both panes must be non-null here. They are held as QPointer afterwards, so layoutPanes()
    // copes with a pane deleted later.
    left->setParent(this);
    right->setParent(this);
    left->setAccessibleName(leftPaneLabel());
    right->setAccessibleName(rightPaneLabel());
    setAccessibleName(splitViewLabel());
    divider_ = new SplitViewDivider(this);
    divider_->raise();
    // Comes last, since layoutPanes() uses divider_ without a check.
    layoutPanes();
}

void SplitView::setSplit(double split)
{
    if (split == split_)
        return;
    split_ = split;
    layoutPanes();
}

void SplitView::setDividerColor(const QColor &color)
{
    if (color == dividerColor_)
        return;
    dividerColor_ = color;
    divider_->update();
}

void SplitView::userSetSplit(double split)
{
    // The signal goes out even when the split is unchanged, for instance when a drag pushes on
    // against a limit.
    setSplit(split);
    Q_EMIT splitChanged(split_);
}

SplitView::Geometry SplitView::geometry(SplitViewDirection direction, QSizeF size, double split, QSizeF resizeIncrements)
{
    const double visible = splitterVisibleSize;
    const bool vertical = direction == SplitViewDirection::vertical;
    const double extent = vertical ? size.height() : size.width();
    const double increment = vertical ? resizeIncrements.height() : resizeIncrements.width();
    // For 400 points, a split of 0.5 and an increment of 1, leading is 199.5 and is cut to 199; an
    // increment of 10 would cut it to 190. The trailing pane starts half a point later, at 199.5.
    // The increment must not be zero.
    double leading = extent * split - visible / 2;
    leading -= std::fmod(leading, increment);
    const double trailing = leading + visible / 2;
    if (vertical)
        return {QRectF(0, 0, size.width(), leading), QRectF(0, trailing, size.width(), size.height() - trailing),
                QPointF(size.width() / 2, leading)};
    return {QRectF(0, 0, leading, size.height()), QRectF(trailing, 0, size.width() - trailing, size.height()),
            QPointF(leading, size.height() / 2)};
}

double SplitView::dragSplit(double pointer, double extent, double minSize)
{
    // Keeps minSize points free on both sides, provided extent is at least twice minSize: with 400
    // and 100, a pointer at 50 gives 0.25 and one at 390 gives 0.75.
    return std::min(extent - minSize, std::max(pointer, minSize)) / extent;
}

QString SplitView::valueText(double split)
{
    return QString::number(static_cast<long long>(split * 100)) + QLatin1Char('%');
}

QString SplitView::splitViewLabel() const
{
    return direction_ == SplitViewDirection::vertical ? QStringLiteral("Vertical split view") : QStringLiteral("Horizontal split view");
}

QString SplitView::leftPaneLabel() const
{
    return direction_ == SplitViewDirection::vertical ? QStringLiteral("Top pane") : QStringLiteral("Left pane");
}

QString SplitView::rightPaneLabel() const
{
    return direction_ == SplitViewDirection::vertical ? QStringLiteral("Bottom pane") : QStringLiteral("Right pane");
}

void SplitView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutPanes();
}

void SplitView::layoutPanes()
{
    const Geometry g = geometry(direction_, size(), split_, resizeIncrements_);
    // Pane edges on whole pixels: the leading pane ends at its extent, the trailing one starts
    // at the next pixel the half-point gap reaches.
    const auto aligned = [](const QRectF &r) {
        const int x = static_cast<int>(std::ceil(r.x()));
        const int y = static_cast<int>(std::ceil(r.y()));
        return QRect(x, y, std::max(0, static_cast<int>(std::floor(r.right())) - x),
                     std::max(0, static_cast<int>(std::floor(r.bottom())) - y));
    };
    if (left_)
        left_->setGeometry(aligned(g.leftRect));
    if (right_)
        right_->setGeometry(aligned(g.rightRect));
    // A grab strip 7 pixels wide. With the splitter point at 199 it starts at lround(195.5) = 196,
    // which puts the painted line on pixel 199, just the gap between a leading pane ending at 199
    // and a trailing one starting at 200.
    const int across = static_cast<int>(splitterVisibleSize + splitterInvisibleSize);
    if (direction_ == SplitViewDirection::vertical)
        divider_->setGeometry(0, static_cast<int>(std::lround(g.splitterPoint.y() - across / 2.0)), width(), across);
    else
        divider_->setGeometry(static_cast<int>(std::lround(g.splitterPoint.x() - across / 2.0)), 0, across, height());
    // The strip overlaps both panes by about 3 pixels and must lie above them to get the mouse
    // there.
    divider_->raise();
}

} // namespace vorn
