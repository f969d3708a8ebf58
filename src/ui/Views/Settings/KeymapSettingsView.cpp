#include "Views/Settings/KeymapSettingsView.h"

#include "Shared/Palette.h"
#include "Shared/TextStyles.h"
#include "Views/Settings/KeymapSettingsContent.h"
#include "Views/Settings/SettingsForm.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vorn {

KeymapSettingsView::KeymapSettingsView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("KeymapSettingsView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *form = new SettingsForm(this);
    // Nothing on the card takes the focus, so the card is the Tab stop itself (the focus ring
    // leaves a scroll area of this policy one) and scrolls by Page Up, Page Down and the arrows.
    form->setFocusPolicy(Qt::TabFocus);
    layout->addWidget(form);
    for (const KeymapShortcutSection &section : KeymapSettingsContent::sections()) {
        auto *card = form->addSection(section.title);
        card->setObjectName(section.title);
        for (const KeymapShortcutItem &item : section.items)
            card->addLabeledRow(item.action, new KeymapShortcutBadge(item.shortcut));
    }
}

KeymapShortcutBadge::KeymapShortcutBadge(const QString &shortcut, QWidget *parent) : QLabel(shortcut, parent)
{
    setObjectName(QStringLiteral("shortcutBadge"));
    setFont(TextStyles::monospacedFont(TextStyles::pointSize(TextStyle::body)));
    setContentsMargins(8, 4, 8, 4);
    setForegroundRole(QPalette::PlaceholderText);
    Palette::repaintOnAppearanceChange(this);
}

void KeymapShortcutBadge::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 4, 4);
        painter.fillPath(shape, Palette::shared().color(NamedColor::quaternaryLabel));
    }
    QLabel::paintEvent(event);
}

} // namespace vorn
