/*
 * Draws a two-button switch and moves a plate under the button of the current mode. A click
 * travels from the button through press to the host's callback and changes nothing here; the host
 * answers with setTabViewMode, which stores the mode and starts the slide. The slide writes
 * plate_, and paintEvent draws whatever plate_ holds at that moment. The buttons are child widgets
 * that read the mode back from the toggle to choose their colour.
 */
#include "Views/Documents/FloatingActionBar/ViewModeToggle.h"

#include "Shared/CustomTooltip.h"
#include "Shared/KeyboardModifier.h"
#include "Shared/Palette.h"
#include "Views/Documents/FloatingActionBar/SpringCurve.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace vorn {

namespace {

constexpr int margin = 4;
constexpr int spacing = 4;
constexpr int buttonWidth = 28;
constexpr int buttonHeight = 27;

} // namespace

QColor ViewModeToggle::color(DatabaseTab::ViewMode mode, bool dark)
{
    switch (mode) {
    case DatabaseTab::ViewMode::content: return Palette::color(NamedColor::systemOrange, dark);
    case DatabaseTab::ViewMode::schema: return Palette::color(NamedColor::systemPurple, dark);
    case DatabaseTab::ViewMode::definition: return Palette::color(NamedColor::systemBlue, dark);
    }
    // Reached for a value outside the three modes; the colour is then invalid.
    return {};
}

ViewModeToggle::ViewModeToggle(DatabaseTab::ViewMode tabViewMode, std::function<void(DatabaseTab::ViewMode)> setTabViewMode,
                               QWidget *parent)
    : QWidget(parent), mode_(tabViewMode), setTabViewMode_(std::move(setTabViewMode))
{
    content_ = new ToggleButton(Symbol("tablecells"), DatabaseTab::ViewMode::content, this);
    schema_ = new ToggleButton(Symbol("square.stack.3d.up"), DatabaseTab::ViewMode::schema, this);
    content_->setGeometry(margin, margin, buttonWidth, buttonHeight);
    schema_->setGeometry(margin + buttonWidth + spacing, margin, buttonWidth, buttonHeight);
    // The width is 4 + 28 + 4 + 28 + 4 = 68 and the height 4 + 27 + 4 = 35, with the schema button
    // starting at x = 36.
    setFixedSize(margin * 2 + buttonWidth * 2 + spacing, margin * 2 + buttonHeight);
    // Reads the selected button's geometry, so it has to come after both setGeometry calls.
    plate_ = selectedFrame();
    slide_.setDuration(springDuration(0.3, 0.7));
    slide_.setEasingCurve(springCurve(0.7));
    connect(&slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        plate_ = value.toRectF();
        update();
    });
    Palette::repaintOnAppearanceChange(this);
}

// Null for the definition mode, which has no button; selectedFrame turns that into an absent
// plate.
ViewModeToggle::ToggleButton *ViewModeToggle::button(DatabaseTab::ViewMode id) const
{
    return id == DatabaseTab::ViewMode::schema ? schema_ : (id == DatabaseTab::ViewMode::content ? content_ : nullptr);
}

std::optional<QRectF> ViewModeToggle::selectedFrame() const
{
    if (auto *selected = button(mode_))
        return QRectF(selected->geometry());
    return std::nullopt;
}

QRectF ViewModeToggle::plateRect() const
{
    return plate_.value_or(QRectF());
}

// The slide starts at plate_, which may lie between the buttons if an earlier slide is still
// running, so a quick change back does not jump. With no plate at one end, as when entering or
// leaving definition mode, there is nothing to slide between and the plate appears or vanishes at
// once.
void ViewModeToggle::setTabViewMode(DatabaseTab::ViewMode mode)
{
    if (mode_ == mode)
        return;
    const auto from = plate_;
    mode_ = mode;
    const auto to = selectedFrame();
    slide_.stop();
    if (from && to) {
        slide_.setStartValue(*from);
        slide_.setEndValue(*to);
        slide_.start();
    } else {
        plate_ = to;
    }
    content_->update();
    schema_->update();
    update();
}

void ViewModeToggle::press(DatabaseTab::ViewMode id)
{
    if (setTabViewMode_)
        setTabViewMode_(id);
}

void ViewModeToggle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Palette::shared().isDarkMode();
    QPainterPath background;
    background.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(background, dark ? Palette::black(0.7)
                                      : Palette::withOpacity(Palette::color(NamedColor::separator, false), 0.7));
    if (!plate_)
        return;
    // Half a point larger on each side, with the radius raised from 6 to 6.5 to match, so an even
    // rim shows around the plate.
    QPainterPath shadow;
    shadow.addRoundedRect(plate_->adjusted(-0.5, -0.5, 0.5, 0.5), 6.5, 6.5);
    painter.fillPath(shadow, Palette::black(0.10));
    QPainterPath plate;
    plate.addRoundedRect(*plate_, 6, 6);
    painter.fillPath(plate, dark ? Palette::withOpacity(Palette::color(NamedColor::control, true), 0.5) : QColor(Qt::white));
}

ViewModeToggle::ToggleButton::ToggleButton(Symbol icon, DatabaseTab::ViewMode id, ViewModeToggle *toggle)
    : QWidget(toggle), icon_(icon), id_(id), toggle_(toggle)
{
    customHelp(this, id == DatabaseTab::ViewMode::content ? QStringLiteral("Content") : QStringLiteral("Schema"),
               {.delay = 1.5, .position = TooltipPosition::top,
                .shortcut = KeyboardShortcut{{KeyboardModifier::command()}, QStringLiteral("E")}, .spacing = 8});
}

bool ViewModeToggle::ToggleButton::isSelected() const
{
    return toggle_->tabViewMode() == id_;
}

QColor ViewModeToggle::ToggleButton::symbolColor() const
{
    const bool dark = Palette::shared().isDarkMode();
    return isSelected() ? ViewModeToggle::color(id_, dark) : Palette::color(NamedColor::systemGray, dark);
}

void ViewModeToggle::ToggleButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // In a 28 by 27 button the icon's box starts at 7, 6.5; the schema icon sits one point higher,
    // at 7, 5.5.
    const double lift = id_ == DatabaseTab::ViewMode::schema ? 1 : 0;
    const QRectF box(width() / 2.0 - 7, height() / 2.0 - 7 - lift, 14, 14);
    icon_.draw(painter, box, symbolColor());
}

void ViewModeToggle::ToggleButton::mousePressEvent(QMouseEvent *event)
{
    // QWidget's own handler ignores the press and passes it to the parent; accepting it brings the
    // matching release to this button.
    event->accept();
}

void ViewModeToggle::ToggleButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Moving off the button before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        toggle_->press(id_);
}

} // namespace vorn
