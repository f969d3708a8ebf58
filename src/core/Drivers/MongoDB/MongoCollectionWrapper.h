#pragma once

#include "Protocols/DatabaseWrapper.h"

namespace vorn {

// The MongoDB driver's handle of one collection of the connected database.
class MongoCollectionWrapper final : public CollectionWrapper {
public:
    MongoCollectionWrapper(QString database, QString name) : database_(std::move(database)), name_(std::move(name)) {}
    // The handle's own identity: each listing makes new handles.
    QString id() const override { return QString::number(reinterpret_cast<quintptr>(this), 16); }
    QString name() const override { return name_; }
    QString type() const override { return QStringLiteral("collection"); }
    std::optional<QString> schema() const override { return std::nullopt; }
    const QString &database() const noexcept { return database_; }

private:
    QString database_;
    QString name_;
};

} // namespace vorn
