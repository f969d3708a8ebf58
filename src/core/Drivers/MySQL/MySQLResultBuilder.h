#pragma once

#include "Database/QueryResult.h"
#include "Protocols/TableKey.h"

#include <QList>
#include <QString>

#include <mysql.h>

#include <memory>
#include <vector>

namespace vorn {

// Turns stored text-protocol results into QueryResults, decoding each cell once straight from
// the row and sharing the value between the row and the raw row.
namespace MySQLResultBuilder {

// A statement's result, built row by row as the rows arrive: the result's columns typed by their
// protocol names; no columns when it has no row. A repeated name keeps its first column.
class Statement {
public:
    // Null: a statement without a result set.
    void begin(MYSQL_RES *result);
    void add(MYSQL_ROW row, const unsigned long *lengths);
    QueryResult finish();

private:
    const MYSQL_FIELD *fields_ = nullptr;
    unsigned count_ = 0;
    QList<QueryColumnInfo> columns_;
    std::vector<qsizetype> positions_;
    std::shared_ptr<QueryResultStore> store_;
};
// A result column with the table column it comes straight from (both empty when computed).
struct ResultColumn {
    QString name;
    QByteArray originTable;
    QByteArray originColumn;
};

// A table page: exactly the table's `columns`, each filled from the first result column of its
// name (a column the result lacks has no value), and the rows' exact keys when the result holds
// every column of `key` straight from `table`. `origins`, when given, are the origins of the
// result's columns in order: a page read through a derived table names the derived table as
// every column's origin, so the statement inside tells them instead.
QueryResult buildPage(MYSQL_RES *result, const QList<QueryColumnInfo> &columns, const TableKey &key, const QString &table,
                      const QList<ResultColumn> &origins = {});

// The primary key of `table` from the flags of a result that holds all of its columns; none when
// no column of it is flagged.
TableKey primaryKeyOf(MYSQL_RES *result, const QString &table);

} // namespace MySQLResultBuilder

} // namespace vorn
