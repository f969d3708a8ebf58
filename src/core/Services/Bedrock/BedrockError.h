#pragma once

#include <QString>

#include <exception>
#include <string>

namespace vorn {

// The errors of the AI service's credentials. what() is the UTF-8 of errorDescription().
class BedrockError : public std::exception {
public:
    enum class Kind { httpError, cognitoError, invalidResponse };

    static BedrockError httpError(int statusCode, QString body);
    static BedrockError cognitoError(QString message);
    static BedrockError invalidResponse();

    Kind kind() const noexcept { return kind_; }
    int statusCode() const noexcept { return statusCode_; }
    // The body of httpError, the message of cognitoError.
    const QString &message() const noexcept { return message_; }

    QString errorDescription() const;
    const char *what() const noexcept override { return what_.c_str(); }

private:
    BedrockError(Kind kind, int statusCode, QString message);

    Kind kind_;
    int statusCode_;
    QString message_;
    std::string what_;
};

} // namespace vorn
