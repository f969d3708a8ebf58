/*
 * Answers questions about one column from its constraint list and its enumerated values. Nothing
 * is cached: each call scans the list again, so the answers follow changes to the public fields.
 */
#include "Database/DatabaseSchemaInfo.h"

#include <algorithm>

namespace vorn {

namespace {

// Returns copies in the order of the list, and an empty list when nothing matches.
QList<ConstraintInfo> constraintsOfType(const QList<ConstraintInfo> &constraints,
                                        ConstraintType type)
{
    QList<ConstraintInfo> matching;
    for (const ConstraintInfo &constraint : constraints) {
        if (constraint.type == type)
            matching.append(constraint);
    }
    return matching;
}

// Stops at the first match and copies nothing, which suits the yes-or-no questions better than
// building a filtered list.
bool hasConstraintOfType(const QList<ConstraintInfo> &constraints, ConstraintType type) noexcept
{
    return std::any_of(constraints.begin(), constraints.end(), [type](const ConstraintInfo &c) {
        return c.type == type;
    });
}

} // namespace

QList<ConstraintInfo> DatabaseSchemaInfo::foreignKeyConstraints() const
{
    return constraintsOfType(constraints, ConstraintType::foreignKey);
}

QList<ConstraintInfo> DatabaseSchemaInfo::primaryKeyConstraints() const
{
    return constraintsOfType(constraints, ConstraintType::primaryKey);
}

QList<ConstraintInfo> DatabaseSchemaInfo::uniqueConstraints() const
{
    return constraintsOfType(constraints, ConstraintType::unique);
}

bool DatabaseSchemaInfo::isPrimaryKey() const noexcept
{
    return hasConstraintOfType(constraints, ConstraintType::primaryKey);
}

bool DatabaseSchemaInfo::hasForeignKey() const noexcept
{
    return hasConstraintOfType(constraints, ConstraintType::foreignKey);
}

std::optional<ConstraintInfo> DatabaseSchemaInfo::primaryForeignKeyConstraint() const
{
    const auto it = std::find_if(constraints.begin(), constraints.end(),
                                 [](const ConstraintInfo &constraint) {
                                     return constraint.type == ConstraintType::foreignKey;
                                 });
    if (it == constraints.end())
        return std::nullopt;
    // Returned as a copy, so it stays usable after the constraint list changes.
    return *it;
}

bool DatabaseSchemaInfo::isEnum() const noexcept
{
    // A list that is present but empty does not count as an enumerated type.
    return enumValues && !enumValues->isEmpty();
}

} // namespace vorn
