/*
 * Wraps a single CustomComponentPicker in a margin-free row, passes it the caller's schema-change
 * callback, and fills it once at construction; later changes to the list go through picker().
 */
#include "Views/Sidebar/ConvexHeaderView.h"

#include <QHBoxLayout>

namespace vorn {

ConvexHeaderView::ConvexHeaderView(const QStringList &availableSchemas, const QString &selectedSchema,
                                   std::function<void(const QString &)> onSchemaChange, QWidget *parent)
    : QWidget(parent), picker_(new CustomComponentPicker(std::move(onSchemaChange), this))
{
    setObjectName(QStringLiteral("ConvexHeaderView"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(picker_);
    picker_->update(availableSchemas, selectedSchema);
}

} // namespace vorn
