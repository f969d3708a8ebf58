#pragma once

#include "Database/DatabaseValue.h"
#include "Database/QueryResultStore.h"
#include "Database/QueryRowInfo.h"
#include "Drivers/PostgreSQL/PostgreSQLLocalZone.h"

#include <QString>

#include <libpq-fe.h>

#include <string>

namespace vorn {

// Turns one result cell, in the server's text form, into the value the grid shows. Types with
// a display form of their own (integers, floats, ranges, timestamps, money, ...) are read into
// it; every other type, and any value the reading does not expect (infinity, BC dates, empty
// ranges, arrays with NULLs), shows the server's own text. Never fails.
class PostgreSQLValueDecoder {
public:
    // The dataType of a non-NULL cell of this type.
    static QString cellLabel(Oid type);
    // timestamptz in `zone`; a result reads the zone once for all its cells.
    static DatabaseValue decodeText(Oid type, const char *text, int length, const PostgreSQLLocalZone &zone);
    // The cell into the last row of `store`: the server's text as it came, or the value read;
    // `scratch` is room for display texts, kept by the caller from cell to cell.
    static void decodeInto(QueryResultStore &store, qsizetype column, Oid type, const char *text, int length,
                           const PostgreSQLLocalZone &zone, std::string &scratch);
    // The same in the zone as it is now.
    static DatabaseValue decodeText(Oid type, const char *text, int length);
    // A whole cell; SQL NULL gives no value, dataType "nil" and no format.
    static QueryRowInfo decode(Oid type, const char *text, int length, bool isNull);
};

} // namespace vorn
