/*
 * Shows a menu row made of a label, a hover background and an action that runs on press. The
 * enabled state and the optional tint decide the title's colour, which is written into the label's
 * palette at construction and again at each appearance change, because a palette holds a fixed
 * colour.
 */
#include "Views/Notebook/Chart/HoverableMenuItem.h"

#include "Shared/HoverBackground.h"
#include "Shared/Palette.h"
#include "Shared/TextStyles.h"
#include "Utilities/NotificationNames.h"
#include "Platform/NotificationCenter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace vorn {

HoverableMenuItem::HoverableMenuItem(const QString &title, std::optional<NamedColor> tintColor, bool isEnabled,
                                     std::function<void()> action, QWidget *parent)
    : QWidget(parent), action_(std::move(action)), isItemEnabled_(isEnabled), tintColor_(tintColor), label_(new QLabel(title, this))
{
    label_->setFont(TextStyles::systemFont(13));
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->addWidget(label_);
    updateTitleColor();
    NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, this,
                                             [this](const NotificationCenter::Notification &) { updateTitleColor(); });
}

QString HoverableMenuItem::title() const
{
    return label_->text();
}

// Without a tint the plain label colour is used; a disabled item shows its colour at 0.3 opacity.
QColor HoverableMenuItem::titleColor() const
{
    const QColor base = Palette::shared().color(tintColor_.value_or(NamedColor::label));
    return Palette::withOpacity(base, isItemEnabled_ ? 1.0 : 0.3);
}

void HoverableMenuItem::updateTitleColor()
{
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, titleColor());
    label_->setPalette(palette);
}

void HoverableMenuItem::paintEvent(QPaintEvent *)
{
    if (!isHovering_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(hoverColor_);
    painter.drawRoundedRect(rect(), 6, 6);
}

// The hover colour is read once on entering and kept for the paints that follow. Disabled items
// get the background as well.
void HoverableMenuItem::enterEvent(QEnterEvent *)
{
    isHovering_ = true;
    hoverColor_ = hoverBackgroundColor();
    update();
}

void HoverableMenuItem::leaveEvent(QEvent *)
{
    isHovering_ = false;
    update();
}

// A press on a disabled item is accepted too: nothing runs, and the event doesn't pass to the
// parent.
void HoverableMenuItem::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (isItemEnabled_ && action_)
        action_();
}

} // namespace vorn
