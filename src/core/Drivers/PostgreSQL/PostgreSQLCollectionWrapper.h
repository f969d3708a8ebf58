#pragma once

#include "Protocols/DatabaseWrapper.h"

#include <QString>

#include <optional>

namespace vorn {

// One table, view, function or procedure of a schema. Its id is the relation's name for tables
// and views, "func_" and the oid for routines.
class PostgreSQLCollectionWrapper final : public CollectionWrapper {
public:
    PostgreSQLCollectionWrapper(QString key, QString name, QString oid, QString type, QString schema)
        : key_(std::move(key)), name_(std::move(name)), oid_(std::move(oid)), type_(std::move(type)),
          schema_(std::move(schema))
    {
    }
    QString id() const override { return key_; }
    QString name() const override { return name_; }
    // "table", "view", "function" or "procedure".
    QString type() const override { return type_; }
    std::optional<QString> schema() const override { return schema_; }
    // Decimal.
    const QString &oid() const { return oid_; }

private:
    QString key_;
    QString name_;
    QString oid_;
    QString type_;
    QString schema_;
};

} // namespace vorn
