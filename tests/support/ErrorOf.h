/*
 * Turns the error a coroutine task ends with into a value the test can inspect. errorOf waits for
 * the task and returns the caught error; if the task succeeds, it records a test failure and
 * returns a placeholder from noError. The primary noError template has no body, so an error type
 * without a specialization here fails to link.
 */
#pragma once

#include "Database/DatabaseError.h"
#include "Database/DecodingError.h"
#include "DeployLink/ClientError.h"
#include "Drivers/Convex/ConvexError.h"
#include "Drivers/MongoDB/MongoClientError.h"
#include "Drivers/MongoDB/MongoError.h"
#include "Platform/HTTPSession.h"
#include "Services/Bedrock/BedrockGLMError.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace vorn::test {

namespace detail {
// What errorOf gives back, beside its test failure, when no error came.
template <typename Error>
Error noError();
// Full specializations are ordinary functions, so each needs `inline` for the header to be
// included in several sources.
template <>
inline DatabaseError noError<DatabaseError>() { return DatabaseError::operationFailed(QStringLiteral("<no error>")); }
template <>
inline DeployLink::ClientError noError<DeployLink::ClientError>() { return DeployLink::ClientError::InternalError("<no error>"); }
template <>
inline DecodingError noError<DecodingError>() { return DecodingError(DecodingError::Kind::dataCorrupted, "<no error>"); }
template <>
inline ConvexError noError<ConvexError>() { return ConvexError::invalidResponse(QStringLiteral("<no error>")); }
template <>
inline MongoError noError<MongoError>() { return MongoError(MongoError::Kind::invalidWrapper); }
template <>
inline MongoClientError noError<MongoClientError>() { return MongoClientError(0, 0, "<no error>"); }
template <>
inline BedrockGLMError noError<BedrockGLMError>() { return BedrockGLMError::httpError(0, QStringLiteral("<no error>")); }
template <>
inline NetworkError noError<NetworkError>() { return NetworkError(QNetworkReply::NoError, QStringLiteral("<no error>")); }
} // namespace detail

// The error (a DatabaseError unless named) a task ends with; a test failure when it succeeds.
template <typename Error = DatabaseError, typename T>
Error errorOf(QCoro::Task<T> task)
{
    try {
        // An exception of another type is not caught here and passes on to the caller.
        wait(std::move(task));
    } catch (const Error &error) {
        return error;
    }
    // ADD_FAILURE does not leave the function, so a value must still be returned.
    ADD_FAILURE() << "expected an error";
    return detail::noError<Error>();
}

} // namespace vorn::test
