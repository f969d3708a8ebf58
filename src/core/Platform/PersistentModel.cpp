/*
 * Derives a model's identifier from its row number, or its temporary one before that, and reports
 * field changes to the context only for undeleted stored rows.
 */
#include "Platform/PersistentModel.h"

#include "Platform/ModelContext.h"
#include "Platform/ModelSchema.h"

namespace vorn {

PersistentModel::~PersistentModel() = default;

PersistentIdentifier PersistentModel::persistentModelID() const
{
    if (rowId_ != 0)
        return {schema().name, rowId_, false};
    return {schema().name, temporaryId_, true};
}

void PersistentModel::fieldDidChange()
{
    if (context_ && rowId_ != 0 && !deleted_)
        context_->markChanged(*this);
}

} // namespace vorn
