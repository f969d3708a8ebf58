#pragma once

#include <bson/bson.h>

#include <stdexcept>
#include <string>

namespace vorn {

// An error of the MongoDB client or of the server behind it, passed on as the client gave it:
// what() is the client's message (for a server reply, its errmsg).
class MongoClientError : public std::runtime_error {
public:
    MongoClientError(uint32_t domain, uint32_t code, const std::string &message)
        : std::runtime_error(message), domain_(domain), code_(code)
    {
    }
    explicit MongoClientError(const bson_error_t &error) : MongoClientError(error.domain, error.code, error.message) {}

    // MONGOC_ERROR_SERVER and the server's code for failures the server reported.
    uint32_t domain() const noexcept { return domain_; }
    uint32_t code() const noexcept { return code_; }

private:
    uint32_t domain_;
    uint32_t code_;
};

} // namespace vorn
