#pragma once

#include "Database/DatabaseIndexInfo.h"
#include "Database/DatabaseSchemaInfo.h"
#include "Database/DatabaseSchemaResult.h"
#include "Database/QueryColumnInfo.h"
#include "Drivers/MySQL/MySQLConnection.h"
#include "Protocols/DatabaseWrapper.h"
#include "Protocols/TableKey.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vorn {

// A table or view of the current database; views are "table" too.
class MySQLCollectionWrapper final : public CollectionWrapper {
public:
    explicit MySQLCollectionWrapper(QString name) : name_(std::move(name)) {}
    QString id() const override { return name_; }
    QString name() const override { return name_; }
    QString type() const override { return QStringLiteral("table"); }
    std::optional<QString> schema() const override { return std::nullopt; }

private:
    QString name_;
};

// The information_schema statements of the MySQL driver (each bound by "?") and the readers of
// their rows; the AI prompt texts.
namespace MySQLCatalog {

extern const QByteArray tablesStatement;
extern const QByteArray columnInfoStatement;
extern const QByteArray schemaStatement;
// As schemaStatement for every table and view of the database (bound twice), with TABLE_NAME.
extern const QByteArray databaseSchemaStatement;
extern const QByteArray indexesStatement;
extern const QByteArray tableKeyStatement;
extern const QByteArray columnAttributesStatement;

QList<CollectionHandle> readTables(const MySQLTable &table);
QList<QueryColumnInfo> readColumnInfo(const MySQLTable &table);
// The rows of each table, by TABLE_NAME, in their order.
QHash<QString, MySQLTable> splitByTable(MySQLTable table);
DatabaseSchemaResult readSchema(const MySQLTable &table, const QString &tableName, const QString &database);
QList<DatabaseIndexInfo> readIndexes(const MySQLTable &table);
// The primary key, else the unique index of fewest columns that are all NOT NULL.
TableKey readTableKey(const MySQLTable &table);

std::optional<QStringList> parseEnumValues(const QString &columnType);

QString schemaPrompt(const std::optional<DatabaseSchemaResult> &schema, const QString &table);
QString systemPrompt(const QString &schemaPrompt, const QDateTime &now);
// `tables` absent: the listing failed.
QString commandPrompt(const std::optional<QList<CollectionHandle>> &tables, const QDateTime &now);

} // namespace MySQLCatalog

} // namespace vorn
