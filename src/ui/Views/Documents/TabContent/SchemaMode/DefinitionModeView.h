#pragma once

#include "Database/DatabaseSchemaResult.h"
#include "Models/DatabaseType.h"

#include <QWidget>

#include <optional>

namespace vorn {

class CodeEditorViewController;

// The CREATE TABLE statement of a table as its schema describes it, in the engine's dialect
// (back-quoted names for MySQL, double-quoted otherwise).
QString createTableStatement(const DatabaseSchemaResult &schema, const QString &tableName, DatabaseType engine);

// A table tab's definition mode: the table's CREATE TABLE text in a read-only editor.
class DefinitionModeView final : public QWidget {
    Q_OBJECT
public:
    // The engine is the window's connection's when not given.
    DefinitionModeView(std::optional<DatabaseSchemaResult> schema, QString tableName, std::optional<DatabaseType> engine = std::nullopt,
                       QWidget *parent = nullptr);
    ~DefinitionModeView() override;

    void setSchema(std::optional<DatabaseSchemaResult> schema);
    CodeEditorViewController *editor() const { return editor_; }
    QString text() const;

private:
    void refresh();

    std::optional<DatabaseSchemaResult> schema_;
    QString tableName_;
    DatabaseType engine_;
    CodeEditorViewController *editor_;
};

} // namespace vorn
