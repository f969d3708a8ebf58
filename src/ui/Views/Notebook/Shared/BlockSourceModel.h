#pragma once

#include "Database/DatabaseSchemaResult.h"
#include "Database/InformationSchema.h"
#include "Models/ChartFilterCondition.h"
#include "Models/DatabaseType.h"
#include "Protocols/DatabaseWrapper.h"
#include "Services/ChartDriverSession.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace vorn {

class NotebookBlock;
class NotebookDataController;

// The data source of a notebook block that reads from a connection: the block, its driver
// session, and the choices its source picker offers (collections, schemas, environments) with the
// chosen table's schema and the connection state. Shared by the chart and single-value view
// models. The owner declares the change signals itself, so connections keep naming the owner's
// type; setters of availableCollections and availableSchemas tell of every set, the others only
// of changes.
template <typename Owner>
class BlockSourceModel {
public:
    const std::shared_ptr<NotebookBlock> &block() const { return block_; }
    NotebookDataController *dataController() const { return dataController_.data(); }
    const std::shared_ptr<ChartDriverSession> &session() const { return session_; }

    const QList<CollectionHandle> &availableCollections() const { return availableCollections_; }
    const QList<InformationSchema> &availableSchemas() const { return availableSchemas_; }
    const std::optional<QString> &selectedPickerSchema() const { return selectedPickerSchema_; }
    const QStringList &availableEnvironments() const { return availableEnvironments_; }
    const std::optional<QString> &selectedEnvironment() const { return selectedEnvironment_; }
    const std::optional<DatabaseSchemaResult> &schemaResult() const { return schemaResult_; }
    bool isConnecting() const { return isConnecting_; }
    const std::optional<QString> &connectionError() const { return connectionError_; }

    // The column names of schemaResult, and whether a filter's field is one of them.
    QSet<QString> validColumnNames() const
    {
        QSet<QString> names;
        if (schemaResult_)
            for (const DatabaseSchemaInfo &column : schemaResult_->columns)
                names.insert(column.columnName);
        return names;
    }
    bool isFilterFieldValid(const ChartFilterCondition &filter) const
    {
        return schemaResult_ && schemaResult_->column(filter.field) != nullptr;
    }

    // Engines whose databases are offered as environments.
    static bool isEnvironmentCapable(DatabaseType type) { return type == DatabaseType::convex; }

protected:
    // The session is the block's own unless one is given.
    BlockSourceModel(std::shared_ptr<NotebookBlock> block, NotebookDataController *dataController,
                     std::shared_ptr<ChartDriverSession> session)
        : block_(std::move(block)), dataController_(dataController),
          session_(session ? std::move(session) : std::make_shared<ChartDriverSession>())
    {
    }
    ~BlockSourceModel() = default;

    void setAvailableCollections(QList<CollectionHandle> value)
    {
        availableCollections_ = std::move(value);
        Q_EMIT owner().availableCollectionsChanged();
    }
    void setAvailableSchemas(QList<InformationSchema> value)
    {
        availableSchemas_ = std::move(value);
        Q_EMIT owner().availableSchemasChanged();
    }
    void setSelectedPickerSchema(std::optional<QString> value) { setChanged(selectedPickerSchema_, std::move(value), &Owner::selectedPickerSchemaChanged); }
    void setAvailableEnvironments(QStringList value) { setChanged(availableEnvironments_, std::move(value), &Owner::availableEnvironmentsChanged); }
    void setSelectedEnvironment(std::optional<QString> value) { setChanged(selectedEnvironment_, std::move(value), &Owner::selectedEnvironmentChanged); }
    void setSchemaResult(std::optional<DatabaseSchemaResult> value) { setChanged(schemaResult_, std::move(value), &Owner::schemaResultChanged); }
    void setIsConnecting(bool value) { setChanged(isConnecting_, value, &Owner::isConnectingChanged); }
    void setConnectionError(std::optional<QString> value) { setChanged(connectionError_, std::move(value), &Owner::connectionErrorChanged); }

    // Lists the schemas (choosing the preferred one, else "public", else the first) and the
    // collections of the chosen schema.
    QCoro::Task<> loadSchemasAndCollections(DatabaseType type, std::optional<QString> preferredSchema)
    {
        const auto self = owner().shared_from_this();
        if (listsSchemas(type)) {
            const QList<InformationSchema> schemas = co_await session_->getInformationSchema();
            setAvailableSchemas(schemas);
            std::optional<QString> choice = preferredSchema;
            if (!choice) {
                const auto isPublic = std::find_if(schemas.begin(), schemas.end(),
                                                   [](const InformationSchema &schema) { return schema.name == u"public"; });
                if (isPublic != schemas.end())
                    choice = isPublic->name;
                else if (!schemas.isEmpty())
                    choice = schemas.front().name;
            }
            setSelectedPickerSchema(choice);
            setAvailableCollections(co_await session_->listCollections(choice));
            co_return;
        }
        setAvailableSchemas({});
        setSelectedPickerSchema(std::nullopt);
        setAvailableCollections(co_await session_->listCollections(std::nullopt));
    }

    std::shared_ptr<NotebookBlock> block_;
    QPointer<NotebookDataController> dataController_;
    std::shared_ptr<ChartDriverSession> session_;

private:
    Owner &owner() { return static_cast<Owner &>(*this); }

    template <typename T, typename Signal>
    void setChanged(T &member, T value, Signal signal)
    {
        if (member == value)
            return;
        member = std::move(value);
        Q_EMIT(owner().*signal)();
    }

    QList<CollectionHandle> availableCollections_;
    QList<InformationSchema> availableSchemas_;
    std::optional<QString> selectedPickerSchema_;
    QStringList availableEnvironments_;
    std::optional<QString> selectedEnvironment_;
    std::optional<DatabaseSchemaResult> schemaResult_;
    bool isConnecting_ = false;
    std::optional<QString> connectionError_;
};

} // namespace vorn
