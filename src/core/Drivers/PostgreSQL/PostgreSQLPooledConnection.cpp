/*
 * Hands a held connection back to its pool, or closes it when the pool is already gone.
 */
#include "Drivers/PostgreSQL/PostgreSQLPooledConnection.h"

#include "Drivers/PostgreSQL/PostgreSQLConnectionPool.h"

namespace vorn {

void PostgreSQLPooledConnection::release()
{
    if (!connection_)
        return;
    if (auto pool = pool_.lock())
        pool->release(std::move(connection_));
    connection_.reset();
}

} // namespace vorn
