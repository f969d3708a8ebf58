#pragma once

#include "Database/QueryResult.h"
#include "Protocols/TableKey.h"

#include <QList>
#include <QString>

#include <mysql.h>

namespace vorn {

// Turns stored text-protocol results into QueryResults, decoding each cell once straight from
// the row and sharing the value between the row and the raw row.
namespace MySQLResultBuilder {

// A statement's result: the result's columns typed by their protocol names; no columns when it
// has no row. A repeated name keeps its first column.
QueryResult build(MYSQL_RES *result);
// A table page: exactly the table's `columns`, each filled from the first result column of its
// name (a column the result lacks has no value), and the rows' exact keys when the result holds
// every column of `key` straight from `table`.
QueryResult buildPage(MYSQL_RES *result, const QList<QueryColumnInfo> &columns, const TableKey &key, const QString &table);

// The primary key of `table` from the flags of a result that holds all of its columns; none when
// no column of it is flagged.
TableKey primaryKeyOf(MYSQL_RES *result, const QString &table);

} // namespace MySQLResultBuilder

} // namespace vorn
