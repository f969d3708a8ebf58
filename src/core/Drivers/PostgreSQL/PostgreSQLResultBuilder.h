#pragma once

#include "Database/QueryResult.h"
#include "Drivers/PostgreSQL/PostgreSQLResult.h"
#include "Drivers/PostgreSQL/PostgreSQLRowKey.h"

#include <libpq-fe.h>

#include <memory>
#include <string>
#include <vector>

namespace vorn {

class PostgreSQLLocalZone;

// One statement's rows as a QueryResult: columns from the result's description when it has
// rows (none otherwise), every cell decoded, rows keyed by column name (each of several columns
// of one name keeps its cells, read by occurrence; by name alone a row gives the first).
class PostgreSQLResultBuilder {
public:
    static QueryResult build(const PGresult *result);
    // The same result keeping `result` as it came: a cell is read into its value when asked for,
    // so a statement's rows cost no more than the client library's own read until they are shown.
    static QueryResult buildInPlace(PostgreSQLResult result);

    // Builds a result from one or more PGresults of one statement's rows, decoding every cell.
    class Rows {
    public:
        Rows();
        ~Rows();
        // Appends `rows`' rows; the first result with rows sets the columns.
        void add(const PGresult *rows);
        // The result so far: no columns when no row came.
        QueryResult finish();

    private:
        friend class PostgreSQLResultBuilder;
        struct Column;
        void start(const PGresult *rows);

        std::vector<Column> columns_;
        QList<QueryColumnInfo> infos_;
        std::shared_ptr<QueryResultStore> store_;
        std::unique_ptr<const PostgreSQLLocalZone> zone_;
        std::string scratch_;
    };
    // Gives `built` (made from `result`) each row's exact key: the server's own text of
    // the table key's columns, found by the table and column numbers the result names, whatever
    // the query calls them. Nothing when the result lacks a key column.
    static void addRowKeys(QueryResult &built, const PGresult *result, const PostgreSQLRowKey &key);
    // A page of a table: built in place, with each row's key as addRowKeys gives it.
    static QueryResult buildPage(PostgreSQLResult result, const PostgreSQLRowKey &key);
};

} // namespace vorn
