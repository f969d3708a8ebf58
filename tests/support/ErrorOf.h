#pragma once

#include "Database/DatabaseError.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace vorn::test {

// The DatabaseError a task ends with; a test failure when it succeeds.
template <typename T>
DatabaseError errorOf(QCoro::Task<T> task)
{
    try {
        wait(std::move(task));
    } catch (const DatabaseError &error) {
        return error;
    }
    ADD_FAILURE() << "expected a DatabaseError";
    return DatabaseError::operationFailed(QStringLiteral("<no error>"));
}

} // namespace vorn::test
