/*
 * Maps each constraint kind to its catalog letter and back; the reverse lookup takes its
 * candidates from allConstraintTypes, so a new kind needs an entry there and a case in rawValue,
 * whose switch has no fallback.
 */
#include "Database/ConstraintType.h"

#include "Utilities/RawValue.h"

namespace vorn {

QString rawValue(ConstraintType type)
{
    switch (type) {
    case ConstraintType::foreignKey: return QStringLiteral("f");
    case ConstraintType::primaryKey: return QStringLiteral("p");
    case ConstraintType::unique: return QStringLiteral("u");
    case ConstraintType::check: return QStringLiteral("c");
    case ConstraintType::exclusion: return QStringLiteral("x");
    case ConstraintType::trigger: return QStringLiteral("t");
    }
    Q_UNREACHABLE();
}

std::optional<ConstraintType> constraintTypeFromRawValue(QStringView text)
{
    return fromRawValue(allConstraintTypes, text);
}

} // namespace vorn
