#pragma once

#include "Views/Sidebar/CustomComponentPicker.h"

namespace vorn {

// The Convex pickers: one pop-up of the deployment's schema names.
class ConvexHeaderView final : public QWidget {
    Q_OBJECT
public:
    ConvexHeaderView(const QStringList &availableSchemas, const QString &selectedSchema,
                     std::function<void(const QString &)> onSchemaChange, QWidget *parent = nullptr);
    CustomComponentPicker *picker() const { return picker_; }

private:
    CustomComponentPicker *picker_;
};

} // namespace vorn
