/*
 * Draws a rounded toolbar of small icon buttons and passes their clicks to callbacks handed over
 * at construction. Each button paints its own hover, pressed and loading looks, and runs its
 * action with itself as argument, which lets the configure and menu callbacks receive the button
 * that was used. The bar has no layout object: it places the buttons by hand and fixes its own
 * size, so a change of a button's visibility must be followed by relayout().
 */
#include "Views/Notebook/Blocks/BlockActionBar.h"

#include "Shared/CustomTooltip.h"
#include "Shared/Palette.h"
#include "Shared/Symbol.h"

#include <QMouseEvent>
#include <QPainter>

namespace vorn {

BlockActionButton::BlockActionButton(const QString &iconName, double size, std::function<void(BlockActionButton &)> action, QWidget *parent)
    : ReleaseInsideButton(parent), action_(std::move(action)), iconName_(iconName), size_(size)
{
    setFixedSize(26, 20);
    setAttribute(Qt::WA_Hover);
    spinnerTimer_.setInterval(50);
    connect(&spinnerTimer_, &QTimer::timeout, this, [this] {
        // 30 degrees every 50 ms makes a full turn in 600 ms; the remainder keeps the angle below
        // 360.
        spinnerAngle_ = (spinnerAngle_ + 30) % 360;
        update();
    });
    Palette::repaintOnAppearanceChange(this);
}

void BlockActionButton::updateIcon(const QString &iconName, double size)
{
    iconName_ = iconName;
    size_ = size;
    update();
}

void BlockActionButton::setLoading(bool loading)
{
    // Without this return a repeated true would restart the timer's interval and delay the next
    // step. The angle is kept between runs.
    if (isLoading_ == loading)
        return;
    isLoading_ = loading;
    loading ? spinnerTimer_.start() : spinnerTimer_.stop();
    update();
}

void BlockActionButton::setForceHover(bool value)
{
    forceHover_ = value;
    update();
}

void BlockActionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Palette::shared().isDarkMode();
    if (isPressed()) {
        // Shrinks about the centre: 0.075 is half of the 0.15 taken away, so a width of 26 becomes
        // 22.1 with 1.95 free on each side. Set before any drawing so that fill and icon shrink
        // together.
        painter.translate(width() * 0.075, height() * 0.075);
        painter.scale(0.85, 0.85);
    }
    if (isHighlighted()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(dark ? Palette::white(0.10) : Palette::black(0.07));
        painter.drawRoundedRect(QRectF(rect()), 5, 5);
    }
    const QColor tint = Palette::shared().color(isHighlighted() ? NamedColor::label : NamedColor::secondaryLabel);
    // A size of 10 gives a 13-point square, centred at x 6.5 and y 3.5 in the 26 by 20 button.
    const double side = size_ + 3;
    const QRectF iconRect((width() - side) / 2, (height() - side) / 2, side, side);
    if (isLoading_) {
        QPen pen(tint, 1.5);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // Qt counts arcs in sixteenths of a degree, counterclockwise; the negated start angle
        // therefore turns the spinner clockwise. The arc covers 270 degrees, and the inset of 1
        // leaves room for half of the 1.5 pen.
        painter.drawArc(iconRect.adjusted(1, 1, -1, -1), -spinnerAngle_ * 16, 270 * 16);
        return;
    }
    // A name that yields no symbol leaves the button without an icon.
    if (const auto symbol = Symbol::named(iconName_))
        symbol->draw(painter, iconRect, tint);
}

void BlockActionButton::activate()
{
    if (action_)
        action_(*this);
}

