#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace vorn {

// A driver's handle for one database, deployment or file. Engines subclass it; everything above
// the driver box holds it as a shared, immutable DatabaseHandle.
class DatabaseWrapper {
public:
    virtual ~DatabaseWrapper() = default;
    // What switchDatabase takes and what the database service compares.
    virtual QString name() const = 0;
    // A display text of the database's size, when the engine reports one.
    virtual std::optional<QString> size() const = 0;
    virtual std::optional<qint64> tableCount() const = 0;
};
using DatabaseHandle = std::shared_ptr<const DatabaseWrapper>;

// A driver's handle for one table, view, function or collection.
class CollectionWrapper {
public:
    virtual ~CollectionWrapper() = default;
    // A stable identity that lists use to tell items apart.
    virtual QString id() const = 0;
    virtual QString name() const = 0;
    // The kind of object, in the engine's own words.
    virtual QString type() const = 0;
    // Absent where the engine has no schemas.
    virtual std::optional<QString> schema() const = 0;
};
using CollectionHandle = std::shared_ptr<const CollectionWrapper>;

// The plain record of the three database fields, which the SQL engines' handles are.
class PlainDatabaseWrapper : public DatabaseWrapper {
public:
    explicit PlainDatabaseWrapper(QString name, std::optional<QString> size = std::nullopt,
                                  std::optional<qint64> tableCount = std::nullopt)
        : name_(std::move(name)), size_(std::move(size)), tableCount_(tableCount)
    {
    }
    QString name() const override { return name_; }
    std::optional<QString> size() const override { return size_; }
    std::optional<qint64> tableCount() const override { return tableCount_; }

private:
    QString name_;
    std::optional<QString> size_;
    std::optional<qint64> tableCount_;
};

} // namespace vorn
