#pragma once

#include "Models/TabType.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace vorn {

// One entry of a window's tab list.
struct VornTab {
    QUuid id;
    TabType type = TabType::home();
    QString title;
    // The instance shown, for connection tabs.
    std::optional<QUuid> connectionInstanceId;

    friend bool operator==(const VornTab &, const VornTab &) = default;
};

} // namespace vorn