BlockActionBar::BlockActionBar(std::function<void()> onRun, std::function<void()> onToggleDashboard,
                               std::function<void(QWidget *)> onConfig, std::function<void(QWidget *)> onMenu, QWidget *parent)
    : QWidget(parent), onRun_(std::move(onRun)), onToggleDashboard_(std::move(onToggleDashboard)), onConfig_(std::move(onConfig)),
      onMenu_(std::move(onMenu))
{
    setObjectName(QStringLiteral("BlockActionBar"));
    runButton_ = new BlockActionButton(QStringLiteral("play.fill"), 10, [this](BlockActionButton &) {
        if (onRun_)
            onRun_();
    }, this);
    runButton_->setObjectName(QStringLiteral("RunButton"));
    dashboardButton_ = new BlockActionButton(QStringLiteral("square.grid.2x2"), 10, [this](BlockActionButton &) {
        if (onToggleDashboard_)
            onToggleDashboard_();
    }, this);
    dashboardButton_->setObjectName(QStringLiteral("DashboardButton"));
    configButton_ = new BlockActionButton(QStringLiteral("gearshape"), 10, [this](BlockActionButton &button) {
        if (onConfig_)
            onConfig_(&button);
    }, this);
    configButton_->setObjectName(QStringLiteral("ConfigButton"));
    // The configure button starts hidden and takes no room until setConfigButtonHidden(false).
    configButton_->hide();
    const CustomTooltipOptions tips{.position = TooltipPosition::top, .delay = 0, .spacing = 8};
    installCustomTooltip(runButton_, QStringLiteral("Run"), tips);
    installCustomTooltip(configButton_, QStringLiteral("Configure"), tips);
    // Tests the member, as the parameter has been moved from. The menu button exists only with a
    // callback, so its action calls onMenu_ unchecked, and other methods test the button for null.
    if (onMenu_) {
        menuButton_ = new BlockActionButton(QStringLiteral("ellipsis"), 13, [this](BlockActionButton &button) { onMenu_(&button); }, this);
        menuButton_->setObjectName(QStringLiteral("MenuButton"));
        menuButton_->setAccessibleName(QStringLiteral("More"));
    }
    // Also gives the dashboard button its first tooltip and filled icon.
    setDashboardHidden(false);
    Palette::repaintOnAppearanceChange(this);
    relayout();
}

QSize BlockActionBar::sizeHint() const
{
    int shown = 0;
    for (BlockActionButton *button : {dashboardButton_, configButton_, runButton_, menuButton_})
        shown += button && !button->isHidden() ? 1 : 0;
    // Three shown buttons give 8 + 78 = 86: four points at each end and 26 per button.
    return {8 + 26 * shown, 26};
}

// Dashboard, configure, run, menu; hidden buttons leave no room.
void BlockActionBar::relayout()
{
    // With three buttons shown they sit at 4, 30 and 56. This list and the one in sizeHint() must
    // name the same buttons, or the width would not fit the positions.
    int x = 4;
    for (BlockActionButton *button : {dashboardButton_, configButton_, runButton_, menuButton_}) {
        if (!button || button->isHidden())
            continue;
        button->move(x, 3);
        x += 26;
    }
    setFixedSize(sizeHint());
}

void BlockActionBar::setRunButtonHidden(bool hidden)
{
    runButton_->setHidden(hidden);
    relayout();
}

void BlockActionBar::setConfigButtonHidden(bool hidden)
{
    configButton_->setHidden(hidden);
    relayout();
}

void BlockActionBar::setDashboardHidden(bool hidden)
{
    // Changes the look, not the button's visibility, so no relayout is needed. The icon tells the
    // current state, filled while the block is in the dashboard, and the tooltip names what a
    // click would do.
    dashboardButton_->updateIcon(hidden ? QStringLiteral("square.grid.2x2") : QStringLiteral("square.grid.2x2.fill"), 10);
    dashboardTooltip_ = hidden ? QStringLiteral("Show in Dashboard") : QStringLiteral("Hide from Dashboard");
    installCustomTooltip(dashboardButton_, dashboardTooltip_, {.position = TooltipPosition::top, .delay = 0, .spacing = 8});
}

void BlockActionBar::setRunLoading(bool loading)
{
    runButton_->setLoading(loading);
}

void BlockActionBar::setMenuButtonForceHover(bool value)
{
    if (menuButton_)
        menuButton_->setForceHover(value);
}

void BlockActionBar::setConfigButtonForceHover(bool value)
{
    configButton_->setForceHover(value);
}

void BlockActionBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Palette::shared().isDarkMode();
    const double border = dark ? 1 : 0.5;
    painter.setPen(QPen(Palette::shared().color(NamedColor::separator), border));
    painter.setBrush(dark ? Palette::white(0.06) : Palette::white());
    // The pen is centred on the path, so the rectangle is inset by half its width, 0.5 in dark
    // mode and 0.25 in light mode; otherwise the outer half of the border would be clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2), 7, 7);
}

} // namespace vorn
