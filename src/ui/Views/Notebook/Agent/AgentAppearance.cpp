/*
 * Colours a label from the named palette, once at the call and again on each appearance change.
 */
#include "Views/Notebook/Agent/AgentAppearance.h"

#include "Platform/NotificationCenter.h"
#include "Utilities/NotificationNames.h"

#include <QPointer>

namespace vorn {

void followLabelColor(QWidget *label, NamedColor color)
{
    auto apply = [label, color] {
        // Starts from the label's present palette, so its other colours are kept.
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Palette::shared().color(color));
        label->setPalette(palette);
    };
    apply();
    NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, label,
                                             [guard = QPointer<QWidget>(label), apply](const NotificationCenter::Notification &) {
                                                 // The observer may outlive the label, which `apply`
                                                 // holds as a plain pointer.
                                                 if (guard)
                                                     apply();
                                             });
}

} // namespace vorn
