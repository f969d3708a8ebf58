#pragma once

#include <QString>

namespace vorn {

// One schema of the current database.
struct InformationSchema {
    QString name;

    friend bool operator==(const InformationSchema &, const InformationSchema &) = default;
};

} // namespace vorn
