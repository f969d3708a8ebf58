#pragma once

#include "Protocols/DatabaseWrapper.h"

namespace vorn {

// The MariaDB placeholder's database handle.
class MariaDBDatabaseWrapper final : public PlainDatabaseWrapper {
public:
    using PlainDatabaseWrapper::PlainDatabaseWrapper;
};

} // namespace vorn
