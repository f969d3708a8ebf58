#pragma once

#include "Protocols/DatabaseWrapper.h"

#include <QString>
#include <QUuid>

namespace vorn {

// A table of a deployment's component; its id is its own, not derived from the name.
class ConvexCollectionWrapper final : public CollectionWrapper {
public:
    ConvexCollectionWrapper(std::optional<QString> schema, QString name)
        : id_(QUuid::createUuid().toString(QUuid::WithoutBraces)), name_(std::move(name)), schema_(std::move(schema))
    {
    }

    QString id() const override { return id_; }
    QString name() const override { return name_; }
    QString type() const override { return QStringLiteral("table"); }
    // The component as the listing was asked for it; absent for the root when none was named.
    std::optional<QString> schema() const override { return schema_; }

private:
    QString id_;
    QString name_;
    std::optional<QString> schema_;
};

} // namespace vorn
