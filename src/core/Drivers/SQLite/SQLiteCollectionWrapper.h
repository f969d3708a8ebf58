#pragma once

#include "Protocols/DatabaseWrapper.h"

#include <QUuid>

namespace vorn {

// One table or view of a SQLite file. SQLite has no schemas here. Each wrapper has an identity
// of its own, made when it is built.
class SQLiteCollectionWrapper final : public CollectionWrapper {
public:
    SQLiteCollectionWrapper(QString name, QString type)
        : id_(QUuid::createUuid().toString(QUuid::WithoutBraces)), name_(std::move(name)), type_(std::move(type))
    {
    }
    QString id() const override { return id_; }
    QString name() const override { return name_; }
    // "table" or "view".
    QString type() const override { return type_; }
    std::optional<QString> schema() const override { return std::nullopt; }

private:
    QString id_;
    QString name_;
    QString type_;
};

} // namespace vorn
