#pragma once

#include <QString>
#include <QUuid>

namespace vorn {

// One modifier cap of a tooltip's shortcut. The shared three print the keys pressed here:
// Command is Ctrl, Option is Alt.
struct KeyboardModifier {
    QUuid id = QUuid::createUuid();
    QString symbol;

    static const KeyboardModifier &command();
    static const KeyboardModifier &option();
    static const KeyboardModifier &shift();
};

} // namespace vorn
