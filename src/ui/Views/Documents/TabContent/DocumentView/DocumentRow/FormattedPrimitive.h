#pragma once

#include "Database/MongoFormattedColorToken.h"
#include "Database/MongoFormattedPrimitivePayload.h"

#include <QColor>
#include <QString>

namespace vorn {

// The palette colour of a formatted value's token in an appearance: primary and secondary are
// the label colours, white is white in dark and the label colour in light, the others the
// system colours of those names.
QColor color(MongoFormattedColorToken token, bool dark);

// A formatted value as the key-value tree draws it.
// The colour is kept as its token, so a label shows it in whichever appearance is current.
struct FormattedPrimitive {
    QString value;
    MongoFormattedColorToken colorToken = MongoFormattedColorToken::primary;
    bool isExpandable = false;
    QString type;

    static FormattedPrimitive of(const MongoFormattedPrimitivePayload &payload);
};

} // namespace vorn
