/*
 * Builds the operationFailed errors for refused reads; each method fills a name into its fixed
 * wording and attaches the statement, and none of them throws, so raising the error is left to the
 * caller.
 */
#include "Drivers/Helpers/RefusedReadCall.h"

#include <utility>

namespace vorn {

DatabaseError RefusedReadCall::error(const QString &name, std::optional<QString> statement, const QString &through)
{
    QString message = QStringLiteral("A read may not call %1(): it can act outside the query").arg(name);
    // An empty `through` means a direct call, and the message then ends without the parenthesis.
    if (!through.isEmpty())
        message += QStringLiteral(" (through %1)").arg(through);
    // The nullopts fill the optional parameters that come before the statement, which is moved
    // because it is not used again.
    return DatabaseError::operationFailed(message,
                                          std::nullopt, std::nullopt, std::nullopt, std::move(statement));
}

DatabaseError RefusedReadCall::read(const QString &name, std::optional<QString> statement)
{
    return DatabaseError::operationFailed(QStringLiteral("A read may not read %1: it can act outside the query").arg(name),
                                          std::nullopt, std::nullopt, std::nullopt, std::move(statement));
}

DatabaseError RefusedReadCall::unreadable(const QString &name, std::optional<QString> statement)
{
    return DatabaseError::operationFailed(QStringLiteral("A read may not reach %1: what it runs cannot be read").arg(name),
                                          std::nullopt, std::nullopt, std::nullopt, std::move(statement));
}

} // namespace vorn
