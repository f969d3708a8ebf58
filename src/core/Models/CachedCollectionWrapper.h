#pragma once

#include "Protocols/DatabaseWrapper.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace vorn {

// A table, view or function as the last listing showed it, kept between launches so that a
// window shows the known list at once. Stands in a connection's collections like a driver's.
class CachedCollectionWrapper final : public CollectionWrapper {
public:
    CachedCollectionWrapper(QString name, QString type, std::optional<QString> schema)
        : name_(std::move(name)), type_(std::move(type)), schema_(std::move(schema))
    {
    }

    QString id() const override { return name_; }
    QString name() const override { return name_; }
    QString type() const override { return type_; }
    std::optional<QString> schema() const override { return schema_; }

    // A JSON list of {"name", "type", "schema"} objects, "schema" only when present.
    static QByteArray encode(const QList<CachedCollectionWrapper> &list);
    // Absent when the data is not such a list.
    static std::optional<QList<CachedCollectionWrapper>> decode(const QByteArray &data);

private:
    QString name_;
    QString type_;
    std::optional<QString> schema_;
};

} // namespace vorn
