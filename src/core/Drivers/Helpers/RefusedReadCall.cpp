#include "Drivers/Helpers/RefusedReadCall.h"

#include <utility>

namespace vorn {

DatabaseError RefusedReadCall::error(const QString &name, std::optional<QString> statement, const QString &through)
{
    QString message = QStringLiteral("A read may not call %1(): it can act outside the query").arg(name);
    if (!through.isEmpty())
        message += QStringLiteral(" (through %1)").arg(through);
    return DatabaseError::operationFailed(message,
                                          std::nullopt, std::nullopt, std::nullopt, std::move(statement));
}

} // namespace vorn
