#pragma once

#include <QString>

#include <exception>

namespace vorn {

// The user-facing sentence of any error: a DatabaseError's errorDescription(), another
// exception's what(), or a fixed text for anything else.
QString localizedDescription(const std::exception_ptr &error);

} // namespace vorn
