#pragma once

#include "Utilities/ConnectionURLParserError.h"
#include "Utilities/ParsedConnectionURL.h"

#include <QString>

class QUrl;

namespace vorn {

// Reads MySQL connection URLs: "mysql://" and "mysql+tcp://" over TCP, "mysql+uds://" over a
// Unix socket (the socket file as the path, the database as the fragment). A URL without a
// scheme reads as "mysql". Every failure throws ConnectionURLParserError; nothing is logged.
class ConnectionURLParser {
public:
    ConnectionURLParser() = delete;

    // The text must be an RFC 3986 URL: characters outside it (spaces, non-ASCII) must be
    // percent-encoded, and user, password, host, path, fragment and query items are decoded.
    static ParsedConnectionURL parseMySQL(const QString &text);
    static ParsedConnectionURL parseMySQL(const QUrl &url);
};

} // namespace vorn
