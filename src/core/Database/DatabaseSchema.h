#pragma once

// The schema and index descriptions drivers return and accept, in one include.
#include "Database/ConstraintInfo.h"
#include "Database/ConstraintType.h"
#include "Database/CreateDatabaseOptions.h"
#include "Database/CreateSchemaOptions.h"
#include "Database/DatabaseIndexInfo.h"
#include "Database/DatabaseSchemaInfo.h"
#include "Database/DatabaseSchemaResult.h"
#include "Database/IndexType.h"
#include "Database/InformationSchema.h"
