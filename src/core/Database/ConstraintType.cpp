#include "Database/ConstraintType.h"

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
    for (ConstraintType type : allConstraintTypes) {
        if (text == rawValue(type))
            return type;
    }
    return std::nullopt;
}

} // namespace vorn
