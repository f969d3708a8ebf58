/*
 * Splits the first chord of a key sequence into modifier caps and a key text. The three caps are
 * function-local statics made on first use, and shortcuts take copies, so each cap keeps one id
 * for the whole run.
 */
#include "Shared/KeyboardShortcut.h"

namespace vorn {

const KeyboardModifier &KeyboardModifier::command()
{
    static const KeyboardModifier modifier{QUuid::createUuid(), QStringLiteral("Ctrl")};
    return modifier;
}

const KeyboardModifier &KeyboardModifier::option()
{
    static const KeyboardModifier modifier{QUuid::createUuid(), QStringLiteral("Alt")};
    return modifier;
}

const KeyboardModifier &KeyboardModifier::shift()
{
    static const KeyboardModifier modifier{QUuid::createUuid(), QStringLiteral("shift")};
    return modifier;
}

KeyboardShortcut KeyboardShortcut::from(const QKeySequence &sequence)
{
    KeyboardShortcut shortcut;
    // Element 0 exists only in a non-empty sequence; an empty one gives no caps and no key.
    if (sequence.isEmpty())
        return shortcut;
    const QKeyCombination keys = sequence[0];
    const Qt::KeyboardModifiers modifiers = keys.keyboardModifiers();
    if (modifiers & Qt::ControlModifier)
        shortcut.modifiers.append(KeyboardModifier::command());
    if (modifiers & Qt::AltModifier)
        shortcut.modifiers.append(KeyboardModifier::option());
    if (modifiers & Qt::ShiftModifier)
        shortcut.modifiers.append(KeyboardModifier::shift());
    // The key is formatted without its modifiers, which already stand as caps.
    shortcut.key = QKeySequence(keys.key()).toString(QKeySequence::NativeText);
    return shortcut;
}

} // namespace vorn
