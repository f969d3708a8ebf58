/*
 * Builds one row of pickers from a snapshot: the constructor reads the connected database and the
 * list of databases once, so later changes need a new widget. Picks leave through the callbacks,
 * each tested before it is called, so a host may leave some unset. The selected schema is the one
 * member a pick changes.
 */
#include "Views/Sidebar/TraditionalDatabaseHeaderView.h"

#include "Models/Connection.h"
#include "Models/ConnectionInstance.h"
#include "Views/Sidebar/MinimalDropdown.h"

#include <QHBoxLayout>
#include <QMenu>

namespace vorn {

bool TraditionalDatabaseHeaderView::supportsCreateDatabase(const ConnectionInstance &instance)
{
    // Engines are excluded by name, so an engine type added later gets the "New Database..." entry
    // unless it is listed here.
    const DatabaseType type = instance.connection()->databaseType();
    return type != DatabaseType::convex && type != DatabaseType::sqlite;
}

TraditionalDatabaseHeaderView::TraditionalDatabaseHeaderView(std::shared_ptr<ConnectionInstance> instance, QStringList availableSchemas,
                                                             QString selectedSchema, Callbacks callbacks, QWidget *parent)
    : QWidget(parent), instance_(std::move(instance)), selectedSchema_(std::move(selectedSchema)), callbacks_(std::move(callbacks))
{
    setObjectName(QStringLiteral("TraditionalDatabaseHeaderView"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const DatabaseHandle db = instance_->databaseService()->connectedDatabase();
    const bool hasSchemas = !availableSchemas.isEmpty();
    const bool canCreate = supportsCreateDatabase(*instance_);

    // Shared by both branches below. The check comes before the separator, so an engine without
    // the entry gets no stray line at the end of its menu.
    auto addCreateDatabase = [this, canCreate](QMenu *menu) {
        if (!canCreate)
            return;
        menu->addSeparator();
        QAction *create = menu->addAction(QStringLiteral("New Database..."));
        connect(create, &QAction::triggered, this, [this] {
            if (callbacks_.onCreateDatabase)
                callbacks_.onCreateDatabase();
        });
    };

    if (db) {
        const QString connectedName = db->name();
        databaseDropdown_ = new MinimalDropdown(connectedName, hasSchemas ? QStringLiteral("chevron.right") : QStringLiteral("chevron.down"), this);
        QStringList names;
        for (const auto &database : instance_->databases())
            names << database->name();
        // The connected name is captured by value because the handler outlives this constructor's
        // local.
        databaseDropdown_->addChoices(names, connectedName, [this, connectedName](const QString &name) {
            if (name != connectedName && callbacks_.onDatabaseChange)
                callbacks_.onDatabaseChange(name);
        });
        addCreateDatabase(databaseDropdown_->dropdownMenu());
    } else {
        databaseDropdown_ = new MinimalDropdown(QStringLiteral("Select database"), QStringLiteral("chevron.down"), this);
        for (const auto &database : instance_->databases()) {
            QAction *item = databaseDropdown_->dropdownMenu()->addAction(database->name());
            item->setData(database->name());
            // With nothing connected there is no name to compare against, so each pick is
            // reported. The handler keeps its own copy of the name, since the loop variable is
            // gone when it runs.
            connect(item, &QAction::triggered, this, [this, name = database->name()] {
                if (callbacks_.onDatabaseChange)
                    callbacks_.onDatabaseChange(name);
            });
        }
        addCreateDatabase(databaseDropdown_->dropdownMenu());
    }
    databaseDropdown_->setObjectName(QStringLiteral("databaseDropdown"));
    row->addWidget(databaseDropdown_, 0);

    if (hasSchemas) {
        schemaDropdown_ = new MinimalDropdown(selectedSchema_, std::nullopt, this);
        schemaDropdown_->setObjectName(QStringLiteral("schemaDropdown"));
        schemaDropdown_->addChoices(availableSchemas, selectedSchema_, [this](const QString &schema) {
            // Stored before the callback, so a host that asks selectedSchema() from inside it gets
            // the new schema.
            selectedSchema_ = schema;
            if (callbacks_.onSchemaChange)
                callbacks_.onSchemaChange(schema);
        });
        schemaDropdown_->dropdownMenu()->addSeparator();
        QAction *create = schemaDropdown_->dropdownMenu()->addAction(QStringLiteral("New Schema..."));
        connect(create, &QAction::triggered, this, [this] {
            if (callbacks_.onCreateSchema)
                callbacks_.onCreateSchema();
        });
        row->addWidget(schemaDropdown_, 0);
    }
    // Takes the spare width, which keeps the dropdowns together at the leading edge.
    row->addStretch(1);
}

} // namespace vorn
