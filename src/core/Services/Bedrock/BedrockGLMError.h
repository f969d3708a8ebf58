/*
 * Carries one failed chat call as a kind plus the details belonging to that kind, in a form that
 * can also be caught as std::exception.
 */
#pragma once

#include <QString>

#include <exception>
#include <string>

namespace vorn {

// The chat-completions client's own failures. what() is the UTF-8 of errorDescription().
class BedrockGLMError : public std::exception {
public:
    enum class Kind { httpError, invalidToolArguments, invalidResponse, missingMessage };

    // Status 0: a plain call's answer was no HTTP response.
    static BedrockGLMError httpError(int statusCode, QString body);
    static BedrockGLMError invalidToolArguments(QString name, QString arguments);
    static BedrockGLMError invalidResponse();
    static BedrockGLMError missingMessage();

    Kind kind() const noexcept { return kind_; }
    // Stays 0 for the kinds other than httpError, which also leave body() empty.
    int statusCode() const noexcept { return statusCode_; }
    const QString &body() const noexcept { return body_; }
    // The name and the arguments are filled only by invalidToolArguments.
    const QString &name() const noexcept { return name_; }
    const QString &arguments() const noexcept { return arguments_; }

    QString errorDescription() const;
    const char *what() const noexcept override { return what_.c_str(); }

private:
    explicit BedrockGLMError(Kind kind);
    void describe();

    Kind kind_;
    int statusCode_ = 0;
    QString body_;
    QString name_;
    QString arguments_;
    // Held as a member because what() returns a pointer into it, which is valid only while this
    // error object lives.
    std::string what_;
};

} // namespace vorn
