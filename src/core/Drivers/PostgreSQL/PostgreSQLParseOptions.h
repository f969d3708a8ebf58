#pragma once

namespace vorn {

struct PostgreSQLParseOptions {
    // Reads sslmode as libpq does (the second mode table); every caller passes false.
    bool useLibpqCompat = false;
};

} // namespace vorn
