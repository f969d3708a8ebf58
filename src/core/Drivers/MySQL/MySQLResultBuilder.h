#pragma once

#include "Database/QueryResult.h"
#include "Protocols/TableKey.h"

#include <QList>
#include <QString>

#include <mysql.h>

#include <memory>
#include <vector>

namespace vorn {

struct MySQLResultDeleter {
    void operator()(MYSQL_RES *result) const { mysql_free_result(result); }
};
// A stored text-protocol result; null for a statement without a result set.
using MySQLResult = std::unique_ptr<MYSQL_RES, MySQLResultDeleter>;

// Turns stored text-protocol results into QueryResults, decoding each cell once straight from
// the row and sharing the value between the row and the raw row.
namespace MySQLResultBuilder {

// A statement's results, built row by row as the rows arrive: one for each result set it returns
// (a CALL returns one for each its procedure sends), or one for a statement that returns none.
// A result's columns are typed by their protocol names; no columns when it has no row. Each of
// several columns of one name keeps its cells, read by occurrence; by name alone a row gives the
// first.
class Statement {
public:
    // Begins each result in turn. Null: a result without a result set; after a result set it is
    // the status that ends a CALL, which adds none.
    void begin(MYSQL_RES *result);
    void add(MYSQL_ROW row, const unsigned long *lengths);
    QList<QueryResult> finish();

private:
    // Files the result under way.
    void end();

    bool open_ = false;
    const MYSQL_FIELD *fields_ = nullptr;
    unsigned count_ = 0;
    QList<QueryColumnInfo> columns_;
    std::shared_ptr<QueryResultStore> store_;
    QList<QueryResult> results_;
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
// The page's store keeps the stored result and reads each cell where the library put it, when
// asked, instead of copying every cell in first (a grid reads the rows it shows and samples, not
// the whole page); the keys are read at once.
QueryResult buildPage(MySQLResult result, const QList<QueryColumnInfo> &columns, const TableKey &key, const QString &table,
                      const QList<ResultColumn> &origins = {});

// The primary key of `table` from the flags of a result that holds all of its columns; none when
// no column of it is flagged.
TableKey primaryKeyOf(MYSQL_RES *result, const QString &table);

} // namespace MySQLResultBuilder

} // namespace vorn
