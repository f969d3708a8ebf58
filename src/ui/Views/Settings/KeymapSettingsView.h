#pragma once

#include <QLabel>
#include <QWidget>

namespace vorn {

// The Keymap pane: a read-only card of the keyboard shortcuts, one form section per section
// of KeymapSettingsContent, each row the action and its shortcut badge. Reacts to nothing.
class KeymapSettingsView final : public QWidget {
    Q_OBJECT
public:
    explicit KeymapSettingsView(QWidget *parent = nullptr);
};

// The whole shortcut text in one piece, monospaced and dimmed on the faintest fill.
class KeymapShortcutBadge final : public QLabel {
    Q_OBJECT
public:
    explicit KeymapShortcutBadge(const QString &shortcut, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace vorn
