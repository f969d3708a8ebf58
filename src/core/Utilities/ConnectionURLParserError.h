#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace vorn {

// Why a connection URL could not be read. what() is the UTF-8 of errorDescription().
class ConnectionURLParserError : public std::exception {
public:
    enum class Kind {
        unsupportedScheme,
        invalidSSLMode,
        invalidURL,
        missingScheme,
        missingHost,
        missingUsername,
    };

    static ConnectionURLParserError unsupportedScheme(QString scheme);
    // `value` as written in the URL.
    static ConnectionURLParserError invalidSSLMode(QString value);
    static ConnectionURLParserError invalidURL();
    static ConnectionURLParserError missingScheme();
    static ConnectionURLParserError missingHost();
    static ConnectionURLParserError missingUsername();

    Kind kind() const noexcept { return kind_; }
    // The scheme of unsupportedScheme, the mode text of invalidSSLMode, else empty.
    const QString &argument() const noexcept { return argument_; }
    // The sentence shown to the user.
    const QString &errorDescription() const noexcept { return description_; }
    const char *what() const noexcept override { return utf8_.constData(); }

private:
    ConnectionURLParserError(Kind kind, QString argument, QString description);

    Kind kind_;
    QString argument_;
    QString description_;
    QByteArray utf8_;
};

} // namespace vorn
