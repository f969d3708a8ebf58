#pragma once

#include "Shared/KeyboardModifier.h"

#include <QKeySequence>
#include <QList>
#include <QString>

namespace vorn {

// A shortcut as a tooltip draws it: one cap per modifier, in order, then the key.
struct KeyboardShortcut {
    QList<KeyboardModifier> modifiers;
    QString key;

    // The caps of the first key of `sequence`, e.g. Ctrl+Shift+K as "Ctrl", "shift", "K".
    static KeyboardShortcut from(const QKeySequence &sequence);
};

} // namespace vorn
