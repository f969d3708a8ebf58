#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

namespace vorn {

class ConnectionInstance;
class MinimalDropdown;

// The database and schema pickers of every engine but Convex: the connected database (or
// "Select database") and, where the database has schemas, the schema after it, reading as a
// path. Picking the connected database sends nothing; picking a schema always reports it.
// Rebuilt by its host whenever its inputs change.
class TraditionalDatabaseHeaderView final : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(const QString &)> onSchemaChange;
        std::function<void(const QString &)> onDatabaseChange;
        std::function<void(const QString &)> onSchemaCreated;
        std::function<void()> onCreateDatabase;
        std::function<void()> onCreateSchema;
    };

    TraditionalDatabaseHeaderView(std::shared_ptr<ConnectionInstance> instance, QStringList availableSchemas,
                                  QString selectedSchema, Callbacks callbacks, QWidget *parent = nullptr);

    static bool supportsCreateDatabase(const ConnectionInstance &instance);

    MinimalDropdown *databaseDropdown() const { return databaseDropdown_; }
    MinimalDropdown *schemaDropdown() const { return schemaDropdown_; }
    const QString &selectedSchema() const { return selectedSchema_; }

private:
    std::shared_ptr<ConnectionInstance> instance_;
    QString selectedSchema_;
    Callbacks callbacks_;
    MinimalDropdown *databaseDropdown_ = nullptr;
    MinimalDropdown *schemaDropdown_ = nullptr;
};

} // namespace vorn
