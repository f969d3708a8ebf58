#include "Drivers/Helpers/RefusedReadCall.h"

#include <utility>

namespace vorn {

DatabaseError RefusedReadCall::error(const QString &name, std::optional<QString> statement)
{
    return DatabaseError::operationFailed(QStringLiteral("A read may not call %1(): it can act outside the query").arg(name),
                                          std::nullopt, std::nullopt, std::nullopt, std::move(statement));
}

} // namespace vorn
