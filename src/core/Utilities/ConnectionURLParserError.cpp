/*
 * Builds each error through one named function per kind, which pairs the kind with its user-facing
 * sentence and hands both to the private constructor. The UTF-8 copy is made there once, so what()
 * can return a pointer into the exception itself without converting or allocating.
 */
#include "Utilities/ConnectionURLParserError.h"

#include <utility>

namespace vorn {

// Members initialize in declaration order, so description_ is already set when toUtf8 reads it;
// the parameter has been moved from by then.
ConnectionURLParserError::ConnectionURLParserError(Kind kind, QString argument, QString description)
    : kind_(kind), argument_(std::move(argument)), description_(std::move(description)),
      utf8_(description_.toUtf8())
{
}

ConnectionURLParserError ConnectionURLParserError::unsupportedScheme(QString scheme)
{
    // Composed first, because the next line moves scheme away.
    QString description = QStringLiteral("Unsupported URL scheme: ") + scheme;
    return ConnectionURLParserError(Kind::unsupportedScheme, std::move(scheme), std::move(description));
}

ConnectionURLParserError ConnectionURLParserError::invalidSSLMode(QString value)
{
    // Same order here: value is copied into the sentence before it is moved.
    QString description = QStringLiteral("Invalid SSL mode: ") + value;
    return ConnectionURLParserError(Kind::invalidSSLMode, std::move(value), std::move(description));
}

ConnectionURLParserError ConnectionURLParserError::invalidURL()
{
    return ConnectionURLParserError(Kind::invalidURL, QString(),
                                    QStringLiteral("Invalid connection URL format"));
}

ConnectionURLParserError ConnectionURLParserError::missingScheme()
{
    return ConnectionURLParserError(
        Kind::missingScheme, QString(),
        QStringLiteral("Connection URL must include a scheme (e.g., mysql://, postgresql://)"));
}

ConnectionURLParserError ConnectionURLParserError::missingHost()
{
    return ConnectionURLParserError(Kind::missingHost, QString(),
                                    QStringLiteral("Connection URL must include a hostname"));
}

ConnectionURLParserError ConnectionURLParserError::missingUsername()
{
    return ConnectionURLParserError(Kind::missingUsername, QString(),
                                    QStringLiteral("Connection URL must include a username"));
}

} // namespace vorn
