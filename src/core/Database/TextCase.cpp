/*
 * Gives each text case the fixed name that SQLFormatter::formatSQL splices into its script; a
 * value outside the enumerators reads as "preserve".
 */
#include "Database/TextCase.h"

namespace vorn {

QString rawValue(TextCase textCase)
{
    switch (textCase) {
    case TextCase::preserve:
        return QStringLiteral("preserve");
    case TextCase::upper:
        return QStringLiteral("upper");
    case TextCase::lower:
        return QStringLiteral("lower");
    }
    return QStringLiteral("preserve");
}

} // namespace vorn
