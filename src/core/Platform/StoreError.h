#pragma once

#include <stdexcept>
#include <string>

#include <QString>

namespace vorn {

// A failure of the persistent store: opening, saving, fetching or reading a stored value.
// what() is the description.
class StoreError : public std::runtime_error {
public:
    explicit StoreError(const QString &description) : std::runtime_error(description.toStdString()) {}

    QString description() const { return QString::fromStdString(what()); }
};

} // namespace vorn
