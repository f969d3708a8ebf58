/*
 * Names the kinds of pending change to columns and indexes.
 */
#pragma once

namespace vorn {

enum class SchemaModificationType { addColumn, modifyColumn, dropColumn, createIndex, modifyIndex, dropIndex };

} // namespace vorn
