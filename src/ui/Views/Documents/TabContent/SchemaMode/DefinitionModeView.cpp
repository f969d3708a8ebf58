/*
 * Turns a table's schema description into CREATE TABLE text and shows it in a read-only SQL
 * editor. The statement builder is a free function that works from its arguments alone, so it can
 * be used without the widget. The widget keeps the schema, table name and engine, and rebuilds the
 * whole text from them at construction and on each new schema. The engine is settled once, at
 * construction, and decides both the editor's language and the quoting of names.
 */
#include "Views/Documents/TabContent/SchemaMode/DefinitionModeView.h"

#include "CodeEditor/CodeEditorViewController.h"
#include "CodeEditor/CodeView.h"
#include "CodeEditor/LanguageDefinition.h"
#include "Platform/NotificationCenter.h"
#include "Shared/Palette.h"
#include "Shared/WindowEnvironment.h"
#include "Utilities/NotificationNames.h"
#include "Utilities/SQLIdentifier.h"

#include <QVBoxLayout>

namespace vorn {

namespace {

// The column's type with the length or precision the catalog gives.
QString typeText(const DatabaseSchemaInfo &column)
{
    // A type that already carries parentheses is final: "varchar(50)" is returned unchanged even
    // when a length is also given.
    QString type = column.dataType.isEmpty() ? column.formatType : column.dataType;
    if (type.contains(u'('))
        return type;
    const QString lower = type.toLower();
    // The length is added to character types alone, so a length reported for an integer is
    // ignored. "character varying" with length 255 becomes "character varying(255)"; a missing or
    // zero length adds nothing.
    if (column.dataLength && *column.dataLength > 0 && lower.contains(QLatin1String("char")))
        return type + QStringLiteral("(%1)").arg(*column.dataLength);
    // Precision 10 with scale 2 gives "numeric(10, 2)"; without a scale it gives "numeric(10)".
    // The name must match whole, ignoring case.
    if ((lower == u"numeric" || lower == u"decimal") && column.numericPrecision && *column.numericPrecision > 0)
        return type + (column.numericScale ? QStringLiteral("(%1, %2)").arg(*column.numericPrecision).arg(*column.numericScale)
                                           : QStringLiteral("(%1)").arg(*column.numericPrecision));
    return type;
}

} // namespace

// Collects one line per entry, then the key, then joins them. For PostgreSQL, table users in
// schema public with a required integer key id gives CREATE TABLE "public"."users" with the lines
// "id" integer NOT NULL and PRIMARY KEY ("id").
QString createTableStatement(const DatabaseSchemaResult &schema, const QString &tableName, DatabaseType engine)
{
    QStringList lines;
    QStringList primaryKey;
    for (const auto &column : schema.columns) {
        QString line = QStringLiteral("  ") + quotedIdentifier(column.columnName, engine) + u' ' + typeText(column);
        if (column.isNullable == u"NO")
            line += QStringLiteral(" NOT NULL");
        if (column.columnDefault && !column.columnDefault->isEmpty())
            line += QStringLiteral(" DEFAULT ") + *column.columnDefault;
        lines << line;
        // PostgreSQL describes a column once per foreign key it belongs to; the key names it once.
        if (column.isPrimaryKey() && !primaryKey.contains(quotedIdentifier(column.columnName, engine)))
            primaryKey << quotedIdentifier(column.columnName, engine);
    }
    // The key is a clause of its own because it may span several columns, which keep the order of
    // the schema's column list.
    if (!primaryKey.isEmpty())
        lines << QStringLiteral("  PRIMARY KEY (") + primaryKey.join(QStringLiteral(", ")) + u')';
    QString name = quotedIdentifier(tableName, engine);
    // Engines other than these two get the bare table name, even when the schema name is filled
    // in.
    if (!schema.schemaName.isEmpty() && (engine == DatabaseType::postgres || engine == DatabaseType::supabase))
        name = quotedIdentifier(schema.schemaName, engine) + u'.' + name;
    return QStringLiteral("CREATE TABLE ") + name + QStringLiteral(" (\n") + lines.join(QStringLiteral(",\n")) + QStringLiteral("\n);");
}

// An engine passed in wins, then the one of the parent's window, then PostgreSQL.
DefinitionModeView::DefinitionModeView(std::optional<DatabaseSchemaResult> schema, QString tableName, std::optional<DatabaseType> engine,
                                       QWidget *parent)
    : QWidget(parent), schema_(std::move(schema)), tableName_(std::move(tableName)),
      engine_(engine.value_or(WindowEnvironment::of(parent).currentDatabaseType.value_or(DatabaseType::postgres)))
{
    setObjectName(QStringLiteral("DefinitionModeView"));
    const bool dark = Palette::shared().isDarkMode();
    editor_ = new CodeEditorViewController(LanguageDefinition::sql(engine_), dark ? Theme::defaultDark() : Theme::defaultLight(),
                                           CodeEditorTypes::LayoutConfiguration::standard(),
                                           CodeEditorTypes::IndentationConfiguration::standard(), this);
    editor_->setReadOnly(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(editor_->view());
    // The editor's theme follows the appearance.
    NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, this,
                                             [this](const NotificationCenter::Notification &) {
                                                 editor_->setTheme(Palette::shared().isDarkMode() ? Theme::defaultDark()
                                                                                                 : Theme::defaultLight());
                                             });
    // Must come after the editor is created, since it writes into it.
    refresh();
}

DefinitionModeView::~DefinitionModeView() = default;

void DefinitionModeView::setSchema(std::optional<DatabaseSchemaResult> schema)
{
    schema_ = std::move(schema);
    refresh();
}

QString DefinitionModeView::text() const
{
    return editor_->text();
}

// Without a schema the editor is emptied, so no statement of an earlier schema stays on display.
void DefinitionModeView::refresh()
{
    editor_->setText(schema_ ? createTableStatement(*schema_, tableName_, engine_) : QString());
}

} // namespace vorn
