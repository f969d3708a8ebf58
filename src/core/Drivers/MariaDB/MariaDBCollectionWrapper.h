/*
 * Holds a collection's name, type and optional schema as given at construction and hands them back
 * through the CollectionWrapper interface.
 */
#pragma once

#include "Protocols/DatabaseWrapper.h"

namespace vorn {

// The MariaDB placeholder's collection handle; its id is the handle's own identity.
class MariaDBCollectionWrapper final : public CollectionWrapper {
public:
    MariaDBCollectionWrapper(QString name, QString type, std::optional<QString> schema = std::nullopt)
        : name_(std::move(name)), type_(std::move(type)), schema_(std::move(schema))
    {
    }
    // The address in hexadecimal: unique only among handles alive at the same time, and a copy of
    // a handle reports another id.
    QString id() const override { return QString::number(reinterpret_cast<quintptr>(this), 16); }
    QString name() const override { return name_; }
    QString type() const override { return type_; }
    std::optional<QString> schema() const override { return schema_; }

private:
    QString name_;
    QString type_;
    std::optional<QString> schema_;
};

} // namespace vorn
