#pragma once

#include "Database/MongoFormattedColorToken.h"
#include "Database/MongoFormattedPrimitivePayload.h"

#include <QColor>
#include <QString>

namespace vorn {

// The palette colour of a formatted value's token in an appearance: primary and secondary are
// the label colours, the others the system colours of those names.
QColor color(MongoFormattedColorToken token, bool dark);

// A formatted value as the key-value tree draws it.
struct FormattedPrimitive {
    QString value;
    QColor color;
    bool isExpandable = false;
    QString type;

    static FormattedPrimitive of(const MongoFormattedPrimitivePayload &payload, bool dark);
};

} // namespace vorn
