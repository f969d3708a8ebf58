#pragma once

#include <exception>
#include <string>

namespace vorn::DeployLink {

// The one error kind of the bridge core. ConvexError carries the compact Convex JSON of the
// data a function threw; the other two a message.
class ClientError : public std::exception {
public:
    enum class Kind { InternalError, ConvexError, ServerError };

    static ClientError InternalError(std::string msg) { return {Kind::InternalError, std::move(msg)}; }
    static ClientError ConvexError(std::string data) { return {Kind::ConvexError, std::move(data)}; }
    static ClientError ServerError(std::string msg) { return {Kind::ServerError, std::move(msg)}; }

    Kind kind() const noexcept { return kind_; }
    // `msg` of InternalError and ServerError, `data` of ConvexError.
    const std::string &msg() const noexcept { return payload_; }
    const std::string &data() const noexcept { return payload_; }

    // "InternalError: <msg>", "ConvexError: <data>", "ServerError: <msg>".
    const std::string &text() const noexcept { return text_; }
    const char *what() const noexcept override { return text_.c_str(); }
    // The debug rendering: vorn::DeployLink::ClientError::InternalError(msg: "<escaped>").
    std::string debugDescription() const;

    friend bool operator==(const ClientError &a, const ClientError &b)
    {
        return a.kind_ == b.kind_ && a.payload_ == b.payload_;
    }

private:
    ClientError(Kind kind, std::string payload);
    Kind kind_;
    std::string payload_;
    std::string text_;
};

} // namespace vorn::DeployLink
