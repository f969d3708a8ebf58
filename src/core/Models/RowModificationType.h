#pragma once

namespace vorn {

// What is pending for one row of a grid.
enum class RowModificationType { update, insert, delete_ };

} // namespace vorn
